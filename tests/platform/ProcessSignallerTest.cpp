#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <csignal>
#include <optional>

#include "platform/ProcessSignaller.h"
#include "platform/linux/LinuxProcessSource.h"

using namespace velnor::platform;

namespace {

std::optional<ProcStat> statOf(pid_t pid, std::string& text) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    text = f.readAll().toStdString();
    return parseProcStat(text);
}

// A child that sleeps until it is signalled; reaped by the test or at the end.
struct Child {
    pid_t pid = -1;
    uint64_t startTime = 0;

    Child() {
        pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The start time is known as soon as the process exists; exec changes nothing of it.
        std::string text;
        if (const auto stat = statOf(pid, text))
            startTime = stat->startTime;
    }
    ~Child() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    SignalTarget target() const { return {int32_t(pid), startTime, uint32_t(::getuid())}; }
    // The signal that ended it, or 0 when it is still running after a short wait.
    int endedBy() {
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                reaped = true;
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            ::usleep(10'000);
        }
        return 0;
    }
    bool alive() const { return !reaped && ::kill(pid, 0) == 0; }
    bool reaped = false;
};

TEST(ProcessSignaller, SendsOnlyTheTwoSignalsToTheSampledProcess) {
    auto signaller = makeProcessSignaller();
    EXPECT_EQ(signaller->currentUser(), uint32_t(::getuid()));
    for (const int signal : {SIGTERM, SIGKILL}) {
        Child child;
        ASSERT_GT(child.pid, 0);
        ASSERT_NE(child.startTime, 0u);
        EXPECT_EQ(signaller->send(child.target(), signal), SignalResult::sent);
        EXPECT_EQ(child.endedBy(), signal);
        // Ended and reaped: nothing to do.
        EXPECT_EQ(signaller->send(child.target(), signal), SignalResult::gone);
    }

    Child child;
    ASSERT_GT(child.pid, 0);
    // Any other signal, a reused pid (another start time) and another owner are refused, and
    // the child lives on.
    EXPECT_EQ(signaller->send(child.target(), SIGINT), SignalResult::refused);
    SignalTarget reused = child.target();
    reused.startTime += 1;
    EXPECT_EQ(signaller->send(reused, SIGKILL), SignalResult::refused);
    SignalTarget other = child.target();
    other.ownerUid += 1;
    EXPECT_EQ(signaller->send(other, SIGKILL), SignalResult::refused);
    EXPECT_TRUE(child.alive());
    EXPECT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0) << "nothing ended it";
}

TEST(ProcessSignaller, RefusesReservedPidsAndItself) {
    auto signaller = makeProcessSignaller();
    const uint32_t me = signaller->currentUser();
    for (const int32_t pid : {0, 1, -1, -12345, int32_t(::getpid())})
        EXPECT_EQ(signaller->send({pid, 0, me}, SIGTERM), SignalResult::refused) << pid;
    EXPECT_FALSE(isSignallable({2, 0, me}, 0, me, 99));
    EXPECT_TRUE(isSignallable({2, 0, me}, SIGKILL, me, 99));
}

// A kernel thread with its real start time is refused even for root.
TEST(ProcessSignaller, RefusesKernelThreads) {
    std::optional<SignalTarget> thread;
    DIR* dir = ::opendir("/proc");
    ASSERT_TRUE(dir);
    while (dirent* e = ::readdir(dir)) {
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
