/*
 * Checks how DBusIdleTime finds the user's idle time: it asks Mutter first, then the freedesktop
 * screen saver, and hands its callback the seconds or an empty value for unknown. The fixture
 * plays both services on a private bus, over a server and a client connection. The fakes answer on
 * the test's own thread, so replies arrive only while the event loop runs, which ask and roundTrip
 * see to. The last two tests need no bus daemon: one has an unreachable address, the other only
 * converts values.
 */
#include <gtest/gtest.h>

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/linux/desktop/DBusIdleTime.h"

using velnor::platform::DBusIdleTime;

namespace {

const QString kServer = QStringLiteral("velnor-idle-server");
const QString kClient = QStringLiteral("velnor-idle-client");

// Mutter's idle monitor: answers with `idleMs`, or never answers while `hang` is set.
class FakeMutterMonitor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    qulonglong idleMs = 0;
    bool hang = false;
    // Calls left unanswered, kept so that a test can count how often Mutter was asked.
    std::vector<QDBusMessage> held;

public slots:
    qulonglong GetIdletime() {
        if (hang) {
            // With a delayed reply QtDBus does not send the slot's return value, so the return
            // below reaches nobody and the caller is left waiting.
            setDelayedReply(true);
            held.push_back(message());
        }
        return idleMs;
    }
};

// The freedesktop screen saver (KDE and others).
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    uint idleMs = 0;

public slots:
    // The reply is a 32-bit number here and a 64-bit one from Mutter, so the reader has to accept
    // both types.
    uint GetSessionIdleTime() { return idleMs; }
};

class IdleBus : public velnor::test::PrivateBus {
public:
    IdleBus() : velnor::test::PrivateBus({kServer, kClient}) {}
};

class DBusIdleTimeTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the fake services that are exported on it.
    IdleBus bus;
    FakeMutterMonitor mutter;
    FakeScreenSaver screenSaver;
    QObject context;

    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private bus";
    }

    // Asking again for a connection name that is already open returns that same connection, so
    // both offer methods export on one.
    QDBusConnection server() { return QDBusConnection::connectToBus(bus.address(), kServer); }
    QDBusConnection client() { return QDBusConnection::connectToBus(bus.address(), kClient); }

    void offerMutter() {
        QDBusConnection s = server();
        // The object is exported before the name is claimed, so whoever finds the service also
        // finds its object.
        ASSERT_TRUE(s.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter,
                                     QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(s.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
    }
    void offerScreenSaver() {
        QDBusConnection s = server();
        ASSERT_TRUE(s.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                     QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(s.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    // Asks once and waits for the answer; the outer optional is empty when none came.
    std::optional<std::optional<double>> ask(DBusIdleTime& idle, int waitMs = 5000) {
        std::optional<std::optional<double>> answer;
        int calls = 0;
        idle.query(&context, [&](std::optional<double> seconds) {
            ++calls;
            answer = seconds;
        });
        (void)QTest::qWaitFor([&] { return answer.has_value(); }, waitMs);
        roundTrip(idle);  // a second call would show up by then
        // Zero calls also pass here; the caller learns of a missing answer from the empty outer
        // optional.
        EXPECT_LE(calls, 1);
        return answer;
    }

    // Asks again and waits for that answer: the bus delivers replies in order, so whatever the
    // earlier questions were going to bring has been handled by then.
    void roundTrip(DBusIdleTime& idle) {
        QObject later;
        bool answered = false;
        idle.query(&later, [&](std::optional<double>) { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    }
};

}  // namespace

TEST_F(DBusIdleTimeTest, MutterAnswersFirst) {
    offerMutter();
    offerScreenSaver();
    // The two idle times differ so that the result tells who answered: 4500 ms from Mutter gives
    // 4.5, while the screen saver would give 1.0.
    mutter.idleMs = 4500;
    screenSaver.idleMs = 1000;
    DBusIdleTime idle(client());
    EXPECT_EQ(ask(idle), std::optional<double>(4.5));
}

TEST_F(DBusIdleTimeTest, ScreenSaverAnswersWithoutMutter) {
    offerScreenSaver();
    screenSaver.idleMs = 2000;
    DBusIdleTime idle(client());
    EXPECT_EQ(ask(idle), std::optional<double>(2.0));
}

TEST_F(DBusIdleTimeTest, UnknownWhenNeitherServiceIsThere) {
    DBusIdleTime idle(client());
    const auto answer = ask(idle);
    // The outer value says that an answer came, the inner one that the idle time is unknown.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST_F(DBusIdleTimeTest, HungMonitorTimesOutAndTheNextServiceAnswers) {
    offerMutter();
    offerScreenSaver();
    mutter.hang = true;
    screenSaver.idleMs = 7000;
    // The second argument shortens the wait for each reply to 200 ms, so the hung monitor is given
    // up quickly.
    DBusIdleTime idle(client(), 200);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(ask(idle), std::optional<double>(7.0));
    // Shows that the monitor was really waited for and not skipped. The bound lies below the 200
    // ms timeout to allow for coarse timers.
    EXPECT_GE(elapsed.elapsed(), 150);
    // Mutter was asked once for the question and once for the round trip that follows it.
    EXPECT_EQ(mutter.held.size(), 2u);
}

TEST_F(DBusIdleTimeTest, NoAnswerOnceTheAskerIsGone) {
    offerMutter();
    mutter.idleMs = 1;
    DBusIdleTime idle(client());
    bool called = false;
    {
        // Destroyed before the event loop runs again, so Mutter's reply comes when the asker no
        // longer exists.
        QObject shortLived;
        idle.query(&shortLived, [&](std::optional<double>) { called = true; });
    }
    roundTrip(idle);
    EXPECT_FALSE(called);
}

TEST(DBusIdleTimeWithoutBus, AnswersUnknownAtOnce) {
    DBusIdleTime idle(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/velnor-bus"),
                                      QStringLiteral("velnor-idle-nowhere")));
    QObject context;
    std::optional<std::optional<double>> answer;
    idle.query(&context, [&](std::optional<double> seconds) { answer = seconds; });
    // No event loop has run since the query, so the callback must have been called from within it.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    QDBusConnection::disconnectFromBus(QStringLiteral("velnor-idle-nowhere"));
}

TEST(DBusIdleTimeReply, MillisecondsBecomeSeconds) {
    // Whole numbers of either width are divided by 1000, so 1500 gives 1.5. A negative number, a
    // string even of digits, a floating-point value and an invalid variant all give no value.
    const std::pair<QVariant, std::optional<double>> cases[] = {
        {QVariant::fromValue<qulonglong>(1500), 1.5},
        {QVariant::fromValue<uint>(250), 0.25},
        {QVariant::fromValue<qlonglong>(3000), 3.0},
        {QVariant::fromValue<int>(-5), std::nullopt},
        {QVariant(QStringLiteral("12")), std::nullopt},
        {QVariant(1.5), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& [value, seconds] : cases)
        EXPECT_EQ(DBusIdleTime::secondsFromMilliseconds(value), seconds) << value.typeName();
}

#include "DBusIdleTimeTest.moc"
