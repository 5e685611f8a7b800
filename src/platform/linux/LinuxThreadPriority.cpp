/*
 * Lowers the CPU and I/O priority of the calling thread through Linux system calls that take its
 * kernel thread ID, so the other threads keep theirs.
 */
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/ThreadPriority.h"

namespace velnor::platform {

namespace {

class LinuxThreadPriority final : public ThreadPriority {
public:
    void lowerCallingThread() override {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, tid, 10);
        constexpr int kWhoProcess = 1;
        constexpr int kClassBestEffort = 2;
        constexpr int kClassShift = 13;
        // Level 7 is the lowest of the best-effort class: (2 << 13) | 7 = 16391.
        syscall(SYS_ioprio_set, kWhoProcess, static_cast<int>(tid),
                (kClassBestEffort << kClassShift) | 7);
    }
};

}  // namespace

std::unique_ptr<ThreadPriority> makeThreadPriority() {
    return std::make_unique<LinuxThreadPriority>();
}

}  // namespace velnor::platform
