#include <gtest/gtest.h>

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "app/AppHarness.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/RootView.h"
#include "features/welcome/view/WelcomeControls.h"
#include "features/welcome/view/WelcomeView.h"
#include "insights/HistoryService.h"
#include "insights/IntelligenceService.h"
#include "insights/NotificationService.h"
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
    // The first pass measured no interval yet: the history waits for one that did.
    EXPECT_TRUE(harness.services().history.samples().empty());
    EXPECT_TRUE(harness.services().updateService.isAutoChecking());
    remote::RemoteMonitorService& remote = harness.services().remoteService;
    ASSERT_TRUE(remote.snapshotProvider());
    EXPECT_EQ(remote.snapshotProvider()().cpuPercent, 0.10 + 0.05);
    ASSERT_TRUE(remote.cloud().publishTask());
    EXPECT_FALSE(remote.cloud().publishTask()->isCancelled());

    // The window closed and opened again, and a second request to start: nothing restarts.
    MainWindow* window = harness.app().mainWindow();
    window->close();
    harness.app().showMainWindow();
    harness.app().startUp();
    harness.time.advance(0ms);
    EXPECT_EQ(harness.usageEvents.size(), 1u);
    EXPECT_TRUE(harness.services().history.samples().empty());

    // One insight loop: its first pass after 5 s, the update check after 2 s.
    EXPECT_FALSE(harness.services().intelligence.latestInsight());
    harness.time.advance(5s);
    EXPECT_TRUE(harness.services().intelligence.latestInsight());
    ASSERT_TRUE(server.waitForRequests(1));
    test::processEventsUntil(
        [&] { return harness.services().updateService.lastChecked().has_value(); });
    EXPECT_EQ(server.requestCount(update::UpdateService::kCheckPath), 1);
}

// The first reading after launch measures no load: nothing goes to the other computers until a
// reading does, so they never show this one idle at 0 % and 5.5 W.
TEST(VelnorApp, TheOtherComputersGetThisOnesFiguresOnceTheLoadIsMeasured) {
    test::AppHarness harness([&](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        d.setValue(remote::RemoteMonitorService::kEnabledKey, true);
        d.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("user-1"));
    });
    const engine::CPUStats measured = harness.machine->cpu;
    harness.machine->cpu = engine::CPUStats::empty();
    harness.app().showMainWindow();
    harness.time.advance(0ms);
    ASSERT_TRUE(harness.app().hasStartedUp());
    remote::RemoteMonitorService& remote = harness.services().remoteService;
    EXPECT_FALSE(remote.snapshotProvider());
    EXPECT_FALSE(remote.cloud().publishTask());

    harness.machine->cpu = measured;
    harness.time.advance(1s);
    ASSERT_TRUE(remote.snapshotProvider());
    EXPECT_EQ(remote.snapshotProvider()().cpuPercent, 0.10 + 0.05);
    ASSERT_TRUE(remote.cloud().publishTask());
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
    EXPECT_EQ(harness.services().updateService.phase().kind(), update::UpdatePhase::Kind::idle);
    EXPECT_EQ(server.connections(), 0);
}

TEST(VelnorApp, WelcomeGivesWayToTheMainContentWithAFade) {
    test::AppHarness harness;
    harness.app().showMainWindow();
    RootView* root = harness.app().mainWindow()->rootView();
    EXPECT_FALSE(root->contentView());
    auto* welcome = qobject_cast<WelcomeView*>(root->currentPage());
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->page(), 0);
    // The start-up work runs behind the welcome too.
    EXPECT_TRUE(harness.app().hasStartedUp());

    QTest::mouseClick(welcome->skipButton(), Qt::LeftButton);
    EXPECT_TRUE(harness.defaults.boolValue(QStringLiteral("hasCompletedOnboarding"), false));
    ASSERT_TRUE(root->contentView());
    EXPECT_EQ(root->currentPage(), root->contentView());
    EXPECT_TRUE(root->isFading());
    EXPECT_EQ(root->contentView()->selection(), Section::dashboard);

    // Removing the flag (a reset) brings the welcome back, from its first page.
    harness.defaults.remove(QStringLiteral("hasCompletedOnboarding"));
    welcome = qobject_cast<WelcomeView*>(root->currentPage());
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->page(), 0);
}

