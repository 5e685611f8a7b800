#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFile>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SidebarRows.h"
#include "features/detail/view/BatteryDetailView.h"
#include "features/detail/view/DiskCards.h"
#include "features/detail/view/DiskDetailView.h"
#include "features/detail/view/EnergyDetailView.h"
#include "features/detail/view/GPUDetailView.h"
#include "features/remote/view/RemoteDeviceView.h"
#include "features/settings/view/SettingsView.h"
#include "features/storage/view/StorageAnalyzerView.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "kit/AppStyle.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "kit/ScreenBar.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/ToggleSwitch.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "storage/StorageScanner.h"
#include "support/FakeKeyValueStore.h"
#include "support/FolderStepDriver.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

QList<Section> sections(std::initializer_list<Section> list) {
    return QList<Section>(list);
}

class ContentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<ContentView>(harness.services());
        view->resize(1100, 800);
    }

    // A machine without a battery.
    test::AppHarness harness{{}, [](test::FakeMachine& machine) {
                                 machine.battery.state = engine::BatteryState::notInstalled;
                             }};
    std::unique_ptr<ContentView> view;
};

TEST_F(ContentViewTest, RowsFollowStoredOrderAndHideMissingHardwareLive) {
    // The machine has no battery: no Battery row from the first state on, not even before the
    // first sample (the rows below it would jump up when it went).
    const QList<Section> rows{Section::cpu,  Section::memory,  Section::gpu,
                              Section::disk, Section::network, Section::energy};
    EXPECT_EQ(view->shownResourceRows(), rows);
    EXPECT_FALSE(view->row(Section::battery));
    test::AppHarness::settle();
    EXPECT_EQ(view->shownResourceRows(), rows);
    harness.sampleOnce();
    EXPECT_EQ(view->shownResourceRows(), rows);

    // A stored order arriving from another device: the rows follow.
    harness.services().theme.setSidebarOrder(QStringLiteral("settings,network,cpu,network"));
    test::AppHarness::settle();
    EXPECT_EQ(view->shownResourceRows(), sections({Section::network, Section::cpu, Section::memory,
                                                   Section::gpu, Section::disk, Section::energy}));
    EXPECT_EQ(view->navigableSections().first(), Section::dashboard);
    EXPECT_FALSE(view->navigableSections().contains(Section::settings));
}

// A battery taken out of its bay while the app runs: its row goes with the next sample.
TEST(ContentViewBatteryTest, ABatteryThatGoesTakesItsRowAlong) {
    test::AppHarness harness;
    ContentView view(harness.services());
    view.resize(1100, 800);
    harness.sampleOnce();
    EXPECT_TRUE(view.shownResourceRows().contains(Section::battery));
    harness.machine->battery.state = engine::BatteryState::notInstalled;
    harness.time.advance(std::chrono::seconds(1));
    test::AppHarness::settle();
    EXPECT_FALSE(view.shownResourceRows().contains(Section::battery));
}

TEST_F(ContentViewTest, DropStoresShownRowsAndRearrangesOnLaterTurn) {
    harness.sampleOnce();
    QPointer<SidebarRow> diskRow = view->row(Section::disk);
    ASSERT_TRUE(diskRow);

    EXPECT_TRUE(view->dropResource({QStringLiteral("disk")}, Section::cpu));
    // Stored at once, without the hidden Battery row.
    EXPECT_EQ(harness.services().theme.sidebarOrder(),
              QStringLiteral("disk,cpu,memory,gpu,network,energy"));
    // The rows are rearranged only after the drop handler has returned.
    EXPECT_EQ(view->shownResourceRows().first(), Section::cpu);
    test::AppHarness::settle();
    EXPECT_EQ(view->shownResourceRows().first(), Section::disk);
    EXPECT_EQ(view->row(Section::disk), diskRow.data());  // moved, not rebuilt

    for (const QString& text : {QStringLiteral("ram"), QStringLiteral("dashboard"),
                                QStringLiteral("disk"), QStringLiteral(" cpu")}) {
        const Section target = text == QLatin1String("disk") ? Section::disk : Section::cpu;
        EXPECT_FALSE(view->dropResource({text}, target)) << text.toStdString();
    }
    EXPECT_FALSE(view->dropResource({}, Section::cpu));
    EXPECT_EQ(harness.services().theme.sidebarOrder(),
              QStringLiteral("disk,cpu,memory,gpu,network,energy"));
}

