/*
 * Checks a device's detail page against a monitor service that runs on fake stores and virtual
 * time. DetailRig selects a device, which starts the polling, and opens a page on the same service
 * and tile layout; the tests then publish records, advance the clock and read the result from the
 * page, the layout and the stored defaults. Nothing happens between two advances of the clock
 * except what a test calls directly, so the order of publish, open and advance decides what the
 * page has seen. The last test saves pictures of the page's states.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "kit/SettingsKit.h"
#include "kit/Spinner.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/RemoteServiceRig.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::RemoteDevice;
using remote::RTileKey;
using ui::RemoteDeviceDetail;
namespace dr = remote::devicerecord;
namespace keys = remote::remotelayoutkeys;

namespace {

const RemoteDevice kLaptop{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};
const RemoteDevice kDesktop{"D-1", "Studio Desk", "Mac mini (2023)", "desktopcomputer"};

// The Remote Monitor screen's services on fakes and virtual time, with one device to look at.
class DetailRig : public test::RemoteServiceRig {
public:
    // Selects the device and makes its page, shown.
    std::unique_ptr<RemoteDeviceDetail> open(const RemoteDevice& device) {
        // The service has to have the device selected before the page is made, since the page is
        // built on a selection that already exists.
        service->select(device);
        auto page =
            std::make_unique<RemoteDeviceDetail>(*service, layout, nullptr, time, time, device);
        // With this attribute show() runs the layout and visibility handling without putting a
        // window on the screen. It must be set before show().
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(640, 480);
        page->show();
        return page;
    }
    // The layout's keys in display order as raw names, the same spelling the stored order uses, so
    // both can be compared with one list.
    QStringList tiles() const {
        QStringList names;
        for (RTileKey key : layout.displayKeys())
            names << remote::toRaw(key);
        return names;
    }

    // Declared in the derived class, so the rig's defaults and service exist before the layout and
    // outlive it. The callback asks the service on each call and thus follows later selections.
    remote::RemoteTileLayout layout{defaults, [this] { return service->selectedDevice(); }};
};

}  // namespace

TEST(RemoteDeviceDetail, LoadingUntilTheFirstRecordThenFiguresWithTheLayoutBuiltAndStored) {
    DetailRig rig;
    auto page = rig.open(kLaptop);
    EXPECT_TRUE(page->showsLoading());
    EXPECT_FALSE(page->showsEditBar()) << "no editing before the first record";
    EXPECT_FALSE(page->showsStaleBanner());
    EXPECT_TRUE(page->tileGrid()->isHidden());
    EXPECT_TRUE(page->tileGrid()->rows().isEmpty());

    // Polls fail while the device has no record: still loading, no time-out.
    rig.time.advance(60s);
    EXPECT_TRUE(page->showsLoading());

    // The first record arrives after a minute of failed polls, so the next poll may be far off;
    // the long advance below is there to reach it.
    rig.publish(kLaptop, 1);
    rig.time.advance(300s);  // the polls have backed off meanwhile
    ASSERT_TRUE(rig.service->selectedDeviceStats());
    EXPECT_FALSE(page->showsLoading());
    EXPECT_TRUE(page->showsEditBar());
    // No order was stored, so this is the default one, and building it also writes it to the
    // defaults.
    EXPECT_EQ(rig.tiles(), QString("cpu,memory,gpu,power,disk,battery,network,thermal").split(','));
    EXPECT_EQ(rig.defaults.stringValue(keys::tileOrder),
              "cpu,memory,gpu,power,disk,battery,network,thermal");
    // The grid shows every tile, packed for three slots until the width is measured.
    ui::RemoteTileGrid* grid = page->tileGrid();
    EXPECT_FALSE(grid->isHidden());
    // Eight tiles take four rows: the first holds three, and the other five are spread over the
    // remaining three because some tiles are wider than one slot.
    ASSERT_EQ(grid->rows().size(), 4);
    EXPECT_EQ(grid->rows()[0].keys,
              (QList<RTileKey>{RTileKey::cpu, RTileKey::memory, RTileKey::gpu}));
    ASSERT_TRUE(grid->cellFor(RTileKey::cpu));
    EXPECT_EQ(grid->cellFor(RTileKey::cpu)->card()->tileLayout(), remote::TileLayout::gaugeRing);
    const QStringList texts = grid->cellFor(RTileKey::cpu)->card()->texts();
    EXPECT_TRUE(texts.contains("25%")) << texts.join('|').toStdString();
}

TEST(RemoteDeviceDetail, StaleBannerFollowsTheRecordsAgeAlsoWhilePollsFail) {
    struct Case {
        const char* what;
        std::optional<double> age;
        bool stale;
    };
    // The limit itself still counts as fresh: 90 s is not stale, 90.5 s is. A time ahead of the
    // clock is fresh, and a record without a time is stale.
    const Case cases[] = {
        {"just published", 0, false},
        {"exactly 90 s old", 90, false},
        {"90.5 s old", 90.5, true},
        {"ten seconds ahead of this clock", -10, false},
        {"a record without a time", std::nullopt, true},
    };
    for (const Case& c : cases) {
        DetailRig rig;
        rig.publish(kLaptop, c.age);
        auto page = rig.open(kLaptop);
        // Runs the poll that is already due without moving the clock, so the 90 s case is still
        // exactly 90 s old when it is checked.
        rig.time.advance(0ms);
        ASSERT_FALSE(page->showsLoading()) << c.what;
        EXPECT_EQ(page->showsStaleBanner(), c.stale) << c.what;
    }

    // The device stops publishing and its folder goes away: polls fail, yet the banner comes
    // once the last record passes 90 s, and leaves with a fresh one.
    DetailRig rig;
    rig.publish(kLaptop, 0);
    auto page = rig.open(kLaptop);
    rig.time.advance(0ms);
    rig.records.records.clear();
    // The last record was published with age 0, so it is 89 s old here and 91 s after the next
    // step, one on each side of the limit.
    rig.time.advance(89s);
    EXPECT_FALSE(page->showsStaleBanner());
    rig.time.advance(2s);
    EXPECT_TRUE(page->showsStaleBanner());
    // The device publishes again: the next (backed-off) poll brings it back.
    for (int i = 0; i < 400 && page->showsStaleBanner(); ++i) {
        rig.publish(kLaptop, 0);
        rig.time.advance(1s);
    }
    EXPECT_FALSE(page->showsStaleBanner());
}

TEST(RemoteDeviceDetail, BackControlReturnsToTheListAtOnceEvenWhileLoading) {
    DetailRig rig;
    auto page = rig.open(kLaptop);
    ASSERT_TRUE(rig.service->pollTimer());
    QTest::mouseClick(page->backControl(), Qt::LeftButton);
    EXPECT_FALSE(rig.service->selectedDevice());
    // Either outcome means that polling has ended: the timer is gone, or it is still there but
    // cancelled.
    EXPECT_TRUE(!rig.service->pollTimer() || rig.service->pollTimer()->isCancelled());
    // A record is now there to be found, so the missing stats below show that no poll ran, not
    // that there was nothing to read.
    rig.publish(kLaptop, 0);
    rig.time.advance(10s);
    EXPECT_FALSE(rig.service->selectedDeviceStats()) << "polling stopped";
}

TEST(RemoteDeviceDetail, ReactionsSkipTheCurrentValueAndFollowChanges) {
    DetailRig rig;
    // Only two tiles are stored; the rest are added behind them in the default order, which is why
    // memory comes third.
    rig.defaults.setValue(keys::tileOrder, "thermal,cpu");
    rig.publish(kLaptop, 0);
    auto page = rig.open(kLaptop);
    rig.time.advance(0ms);
    EXPECT_EQ(rig.tiles().mid(0, 3), (QStringList{"thermal", "cpu", "memory"}));

    // Editing on, a drag under way; leaving edit mode ends the drag, entering it does nothing.
    rig.layout.setDraggingKey(QString("cpu"));
    rig.layout.setEditingDashboard(true);
    EXPECT_EQ(rig.layout.draggingKey(), QString("cpu"));
    EXPECT_DOUBLE_EQ(page->editBar()->borderWidth(), 1.0);
    EXPECT_DOUBLE_EQ(page->editBar()->borderOpacity(), 0.35);
    rig.layout.setEditingDashboard(false);
    EXPECT_FALSE(rig.layout.draggingKey());
    EXPECT_DOUBLE_EQ(page->editBar()->borderWidth(), 0.5);
    EXPECT_DOUBLE_EQ(page->editBar()->borderOpacity(), 0.07);

    // A record without the graphics figure: gpu leaves the list and the stored order.
    rig.publish(kLaptop, 0, false);
    rig.time.advance(2s);
    EXPECT_FALSE(rig.tiles().contains("gpu"));
    EXPECT_FALSE(rig.defaults.stringValue(keys::tileOrder).contains("gpu"));

    // Back to the list, then a desktop: the list lives on across devices and is reconciled.
    QTest::mouseClick(page->backControl(), Qt::LeftButton);
    page.reset();
    // Eight tiles less gpu leave seven, and losing the selection does not clear the list.
    EXPECT_EQ(rig.tiles().size(), 7) << "a change to no record does nothing";
    rig.publish(kDesktop, 0);
    page = rig.open(kDesktop);
    rig.time.advance(0ms);
    // The desktop's record drops battery and brings gpu back. The kept tiles hold their places and
    // gpu joins at the end, not at its old place after memory.
    EXPECT_EQ(rig.tiles(), QString("thermal,cpu,memory,power,disk,network,gpu").split(','));
    EXPECT_EQ(rig.defaults.stringValue(keys::tileOrder),
              "thermal,cpu,memory,power,disk,network,gpu");
}

TEST(RemoteDeviceDetail, PollsRebuildNoWidgetOfTheHeaderOrTheEditBar) {
    DetailRig rig;
    rig.publish(kLaptop, 0);
    auto page = rig.open(kLaptop);
    rig.time.advance(0ms);
    // Collects the child objects by pointer, so a widget that was replaced by an equal one still
    // makes the lists differ.
    const auto children = [&] {
        QList<QObject*> all = page->headerCard()->findChildren<QObject*>();
        all += page->editBar()->findChildren<QObject*>();
        return all;
    };
    const QList<QObject*> before = children();
    QSignalSpy polls(rig.service.get(),
                     &remote::RemoteMonitorService::selectedDeviceHistoryChanged);
    for (int i = 0; i < 5; ++i) {
        // The graphics figure comes and goes with each round, so the records really differ while
        // the header and edit bar must stay as they are.
        rig.publish(kLaptop, 0, i % 2);
        rig.time.advance(2s);
    }
    EXPECT_GE(polls.count(), 5);
    EXPECT_EQ(children(), before);
}

TEST(RemoteDeviceDetail, HeaderShowsTheDeviceOnOneLineEachAndTheBusyIndicatorHonoursReduceMotion) {
    DetailRig rig;
    const RemoteDevice longNames{"X-1", QString("A very long device name ").repeated(8),
                                 QString("<b>Model</b> ").repeated(10), "macbook"};
    auto page = rig.open(longNames);
    const QList<ui::TileText*> texts = page->headerCard()->findChildren<ui::TileText*>();
    ASSERT_EQ(texts.size(), 2);
    for (ui::TileText* text : texts) {
        EXPECT_LE(text->height(), text->sizeHint().height()) << "one line";
        EXPECT_LE(text->geometry().right(), page->headerCard()->width());
    }
    // The markup in the model name must come back unchanged; the second text is the model, the
    // first the name.
    EXPECT_EQ(texts[1]->text(), longNames.modelName) << "names are shown as plain text";

    // The scope has to be in force before the second page is opened. That page has no record, so
    // it is still loading and has a busy indicator to look at.
    test::AppearanceScope still(false, true);
    auto quiet = rig.open(kLaptop);
    auto* busy = quiet->findChild<ui::Spinner*>();
    ASSERT_TRUE(busy);
    auto* spin = busy->findChild<QVariantAnimation*>();
    ASSERT_TRUE(spin);
    EXPECT_NE(spin->state(), QAbstractAnimation::Running);
}

TEST(RemoteDeviceDetail, Screenshots) {
    struct Shot {
        const char* name;
        std::optional<double> age;  // none: no record yet
        bool editing;
        const char* hidden = "";  // tiles hidden
        QSize size = QSize(620, 440);
        double containerWidth = 0;  // 0: not measured
    };
    const Shot shots[] = {
        {"loading", std::nullopt, false},
        {"fresh", 5, false},
        {"stale", 300, false},
        {"editing", 5, true},
        // Tiles of each width with their controls; all displayed, so no "Add Tile".
        {"editing-all-shown", 5, true, "", QSize(900, 1020), 860},
        // Two tiles hidden: "Add Tile" beside "Done".
        {"editing-add-tile", 5, true, "battery,gpu", QSize(900, 860), 860},
        // Two slots per row, then one (no width selector).
        {"editing-two-slots", 5, true, "battery,gpu", QSize(640, 1100), 600},
        {"editing-one-slot", 5, true, "battery,gpu,memory,disk", QSize(460, 1200), 420},
    };
    for (bool dark : {false, true}) {
        for (const Shot& s : shots) {
            // A new rig for each picture keeps the stored order, hidden tiles and records of one
            // shot out of the next.
            DetailRig rig;
            rig.defaults.setValue(keys::tileSizes, "power=full");
            rig.defaults.setValue(keys::hiddenTiles, s.hidden);
            if (s.age)
                rig.publish(kLaptop, *s.age);
            rig.service->select(kLaptop);
            // The poll runs before the page is made, so the page starts from the record that is
            // already there, or from none in the loading shot.
            rig.time.advance(0ms);
            rig.layout.setEditingDashboard(s.editing);
            RemoteDeviceDetail page(*rig.service, rig.layout, nullptr, rig.time, rig.time, kLaptop);
            page.setContainerWidth(s.containerWidth);
            const QImage image = test::renderWidget(page, s.size, dark);
            test::saveScreenshot(
                image, QString("remote-device-detail-%1-%2").arg(s.name, dark ? "dark" : "light"));
            EXPECT_EQ(page.showsLoading(), !s.age) << s.name;
        }
    }
}
