#pragma once

// A child process the test starts ("sleep 60") and signals; killed and reaped at the end.

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdint>

#include "platform/linux/LinuxProcessSource.h"

namespace velnor::test {

class ChildProcess {
public:
    ChildProcess() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The start time is there as soon as the process exists; exec does not change it.
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid_));
        if (f.open(QIODevice::ReadOnly)) {
            const std::string text = f.readAll().toStdString();
            if (const auto stat = platform::parseProcStat(text))
                startTime_ = stat->startTime;
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int32_t pid() const { return int32_t(pid_); }
    uint64_t startTime() const { return startTime_; }

    // The signal that ended it, waiting up to two seconds for it to end; 0 while it still runs.
    int endedBy() {
        if (pid_ > 0 && !reapIfEnded()) {
            // A process descriptor turns readable when the child ends.
            const int fd = int(::syscall(SYS_pidfd_open, pid_, 0));
            if (fd >= 0) {
                pollfd ended{fd, POLLIN, 0};
                while (::poll(&ended, 1, 2000) < 0 && errno == EINTR) {
                }
                ::close(fd);
            }
            reapIfEnded();
        }
        return reaped_ ? signal_ : 0;
    }
    // Running and not ended by anything (checked without waiting).
    bool running() { return pid_ > 0 && !reapIfEnded(); }

private:
    // Reaps the child once it has ended. Only ever waits for this child: after a failed fork
    // there is nothing to wait for, and waiting for -1 would reap some other child, whose pid
    // its owner would then signal although it may name another process by then.
    bool reapIfEnded() {
        if (reaped_ || pid_ <= 0)
            return reaped_;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
        }
        return reaped_;
    }

    pid_t pid_ = -1;
    uint64_t startTime_ = 0;
    bool reaped_ = false;
    int signal_ = 0;
};

}  // namespace velnor::test