TEST_F(ContentViewTest, DropEventOnRowShowsBarWhileOverAndLeavesRowAlive) {
    harness.sampleOnce();
    QPointer<SidebarRow> cpuRow = view->row(Section::cpu);
    ASSERT_TRUE(cpuRow);

    QMimeData mime;
    mime.setText(QStringLiteral("memory"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cpuRow, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(view->sidebarDragTarget(), Section::cpu);
    EXPECT_TRUE(view->dropIndicator(Section::cpu));
    EXPECT_FALSE(view->dropIndicator(Section::memory));

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(cpuRow, &leave);
    EXPECT_FALSE(view->sidebarDragTarget());

    QCoreApplication::sendEvent(cpuRow, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cpuRow, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view->sidebarDragTarget());
    EXPECT_TRUE(cpuRow);
    test::AppHarness::settle();
    EXPECT_TRUE(cpuRow);
    EXPECT_EQ(view->shownResourceRows().mid(0, 2), sections({Section::memory, Section::cpu}));

    // Text that is not a shown resource row is refused and changes nothing.
    mime.setText(QStringLiteral("Memory"));
    QDropEvent refused(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cpuRow, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(harness.services().theme.sidebarOrder(),
              QStringLiteral("memory,cpu,gpu,disk,network,energy"));
}

TEST_F(ContentViewTest, TapsSettingsAndDetailPath) {
    EXPECT_EQ(view->selection(), Section::dashboard);
    EXPECT_TRUE(view->row(Section::dashboard)->isSelected());

    view->pushSection(Section::cpu);
    EXPECT_EQ(view->visibleDetailSection(), Section::cpu);
    // A tap on the selected row returns to its root screen and keeps the selection.
    emit view->row(Section::dashboard)->action();
    EXPECT_EQ(view->selection(), Section::dashboard);
    EXPECT_TRUE(view->detailPath().isEmpty());
    EXPECT_EQ(view->visibleDetailSection(), Section::dashboard);

    view->pushSection(Section::memory);
    emit view->row(Section::gpu)->action();
    EXPECT_EQ(view->selection(), Section::gpu);
    EXPECT_TRUE(view->detailPath().isEmpty());
    EXPECT_TRUE(view->row(Section::gpu)->isSelected());
    EXPECT_FALSE(view->row(Section::dashboard)->isSelected());
    auto* page = qobject_cast<detail::GPUDetailView*>(view->visibleDetailScreen());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->screenBar()->title(), "GPU");
    EXPECT_EQ(view->visibleDetailSection(), Section::gpu);

    view->pushSection(Section::disk);
    QTest::mouseClick(view->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(view->selection(), Section::settings);
    EXPECT_TRUE(view->detailPath().isEmpty());
    EXPECT_TRUE(qobject_cast<settings::SettingsView*>(view->visibleDetailScreen()));
    // Settings is not in the keyboard order: neither direction moves.
    view->selectNextSection();
    view->selectPreviousSection();
    EXPECT_EQ(view->selection(), Section::settings);
}

// Pages that are not sections stack with sections: each has its own screen and title, the back
// bar names the screen below and pops one at a time, and the keyboard still moves sections.
TEST_F(ContentViewTest, DetailRoutesPushPagesBesideSections) {
    harness.sampleOnce();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    int built = 0;
    QPointer<QWidget> device;
    auto devicePage = [&] {
        return DetailPage{QStringLiteral("Desk <b>PC</b>"), [&] {
                              ++built;
                              device = new QWidget;
                              return device.data();
                          }};
    };
    view->pushSection(Section::disk);
    view->pushPage(devicePage());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(view->detailDepth(), 2);
    EXPECT_EQ(view->detailPath(), sections({Section::disk}));
    EXPECT_EQ(view->visibleDetailScreen(), device.data());
    EXPECT_EQ(view->visibleDetailTitle(), QStringLiteral("Desk <b>PC</b>"));
    EXPECT_EQ(view->visibleDetailSection(), Section::disk);  // the page belongs to the disk screen

    // A second push of the same page is a screen of its own; a section above a page names the
    // page on its back bar.
    view->pushPage(devicePage());
    view->pushSection(Section::cpu);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(view->detailDepth(), 4);
    auto backButtons = [&] {
        QList<QToolButton*> shown;
        for (QToolButton* b : view->findChildren<QToolButton*>())
            if (b->accessibleName() == QStringLiteral("Back") && b->isVisible())
                shown.append(b);
        return shown;
    };
    ASSERT_EQ(backButtons().size(), 1);
    EXPECT_TRUE(backButtons()[0]->text().endsWith(QStringLiteral("Desk <b>PC</b>")));
    QTest::mouseClick(backButtons()[0], Qt::LeftButton);
    EXPECT_EQ(view->detailDepth(), 3);
    EXPECT_EQ(view->visibleDetailScreen(), device.data());
    EXPECT_EQ(built, 2);  // the page below was kept, not rebuilt

    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view->selection(), Section::cpu);
    EXPECT_EQ(view->detailDepth(), 0);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(device);  // popped pages are deleted

    view->pushPage(DetailPage{QStringLiteral("Nothing"), {}});  // no factory: nothing pushed
    EXPECT_EQ(view->detailDepth(), 0);
}

// The disk screen's "Show all" pushes the storage analyser over it: Back returns to the same disk
// screen, and choosing a section empties the stack.
TEST_F(ContentViewTest, ShowAllPushesTheStorageAnalyzer) {
    harness.sampleOnce();
    storage::StorageScanner& scanner = harness.services().storageScanner;
    scanner.startScan();
    storage::ScanSnapshot done;
    done.isComplete = true;
    for (int i = 0; i < 12; ++i) {
        const QString path = QStringLiteral("/home/u/Downloads/file%1.mkv").arg(i);
        done.found.push_back(
            {QUrl::fromLocalFile(path), 3'000'000'000 - i * 10'000'000, QFile::encodeName(path)});
    }
    harness.storageWalk.last().yield(std::move(done));
    harness.storageWalk.last().finish();
    test::ScriptedWalk::deliver();

    view->setSelection(Section::disk);
    auto* disk = qobject_cast<detail::DiskDetailView*>(view->visibleDetailScreen());
    ASSERT_TRUE(disk);
    QAbstractButton* link = disk->largestFilesCard()->showAllLink();
    EXPECT_EQ(link->text(), QStringLiteral("Show all 12"));
    link->click();
    EXPECT_EQ(view->detailDepth(), 1);
    EXPECT_TRUE(view->detailPath().isEmpty());  // a page, not a section
    EXPECT_EQ(view->visibleDetailSection(), Section::disk);
    EXPECT_EQ(view->visibleDetailTitle(), QStringLiteral("Storage Analyzer"));
    auto* panel = qobject_cast<StorageAnalyzerView*>(view->visibleDetailScreen());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->itemRowCount(), 12);  // the same scan, every file
    for (const bool dark : {false, true})
        test::saveScreenshot(test::renderWidget(*view, QSize(1100, 800), dark),
                             QStringLiteral("main-disk-showall-%1").arg(dark ? "dark" : "light"));

    view->popSection();
    EXPECT_EQ(view->detailDepth(), 0);
    EXPECT_EQ(view->visibleDetailScreen(), disk);

    link->click();
    EXPECT_EQ(view->detailDepth(), 1);
    view->setSelection(Section::cpu);
    EXPECT_EQ(view->detailDepth(), 0);
}

TEST_F(ContentViewTest, KeyboardMovesThroughSectionsWithoutWrapping) {
    harness.sampleOnce();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->selection(), Section::dashboard);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view->selection(), Section::cpu);

    QList<Section> visited{Section::dashboard, Section::cpu};
    for (int i = 0; i < 20; ++i) {
        view->selectNextSection();
        if (visited.last() != *view->selection())
            visited.append(*view->selection());
    }
    EXPECT_EQ(visited,
              sections({Section::dashboard, Section::cpu, Section::memory, Section::gpu,
                        Section::disk, Section::network, Section::energy, Section::processes,
                        Section::deviceInfo, Section::insights, Section::remoteDevice}));
    view->selectPreviousSection();
    EXPECT_EQ(view->selection(), Section::insights);
}

// A move by keyboard glides the selection mark from row to row with a spring of 0.38 s and
// damping 0.88, frame by frame on the live clock; a click moves it at once, and so does a move by
// keyboard under reduce motion.
TEST_F(ContentViewTest, AMoveByKeyboardGlidesTheSelectionMark) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    harness.sampleOnce();
    view->show();
    test::AppHarness::settle();
    SidebarRow* from = view->row(Section::dashboard);
    SidebarRow* to = view->row(Section::cpu);
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->selectionProgress(), 1);

    view->selectNextSection();
    EXPECT_EQ(view->selection(), Section::cpu);
    SpringAnimation* in = to->selectionSpring();
    SpringAnimation* out = from->selectionSpring();
    ASSERT_TRUE(in && out);
    EXPECT_TRUE(in->isMoving());
    EXPECT_TRUE(out->isMoving());
    EXPECT_DOUBLE_EQ(in->spring().response, 0.38);
    EXPECT_DOUBLE_EQ(in->spring().damping, 0.88);
    int frames = 0;
    int lastMs = 0;
    ASSERT_TRUE(test::playSpring(
        *in, [&] { return in->isMoving() || out->isMoving(); },
        [&](int frame, int ms) {
            if (lastMs > 0) {
                const double q = springProgress(kSectionMoveSpring, lastMs / 1000.0);
                if (in->isMoving()) {
                    EXPECT_NEAR(to->selectionProgress(), q, 1e-9) << lastMs;
                }
                if (out->isMoving()) {
                    EXPECT_NEAR(from->selectionProgress(), 1 - q, 1e-9) << lastMs;
                }
            }
            if (out->isMoving())
                out->setCurrentTime(std::min(ms, out->duration()));
            lastMs = ms;
            frames = frame;
        }));
    test::AppHarness::settle();
    EXPECT_GE(frames, 6);
    EXPECT_EQ(to->selectionProgress(), 1);
    EXPECT_EQ(from->selectionProgress(), 0);
    const test::PixelDifference settled = test::differenceFromARepaint(*view);
    EXPECT_EQ(settled.count, 0) << "differs at " << settled.box.x() << "," << settled.box.y();

    // A click: at once.
    emit view->row(Section::memory)->action();
    EXPECT_FALSE(in->isMoving());
    EXPECT_EQ(to->selectionProgress(), 0);
    EXPECT_EQ(view->row(Section::memory)->selectionProgress(), 1);
    EXPECT_FALSE(scope.frameClock().isRunning());

    // Reduce motion: at once by keyboard too.
    test::AppearanceScope reduced(false, /*reduceMotion=*/true);
    view->selectPreviousSection();
    EXPECT_EQ(view->selection(), Section::cpu);
    EXPECT_EQ(to->selectionProgress(), 1);
    EXPECT_EQ(view->row(Section::memory)->selectionProgress(), 0);
    EXPECT_FALSE(in->isMoving());
}

