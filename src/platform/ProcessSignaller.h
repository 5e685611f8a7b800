#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace velnor::platform {

// A process the user chose to end, as the newest sample saw it.
struct SignalTarget {
    int32_t pid = 0;
    // When it started (clock ticks after boot): a pid that names another process now has another
    // start time.
    uint64_t startTime = 0;
    // The effective user it ran as.
    uint32_t ownerUid = 0;
};

enum class SignalResult {
    sent,          // delivered
    refused,       // not sent: not a signal we send, not this user's, or not the sampled process
    gone,          // the process has ended; nothing to do
    notPermitted,  // the kernel refused
};

QString toString(SignalResult result);

// Sends the terminate and kill signals to the user's own processes, and to nothing else. Every
// target is checked against what the sample recorded: pid 0, 1 and negative pids, this program's
// own pid, any signal but SIGTERM and SIGKILL, and a target owned by another user are refused
// before anything is opened; the running process must still have the recorded start time and
// owner, and must not be a kernel thread.
class ProcessSignaller {
public:
    virtual ~ProcessSignaller() = default;
    virtual SignalResult send(const SignalTarget& target, int signal) = 0;
    // The user whose processes may be signalled.
    virtual uint32_t currentUser() const = 0;
};

// The checks that need no process: the signal, the pid and the recorded owner.
bool isSignallable(const SignalTarget& target, int signal, uint32_t currentUser, int32_t ownPid);

// The signaller of this machine: pidfd_open, then the start time, kernel-thread flag and
// effective user read from /proc/PID, then pidfd_send_signal on the same handle, so a pid that
// was reused in between is never signalled. kill(2) after the same checks only where the kernel
// has no pidfd_open.
std::unique_ptr<ProcessSignaller> makeProcessSignaller();

}  // namespace velnor::platform
