#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PlaceholderPage.h"
#include "app/RootView.h"
#include "insights/HistoryService.h"
#include "insights/IntelligenceService.h"
#include "remote/RemoteMonitorService.h"
#include "support/LoopbackHttpServer.h"
#include "update/UpdateService.h"
#include "update/VendorServer.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;

namespace {

TEST(VelnorApp, StatusItemKeysGoBeforeTheTrayItemIsPlaced) {
    test::AppHarness harness([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("menuBarEnabled"), true);
        d.setValue(QStringLiteral("NSStatusItem Visible Item-0"), false);
        d.setValue(QStringLiteral("NSStatusItem Visible"), false);
        d.setValue(QStringLiteral("NSStatusItem VisibleCC Item-1"), false);
        d.setValue(QStringLiteral("nsstatusitem visible x"), false);
        d.setValue(QStringLiteral("preferBinaryUnits"), true);
    });
    EXPECT_TRUE(harness.app().menuBarInserted());
    for (const QString& key : harness.defaults.keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("NSStatusItem Visible"))) << key.toStdString();
    EXPECT_TRUE(harness.defaults.contains(QStringLiteral("nsstatusitem visible x")));
    EXPECT_TRUE(harness.defaults.contains(QStringLiteral("preferBinaryUnits")));

    // The tray item follows the setting both ways.
    harness.defaults.setValue(QStringLiteral("menuBarEnabled"), false);
    EXPECT_FALSE(harness.app().menuBarInserted());
    harness.defaults.setValue(QStringLiteral("menuBarEnabled"), true);
    EXPECT_TRUE(harness.app().menuBarInserted());
}

TEST(VelnorApp, StartUpRunsOnceAfterTheFirstSample) {
    test::LoopbackHttpServer server;
    server.setReply(update::UpdateService::kCheckPath,
                    test::LoopbackHttpServer::json(R"({"update_available": false})"));
    test::AppHarness harness([&](platform::MemoryUserDefaults& d) {
        d.setValue(update::VendorServer::kURLKey, server.root());
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        d.setValue(remote::RemoteMonitorService::kEnabledKey, true);
        d.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("user-1"));
    });
    EXPECT_FALSE(harness.app().monitor().isRunning());
    harness.app().showMainWindow();
    harness.time.advance(0ms);
    ASSERT_TRUE(harness.app().hasStartedUp());
    EXPECT_TRUE(harness.app().monitor().isRunning());
    EXPECT_TRUE(harness.app().monitor().lastSampledAt().has_value());

    // Everything after the first sample, in one go.
    ASSERT_EQ(harness.usageEvents.size(), 1u);
    EXPECT_EQ(harness.usageEvents[0].first, QStringLiteral("/api/events"));
    const QJsonObject body = harness.usageEvents[0].second;
    EXPECT_EQ(body.value("country").toString(QStringLiteral("x")), QString());
    EXPECT_EQ(body.value("device_family").toString(), QStringLiteral("Linux"));
    EXPECT_EQ(body.value("metrics").toObject(),
              (QJsonObject{{"sessions", 1}, {"crashes", 0}, {"active_devices", 1}}));
    EXPECT_EQ(harness.services().history.samples().size(), 1u);
    EXPECT_TRUE(harness.services().updateService.isAutoChecking());
    remote::RemoteMonitorService& remote = harness.services().remoteService;
    ASSERT_TRUE(remote.snapshotProvider());
    EXPECT_EQ(remote.snapshotProvider()().cpuPercent, 0.10 + 0.05);
    EXPECT_TRUE(remote.cloud().isPublishing());
    EXPECT_EQ(remote.cloud().publishInterval(), 4000ms);

    // The window closed and opened again, and a second request to start: nothing restarts.
    MainWindow* window = harness.app().mainWindow();
    window->close();
    harness.app().showMainWindow();
    harness.app().startUp();
    harness.time.advance(0ms);
    EXPECT_EQ(harness.usageEvents.size(), 1u);
    EXPECT_EQ(harness.services().history.samples().size(), 1u);

    // One insight loop: its first pass after 5 s, the update check after 2 s.
    EXPECT_FALSE(harness.services().intelligence.latestInsight());
    harness.time.advance(5s);
    EXPECT_TRUE(harness.services().intelligence.latestInsight());
    ASSERT_TRUE(server.waitForRequests(1));
    test::processEventsUntil(
        [&] { return harness.services().updateService.lastChecked().has_value(); });
    EXPECT_EQ(server.requestCount(update::UpdateService::kCheckPath), 1);
}

TEST(VelnorApp, AutomaticUpdateChecksOnlyWhenEnabled) {
    test::LoopbackHttpServer server;
    test::AppHarness harness([&](platform::MemoryUserDefaults& d) {
        d.setValue(update::VendorServer::kURLKey, server.root());
        d.setValue(update::UpdateService::kAutoCheckKey, false);
    });
    harness.app().startUp();
    harness.time.advance(0ms);
    EXPECT_FALSE(harness.services().updateService.isAutoChecking());
    harness.time.advance(3s);
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.services().updateService.phase().kind(),
              update::UpdatePhase::Kind::idle);
    EXPECT_EQ(server.connections(), 0);
}

TEST(VelnorApp, WelcomeGivesWayToTheMainContentWithAFade) {
    test::AppHarness harness;
    harness.app().showMainWindow();
    RootView* root = harness.app().mainWindow()->rootView();
    EXPECT_FALSE(root->contentView());
    ASSERT_TRUE(qobject_cast<PlaceholderWelcomePage*>(root->currentPage()));
    // The start-up work runs behind the welcome too.
    EXPECT_TRUE(harness.app().hasStartedUp());

    auto* start = root->currentPage()->findChild<QPushButton*>();
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(harness.defaults.boolValue(QStringLiteral("hasCompletedOnboarding"), false));
    ASSERT_TRUE(root->contentView());
    EXPECT_EQ(root->currentPage(), root->contentView());
    EXPECT_TRUE(root->isFading());
    EXPECT_EQ(root->contentView()->selection(), Section::dashboard);
}

TEST(MainWindow, DefaultSizeFromTheScreenAndItsFallback) {
    struct Case {
        std::optional<QSizeF> screen;
        QSize window;
    };
    const Case cases[] = {
        {QSizeF(1440, 875), QSize(1296, 831)}, {QSizeF(2560, 1415), QSize(1600, 1100)},
        {QSizeF(1280, 800), QSize(1152, 760)}, {std::nullopt, QSize(1100, 880)},
        {QSizeF(0, 0), QSize(1100, 880)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultWindowSize(c.screen), c.window);

    // Offscreen there is no screen to size from.
    test::AppHarness harness;
    harness.app().showMainWindow();
    MainWindow* window = harness.app().mainWindow();
    EXPECT_EQ(window->size(), QSize(1100, 880));
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(640, 480));
}

}  // namespace