namespace {

// How close the nearest pixel of a row's title comes to `ink` (the sum of the channel
// differences): glyph cores are drawn in the title's colour itself.
int nearestTitleInk(SidebarRow& row, const QColor& ink) {
    const QImage image = row.grab().toImage();
    const double scale = image.devicePixelRatio();
    // The title starts after the symbol's frame (20) and a gap (8), past the cell's inset and
    // padding (4 + 6); it runs well past 60 points for every section's title.
    const QRect title = QRectF(38 * scale, 0, 60 * scale, image.height()).toAlignedRect();
    int nearest = 3 * 255;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            nearest = std::min(nearest, std::abs(c.red() - ink.red()) +
                                            std::abs(c.green() - ink.green()) +
                                            std::abs(c.blue() - ink.blue()));
        }
    return nearest;
}

}  // namespace

// The selection mark glides by keyboard, but the titles do not: halfway through the glide the
// newly selected title is already in the accent and the one left is back in the primary colour.
TEST_F(ContentViewTest, AMoveByKeyboardDoesNotFadeTheTitles) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    harness.sampleOnce();
    view->show();
    test::AppHarness::settle();
    SidebarRow* from = view->row(Section::dashboard);
    SidebarRow* to = view->row(Section::cpu);
    ASSERT_TRUE(from && to);
    const QFont titleFont = tilefont::make(13);
    const theme::ColorPair accent = harness.services().theme.accent();
    const QColor accentTitle = textColor(*to, accent, titleFont, selectedRowColor(accent));
    // The primary colour is translucent: its ink is what it makes of the sidebar beneath.
    const QColor plainTitle = test::blendOver(resolveColor(*from, primaryLabelColor()),
                                              resolveColor(*from, sidebarColor()));

    view->selectNextSection();
    SpringAnimation* in = to->selectionSpring();
    SpringAnimation* out = from->selectionSpring();
    ASSERT_TRUE(in && out);
    in->setCurrentTime(90);
    out->setCurrentTime(90);
    ASSERT_GT(to->selectionProgress(), 0.2);
    ASSERT_LT(to->selectionProgress(), 0.8);
    ASSERT_GT(from->selectionProgress(), 0.2);
    EXPECT_LE(nearestTitleInk(*to, accentTitle), 6);
    EXPECT_LE(nearestTitleInk(*from, plainTitle), 6);
    // The same inks once the glide has ended.
    in->finishNow();
    out->finishNow();
    EXPECT_LE(nearestTitleInk(*to, accentTitle), 6);
    EXPECT_LE(nearestTitleInk(*from, plainTitle), 6);
}

