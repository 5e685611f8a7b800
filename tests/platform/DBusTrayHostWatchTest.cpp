#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "support/PrivateBus.h"

using velnor::platform::DBusTrayHostWatch;

namespace {

const QString kPanel = QStringLiteral("tray-panel");
const QString kApp = QStringLiteral("tray-app");

// A panel's status-notifier watcher: the name, and whether a host registered with it.
class PanelWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    explicit PanelWatcher(QDBusConnection bus) : bus_(std::move(bus)) {}
    bool hostRegistered() const { return host_; }

    // The name and object, with or without a host yet.
    bool start(bool withHost) {
        host_ = withHost;
        return bus_.registerObject(
                   DBusTrayHostWatch::kWatcherPath, this,
                   QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals) &&
               bus_.registerService(DBusTrayHostWatch::kWatcherService);
    }
    void stop() {
        bus_.unregisterService(DBusTrayHostWatch::kWatcherService);
        bus_.unregisterObject(DBusTrayHostWatch::kWatcherPath);
    }
    // The panel's tray registers with the watcher, or leaves it.
    void setHost(bool registered) {
        host_ = registered;
        bus_.send(QDBusMessage::createSignal(
            DBusTrayHostWatch::kWatcherPath, DBusTrayHostWatch::kWatcherService,
            registered ? QStringLiteral("StatusNotifierHostRegistered")
                       : QStringLiteral("StatusNotifierHostUnregistered")));
    }

private:
    QDBusConnection bus_;
    bool host_ = false;
};

}  // namespace

// The watch follows the watcher's name and its host: a host there at start, a panel that
// starts after the app (its watcher first, its tray a moment later), one that leaves, and one
// that comes and goes many times in a row, which leaves the last state and no question open.
TEST(DBusTrayHostWatch, FollowsTheWatcherAndItsHost) {
    velnor::test::PrivateBus bus({kPanel, kApp});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection panelBus = QDBusConnection::connectToBus(bus.address(), kPanel);
    QDBusConnection app = QDBusConnection::connectToBus(bus.address(), kApp);
    ASSERT_TRUE(panelBus.isConnected() && app.isConnected());
    PanelWatcher panel(panelBus);

    {
        DBusTrayHostWatch none(app);
        EXPECT_FALSE(none.isHostPresent());
        ASSERT_TRUE(panel.start(true));
        DBusTrayHostWatch atStart(app);
        EXPECT_TRUE(atStart.isHostPresent()) << "known before the first window";
        panel.stop();
    }

    DBusTrayHostWatch watch(app);
    EXPECT_FALSE(watch.isHostPresent());
    QSignalSpy changes(&watch, &DBusTrayHostWatch::hostPresenceChanged);
    // The watcher's name alone is no tray yet.
    ASSERT_TRUE(panel.start(false));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return watch.isWatcherPresent() && watch.pendingQuestions() == 0; }, 5000));
    EXPECT_FALSE(watch.isHostPresent());
    panel.setHost(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isHostPresent(); }, 5000));
    EXPECT_EQ(changes.count(), 1);
    panel.setHost(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isHostPresent(); }, 5000));
    panel.setHost(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isHostPresent(); }, 5000));
    panel.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isHostPresent(); }, 5000));
    EXPECT_EQ(changes.count(), 4);

    // A panel restarting over and over.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(panel.start(i % 2 == 0));
        if (i % 3 == 0)
            panel.setHost(true);
        panel.stop();
    }
    ASSERT_TRUE(panel.start(true));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return watch.isHostPresent() && watch.pendingQuestions() == 0; }, 5000));
    panel.stop();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !watch.isHostPresent() && watch.pendingQuestions() == 0; }, 5000));
    EXPECT_TRUE(watch.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size() <= 1)
        << "only the name watcher stays";

    // Without a bus there is never a status-notifier host; an X11 tray still counts.
    bool embedded = false;
    DBusTrayHostWatch offline(QDBusConnection(QStringLiteral("not-connected")),
                              [&] { return embedded; });
    EXPECT_FALSE(offline.isHostPresent());
    embedded = true;
    EXPECT_TRUE(offline.isHostPresent());
    EXPECT_FALSE(offline.isNotifierHostPresent());
}

#include "DBusTrayHostWatchTest.moc"
