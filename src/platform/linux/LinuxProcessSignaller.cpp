#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/ProcessSignaller.h"
#include "platform/linux/LinuxProcessSource.h"

namespace velnor::platform {

namespace {

// Reads a small /proc file whole; false when it cannot be opened (the process is gone).
bool readProcFile(int32_t pid, const char* file, std::string& out) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
        if (out.size() > (1 << 16))
            break;
    }
    ::close(fd);
    return !out.empty();
}

enum class Check { same, other, gone };

// Whether /proc/PID still shows the recorded process: same start time, not a kernel thread,
// the same effective user.
Check checkRunning(const SignalTarget& target) {
    std::string text;
    if (!readProcFile(target.pid, "stat", text))
        return Check::gone;
    const auto stat = parseProcStat(text);
    if (!stat || !stat->complete)
        return Check::other;
    if (stat->startTime != target.startTime || stat->isKernelThread())
        return Check::other;
    if (!readProcFile(target.pid, "status", text))
        return Check::gone;
    const ProcStatus status = parseProcStatus(text);
    if (status.kernelThread || !status.effectiveUid || *status.effectiveUid != target.ownerUid)
        return Check::other;
    return Check::same;
}

SignalResult fromErrno(int error) {
    switch (error) {
        case ESRCH:
            return SignalResult::gone;
        case EPERM:
            return SignalResult::notPermitted;
        default:
            return SignalResult::refused;
    }
}

class LinuxProcessSignaller final : public ProcessSignaller {
public:
    uint32_t currentUser() const override { return uint32_t(::getuid()); }

    SignalResult send(const SignalTarget& target, int signal) override {
        if (!isSignallable(target, signal, currentUser(), int32_t(::getpid())))
            return SignalResult::refused;
        // The handle first: it names the process that has the pid now, and keeps naming it
        // even if the pid is reused before the signal goes out.
        const long fd = ::syscall(SYS_pidfd_open, pid_t(target.pid), 0u);
        if (fd < 0 && errno != ENOSYS)
            return fromErrno(errno);
        const Check check = checkRunning(target);
        if (check != Check::same) {
            if (fd >= 0)
                ::close(int(fd));
            return check == Check::gone ? SignalResult::gone : SignalResult::refused;
        }
        long rc = 0;
        if (fd >= 0) {
            rc = ::syscall(SYS_pidfd_send_signal, int(fd), signal, nullptr, 0u);
            const int error = errno;
            ::close(int(fd));
            if (rc != 0)
                return fromErrno(error);
            return SignalResult::sent;
        }
        // A kernel without pidfd_open (before 5.3).
        rc = ::kill(pid_t(target.pid), signal);
        return rc == 0 ? SignalResult::sent : fromErrno(errno);
    }
};

}  // namespace

std::unique_ptr<ProcessSignaller> makeProcessSignaller() {
    return std::make_unique<LinuxProcessSignaller>();
}

}  // namespace velnor::platform
