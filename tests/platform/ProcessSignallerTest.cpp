/*
 * Runs the signaller against live processes: children started for the purpose, reserved pids, the
 * test process itself and a kernel thread found under /proc. A target is a pid together with the
 * start time and owner sampled for it, and send() has to answer sent, gone or refused from that
 * target and the signal. targetOf() builds a truthful target from a child, and the tests then
 * falsify one part at a time. statOf() supplies the real start time of a process the test did not
 * start.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <csignal>
#include <optional>

#include "platform/ProcessSignaller.h"
#include "platform/linux/LinuxProcessSource.h"
#include "support/ChildProcess.h"

using namespace velnor::platform;

namespace {

std::optional<ProcStat> statOf(pid_t pid, std::string& text) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process can end between the directory listing and this open, so a failure means "skip it",
    // not a test error.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    text = f.readAll().toStdString();
    return parseProcStat(text);
}

SignalTarget targetOf(const velnor::test::ChildProcess& child) {
    return {child.pid(), child.startTime(), uint32_t(::getuid())};
}

TEST(ProcessSignaller, SendsOnlyTheTwoSignalsToTheSampledProcess) {
    auto signaller = makeProcessSignaller();
    EXPECT_EQ(signaller->currentUser(), uint32_t(::getuid()));
    // Each signal needs its own child, because the first one ends it.
    for (const int signal : {SIGTERM, SIGKILL}) {
        velnor::test::ChildProcess child;
        // Checked before anything is sent: kill(2) reads pid 0 and negative pids as whole groups
        // of processes.
        ASSERT_GT(child.pid(), 0);
        ASSERT_NE(child.startTime(), 0u);
        EXPECT_EQ(signaller->send(targetOf(child), signal), SignalResult::sent);
        EXPECT_EQ(child.endedBy(), signal);
        // Ended and reaped: nothing to do.
        EXPECT_EQ(signaller->send(targetOf(child), signal), SignalResult::gone);
    }

    velnor::test::ChildProcess child;
    ASSERT_GT(child.pid(), 0);
    // Any other signal, a reused pid (another start time) and another owner are refused, and
    // the child lives on.
    EXPECT_EQ(signaller->send(targetOf(child), SIGINT), SignalResult::refused);
    SignalTarget reused = targetOf(child);
    // Pid, owner and signal stay valid, so only the start time can cause the refusal.
    reused.startTime += 1;
    EXPECT_EQ(signaller->send(reused, SIGKILL), SignalResult::refused);
    SignalTarget other = targetOf(child);
    other.ownerUid += 1;
    EXPECT_EQ(signaller->send(other, SIGKILL), SignalResult::refused);
    EXPECT_TRUE(child.running()) << "nothing ended it";
}

TEST(ProcessSignaller, RefusesReservedPidsAndItself) {
    auto signaller = makeProcessSignaller();
    const uint32_t me = signaller->currentUser();
    // To kill(2), 0 means the caller's own process group, -1 every process it may signal and
    // -12345 the group 12345; pid 1 is init.
    for (const int32_t pid : {0, 1, -1, -12345, int32_t(::getpid())})
        EXPECT_EQ(signaller->send({pid, 0, me}, SIGTERM), SignalResult::refused) << pid;
    // Signal 0 is refused although kill(2) accepts it as a probe. The same target passes with
    // SIGKILL, so pid 2 is not among the reserved ones.
    EXPECT_FALSE(isSignallable({2, 0, me}, 0, me, 99));
    EXPECT_TRUE(isSignallable({2, 0, me}, SIGKILL, me, 99));
}

// A kernel thread with its real start time is refused even for root.
TEST(ProcessSignaller, RefusesKernelThreads) {
    std::optional<SignalTarget> thread;
    DIR* dir = ::opendir("/proc");
    ASSERT_TRUE(dir);
    while (dirent* e = ::readdir(dir)) {
        // Names that are not numbers, such as "self", become 0 here and are dropped below together
        // with init.
        const int pid = std::atoi(e->d_name);
        if (pid <= 1)
            continue;
        std::string text;
        const auto stat = statOf(pid, text);
        if (stat && stat->complete && stat->isKernelThread()) {
            // Kernel threads run as root; as root the owner check alone would let it pass.
            thread = SignalTarget{int32_t(pid), stat->startTime, uint32_t(::getuid())};
            break;
        }
    }
    ::closedir(dir);
    if (!thread)
        GTEST_SKIP() << "no kernel thread is visible under /proc (a pid namespace?)";
    auto signaller = makeProcessSignaller();
    EXPECT_EQ(signaller->send(*thread, SIGTERM), SignalResult::refused);
    EXPECT_EQ(toString(SignalResult::notPermitted), QStringLiteral("not permitted"));
}

}  // namespace
