#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/linux/desktop/SingleInstance.h"

using velnor::platform::SingleInstance;

TEST(SingleInstanceTest, SecondLaunchAsksTheFirstToShowItselfAndQuits) {
    QTemporaryDir dir;
    auto first = std::make_unique<SingleInstance>(dir.path());
    ASSERT_TRUE(first->claim());
    QSignalSpy shown(first.get(), &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(shown.count(), 1);

    // Once the first has quit, the next launch is the instance.
    first.reset();
    SingleInstance third(dir.path());
    EXPECT_TRUE(third.claim());
}

TEST(SingleInstanceTest, LockOfACrashedInstanceIsTakenOver) {
    QTemporaryDir dir;
    // A lock file naming a process that has exited, as a crash leaves it (with its socket).
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    SingleInstance instance(dir.path());
    {
        QFile lock(instance.lockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\nvelnor\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
        QFile socket(instance.socketPath());
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(instance.claim());
    QSignalSpy shown(&instance, &SingleInstance::activationRequested);
    SingleInstance later(dir.path());
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(shown.wait(5000));
}
