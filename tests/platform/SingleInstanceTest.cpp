#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/desktop/SingleInstance.h"
#include "support/PrivateBus.h"

using velnor::platform::SingleInstance;
using Claim = SingleInstance::Claim;

namespace {

const QString kName = QStringLiteral("app.velnor.VelnorTest");

// Whether something else holds the lock on `path`, asked without taking it for long.
bool lockHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

TEST(SingleInstanceTest, ALaunchOnTheSameBusHandsItsActivationToTheInstance) {
    velnor::test::PrivateBus bus({"first", "second", "third"});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QTemporaryDir home;
    auto first = std::make_unique<SingleInstance>(
        home.path(), QDBusConnection::connectToBus(bus.address(), "first"), kName);
    ASSERT_EQ(first->claim(), Claim::claimed);
    EXPECT_TRUE(lockHeld(first->lockPath()));
    QSignalSpy shown(first.get(), &SingleInstance::activationRequested);

    SingleInstance second(home.path(), QDBusConnection::connectToBus(bus.address(), "second"),
                          kName);
    EXPECT_EQ(second.claim(), Claim::handedOver);
    EXPECT_TRUE(shown.count() == 1 || shown.wait(5000));
    EXPECT_EQ(shown.count(), 1);

    // Once the instance has quit (its name gone from the bus with it), the next launch is the
    // instance.
    first.reset();
    const QDBusConnection thirdBus = QDBusConnection::connectToBus(bus.address(), "third");
    EXPECT_FALSE(thirdBus.interface()->isServiceRegistered(kName).value());
    SingleInstance third(home.path(), thirdBus, kName);
    EXPECT_EQ(third.claim(), Claim::claimed);
}

TEST(SingleInstanceTest, WithoutASharedBusALaunchLearnsWhereTheInstanceRuns) {
    velnor::test::PrivateBus bus({"instance"});
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QTemporaryDir home;
    SingleInstance instance(home.path(), QDBusConnection::connectToBus(bus.address(), "instance"),
                            kName);
    ASSERT_EQ(instance.claim(), Claim::claimed);
    QSignalSpy shown(&instance, &SingleInstance::activationRequested);

    // Another session's bus (here: none at all) cannot reach the instance.
    SingleInstance other(home.path(), QDBusConnection(QStringLiteral("not connected")), kName);
    EXPECT_EQ(other.claim(), Claim::elsewhere);
    EXPECT_EQ(other.holderHost(), QSysInfo::machineHostName());
    EXPECT_EQ(other.elsewhereMessage(),
              "Velnor is already open in another session. Quit it there to open Velnor here.");
    EXPECT_EQ(shown.count(), 0);
}

TEST(SingleInstanceTest, TheLockHoldsAcrossMachinesAndGoesWithItsProcess) {
    QTemporaryDir home;
    const QString lock = home.filePath("velnor.lock");
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242 nas-client\n");
    }
    // An instance on another machine of the same home folder, as its lock file names it.
    QProcess holder;
    // "-o": the lock stays with flock itself, not with the command it starts.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-o"), lock,
                                           QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lockHeld(lock); }, 5000));

    QElapsedTimer timer;
    timer.start();
    SingleInstance launch(home.path(), QDBusConnection::sessionBus(), kName);
    EXPECT_EQ(launch.claim(), Claim::elsewhere);
    EXPECT_LT(timer.elapsed(), SingleInstance::kBusWaitMs);  // no wait for another machine
    EXPECT_EQ(launch.holderHost(), "nas-client");
    EXPECT_EQ(launch.elsewhereMessage(),
              "Velnor is already open on “nas-client” with this home folder. Quit it there to "
              "open Velnor here.");

    // The holder killed: the system let go of its lock, and the next launch is the instance.
    holder.kill();
    holder.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lockHeld(lock); }, 5000));
    SingleInstance next(home.path(), QDBusConnection(QStringLiteral("not connected")), kName);
    EXPECT_EQ(next.claim(), Claim::claimed);
    QFile written(lock);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                                     QSysInfo::machineHostName().toUtf8() + '\n');
}