// The settings button eases into its hover (0.15 s) and its press (0.08 s) on the live clock,
// its gear filling with the replace effect; under reduce motion all of it comes at once.
TEST_F(ContentViewTest, SettingsButtonEasesItsHoverAndPress) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    view->show();
    test::AppHarness::settle();
    SidebarSettingsButton* button = view->settingsButton();
    EXPECT_EQ(button->gearSymbol(), QStringLiteral("gearshape"));
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), QPointF(20, 10));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->gearSymbol(), QStringLiteral("gearshape.fill"));
    struct Motion {
        const char* name;
        SpringAnimation* spring;
        double response;
    };
    const Motion motions[] = {{"hover", button->hoverSpring(), 0.15},
                              {"gear", button->gearSpring(), kSymbolReplaceSpring.response}};
    for (const Motion& m : motions) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(m.spring->isMoving());
        EXPECT_DOUBLE_EQ(m.spring->spring().response, m.response);
        EXPECT_DOUBLE_EQ(m.spring->spring().damping, 1.0);
        EXPECT_EQ(m.spring->value(), 0);
    }
    // Frame by frame: the hover follows its spring from rest; the gear's replace effect too.
    int lastMs = 0;
    ASSERT_TRUE(test::playSpring(
        *button->gearSpring(), [&] { return button->gearSpring()->isMoving(); },
        [&](int, int ms) {
            if (lastMs > 0 && button->hoverSpring()->isMoving()) {
                EXPECT_NEAR(button->hoverSpring()->value(),
                            springProgress({0.15, 1.0}, lastMs / 1000.0), 1e-9);
            }
            if (button->hoverSpring()->isMoving())
                button->hoverSpring()->setCurrentTime(
                    std::min(ms, button->hoverSpring()->duration()));
            lastMs = ms;
        }));
    EXPECT_FALSE(button->hoverSpring()->isMoving());
    EXPECT_EQ(button->hoverSpring()->value(), 1);
    EXPECT_EQ(button->gearSpring()->value(), 1);

    // Pressed from the press to the release, easing to 0.97 and back.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(button->isPressed());
    SpringAnimation* press = button->pressSpring();
    ASSERT_TRUE(press->isMoving());
    EXPECT_DOUBLE_EQ(press->spring().response, 0.08);
    EXPECT_DOUBLE_EQ(press->spring().damping, 1.0);
    ASSERT_TRUE(test::playSpring(*press, [&] { return press->isMoving(); }));
    EXPECT_EQ(press->value(), 1);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(press->isMoving());
    ASSERT_TRUE(test::playSpring(*press, [&] { return press->isMoving(); }));
    EXPECT_EQ(press->value(), 0);
    EXPECT_EQ(view->selection(), Section::settings);

    // Reduce motion: the hover goes at once, gear and all.
    test::AppearanceScope reduced(false, /*reduceMotion=*/true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->hoverSpring()->isMoving());
    EXPECT_FALSE(button->gearSpring()->isMoving());
    EXPECT_EQ(button->hoverSpring()->value(), 0);
    EXPECT_EQ(button->gearSymbol(), QStringLiteral("gearshape"));
    EXPECT_FALSE(scope.frameClock().isRunning());
}

