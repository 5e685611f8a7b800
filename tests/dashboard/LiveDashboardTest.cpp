// The dashboard over this machine's own samplers: every figure in "screenshots/
// live-dashboard-*.png" is read from /proc and /sys of the machine the tests run on. Sampling
// runs on virtual time; the real time between the passes is whatever rendering the first
// picture took, and the rates cover that span.

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>

#include "dashboard/DashboardView.h"
#include "dashboard/tiles/ZoneTiles.h"
#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "insights/IntelligenceService.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace velnor;

TEST(LiveDashboardTest, ShowsThisMachine) {
    ui::installZoneTileContents();
    test::VirtualTime time;
    test::FakeLanguageModel model;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    engine::SystemMonitor hub(engine::Samplers::forMachine(), time, time, time);
    engine::DeviceInfoService deviceInfo(QStringLiteral("/"), time, time);
    insights::IntelligenceService intelligence(nullptr, model, time, time);
    theme::ThemeService theme(defaults, shared, time, time);
    deviceInfo.refresh();
    hub.start();
    QApplication::processEvents();

    ui::DashboardView view(hub, &deviceInfo, theme, intelligence, defaults, time);
    test::renderWidget(view, QSize(1100, 1300), false);
    for (int pass = 0; pass < 2; ++pass) {
        time.advance(std::chrono::seconds(1));
        QApplication::processEvents();
    }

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
