/*
 * Pins how the stored order and hidden texts become the rows of the panel. The parsing and writing
 * functions are tested alone first, then through a model that reads both texts from a store and
 * also leaves out rows that have no figures. A rig supplies the model with a hub on static
 * samplers, which has to be started before the figures are there. The last test reads the same
 * keys from a real INI file.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "engine/SystemMonitor.h"
#include "features/tray/model/MenuBarItem.h"
#include "features/tray/model/MenuBarModel.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using velnor::engine::BatteryState;
using velnor::platform::MemoryUserDefaults;
using velnor::platform::SettingsUserDefaults;
using velnor::test::StaticSamplers;
using velnor::test::VirtualTime;
using velnor::ui::MenuBarItem;
using velnor::ui::MenuBarModel;
using velnor::ui::Section;
namespace keys = velnor::ui::menubarkeys;

namespace {

// Comparing joined names checks order and repeats in one go and gives readable failures.
QString names(const QList<MenuBarItem>& items) {
    return MenuBarItem::orderString(items);
}

// Takes the plain enum values, so the tables below can list items without wrapping each one.
QSet<MenuBarItem> setOf(std::initializer_list<MenuBarItem::Value> values) {
    QSet<MenuBarItem> s;
    for (auto v : values)
        s.insert(v);
    return s;
}

}  // namespace

TEST(MenuBarItem, RawValuesSectionsAndExactMatch) {
    // The default row order. The expected lists in the parsing tests follow it for the rows a
    // stored text does not name.
    const QString expected =
        QStringLiteral("wellness,cpu,memory,gpu,disk,network,battery,energy,thermal");
    EXPECT_EQ(names(MenuBarItem::allCases()), expected);
    // Rows and sections do not pair off one to one: wellness opens the dashboard, and thermal
    // shares the cpu section. A section therefore cannot be turned back into a row.
    const std::pair<MenuBarItem::Value, Section::Value> sections[] = {
        {MenuBarItem::wellness, Section::dashboard}, {MenuBarItem::cpu, Section::cpu},
        {MenuBarItem::memory, Section::memory},      {MenuBarItem::gpu, Section::gpu},
        {MenuBarItem::disk, Section::disk},          {MenuBarItem::network, Section::network},
        {MenuBarItem::battery, Section::battery},    {MenuBarItem::energy, Section::energy},
        {MenuBarItem::thermal, Section::cpu},
    };
    for (auto [item, section] : sections) {
        EXPECT_EQ(MenuBarItem(item).section().value(), section) << item;
        // The raw value is what gets stored, so it has to lead back to the same item.
        EXPECT_EQ(MenuBarItem::fromRawValue(MenuBarItem(item).rawValue()), MenuBarItem(item));
    }
    // Each text misses by a little: case, a blank on either side, nothing at all, or one letter
    // too many.
    for (const char* bad : {"CPU", " cpu", "cpu ", "", "Wellness", "thermals"})
        EXPECT_FALSE(MenuBarItem::fromRawValue(QString::fromLatin1(bad))) << bad;
}

// Stored order strings to the full row order.
TEST(MenuBarItem, ParsesTheStoredOrder) {
    // Known names are kept in stored order, then the rows not yet listed are added in default
    // order. "thermal,bogus,cpu" keeps thermal,cpu and gains the other seven. A repeat is kept, so
    // "cpu,cpu" gives ten rows with cpu twice. " cpu" is not trimmed and so counts as unknown,
    // which leaves the default order.
    const std::pair<const char*, const char*> cases[] = {
        {"", "wellness,cpu,memory,gpu,disk,network,battery,energy,thermal"},
        {"cpu,memory", "cpu,memory,wellness,gpu,disk,network,battery,energy,thermal"},
        {"thermal,bogus,cpu", "thermal,cpu,wellness,memory,gpu,disk,network,battery,energy"},
        {"cpu,cpu", "cpu,cpu,wellness,memory,gpu,disk,network,battery,energy,thermal"},
        {"CPU", "wellness,cpu,memory,gpu,disk,network,battery,energy,thermal"},
        {" cpu", "wellness,cpu,memory,gpu,disk,network,battery,energy,thermal"},
        {",,energy,,", "energy,wellness,cpu,memory,gpu,disk,network,battery,thermal"},
        {"battery,", "battery,wellness,cpu,memory,gpu,disk,network,energy,thermal"},
        {",", "wellness,cpu,memory,gpu,disk,network,battery,energy,thermal"},
        {"thermal,energy,battery,network,disk,gpu,memory,cpu,wellness",
         "thermal,energy,battery,network,disk,gpu,memory,cpu,wellness"},
    };
    for (auto [stored, expected] : cases)
        EXPECT_EQ(names(MenuBarItem::orderedItems(QString::fromLatin1(stored))),
                  QString::fromLatin1(expected))
            << '"' << stored << '"';

    // Written back, the default order is the full list.
    EXPECT_EQ(MenuBarItem::orderString(MenuBarItem::orderedItems({})),
              QStringLiteral("wellness,cpu,memory,gpu,disk,network,battery,energy,thermal"));
    // The way back does not mirror this: an empty text parses to all nine rows, not to none. An
    // order text therefore cannot hide anything; that is left to the hidden set.
    EXPECT_EQ(MenuBarItem::orderString({}), QString());
}

// Stored hidden strings to sets, and sets to the string written.
TEST(MenuBarItem, ParsesAndWritesTheHiddenSet) {
    // A set folds the repeat in "cpu,,cpu, memory" to one cpu, where the order would keep both.
    // The padded " memory" is dropped, as names are matched exactly here too.
    const std::pair<const char*, QSet<MenuBarItem>> parsed[] = {
        {"", {}},
        {"battery", setOf({MenuBarItem::battery})},
        {"wellness,cpu,bogus", setOf({MenuBarItem::wellness, MenuBarItem::cpu})},
        {"cpu,,cpu, memory", setOf({MenuBarItem::cpu})},
        {"Battery", {}},
    };
    for (const auto& [stored, expected] : parsed)
        EXPECT_EQ(MenuBarItem::hiddenItems(QString::fromLatin1(stored)), expected) << stored;

    // A QSet has no order to rely on, so the text is sorted by name. Equal sets then give equal
    // texts.
    EXPECT_EQ(MenuBarItem::hiddenString(
                  setOf({MenuBarItem::wellness, MenuBarItem::battery, MenuBarItem::cpu})),
              QStringLiteral("battery,cpu,wellness"));
    EXPECT_EQ(MenuBarItem::hiddenString({}), QString());
    // The two iterators come from separate calls, so allCases has to hand out the same lasting
    // list each time.
    EXPECT_EQ(MenuBarItem::hiddenString(QSet<MenuBarItem>(MenuBarItem::allCases().begin(),
                                                          MenuBarItem::allCases().end())),
              QStringLiteral("battery,cpu,disk,energy,gpu,memory,network,thermal,wellness"));
}

namespace {

// A hub on static figures and the panel's model over it.
struct ModelRig {
    VirtualTime time;
    StaticSamplers samplers;
    MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    // Built from the members above it, so it has to stay below them.
    velnor::theme::ThemeService theme{defaults, shared, time, time};
    std::unique_ptr<velnor::engine::SystemMonitor> hub;

    ModelRig() {
        // The gpu row needs this figure to show at all; the last test takes the samplers without
        // it and gets no gpu row.
        samplers.gpu.utilization = 0.2;
        samplers.battery = StaticSamplers::discharging(0.8);
    }
    MenuBarModel start() {
        // The hub is made here and not in the constructor, so a test can change the figures on the
        // rig before it calls start.
        hub = std::make_unique<velnor::engine::SystemMonitor>(samplers.make(), time, time, time);
        hub->start();
        // The model goes on reading the rig's store after this returns, so the rig has to outlive
        // it.
        return MenuBarModel(*hub, defaults, theme, time);
    }
};

}  // namespace

// The rows shown: the stored order without hidden rows and rows lacking figures.
TEST(MenuBarModel, VisibleItemsFollowTheStringsAndTheFigures) {
    ModelRig rig;
    MenuBarModel model = rig.start();
    // Nothing stored: the default order with the battery hidden.
    EXPECT_EQ(model.orderRaw(), QString());
    // The two keys differ when absent: the order reads as empty, the hidden set as "battery".
    EXPECT_EQ(model.hiddenRaw(), QStringLiteral("battery"));
    EXPECT_EQ(names(model.visibleItems()),
              QStringLiteral("wellness,cpu,memory,gpu,disk,network,energy,thermal"));

    // An empty hidden string hides nothing; the strings are read again at each use.
    rig.defaults.setValue(keys::hiddenItems, QString());
    // An empty text that is present is not replaced by the default, otherwise the battery could
    // never be shown.
    EXPECT_EQ(model.hiddenRaw(), QString());
    EXPECT_EQ(names(model.visibleItems()),
              QStringLiteral("wellness,cpu,memory,gpu,disk,network,battery,energy,thermal"));

    // The order parses to cpu,cpu,wellness,memory,gpu and so on. Taking out wellness and memory
    // leaves both cpu rows in front, followed by gpu. The unknown name adds no row.
    rig.defaults.setValue(keys::itemOrder, QStringLiteral("cpu,cpu,bogus"));
    rig.defaults.setValue(keys::hiddenItems, QStringLiteral("wellness,memory"));
    EXPECT_EQ(names(model.visibleItems()),
              QStringLiteral("cpu,cpu,gpu,disk,network,battery,energy,thermal"));

    // Every item hidden: nothing shows.
    rig.defaults.setValue(keys::hiddenItems,
                          MenuBarItem::hiddenString(QSet<MenuBarItem>(
                              MenuBarItem::allCases().begin(), MenuBarItem::allCases().end())));
    EXPECT_TRUE(model.visibleItems().isEmpty());
    // The model never writes either key back.
    EXPECT_EQ(rig.defaults.stringValue(keys::itemOrder), QStringLiteral("cpu,cpu,bogus"));
}

TEST(MenuBarModel, RowsWithoutFiguresAreLeftOut) {
    ModelRig rig;
    // Each of the three rows loses its figures in its own way: a battery that is not installed, a
    // reading without a value, and an empty list of volumes.
    rig.samplers.battery.state = BatteryState::notInstalled;
    rig.samplers.gpu.utilization.reset();
    rig.samplers.disk.volumes.clear();
    // Shows the battery as far as the settings go. With the key absent it would be hidden by
    // default, and its missing row would say nothing about figures.
    rig.defaults.setValue(keys::hiddenItems, QString());
    MenuBarModel model = rig.start();
    for (MenuBarItem item : {MenuBarItem::battery, MenuBarItem::gpu, MenuBarItem::disk})
        EXPECT_FALSE(model.hasData(item)) << item.rawValue().toStdString();
    EXPECT_EQ(names(model.visibleItems()),
              QStringLiteral("wellness,cpu,memory,network,energy,thermal"));
}

// What an INI file may hold: a list written without quotes reads back joined with commas,
// other types read as their text, and nothing is written back.
TEST(MenuBarModel, StoredValuesOfOtherShapes) {
    // Declared first so that the folder is removed only after the settings and the model that use
    // the file are gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    {
        // The block closes the file at its end, so the text is on disk before the settings open
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nmenuBarItemOrder=thermal, cpu,memory\nmenuBarHiddenItems=42\n");
    }
    SettingsUserDefaults defaults(path);
    VirtualTime time;
    // Used as they come, with no GPU figure, so gpu is missing from the rows expected below.
    StaticSamplers samplers;
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    hub.start();
    const MenuBarModel model(hub, defaults, theme, time);
    // The settings file reads the unquoted line as a list and drops the blanks after commas.
    EXPECT_EQ(model.orderRaw(), QStringLiteral("thermal,cpu,memory"));
    // The key is present, so its text wins over the default "battery" even though it names no row.
    // That is why battery is among the rows below.
    EXPECT_EQ(model.hiddenRaw(), QStringLiteral("42"));
    // "42" hides nothing.
    EXPECT_EQ(names(model.visibleItems()),
              QStringLiteral("thermal,cpu,memory,wellness,disk,network,battery,energy"));
    // Nothing is written back: the values read the same from the file afterwards.
    defaults.sync();
    // A second settings object on the same path, opened after the sync, would show any value the
    // model had written.
    const SettingsUserDefaults again(path);
    EXPECT_EQ(again.stringValue(keys::itemOrder), QStringLiteral("thermal,cpu,memory"));
    EXPECT_EQ(again.stringValue(keys::hiddenItems), QStringLiteral("42"));
}