TEST_F(ContentViewTest, SelectingRemoteMonitorClearsTheSelectedDevice) {
    remote::RemoteMonitorService& remote = harness.services().remoteService;
    remote.select(remote::RemoteDevice{QStringLiteral("A1"), QStringLiteral("Desk")});
    view->handleRowTap(Section::remoteDevice);
    EXPECT_FALSE(remote.selectedDevice());

    // A second tap on the same row only empties the path.
    remote.select(remote::RemoteDevice{QStringLiteral("A1"), QStringLiteral("Desk")});
    view->pushSection(Section::cpu);
    view->handleRowTap(Section::remoteDevice);
    EXPECT_TRUE(view->detailPath().isEmpty());
    EXPECT_TRUE(remote.selectedDevice());

    // The same by keyboard.
    view->setSelection(Section::insights);
    view->selectNextSection();
    EXPECT_EQ(view->selection(), Section::remoteDevice);
    EXPECT_FALSE(remote.selectedDevice());
}

TEST_F(ContentViewTest, LiveValuesBadgeAndTrayRequest) {
    harness.sampleOnce();
    EXPECT_EQ(view->row(Section::cpu)->trailingValue()->text, QStringLiteral("15%"));
    EXPECT_EQ(view->row(Section::disk)->trailingValue()->text, QStringLiteral("60%"));
    EXPECT_FALSE(view->row(Section::remoteDevice)->trailingValue());

    harness.machine->cpu.user = 0.5;
    harness.time.advance(std::chrono::seconds(1));
    EXPECT_EQ(view->row(Section::cpu)->trailingValue()->text, QStringLiteral("55%"));

    // Signed in through the fake folder, with three other devices in the registry.
    remote::RemoteMonitorService& remote = harness.services().remoteService;
    harness.defaults.setValue(remote::RemoteMonitorService::kEnabledKey, false);
    for (const char* id : {"a", "b", "c"})
        harness.shared.setExternally(
            QStringLiteral("velnor.device.") + id,
            QJsonObject{{"deviceName", QString::fromLatin1(id).toUpper()},
                        {"lastSeen", double(harness.time.now().toSecsSinceEpoch())}});
    remote.signIn();
    ASSERT_TRUE(remote.isSignedIn());
    EXPECT_FALSE(view->row(Section::remoteDevice)->trailingValue());
    harness.defaults.setValue(remote::RemoteMonitorService::kEnabledKey, true);
    ASSERT_TRUE(view->row(Section::remoteDevice)->trailingValue());
    EXPECT_EQ(view->row(Section::remoteDevice)->trailingValue()->text, QStringLiteral("3"));

    update::UpdateService& updates = harness.services().updateService;
    EXPECT_FALSE(view->settingsButton()->showsBadge());
    updates.setAvailable(update::UpdateInfo{.version = QStringLiteral("1.2.0")});
    EXPECT_TRUE(view->settingsButton()->showsBadge());
    updates.setAvailable(std::nullopt);
    EXPECT_FALSE(view->settingsButton()->showsBadge());

    view->pushSection(Section::memory);
    harness.services().menuBarNav.setPendingSection(Section::battery);
    EXPECT_EQ(view->selection(), Section::battery);  // shown even without a Battery row
    EXPECT_TRUE(view->detailPath().isEmpty());
    EXPECT_FALSE(harness.services().menuBarNav.pendingSection());
    EXPECT_EQ(view->visibleDetailSection(), Section::battery);
    EXPECT_FALSE(view->row(Section::battery));
    // This machine has no battery: its screen says so and shows nothing else.
    auto* battery = qobject_cast<detail::BatteryDetailView*>(view->visibleDetailScreen());
    ASSERT_TRUE(battery);
    EXPECT_FALSE(battery->noBatteryPage()->isHidden());
    EXPECT_TRUE(battery->statusHero()->isHidden());
    view->selectNextSection();
    EXPECT_EQ(view->selection(), Section::battery);
}