// Once a quit has been asked for, no way to the window shows it: not the start, a later
// launch's hand-over, the tray's "Open Velnor" nor the tray going away.
TEST(VelnorApp, NoWayShowsTheWindowOnceAQuitIsAskedFor) {
    struct Case {
        const char* asked;
        std::function<void(test::AppHarness&)> ask;
    };
    const Case cases[] = {
        {"by the app's Quit", [](test::AppHarness& h) { h.app().quit(); }},
        {"by a signal the event loop has not taken yet",
         [](test::AppHarness& h) { h.quitSignals.arrive(SIGTERM); }},
        {"by a signal taken",
         [](test::AppHarness& h) {
             h.quitSignals.arrive(SIGTERM);
             QCoreApplication::processEvents();
         }},
        {"as the quit begins",
         [](test::AppHarness&) {
             QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                       Qt::DirectConnection);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        test::AppHarness h([](platform::MemoryUserDefaults& d) {
            d.setValue(VelnorApp::kMenuBarEnabledKey, true);
        });
        h.trayHost.setHostPresent(true);
        EXPECT_FALSE(h.app().quitAsked());
        c.ask(h);
        EXPECT_TRUE(h.app().quitAsked());
        h.app().showMainWindow();
        emit h.app().menuBarExtra().openMainWindowRequested();
        h.trayHost.setHostPresent(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(h.app().mainWindow());
        EXPECT_FALSE(h.app().hasStartedUp());
    }
}

// A signal that comes while the window is being built stops its showing: the window is made but
// never mapped, the app quits, and the stored frame stays as it was (a window never shown has no
// place of its own to keep).
TEST(VelnorApp, ASignalDuringTheWindowsBuildStopsItsShowing) {
    // Sends the signal from inside the window's build, as its first child is added.
    class SignalDuringBuild final : public QObject {
    public:
        explicit SignalDuringBuild(test::FakeQuitSignals& quit) : quit_(quit) {}
        bool sent = false;
        bool shown = false;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!qobject_cast<MainWindow*>(watched))
                return false;
            if (event->type() == QEvent::ChildAdded && !sent) {
                sent = true;
                quit_.arrive(SIGTERM);
            }
            shown = shown || event->type() == QEvent::Show;
            return false;
        }

    private:
        test::FakeQuitSignals& quit_;
    };
    const QString stored = QStringLiteral("10,20,800,600,max");
    test::AppHarness h(
        [&](platform::MemoryUserDefaults& d) { d.setValue(MainWindow::kFrameKey, stored); });
    SignalDuringBuild during(h.quitSignals);
    QCoreApplication::instance()->installEventFilter(&during);
    h.app().showMainWindow();
    ASSERT_TRUE(during.sent);
    ASSERT_TRUE(h.app().mainWindow());
    EXPECT_FALSE(h.app().mainWindow()->isVisible());
    EXPECT_FALSE(during.shown);
    EXPECT_FALSE(h.app().hasStartedUp());

    // The event loop takes the signal: the quit, and still nothing shows the window.
    QSignalSpy asked(&h.quitSignals, &platform::QuitSignals::quitRequested);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.count(), 1);
    h.app().showMainWindow();
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    QCoreApplication::instance()->removeEventFilter(&during);
    EXPECT_FALSE(during.shown);
    EXPECT_EQ(h.defaults.stringValue(MainWindow::kFrameKey).toStdString(), stored.toStdString());
}

