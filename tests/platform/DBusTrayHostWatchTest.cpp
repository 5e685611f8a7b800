#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "support/PrivateBus.h"

using velnor::platform::DBusTrayHostWatch;

namespace {

const QString kPanel = QStringLiteral("tray-panel");
const QString kApp = QStringLiteral("tray-app");

}  // namespace

// The watch follows the status-notifier watcher's name: there at start, leaving, coming back.
TEST(DBusTrayHostWatch, FollowsTheWatcherName) {
    velnor::test::PrivateBus bus({kPanel, kApp});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), kPanel);
    QDBusConnection app = QDBusConnection::connectToBus(bus.address(), kApp);
    ASSERT_TRUE(panel.isConnected() && app.isConnected());

    {
        DBusTrayHostWatch none(app);
        EXPECT_FALSE(none.isHostPresent());
    }
    ASSERT_TRUE(panel.registerService(DBusTrayHostWatch::kWatcherService));
    DBusTrayHostWatch watch(app);
    EXPECT_TRUE(watch.isHostPresent());

    QSignalSpy changes(&watch, &DBusTrayHostWatch::hostPresenceChanged);
    ASSERT_TRUE(panel.unregisterService(DBusTrayHostWatch::kWatcherService));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isHostPresent(); }, 5000));
    ASSERT_TRUE(panel.registerService(DBusTrayHostWatch::kWatcherService));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isHostPresent(); }, 5000));
    EXPECT_EQ(changes.count(), 2);

    // Without a bus there is never a host.
    DBusTrayHostWatch offline(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(offline.isHostPresent());
}