TEST_F(ContentViewTest, EnergyRowAndDashboardLinkOpenTheEnergyScreen) {
    harness.sampleOnce();
    view->show();
    emit view->row(Section::energy)->action();
    EXPECT_EQ(view->selection(), Section::energy);
    EXPECT_TRUE(qobject_cast<detail::EnergyDetailView*>(view->visibleDetailScreen()));
    emit view->row(Section::dashboard)->action();
    view->pushSection(Section::energy);
    EXPECT_EQ(view->visibleDetailSection(), Section::energy);
    EXPECT_TRUE(qobject_cast<detail::EnergyDetailView*>(view->visibleDetailScreen()));
}

}  // namespace

// In a short window the list scrolls to the selected row; the logo above it stays whole.
TEST_F(ContentViewTest, LogoStaysWholeWhileTheListScrollsToTheSelection) {
    harness.sampleOnce();
    view->resize(900, 360);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    test::AppHarness::settle();
    QWidget* logoRow = view->sidebarColumn()->findChild<QWidget*>(QStringLiteral("sidebarLogoRow"));
    ASSERT_NE(logoRow, nullptr);
    // Not inside the scrolling list.
    for (QWidget* w = logoRow; w; w = w->parentWidget())
        EXPECT_EQ(qobject_cast<QScrollArea*>(w), nullptr);

    for (int i = 0; i < 20; ++i)
        view->selectNextSection();
    test::AppHarness::settle();
    EXPECT_EQ(view->selection(), Section::remoteDevice);
    const QRect inSidebar(logoRow->mapTo(view->sidebarColumn(), QPoint(0, 0)), logoRow->size());
    EXPECT_EQ(inSidebar.top(), 0);
    EXPECT_TRUE(view->sidebarColumn()->rect().contains(inSidebar));
    // The selected row is in view under the logo.
    SidebarRow* selected = view->row(Section::remoteDevice);
    ASSERT_NE(selected, nullptr);
    const QRect row(selected->mapTo(view->sidebarColumn(), QPoint(0, 0)), selected->size());
    EXPECT_GE(row.top(), inSidebar.bottom());
    EXPECT_LE(row.bottom(), view->sidebarColumn()->height());
}

TEST_F(ContentViewTest, ARepaintOfARowsValueEndDrawsWhatAWholeRepaintDraws) {
    // The rolling value's frames repaint the end of the row; what they leave out (the symbol,
    // the title, the grip where the repaint does not reach them) must not show.
    harness.sampleOnce();
    view->show();
    test::AppHarness::settle();
    for (Section section : {Section::cpu, Section::disk}) {
        SidebarRow* row = view->row(section);
        ASSERT_TRUE(row);
        QImage whole(row->size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::white);
        row->render(&whole);
        // A repaint of every vertical band of the row in turn, over a picture spoiled there.
        for (int left = 0; left < row->width(); left += 24) {
            const QRect band(left, 0, 24, row->height());
            QImage part = whole.copy();
            {
                QPainter spoil(&part);
                spoil.fillRect(band, Qt::white);
            }
            row->render(&part, band.topLeft(), QRegion(band));
            const auto [differing, where] = test::pixelDifference(part, whole);
            EXPECT_EQ(differing, 0)
                << int(section) << " band at " << left << " differing in " << where.x() << ","
                << where.y() << " " << where.width() << "x" << where.height();
        }
    }
}

TEST_F(ContentViewTest, ARowsValueThatRollsInANewColourEndsAsIfDrawnAfresh) {
    // A value of the same width that changes colour as it rolls: what stays of it takes the new
    // colour too.
    harness.sampleOnce();
    view->show();
    test::AppHarness::settle();
    SidebarRow* row = view->row(Section::cpu);
    ASSERT_TRUE(row);
    row->setTrailingValue(sidebar::TrailingValue{QStringLiteral("41%"), {0x1A71C4, 0x4EA1F3}, 41});
    test::AppHarness::settle();
    row->setTrailingValue(sidebar::TrailingValue{QStringLiteral("47%"), {0xB3261E, 0xF2665E}, 47});
    auto* spring = row->findChild<SpringAnimation*>();
    ASSERT_TRUE(spring);
    ASSERT_TRUE(spring->isMoving());
    ASSERT_TRUE(test::playSpring(*spring, [&] { return spring->isMoving(); }));
    test::AppHarness::settle();
    const auto [differing, where] = test::differenceFromARepaint(*view);
    EXPECT_EQ(differing, 0) << "differing in " << where.x() << "," << where.y() << " "
                            << where.width() << "x" << where.height();
}

