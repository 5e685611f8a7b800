// The Device Info page: facts arriving, live cells, copy menus, the two collapsible sections and
// their screenshots ("screenshots/gallery-device-info-*.png").

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "HardwareScreenSupport.h"
#include "features/hardware/view/CollapsibleSection.h"
#include "kit/AppStyle.h"
#include "kit/HardwareWidgets.h"
#include "kit/ScreenBar.h"
#include "kit/SoftTile.h"
#include "support/Screenshot.h"
#include "support/TempRoot.h"

using namespace std::chrono_literals;
using namespace velnor;
using ui::DeviceInfoView;

namespace {

QStringList shownPillLabels(const DeviceInfoView& view) {
    QStringList labels;
    for (const ui::CopyableRow* pill : view.pills())
        if (pill->isVisibleTo(&view))
            labels.append(pill->label());
    return labels;
}

ui::CopyableRow* pillOf(const DeviceInfoView& view, const QString& label) {
    for (ui::CopyableRow* pill : view.pills())
        if (pill->label() == label)
            return pill;
    return nullptr;
}

// Runs the row's one copy item; returns its title ("" when the row offers none).
QString copyThrough(ui::CopyableRow& row) {
    std::unique_ptr<QMenu> menu(row.makeMenu());
    if (!menu)
        return {};
    const QList<QAction*> actions = menu->actions();
    EXPECT_EQ(actions.size(), 1);
    actions.front()->trigger();
    return actions.front()->text();
}

TEST(DeviceInfoView, EmptyFactsThenTheGatheredOnesFillThePage) {
    test::HardwareRig rig;
    auto view = rig.deviceInfoView();
    test::showAt(*view, 900, 700);

    EXPECT_EQ(view->titleText(), QString());
    EXPECT_EQ(view->chipLineText(), QStringLiteral("Unknown processor · 0-core"));
    EXPECT_EQ(view->osCapsuleText(), QString());
    // No identifier yet: no pill for it.
    EXPECT_EQ(shownPillLabels(*view), (QStringList{"Memory", "Uptime"}));
    EXPECT_EQ(pillOf(*view, "Memory")->value(), QStringLiteral("—"));
    EXPECT_EQ(pillOf(*view, "Uptime")->value(), QStringLiteral("0m"));
    EXPECT_EQ(view->systemValue("OS"), QStringLiteral("—"));

    rig.gather();
    const engine::DeviceInfo& info = rig.device->info();
    ASSERT_FALSE(info.modelIdentifier.isEmpty());
    EXPECT_EQ(view->titleText(), QStringLiteral("Framework Laptop (13th Gen Intel Core)"));
    EXPECT_EQ(shownPillLabels(*view), (QStringList{"Memory", "Uptime", "Identifier", "Serial"}));
    EXPECT_EQ(view->chipLineText(),
              info.cpuBrand + QStringLiteral(" · %1-core").arg(info.logicalCores));
    EXPECT_EQ(view->osCapsuleText(), info.macOSVersion);
    EXPECT_EQ(view->systemValue("OS"), info.macOSVersion);
    EXPECT_EQ(pillOf(*view, "Identifier")->value(), info.modelIdentifier);
    // The memory label: the whole GiB of the size the facts hold (here the kernel's total of
    // 15.36 GiB), never rounded up.
    EXPECT_EQ(pillOf(*view, "Memory")->value(), QStringLiteral("15 GB"));
}

// A spec value is painted until someone presses on it; the press and the drag that follows
// select its text.
TEST(DeviceInfoView, SpecValuesCanBeSelected) {
    test::HardwareRig rig(test::fixture("desktop"));
    rig.defaults.setValue(DeviceInfoView::kSpecsExpandedKey, true);
    auto view = rig.deviceInfoView();
    rig.gather();
    test::showAt(*view, 1000, 1600);
    const auto values =
        view->specsSection()->content()->findChildren<ui::hw::SelectableWrappedText*>();
    ASSERT_FALSE(values.isEmpty());
    for (const auto* value : values)
        EXPECT_EQ(value->selectionLabel(), nullptr);  // nothing but painted text yet
    ui::hw::SelectableWrappedText* model = values.front();
    EXPECT_EQ(model->text(), QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor"));
    const int y = model->height() / 2;
    QTest::mousePress(model, Qt::LeftButton, {}, QPoint(1, y));
    ASSERT_NE(model->selectionLabel(), nullptr);
    QTest::mouseMove(model, QPoint(model->width() - 1, y));
    QTest::mouseRelease(model, Qt::LeftButton, {}, QPoint(model->width() - 1, y));
    EXPECT_TRUE(model->selectionLabel()->hasSelectedText());
    EXPECT_TRUE(QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor")
                    .startsWith(model->selectionLabel()->selectedText()));
    EXPECT_EQ(values[1]->selectionLabel(), nullptr);
}

// A machine without DMI tables and without a display controller: the host name for a title, no
// identifier pill, and a GPU card that says "Unknown" with no kind made up for it.
TEST(DeviceInfoView, NothingUnknownAndNothingGuessed) {
    test::TempRoot root;
    root.write("proc/sys/kernel/hostname", "build-vm\n");
    root.write("proc/cpuinfo",
               "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC "
               "7B13\n");
    root.write("sys/devices/system/cpu/online", "0-1\n");
    root.write("sys/devices/system/cpu/cpu0/topology/core_cpus_list", "0\n");
    root.write("sys/devices/system/cpu/cpu1/topology/core_cpus_list", "1\n");
    root.write("proc/meminfo", "MemTotal:        8123456 kB\n");
    root.write("sys/bus/pci/devices/0000:00:04.0/class", "0x020000\n");
    test::HardwareRig rig(root.path());
    auto view = rig.deviceInfoView();
    test::showAt(*view, 900, 700);
    rig.gather();
    EXPECT_EQ(view->titleText(), QStringLiteral("build-vm"));
    EXPECT_EQ(shownPillLabels(*view), (QStringList{"Memory", "Uptime"}));
    EXPECT_EQ(pillOf(*view, "Memory")->value(), QStringLiteral("7 GB"));  // 7.75 GiB
    EXPECT_TRUE(view->showsGpuCard());
    EXPECT_EQ(view->gpuSubtitleText(), QStringLiteral("Unknown"));
    EXPECT_EQ(view->gpuRowCount(), 0);

    // Graphics arrives with the next facts: the card names it, and the kind the facts tell.
    engine::DeviceInfo facts = rig.device->info();
    facts.gpuNames = {QStringLiteral("Virtio GPU"), QStringLiteral("Matrox G200")};
    facts.gpuKinds = {std::nullopt, std::nullopt};
    view->setFacts(facts);
    EXPECT_TRUE(view->showsGpuCard());
    EXPECT_EQ(view->gpuSubtitleText(), QStringLiteral("Virtio GPU"));
    EXPECT_EQ(view->gpuRowCount(), 1);  // "Adapters"

    // And goes again: no rows left over.
    facts.gpuNames.clear();
    facts.gpuKinds.clear();
    view->setFacts(facts);
    EXPECT_EQ(view->gpuSubtitleText(), QStringLiteral("Unknown"));
    EXPECT_EQ(view->gpuRowCount(), 0);
}

// The open Tech Specs section of a PC: the machine's own cards, built again when a hardware change
// brings new facts.
TEST(DeviceInfoView, TechSpecsOfAPCFollowItsFacts) {
    test::HardwareRig rig(test::fixture("desktop"));
    rig.defaults.setValue(DeviceInfoView::kSpecsExpandedKey, true);
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    auto view = rig.deviceInfoView();
    test::showAt(*view, 1000, 900);
    rig.gather();
    auto labels = [&view] {
        QStringList out;
        for (const ui::CopyableRow* row : view->specRows())
            out.append(row->label());
        return out;
    };
    EXPECT_TRUE(labels().contains(QStringLiteral("Instruction Set")));
    EXPECT_TRUE(labels().contains(QStringLiteral("enp5s0")));
    rig.pass();  // the battery's absence reaches the hub
    const int built = view->catalogueBuilds();

    // Passes change nothing; a drive more does.
    rig.pass();
    rig.pass();
    EXPECT_EQ(view->catalogueBuilds(), built);
    engine::DeviceInfo facts = rig.device->info();
    facts.specs.storage.push_back({QStringLiteral("sde"), QStringLiteral("Card Reader"),
                                   64'000'000'000, platform::StorageKind::removable});
    view->setFacts(facts);
    EXPECT_EQ(view->catalogueBuilds(), built + 1);
    EXPECT_EQ(labels().count(QStringLiteral("Removable")), 2);
}

// Opened before the hub's first pass: the loads read "—" and the thermal state "Sampling…" in the
// secondary grey, not a green "Normal"; the first pass brings the figures.
TEST(DeviceInfoView, BeforeTheFirstPassTheLoadsAndTheThermalStateAreNotRead) {
    test::HardwareRig rig;
    rig.hub =
        std::make_unique<engine::SystemMonitor>(rig.samplers.make(), rig.time, rig.time, rig.time);
    auto view = rig.deviceInfoView();
    test::showAt(*view, 900, 700);
    for (const char* load : {"Load 1 min", "Load 5 min", "Load 15 min"})
        EXPECT_EQ(view->systemValue(load), QStringLiteral("—")) << load;
    EXPECT_EQ(view->systemValue("Thermal"), QStringLiteral("Sampling…"));
    EXPECT_FALSE(test::colorsClose(view->thermalColour(), QColor(0x5B, 0xC7, 0x9A), 40));

    rig.hub->start();
    QApplication::processEvents();
    EXPECT_EQ(view->systemValue("Load 1 min"), QStringLiteral("1.50"));
    EXPECT_EQ(view->systemValue("Thermal"), QStringLiteral("Normal"));
    EXPECT_TRUE(test::colorsClose(view->thermalColour(), QColor(0x5B, 0xC7, 0x9A), 1));
}

TEST(DeviceInfoView, LoadThermalAndUptimeFollowThePasses) {
    test::HardwareRig rig;
    auto view = rig.deviceInfoView();
    engine::DeviceInfo facts = test::HardwareRig::pcFacts();
    facts.bootTime = rig.time.now().addSecs(-3'540);
    view->setFacts(facts);
    test::showAt(*view, 900, 700);

    EXPECT_EQ(view->systemValue("Load 1 min"), QStringLiteral("1.50"));
    EXPECT_EQ(view->systemValue("Load 5 min"), QStringLiteral("0.04"));
    EXPECT_EQ(view->systemValue("Load 15 min"), QStringLiteral("2.25"));
    EXPECT_EQ(view->systemValue("Uptime"), QStringLiteral("59m"));
    EXPECT_EQ(view->systemValue("Thermal"), QStringLiteral("Normal"));
    EXPECT_TRUE(test::colorsClose(view->thermalColour(), QColor(0x5B, 0xC7, 0x9A), 1));

    rig.samplers.cpu.loadAverage = {3, 12.345, 0};
    rig.samplers.cpu.thermalState = engine::ThermalLevel::serious;
    for (int i = 0; i < 120; ++i)
        rig.pass();
    EXPECT_EQ(view->systemValue("Load 1 min"), QStringLiteral("3.00"));
    EXPECT_EQ(view->systemValue("Load 5 min"), QStringLiteral("12.35"));
    EXPECT_EQ(view->systemValue("Load 15 min"), QStringLiteral("0.00"));
    EXPECT_EQ(view->systemValue("Thermal"), QStringLiteral("Serious"));
    EXPECT_TRUE(test::colorsClose(view->thermalColour(), QColor(224, 132, 62), 1));
    // Uptime is worked out at each pass, not frozen at launch.
    EXPECT_EQ(view->systemValue("Uptime"), QStringLiteral("1h 1m"));
    EXPECT_EQ(pillOf(*view, "Uptime")->value(), QStringLiteral("1h 1m"));

    // A thermal state that changes at every pass never leaves a stale word or colour.
    const engine::ThermalLevel levels[] = {
        engine::ThermalLevel::critical, engine::ThermalLevel::fair, engine::ThermalLevel::nominal};
    for (engine::ThermalLevel level : levels) {
        rig.samplers.cpu.thermalState = level;
        rig.pass();
    }
    EXPECT_EQ(view->systemValue("Thermal"), QStringLiteral("Normal"));
}

TEST(DeviceInfoView, PillsAndSpecRowsCopyExactlyTheirValue) {
    test::HardwareRig rig;
    rig.defaults.setValue(DeviceInfoView::kSpecsExpandedKey, true);
    auto view = rig.deviceInfoView();
    view->setFacts(test::HardwareRig::macFacts());
    test::showAt(*view, 900, 700);

    EXPECT_EQ(shownPillLabels(*view), (QStringList{"Memory", "Uptime", "Identifier", "Serial"}));
    rig.clipboard.contents = QStringLiteral("earlier contents");
    EXPECT_EQ(copyThrough(*pillOf(*view, "Identifier")), QStringLiteral("Copy Identifier"));
    EXPECT_EQ(rig.clipboard.contents, QStringLiteral("Mac16,8"));
    EXPECT_EQ(copyThrough(*pillOf(*view, "Serial")), QStringLiteral("Copy Serial"));
    EXPECT_EQ(rig.clipboard.contents, QStringLiteral("F2XK7Q9L3M"));

    const QList<ui::CopyableRow*> rows = view->specRows();
    ASSERT_FALSE(rows.isEmpty());
    ui::CopyableRow* wifi = nullptr;
    for (ui::CopyableRow* row : rows)
        if (row->label() == u"Wi-Fi")
            wifi = row;
    ASSERT_TRUE(wifi);
    EXPECT_EQ(copyThrough(*wifi), QStringLiteral("Copy Wi-Fi"));
    EXPECT_EQ(rig.clipboard.contents, QStringLiteral("Wi-Fi 7 (802.11be)"));

    // An empty value offers nothing to copy.
    ui::CopyableRow empty(QStringLiteral("Microphone"), QString(), rig.clipboard);
    EXPECT_EQ(copyThrough(empty), QString());
    view->copyToPasteboard(QStringLiteral("exact text"));
    EXPECT_EQ(rig.clipboard.contents, QStringLiteral("exact text"));
}

TEST(DeviceInfoView, SectionsStoreTheirStateAndBuildNothingWhileClosed) {
    test::HardwareRig rig;
    rig.displays.list = test::HardwareRig::twoScreens();
    auto view = rig.deviceInfoView();
    view->setFacts(test::HardwareRig::macFacts());
    test::showAt(*view, 900, 700);

    ui::CollapsibleSection& specs = *view->specsSection();
    ui::CollapsibleSection& displays = *view->displaysSection();
    for (ui::CollapsibleSection* s : {&specs, &displays}) {
        EXPECT_FALSE(s->isExpanded());
        EXPECT_EQ(s->headerWord(), QStringLiteral("Show"));
        EXPECT_EQ(s->chevronRotation(), 0);
        EXPECT_FALSE(s->content());
    }
    EXPECT_EQ(view->catalogueBuilds(), 0);
    EXPECT_EQ(rig.displays.reads, 0);

    // A click anywhere on the header row toggles, and the new state is stored at once.
    specs.header()->click();
    EXPECT_TRUE(rig.defaults.boolValue(DeviceInfoView::kSpecsExpandedKey, false));
    EXPECT_EQ(specs.headerWord(), QStringLiteral("Hide"));
    test::settleAnimations(*view);
    EXPECT_EQ(specs.chevronRotation(), 90);
    EXPECT_EQ(view->catalogueBuilds(), 1);
    EXPECT_EQ(view->specRows().size(), 5 + 5 + 2 + 3 + 2 + 2 + 2);

    displays.toggle();
    test::settleAnimations(*view);
    EXPECT_TRUE(rig.defaults.boolValue(DeviceInfoView::kDisplaysExpandedKey, false));
    EXPECT_EQ(rig.displays.reads, 1);
    EXPECT_EQ(view->displayNames(), (QStringList{"BOE 0x0BCA", "Dell U2720Q"}));

    // Closing drops the content once the spring has come to rest.
    specs.toggle();
    EXPECT_FALSE(rig.defaults.boolValue(DeviceInfoView::kSpecsExpandedKey, true));
    test::settleAnimations(*view);
    QApplication::processEvents();
    EXPECT_FALSE(specs.content());
    EXPECT_EQ(specs.chevronRotation(), 0);

    // A new page opens the sections as they were left, reading the screens afresh.
    rig.displays.list.pop_back();
    auto again = rig.deviceInfoView();
    EXPECT_FALSE(again->specsSection()->isExpanded());
    EXPECT_TRUE(again->displaysSection()->isExpanded());
    EXPECT_EQ(again->displayNames(), (QStringList{"BOE 0x0BCA"}));
}

TEST(DeviceInfoView, SpecCardsAreRebuiltOnlyWhenTheCatalogueInputsChange) {
    test::HardwareRig rig;
    rig.defaults.setValue(DeviceInfoView::kSpecsExpandedKey, true);
    auto view = rig.deviceInfoView();
    view->setFacts(test::HardwareRig::macFacts());
    test::showAt(*view, 900, 700);
    const int built = view->catalogueBuilds();
    QPointer<QWidget> cards = view->specsSection()->content();

    // Battery samples and load changes leave the cards (and a selection in them) alone.
    for (double level : {0.8, 0.79, 0.78}) {
        rig.samplers.battery.level = level;
        rig.samplers.cpu.loadAverage.oneMinute = level;
        rig.pass();
    }
    EXPECT_EQ(view->catalogueBuilds(), built);
    EXPECT_EQ(view->specsSection()->content(), cards.data());

    // Losing the battery is an input of the catalogue.
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    rig.pass();
    EXPECT_EQ(view->catalogueBuilds(), built + 1);

    // A PC's model is not in the catalogue: the open section shows its own specifications.
    view->setFacts(test::HardwareRig::pcFacts());
    EXPECT_EQ(view->catalogueBuilds(), built + 2);
    QStringList labels;
    for (const ui::CopyableRow* row : view->specRows())
        labels.append(row->label());
    EXPECT_EQ(labels, (QStringList{"Model", "Cores", "Installed", "Operating System"}));
}

TEST(DeviceInfoView, BadInputNeverBreaksThePage) {
    test::HardwareRig rig;
    rig.defaults.setValue(DeviceInfoView::kSpecsExpandedKey, true);
    rig.defaults.setValue(DeviceInfoView::kDisplaysExpandedKey, true);
    // No screen at all: an open section with no rows.
    auto view = rig.deviceInfoView();
    engine::DeviceInfo facts;
    facts.modelIdentifier = QString(200, u'X');
    facts.memoryGB = std::numeric_limits<double>::quiet_NaN();
    view->setFacts(facts);
    test::showAt(*view, 320, 400);
    EXPECT_TRUE(view->displayNames().isEmpty());
    EXPECT_EQ(view->titleText(), QString(200, u'X'));
    EXPECT_EQ(pillOf(*view, "Memory")->value(), QStringLiteral("—"));
    view->repaint();

    // Fractional scales and sizes and a refresh rate of 0.
    rig.displays.list = {
        {QStringLiteral("HDMI-A-1"), {}, {}, QSizeF(1234.5, 777.7), 1.25, 0, false}};
    view->displaysSection()->rebuild();
    EXPECT_EQ(view->displayNames(), (QStringList{"HDMI-A-1"}));
    view->repaint();
}

// The visible cards of the page (their shadows' room left out), top to bottom, left to right.
QList<QRect> visibleCards(const QWidget& page) {
    QList<QRect> cards;
    for (const ui::SoftTile* tile : page.findChildren<ui::SoftTile*>())
        if (tile->isVisibleTo(&page))
            cards << tile->tileRect().toRect().translated(tile->mapTo(&page, QPoint(0, 0)));
    std::sort(cards.begin(), cards.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return cards;
}

// In a window of 1296 by 855 (the page 1035 wide): the cards stand 14 apart both ways, the
// title sits 4 above its chip line, and names from outside (200 characters without a space,
// right-to-left, emoji) lay out without overlapping.
TEST(DeviceInfoView, CardsFourteenApartAndTheTitleOnItsChipLine) {
    ui::applyAppStyle(*qApp);
    const QString names[] = {
        QStringLiteral("MacBook") + QString(193, QChar('X')),
        QString::fromUtf8(
            "\u05de\u05d7\u05e9\u05d1 \u05e0\u05d9\u05d9\u05d3 \u05e9\u05dc \u05d3\u05e0\u05d4"),
        QString::fromUtf8("Studio \U0001F680\U0001F525 Workstation")};
    const char* tags[] = {"long", "rtl", "emoji"};
    for (int n = 0; n < 3; ++n) {
        for (const bool dark : {false, true}) {
            test::HardwareRig rig;
            auto view = rig.deviceInfoView();
            engine::DeviceInfo facts = test::HardwareRig::macFacts();
            facts.modelName = names[n];
            view->setFacts(facts);
            const QImage image = test::renderWidget(*view, QSize(1035, 855), dark);
            const QString file = QStringLiteral("gallery-device-info-1296-%1-%2")
                                     .arg(QLatin1String(tags[n]), dark ? "dark" : "light");
            EXPECT_FALSE(test::saveScreenshot(image, file).isEmpty());

            const QList<QRect> cards = visibleCards(*view);
            ASSERT_GE(cards.size(), 4) << file.toStdString();
            const QRect header = cards[0], cpu = cards[1], gpu = cards[2];
            EXPECT_EQ(cpu.top() - header.bottom() - 1, 14) << file.toStdString();
            EXPECT_EQ(cpu.top(), gpu.top()) << file.toStdString();
            EXPECT_EQ(gpu.left() - cpu.right() - 1, 14) << file.toStdString();
            const int rowBottom = std::max(cpu.bottom(), gpu.bottom());
            EXPECT_EQ(cards[3].top() - rowBottom - 1, 14) << file.toStdString();

            ui::hw::TextLine* title = nullptr;
            ui::hw::TextLine* chip = nullptr;
            for (auto* line : view->findChildren<ui::hw::TextLine*>()) {
                if (line->text() == view->titleText())
                    title = line;
                if (line->text() == view->chipLineText())
                    chip = line;
            }
            ASSERT_TRUE(title && chip);
            EXPECT_EQ(chip->geometry().top() - title->geometry().bottom() - 1, 4)
                << file.toStdString();
            // Inside the header card, clear of each other.
            const QRect titleAt(title->mapTo(view.get(), QPoint(0, 0)), title->size());
            EXPECT_TRUE(header.contains(titleAt)) << file.toStdString();
        }
    }
}

// Like every screen that scrolls, the hardware pages draw a hairline under their title while
// their content lies scrolled beneath it, and none at the top.
TEST(DeviceInfoView, TheTitleHasAHairlineOnlyWhileContentScrollsBeneathIt) {
    test::HardwareRig rig;
    auto deviceInfo = rig.deviceInfoView();
    deviceInfo->setFacts(test::HardwareRig::macFacts());
    auto neural = rig.neuralEngineView();
    const QList<QWidget*> pages{deviceInfo.get(), neural.get()};
    for (QWidget* page : pages) {
        test::showAt(*page, 700, 300);
        auto* bar = page->findChild<ui::ScreenBar*>();
        auto* scroll = page->findChild<QScrollArea*>();
        ASSERT_TRUE(bar && scroll) << page->accessibleName().toStdString();
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0)
            << page->accessibleName().toStdString();
        EXPECT_FALSE(bar->showsDivider());
        scroll->verticalScrollBar()->setValue(40);
        EXPECT_TRUE(bar->showsDivider()) << page->accessibleName().toStdString();
        scroll->verticalScrollBar()->setValue(0);
        EXPECT_FALSE(bar->showsDivider());
    }
}

// Device Info light and dark, narrow and wide: empty facts, this machine's, and both sections
// open for a Mac model, for a PC given outright and for the captured desktop and laptop.
TEST(DeviceInfoView, Screenshots) {
    ui::applyAppStyle(*qApp);
    struct Shot {
        const char* name;
        int facts;  // 0 empty, 1 this machine, 2 Mac, 3 PC, 4 the tree's own, 5 PC with no GPU
        const char* tree;
        bool open;
        int height;
    } shots[] = {
        {"empty", 0, "laptop", false, 760},         {"this-machine", 1, "", false, 760},
        {"mac-open", 2, "laptop", true, 1900},      {"pc-open", 3, "laptop", true, 1300},
        {"desktop-open", 4, "desktop", true, 1650}, {"laptop-open", 4, "laptop", true, 2000},
        {"no-gpu", 5, "laptop", false, 760},
    };
    for (const Shot& shot : shots) {
        for (const bool dark : {false, true}) {
            for (const int width : {640, 1000}) {
                test::HardwareRig rig(shot.facts == 1 ? QStringLiteral("/")
                                                      : test::fixture(shot.tree));
                rig.defaults.setValue(DeviceInfoView::kSpecsExpandedKey, shot.open);
                rig.defaults.setValue(DeviceInfoView::kDisplaysExpandedKey, shot.open);
                rig.displays.list = test::HardwareRig::twoScreens();
                if (shot.facts == 2)
                    rig.displays.list = {rig.displays.list.front()};
                if (shot.facts == 4 && std::string_view(shot.tree) == "desktop") {
                    rig.samplers.battery.state = engine::BatteryState::notInstalled;
                    rig.displays.list = {rig.displays.list.back()};
                }
                if (shot.facts == 1 || shot.facts == 4)
                    rig.gather();
                auto view = rig.deviceInfoView();
                if (shot.facts == 2)
                    view->setFacts(test::HardwareRig::macFacts());
                if (shot.facts == 3)
                    view->setFacts(test::HardwareRig::pcFacts());
                if (shot.facts == 5) {
                    engine::DeviceInfo facts = test::HardwareRig::pcFacts();
                    facts.gpuNames.clear();
                    facts.gpuKinds.clear();
                    view->setFacts(facts);
                }
                const QImage image = test::renderWidget(*view, QSize(width, shot.height), dark);
                const QString file =
                    QStringLiteral("gallery-device-info-%1-%2-%3")
                        .arg(QString::fromUtf8(shot.name),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(width);
                EXPECT_FALSE(test::saveScreenshot(image, file).isEmpty()) << file.toStdString();
                // The page background reaches the bottom corner.
                EXPECT_EQ(image.pixelColor(width - 3, shot.height - 3),
                          dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white))
                    << file.toStdString();
            }
        }
    }
}

}  // namespace
