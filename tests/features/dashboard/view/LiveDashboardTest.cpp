// The dashboard over this machine's own samplers: every figure in "screenshots/
// live-dashboard-*.png" is read from /proc and /sys of the machine the tests run on. Sampling
// runs on virtual time; the real time between the passes is whatever rendering the first
// picture took, and the rates cover that span.

#include <gtest/gtest.h>

#include <QApplication>

#include "DashboardScreenSupport.h"
#include "engine/DeviceInfoService.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "platform/Clock.h"
#include "support/Screenshot.h"

using namespace velnor;

TEST(LiveDashboardTest, ShowsThisMachine) {
    test::DashboardRig rig(engine::Samplers::forMachine(
        QStringLiteral("/"), platform::systemClock(), platform::systemScheduler()));
    rig.contents = ui::makeZoneTileContent;
    engine::DeviceInfoService deviceInfo(QStringLiteral("/"), rig.time, rig.time);
    deviceInfo.refresh();
    rig.start();
    engine::SystemMonitor& hub = *rig.hub;

    const auto owned = rig.makeView(&deviceInfo);
    ui::DashboardView& view = *owned;
    test::renderWidget(view, QSize(1100, 1300), false);
    rig.pass();
    rig.pass();

    // Real figures arrived: memory and the start-up volume are never empty on a running system.
    EXPECT_GT(hub.memory().totalBytes, 0u);
    ASSERT_FALSE(hub.disk().volumes.empty());
    EXPECT_GT(hub.disk().volumes.front().totalBytes, 0u);
    // Every drawn tile has its card, and the battery tile is left out exactly when the machine
    // has no battery.
    const bool hasBattery = hub.battery().state != engine::BatteryState::notInstalled;
    EXPECT_EQ(view.cards().size(), hasBattery ? 9 : 8);
    for (ui::TileCard* card : view.cards())
        ASSERT_NE(card, nullptr);

    for (bool dark : {false, true}) {
        const QImage image = test::renderWidget(view, QSize(1100, 1300), dark);
        EXPECT_FALSE(test::saveScreenshot(image, dark ? QStringLiteral("live-dashboard-dark")
                                                      : QStringLiteral("live-dashboard-light"))
                         .isEmpty());
    }
}