// A stored frame opens where it was while a screen still holds its top edge; otherwise the
// window takes its default size.
TEST(MainWindow, StoredFrameReturnsOnlyOnAScreenThatStillExists) {
    const QList<QRect> twoScreens{QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1000)};
    struct Case {
        const char* name;
        QRect saved;
        std::optional<QRect> restored;
    } cases[] = {
        {"first screen", QRect(100, 80, 1200, 800), QRect(100, 80, 1200, 800)},
        {"second screen", QRect(2000, 50, 1000, 700), QRect(2000, 50, 1000, 700)},
        {"screen gone", QRect(4000, 50, 1000, 700), std::nullopt},
        {"above every screen", QRect(100, -400, 1000, 300), std::nullopt},
        {"larger than its screen", QRect(1930, 10, 2400, 2000), QRect(1920, 0, 1280, 1000)},
        {"hanging over the edge", QRect(1500, 700, 700, 600), QRect(1220, 450, 700, 600)},
        {"below the minimum", QRect(10, 10, 100, 100), QRect(10, 10, 640, 480)},
    };
    for (const Case& c : cases) {
        const auto frame = restoredWindowFrame(WindowFrame{c.saved, true}, twoScreens);
        ASSERT_EQ(frame.has_value(), c.restored.has_value()) << c.name;
        if (frame) {
            EXPECT_EQ(frame->geometry, *c.restored) << c.name;
            EXPECT_TRUE(frame->maximized) << c.name;
        }
    }

    // The stored text reads back; anything else is no frame at all.
    const WindowFrame frame{QRect(-20, 30, 1200, 800), true};
    EXPECT_EQ(WindowFrame::fromText(frame.toText()), frame);
    EXPECT_EQ(WindowFrame::fromText(QStringLiteral("10,20,800,600")),
              (WindowFrame{QRect(10, 20, 800, 600), false}));
    for (const char* bad : {"", "1,2,3", "a,b,c,d", "1,2,0,5", "1,2,3,4,min", "1,2,3,4,max,x",
                            "1,2,-3,4", "1,2,99999999,4"})
        EXPECT_EQ(WindowFrame::fromText(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(MainWindow, QuittingStoresTheFrameForTheNextLaunch) {
    QRect screen;
    {
        test::AppHarness harness;
        harness.app().showMainWindow();
        MainWindow* window = harness.app().mainWindow();
        screen = window->screen()->availableGeometry();
        window->setGeometry(QRect(screen.topLeft() + QPoint(20, 30), QSize(700, 560)));
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                  Qt::DirectConnection);
        const auto stored =
            WindowFrame::fromText(harness.defaults.stringValue(MainWindow::kFrameKey));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->geometry.size(), QSize(700, 560));
    }
    test::AppHarness next([&](platform::MemoryUserDefaults& d) {
        d.setValue(
            MainWindow::kFrameKey,
            WindowFrame{QRect(screen.topLeft() + QPoint(20, 30), QSize(700, 560)), false}.toText());
    });
    next.app().showMainWindow();
    EXPECT_EQ(next.app().mainWindow()->size(), QSize(700, 560));

    // Stored on a screen that is gone: the default size.
    test::AppHarness moved([&](platform::MemoryUserDefaults& d) {
        d.setValue(MainWindow::kFrameKey, QStringLiteral("90000,90000,700,560"));
    });
    moved.app().showMainWindow();
    EXPECT_EQ(moved.app().mainWindow()->size(), QSize(1100, 880));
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
    // The welcome asks for more height than the main content.
    EXPECT_EQ(window->minimumSize(), QSize(640, 540));
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(640, 540));
    harness.defaults.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(640, 480));
}

}  // namespace

// Screens reach the notification service and the usage-event sender through the services, and
// both lead to the app's one notifier and one sender.
TEST(VelnorApp, ScreensReachNotificationsAndUsageEvents) {
    test::AppHarness harness;
    harness.services().notifications.requestAuthorization();
    EXPECT_EQ(harness.notifier.authorizationRequests, 1);
    harness.services().sendUsageEvent(QStringLiteral("/api/events"), QJsonObject{{"k", 1}});
    ASSERT_EQ(harness.usageEvents.size(), 1u);
    EXPECT_EQ(harness.usageEvents[0].second, (QJsonObject{{"k", 1}}));
}
