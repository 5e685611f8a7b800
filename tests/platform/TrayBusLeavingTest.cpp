// The tray's own bus connection as it leaves: a bus that stops answering holds nothing up.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/linux/desktop/DBusStatusNotifierItem.h"
#include "platform/linux/desktop/TrayBus.h"
#include "support/PrivateBus.h"

using velnor::platform::DBusStatusNotifierItem;
using velnor::platform::TrayBus;

// A bus that stops answering (its daemon stopped where it is) holds up no quit: the item leaves
// within a moment, giving its name up, and so does its connection with more still to go out than
// the bus's socket holds, instead of waiting for the bus to answer or to read. Once the bus runs
// again the names are gone.
TEST(TrayBusLeaving, ABusThatDoesNotAnswerHoldsUpNoQuit) {
    const QString panelName = QStringLiteral("tray-leaving-panel");
    velnor::test::PrivateBus bus({panelName});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    const QDBusConnection panelBus = QDBusConnection::connectToBus(bus.address(), panelName);
    ASSERT_TRUE(panelBus.isConnected());
    // The bus stops; `fill` sends what waits then, and `leave` goes: how long that took.
    const auto leaveStoppedBus = [&](const char* what, const std::function<void()>& fill,
                                     const std::function<void()>& leave) {
        bus.pause();
        fill();
        QElapsedTimer leaving;
        leaving.start();
        leave();
        const qint64 ms = leaving.elapsed();
        bus.resume();
        std::printf("[ figures  ] %s left a bus that does not answer in %lld ms\n", what,
                    qint64(ms));
        return ms;
    };
    const auto gone = [&](const QString& name) {
        return QTest::qWaitFor(
            [&] { return !panelBus.interface()->isServiceRegistered(name).value(); }, 5000);
    };

    const QString itemName = QStringLiteral("org.kde.StatusNotifierItem-silent-1");
    auto item = std::make_unique<DBusStatusNotifierItem>(bus.address(), itemName);
    item->setMenu({"Open Velnor", "", "Quit Velnor"});
    ASSERT_EQ(item->serviceName(), itemName);
    EXPECT_LT(
        leaveStoppedBus(
            "the item", [&] { item->setToolTip(QStringLiteral("Velnor")); }, [&] { item.reset(); }),
        1000);
    EXPECT_TRUE(gone(itemName));

    const QString connectionName = QStringLiteral("org.kde.StatusNotifierItem-silent-2");
    auto connection = std::make_unique<TrayBus>(bus.address());
    ASSERT_TRUE(connection->requestName(connectionName));
    const auto fourMegabytes = [&] {
        const QString big(512 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 8; ++i) {
            DBusMessage* signal = dbus_message_new_signal("/Big", "org.example.Big", "Big");
            DBusMessageIter it;
            dbus_message_iter_init_append(signal, &it);
            velnor::platform::dbusvalue::appendString(&it, big);
            connection->send(signal);
        }
    };
    EXPECT_LT(leaveStoppedBus("a connection with 4 MB to go out", fourMegabytes,
                              [&] { connection.reset(); }),
              1000);
    EXPECT_TRUE(gone(connectionName));
}
