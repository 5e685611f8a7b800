/*
 * Checks desktop notifications in three steps: the argument list built for the Notify call,
 * sending without a bus, and delivery to a fake server on a private bus. The body's form depends
 * on the server: the notifier asks for its capabilities and escapes the text only if markup is
 * among them. The fake server lives on the test's own thread, so calls reach it only while the
 * test waits in the event loop.
 */
#include <gtest/gtest.h>

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/AppIdentity.h"
#include "platform/linux/desktop/DBusNotifier.h"

using velnor::platform::DBusNotifier;
using velnor::platform::Notification;

namespace {

// A notification server on a private bus, recording every Notify call.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What the fake reports when asked; the test sets it before the notifier sends anything.
    QStringList capabilities;
    struct Call {
        QString appName, summary, body;
        uint replacesId;
        QVariantMap hints;
        int timeout;
    };
    std::vector<Call> calls;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The two unnamed parameters are the icon and the actions, which are not recorded.
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
        calls.push_back({appName, summary, body, replacesId, hints, timeout});
        // The call is already stored, so ids start at 1. In the notification protocol 0 is not a
        // valid id: as the id to replace, it means a new notification.
        return static_cast<uint>(calls.size());
    }
};

class PrivateBus : public velnor::test::PrivateBus {
public:
    PrivateBus()
        : velnor::test::PrivateBus(
              {QStringLiteral("velnor-test-server"), QStringLiteral("velnor-test-client")}) {}
};

// The body holds angle brackets and an ampersand, so its escaped and plain forms differ and a
// wrong choice shows.
const Notification kAlert{QStringLiteral("velnor.insight.1765000000.0"),
                          QStringLiteral("Velnor \u2014 System Alert"),
                          QStringLiteral("Quit <b>evil</b> & co"), true};

}  // namespace

TEST(DBusNotifier, ArgumentsEscapeTheBodyOnlyForMarkupServers) {
    // The list follows the order of Notify's parameters: 0 is the app name, 1 the id to replace, 3
    // the summary, 4 the body, 6 the hints and 7 the timeout.
    const QVariantList markup = DBusNotifier::notifyArguments(kAlert, true);
    ASSERT_EQ(markup.size(), 8);
    EXPECT_EQ(markup[0].toString(), QStringLiteral("Velnor"));
    EXPECT_EQ(markup[1].toUInt(), 0u);  // never replaces an earlier alert
    EXPECT_EQ(markup[3].toString(), kAlert.title);
    // Each special character is escaped exactly once: the ampersands that escaping the brackets
    // brings in are not escaped again.
    EXPECT_EQ(markup[4].toString(), QStringLiteral("Quit &lt;b&gt;evil&lt;/b&gt; &amp; co"));
    const QVariantMap hints = markup[6].toMap();
    EXPECT_EQ(hints.value(QStringLiteral("x-velnor-identifier")).toString(), kAlert.identifier);
    EXPECT_TRUE(hints.contains(QStringLiteral("sound-name")));
    // The notification server finds the app's name and icon through its desktop entry.
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
              velnor::platform::appIdentifier());
    // In the protocol, -1 leaves it to the server how long the notification stays.
    EXPECT_EQ(markup[7].toInt(), -1);

    EXPECT_EQ(DBusNotifier::notifyArguments(kAlert, false)[4].toString(), kAlert.body);
}

TEST(DBusNotifier, NoBusShowsNothingAndFailsNothing) {
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/velnor-bus"), QStringLiteral("velnor-test-nobus"));
    // The test means something only if the connection is really down. After that there is nothing
    // to observe: it passes when both calls return.
    ASSERT_FALSE(none.isConnected());
    DBusNotifier notifier(none);
    notifier.notify(kAlert);
    notifier.requestAuthorization();
    QDBusConnection::disconnectFromBus(QStringLiteral("velnor-test-nobus"));
}

TEST(DBusNotifier, DeliversToTheNotificationServer) {
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";

    // Both passes use the same connection names and service name, so each has to undo its setup
    // before the next begins.
    for (const bool markup : {true, false}) {
        SCOPED_TRACE(markup ? "markup server" : "plain-text server");
        QDBusConnection serverBus =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("velnor-test-server"));
        ASSERT_TRUE(serverBus.isConnected());
        FakeNotificationServer server;
        if (markup)
            server.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
        else
            server.capabilities = {QStringLiteral("body")};
        ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                             &server, QDBusConnection::ExportAllSlots));

        QDBusConnection clientBus =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("velnor-test-client"));
        DBusNotifier notifier(clientBus);
        notifier.notify(kAlert);
        notifier.notify(kAlert);  // sent while the capabilities are still being asked
        // The fake's slots run inside this wait. Both alerts must arrive, so neither may be
        // dropped while the capabilities are unknown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 2; }, 5000));
        EXPECT_EQ(server.calls[0].summary, kAlert.title);
        EXPECT_EQ(server.calls[0].body,
                  markup ? QStringLiteral("Quit &lt;b&gt;evil&lt;/b&gt; &amp; co") : kAlert.body);
        // The second alert has the same identifier as the first, yet it is sent as a new one and
        // replaces nothing.
        EXPECT_EQ(server.calls[1].replacesId, 0u);
        EXPECT_EQ(server.calls[1].hints.value(QStringLiteral("x-velnor-identifier")).toString(),
                  kAlert.identifier);

        // The server object ends with this pass, so it is taken off the bus first. Closing both
        // connections frees their names, and the next pass opens new ones with a server of other
        // capabilities.
        serverBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("velnor-test-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("velnor-test-client"));
    }
}

#include "DBusNotifierTest.moc"