// The sidebar's edge stays whole beside rows that have been under the pointer and clicked: the
// window's pixels down the edge's column show the edge's colour from top to bottom, under every
// palette, light and dark, in the main window as the app first shows it (its rows laid out while
// the list still has a scroll bar), and after the rows have moved while a short window scrolled
// the list and the window has grown again.
TEST(SidebarEdgeTest, StaysWholeBesideRowsHoveredAndClicked) {
    // The built-in palettes, then one made from a colour.
    const qsizetype paletteCount = theme::builtInPalettes().size() + 1;
    for (const bool resized : {false, true}) {
        for (qsizetype p = 0; p < paletteCount; ++p) {
            for (const bool dark : {false, true}) {
                test::AppHarness harness([](platform::MemoryUserDefaults& d) {
                    d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
                });
                applyAppStyle(*qApp);
                followAppearance(*qApp, harness.appearance);
                harness.appearance.setDark(dark);
                theme::ThemeService& themes = harness.services().theme;
                const theme::ThemePalette palette =
                    p < theme::builtInPalettes().size()
                        ? theme::builtInPalettes().at(p)
                        : themes.addCustomTheme(QStringLiteral("Raspberry"),
                                                theme::Color::fromHex(0xC2185B));
                themes.selectPreset(palette);
                SCOPED_TRACE(palette.name.toStdString() + (dark ? " dark" : " light") +
                             (resized ? ", resized" : ", at start-up"));
                harness.app().showMainWindow();
                harness.time.advance(std::chrono::milliseconds(0));
                harness.time.advance(std::chrono::seconds(3));
                test::AppHarness::settle();
                MainWindow* window = harness.app().mainWindow();
                ContentView* content = window->rootView()->contentView();
                ASSERT_TRUE(content);
                if (resized) {
                    window->resize(1100, 480);
                    test::AppHarness::settle();
                    themes.setSidebarOrder(QStringLiteral("network,disk,gpu,memory,cpu"));
                    test::AppHarness::settle();
                    window->resize(1100, 880);
                    test::AppHarness::settle();
                }
                for (const Section section : content->navigableSections()) {
                    SidebarRow* row = content->row(section);
                    ASSERT_TRUE(row);
                    const QPoint centre = row->mapTo(window, row->rect().center());
                    QTest::mouseMove(window, centre);
                    test::AppHarness::settle();
                    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                    test::AppHarness::settle();
                    EXPECT_EQ(content->selection(), section);
                }
                // The pointer leaves the window (and is left where no later window lies).
                QTest::mouseMove(window, QPoint(-200, -200));
                test::AppHarness::settle();

                const QImage pixels = test::windowPixels(*window);
                ASSERT_FALSE(pixels.isNull());
                test::saveScreenshot(
                    pixels.copy(0, 0, 300, window->height()),
                    QStringLiteral("sidebar-rows-visited-%1-%2-%3")
                        .arg(palette.name.toLower(),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             resized ? QStringLiteral("resized") : QStringLiteral("start")));
                const QWidget* sidebar = content->sidebarColumn();
                const QPoint origin = sidebar->mapTo(window, QPoint());
                const int edge = origin.x() + sidebar->width() - 1;
                const QColor expected =
                    test::blendOver(test::pairColor(secondaryLabelColor(), dark, 0.18),
                                    test::pairColor(sidebarColor(), dark));
                int wrong = 0;
                QString where;
                for (int y = origin.y(); y < origin.y() + sidebar->height(); ++y) {
                    const QColor shown = pixels.pixelColor(edge, y);
                    if (!test::colorsClose(shown, expected, 1) && wrong++ < 4)
                        where += QStringLiteral(" %1 (%2)").arg(y).arg(shown.name());
                }
                EXPECT_EQ(wrong, 0) << "the edge " << expected.name().toStdString() << " at x "
                                    << edge << " is not at rows" << where.toStdString();
            }
        }
    }
}

