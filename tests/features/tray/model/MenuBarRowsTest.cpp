/*
 * Checks what the panel's rows say and show, from the small text helpers up to whole rows. For a
 * whole row the samplers feed a hub, the figures are taken from the hub and judged with the theme,
 * and the content is then built for one item from the judgement and the hub. The hub has to be
 * started before the figures are taken; the last test does it the other way round on purpose and
 * then makes a second judgement after the start.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "engine/SystemMonitor.h"
#include "features/tray/model/MenuBarRows.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using velnor::engine::BatteryState;
using velnor::engine::BatteryStats;
using velnor::engine::ConnectionType;
using velnor::engine::ThermalLevel;
using namespace velnor::ui;

namespace {

// The order is time to empty, time to full, adapter watts. Passing {} leaves a figure absent,
// which is not the same as 0.
BatteryStats battery(BatteryState state, double level, std::optional<int64_t> toEmpty = {},
                     std::optional<int64_t> toFull = {}, std::optional<double> adapter = {}) {
    BatteryStats b;
    b.state = state;
    b.level = level;
    b.timeToEmptyMinutes = toEmpty;
    b.timeToFullMinutes = toFull;
    b.adapterWatts = adapter;
    return b;
}

}  // namespace

TEST(MenuBarRows, BatterySymbolAndDetail) {
    struct Case {
        BatteryStats b;
        const char* symbol;
        const char* detail;
    };
    // The levels sit on the edges: 0.15 still gives the 25 symbol while 0.2 gives 50, and 0.49
    // gives 50 while 0.5 gives 75. Charging shows the bolt at 0.1 and at 0.6 alike. 150 minutes
    // read "2h 30m", 60 minutes "1h" without a zero part, and with no time known the state's own
    // word stands in.
    const Case cases[] = {
        {battery(BatteryState::discharging, 0.15, 42), "battery.25", "42m remaining"},
        {battery(BatteryState::discharging, 0.2, 150), "battery.50", "2h 30m remaining"},
        {battery(BatteryState::discharging, 0.49), "battery.50", "Discharging"},
        {battery(BatteryState::discharging, 0.5), "battery.75", "Discharging"},
        {battery(BatteryState::full, 0.8), "battery.100", "Full"},
        {battery(BatteryState::charging, 0.1), "battery.100.bolt", "Charging"},
        {battery(BatteryState::charging, 0.6, {}, 60), "battery.100.bolt", "1h to full"},
        {battery(BatteryState::unknown, 0.79), "battery.75", "Unknown"},
    };
    for (const Case& c : cases) {
        // Each check names the other column on failure, which tells the cases apart.
        EXPECT_EQ(batterySymbol(c.b), QString::fromLatin1(c.symbol)) << c.detail;
        EXPECT_EQ(batteryDetail(c.b), QString::fromLatin1(c.detail)) << c.symbol;
    }
}

TEST(MenuBarRows, EnergyTextsUseTheCLocale) {
    // A default-made QLocale copies the current default, kept here to be put back at the end. The
    // checks are EXPECT and not ASSERT, so a failure still reaches that line and later tests do
    // not run in German.
    const QLocale previous;
    // German writes a decimal comma, so a text that followed the default locale would read "75,0
    // W".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(wattsText(75), QStringLiteral("75.0 W"));
    EXPECT_EQ(wattsText(12.345), QStringLiteral("12.3 W"));
    // Time to full comes before the adapter: both are known here and only the time is shown.
    // Without the time, the next check falls back to the adapter, with 96.4 rounded to 96.
    EXPECT_EQ(energyDetail(battery(BatteryState::charging, 0.5, {}, 42, 96.4), false),
              QStringLiteral("42m to full"));
    EXPECT_EQ(energyDetail(battery(BatteryState::charging, 0.5, {}, {}, 96.4), false),
              QStringLiteral("Adapter 96 W"));
    // Neither the 30 minutes to full nor the adapter at 0 W is shown for this discharging battery.
    // What is left is the flag, which picks "Measured" when true and "Estimated" when false.
    EXPECT_EQ(energyDetail(battery(BatteryState::discharging, 0.5, {}, 30, 0), true),
              QStringLiteral("Measured"));
    EXPECT_EQ(energyDetail(battery(BatteryState::full, 1, {}, {}, {}), false),
              QStringLiteral("Estimated"));
    QLocale::setDefault(previous);
}

TEST(MenuBarRows, WordsAndSymbols) {
    EXPECT_EQ(capitalisedRaw(QStringLiteral("wifi")), QStringLiteral("Wifi"));
    // Only the first letter is raised and the rest is lowered, so the capital inside the word is
    // lost.
    EXPECT_EQ(capitalisedRaw(QStringLiteral("notInstalled")), QStringLiteral("Notinstalled"));
    EXPECT_EQ(capitalisedRaw(QString()), QString());
    // An unknown connection shares the slashed mark with an offline one, so the symbol alone does
    // not tell them apart.
    const std::pair<ConnectionType, const char*> symbols[] = {
        {ConnectionType::wifi, "wifi"},
        {ConnectionType::ethernet, "cable.connector"},
        {ConnectionType::cellular, "antenna.radiowaves.left.and.right"},
        {ConnectionType::unknown, "wifi.slash"},
        {ConnectionType::offline, "wifi.slash"},
    };
    for (auto [type, symbol] : symbols)
        EXPECT_EQ(connectionSymbol(type), QString::fromLatin1(symbol));
    // Not simply the level's name with a capital: nominal reads "Normal".
    EXPECT_EQ(thermalWord(ThermalLevel::nominal), QStringLiteral("Normal"));
    EXPECT_EQ(thermalWord(ThermalLevel::critical), QStringLiteral("Critical"));
}

// Whole rows from a hub: values, bars and details; absent figures read as 0.
TEST(MenuBarRows, RowsFromTheHub) {
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    // The parts add up to the row's value: 0.3 + 0.1 + 0.05 = 0.45. The detail names only user and
    // system, so its 30 and 10 percent do not sum to the 45 shown.
    samplers.cpu.user = 0.3;
    samplers.cpu.system = 0.1;
    samplers.cpu.nice = 0.05;
    samplers.network.isConnected = false;
    samplers.network.connectionType = ConnectionType::offline;
    // A rate is set although the network is offline, as the row still has to carry a rate text.
    samplers.network.downloadBytesPerSec = 2000;
    samplers.battery = battery(BatteryState::discharging, 0.15, 42);
    // A volume of size 0 would make the used share a division by zero; the row has to read 0% with
    // an empty bar instead.
    samplers.disk.volumes.front().totalBytes = 0;
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    hub.start();
    // Made after the start, so it judges sampled figures and not the empty ones from before.
    const MenuBarJudgement j(MenuBarFigures::from(hub, time), theme);

    const MenuBarRowContent cpu =
        menuBarRowContent(MenuBarItem::cpu, j, hub, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(cpu.value, QStringLiteral("45%"));
    EXPECT_DOUBLE_EQ(cpu.bar, 0.45);
    EXPECT_EQ(cpu.detail, QStringLiteral("User 30.0% \u00B7 System 10.0%"));

    const MenuBarRowContent disk =
        menuBarRowContent(MenuBarItem::disk, j, hub, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(disk.value, QStringLiteral("0%"));
    EXPECT_EQ(disk.bar, 0);
    // Only the ending is compared, as the amount in front comes from the samplers' own figures.
    EXPECT_TRUE(disk.detail.endsWith(QStringLiteral(" free")));

    // No GPU figure is set above. Content can still be built for such a row, with 0% and no
    // detail; leaving the row out is up to the model.
    const MenuBarRowContent gpu =
        menuBarRowContent(MenuBarItem::gpu, j, hub, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(gpu.value, QStringLiteral("0%"));
    EXPECT_TRUE(gpu.detail.isEmpty());

    const MenuBarRowContent bat =
        menuBarRowContent(MenuBarItem::battery, j, hub, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(bat.symbol, QStringLiteral("battery.25"));
    EXPECT_EQ(bat.detail, QStringLiteral("42m remaining"));
    EXPECT_DOUBLE_EQ(bat.bar, 0.15);
    EXPECT_EQ(bat.tint, velnor::theme::ColorPair(0xF5B23C, 0xF7BE55));

    const MenuBarRowContent net =
        menuBarRowContent(MenuBarItem::network, j, hub, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(net.symbol, QStringLiteral("wifi.slash"));
    EXPECT_EQ(net.value, QStringLiteral("Offline"));
    EXPECT_FALSE(net.connected);
    EXPECT_EQ(net.tint, velnor::theme::ColorPair(0xFF566A, 0xFF6B7C));
    EXPECT_TRUE(net.downloadRate.endsWith(QStringLiteral("/s")));

    const MenuBarRowContent energy =
        menuBarRowContent(MenuBarItem::energy, j, hub, velnor::theme::ByteUnits::decimal);
    // Compared with the hub's own estimate, so the test does not depend on how that estimate is
    // made.
    EXPECT_EQ(energy.value, wattsText(hub.estimatedPowerWatts()));
    // The bar is full at 50 W and stays full above it: 25 W gives 0.5, and 80 W gives 1 rather
    // than 1.6.
    EXPECT_DOUBLE_EQ(energy.bar, std::min(1.0, hub.estimatedPowerWatts() / 50));
}

// Before the hub's first pass the panel shows no state of the machine: every row is calm, its
// value reads "—" (the network's "Sampling…" beside its section's mark, not a red "Offline" or
// the offline mark; the battery not a critical 0 %), its bar is empty, the volume row is kept
// for the volumes to come, and the rings are grey.
TEST(MenuBarRows, BeforeTheFirstSampleRowsShowWhatIsNotReadYet) {
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    // Made but not started until the end of the test, so there are no samples yet.
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    const MenuBarJudgement before(MenuBarFigures::from(hub, time), theme);

    // The network is left out of this list because its value reads differently before the first
    // sample; it is checked on its own below.
    const MenuBarItem metricRows[] = {MenuBarItem::cpu, MenuBarItem::memory, MenuBarItem::disk,
                                      MenuBarItem::battery, MenuBarItem::energy};
    for (MenuBarItem item : metricRows) {
        SCOPED_TRACE(item.rawValue().toStdString());
        // Not being read and severity 0 go together: without this, an empty battery record at
        // level 0 could pass for an alarm.
        EXPECT_FALSE(before.isRead(item));
        EXPECT_EQ(before.severity(item), 0);
        const MenuBarRowContent c =
            menuBarRowContent(item, before, hub, velnor::theme::ByteUnits::decimal);
        EXPECT_EQ(c.value, QStringLiteral("—"));
        EXPECT_EQ(c.detail, QStringLiteral("Sampling…"));
        EXPECT_EQ(c.bar, 0);
        EXPECT_FALSE(c.title.isEmpty());
    }
    // Having data and being read are two questions. The first keeps the row in the panel, the
    // second decides between a figure and the dash, and here the disk row has the first without
    // the second.
    EXPECT_TRUE(before.hasData(MenuBarItem::disk));
    const MenuBarRowContent net =
        menuBarRowContent(MenuBarItem::network, before, hub, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(before.severity(MenuBarItem::network), 0);
    EXPECT_EQ(net.value, QStringLiteral("Sampling…"));
    // Counts as connected until a sample says otherwise, which keeps the offline look away.
    EXPECT_TRUE(net.connected);
    EXPECT_EQ(net.downloadRate, QStringLiteral("—"));
    // The network section's own mark, not the empty record's offline one.
    EXPECT_EQ(net.symbol, QStringLiteral("wifi"));
    EXPECT_EQ(net.title, QStringLiteral("Network"));
    // Both halves of the pair are the same grey, so a ring without figures has one colour in
    // either.
    const velnor::theme::ColorPair grey(velnor::theme::Color::fromRgb255(142, 142, 147),
                                        velnor::theme::Color::fromRgb255(142, 142, 147));
    for (const MenuBarRing& ring : before.rings()) {
        EXPECT_EQ(ring.level, velnor::theme::HealthLevel::nominal);
        EXPECT_EQ(ring.color, grey);
    }

    hub.start();
    // The figures are taken anew from the started hub, as the first judgement was made from the
    // unsampled one.
    const MenuBarJudgement after(MenuBarFigures::from(hub, time), theme);
    EXPECT_TRUE(after.isRead(MenuBarItem::battery));
    EXPECT_EQ(menuBarRowContent(MenuBarItem::battery, after, hub, velnor::theme::ByteUnits::decimal)
                  .value,
              QStringLiteral("80%"));
    EXPECT_EQ(menuBarRowContent(MenuBarItem::network, after, hub, velnor::theme::ByteUnits::decimal)
                  .value,
              QStringLiteral("Ethernet"));
}