// A new installation shows the monitoring-off card, which has no button and no action; the
// route that turns monitoring on is Settings, its account card, "Continue with Velnor Sync".
TEST_F(ContentViewTest, MonitoringIsTurnedOnThroughTheSettingsAccountSignIn) {
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    view->setSelection(Section::remoteDevice);
    test::AppHarness::settle();
    auto* remoteView = view->findChild<remote::RemoteDeviceView*>();
    ASSERT_TRUE(remoteView);
    EXPECT_EQ(remoteView->state(), remote::monitorscreen::ScreenState::monitoringOff);
    EXPECT_TRUE(remoteView->currentContent()->findChildren<QAbstractButton*>().isEmpty());

    view->setSelection(Section::settings);
    test::AppHarness::settle();
    auto* settingsView = view->findChild<settings::SettingsView*>();
    ASSERT_TRUE(settingsView);
    ASSERT_TRUE(settingsView->signInButton()->isVisibleTo(settingsView));
    EXPECT_EQ(settingsView->signInButton()->text(), "Continue with Velnor Sync");
    settingsView->signInButton()->click();
    ASSERT_EQ(test::folderSteps(settingsView).size(), 1);
    ASSERT_TRUE(test::signInThroughFolderStep(settingsView, harness.folderChooser,
                                              QStringLiteral("/srv/velnor-sync")));
    harness.time.advance(std::chrono::milliseconds(0));
    test::AppHarness::settle();
    remote::RemoteMonitorService& remote = harness.services().remoteService;
    EXPECT_TRUE(remote.isSignedIn());
    EXPECT_TRUE(remote.isRemoteMonitoringEnabled());

    // The first sign-in switched monitoring on: the screen lists devices from its next showing.
    view->setSelection(Section::remoteDevice);
    test::AppHarness::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto shown = view->findChildren<remote::RemoteDeviceView*>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->state(), remote::monitorscreen::ScreenState::deviceList);
}

// A row's value reads at 4.5:1 on the selected row, measured from its pixels, under every
// palette, light and dark, in each section's colour, whatever its digits: the value is small
// (10 px) and some digits never cover a whole pixel with ink, so the figures are the ones whose
// strokes come out thinnest beside others.
TEST(SidebarRowValueTest, ReadsOnTheSelectedRowWhateverItsDigits) {
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    theme::ThemeService themes(defaults, shared, time, time);
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    for (const quint32 anchor : {0xFFF59Du, 0x14213Du, 0x00FF88u})
        palettes.append(themes.addCustomTheme(QStringLiteral("custom-%1").arg(anchor, 6, 16),
                                              theme::Color::fromHex(anchor)));
    const QString texts[] = {QStringLiteral("40%"),  QStringLiteral("48%"), QStringLiteral("00%"),
                             QStringLiteral("37%"),  QStringLiteral("11%"), QStringLiteral("100%"),
                             QStringLiteral("12.5W")};
    SidebarRow row(Section::cpu, themes);
    row.setSelected(true);
    row.resize(220, SidebarRow::kRowHeight);
    for (const theme::ThemePalette& palette : palettes) {
        themes.selectPreset(palette);
        for (const char* key : {"cpu", "memory", "disk", "network", "gpu", "energy", "battery"}) {
            for (const QString& text : texts) {
                row.setTrailingValue(
                    sidebar::TrailingValue{text, themes.color(QLatin1String(key)), 0.4});
                for (const bool dark : {false, true}) {
                    const QImage image = test::renderWidget(row, row.size(), dark);
                    // The value, right-aligned 10 from the row's end; the title ends well before.
                    const QRect value(row.width() - 10 - 36, 2, 36, row.height() - 4);
                    const test::InkContrast read = test::inkContrast(image, value);
                    EXPECT_GE(read.ratio, 4.5)
                        << palette.id.toStdString() << " " << key << " " << text.toStdString()
                        << (dark ? " dark: " : " light: ") << read.ink.name().toStdString()
                        << " on " << read.ground.name().toStdString();
                }
            }
        }
    }
}

// The sidebar's group headings (OVERVIEW, RESOURCES, ...) read at 4.5:1 on the sidebar, measured
// from the pixels of the whole view, under the built-in palettes and one made from a strong
// colour, light and dark.
TEST_F(ContentViewTest, GroupHeadingsReadOnTheSidebarUnderEveryPalette) {
    theme::ThemeService& themes = harness.services().theme;
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    palettes.append(
        themes.addCustomTheme(QStringLiteral("Raspberry"), theme::Color::fromHex(0xC2185B)));
    const QList<SidebarGroupHeader*> headings = view->findChildren<SidebarGroupHeader*>();
    ASSERT_GE(headings.size(), 4);
    for (const theme::ThemePalette& palette : palettes) {
        themes.selectPreset(palette);
        for (const bool dark : {false, true}) {
            const QImage image = test::renderWidget(*view, QSize(1100, 800), dark);
            for (const SidebarGroupHeader* heading : headings) {
                const QRect area(heading->mapTo(view.get(), QPoint()), heading->size());
                const test::InkContrast read = test::inkContrast(image, area);
                EXPECT_GE(read.ratio, 4.5)
                    << heading->text().toStdString() << " " << palette.name.toStdString()
                    << (dark ? " dark " : " light ") << read.ink.name().toStdString() << " on "
                    << read.ground.name().toStdString();
            }
        }
    }
}
