/*
 * Decides from the sampled record alone whether a signal may go out, and words the results.
 */
#include "platform/ProcessSignaller.h"

#include <csignal>

namespace velnor::platform {

QString toString(SignalResult result) {
    switch (result) {
        case SignalResult::sent:
            return QStringLiteral("sent");
        case SignalResult::refused:
            return QStringLiteral("refused");
        case SignalResult::gone:
            return QStringLiteral("gone");
        case SignalResult::notPermitted:
            return QStringLiteral("not permitted");
    }
    return {};
}

bool isSignallable(const SignalTarget& target, int signal, uint32_t currentUser, int32_t ownPid) {
    if (signal != SIGTERM && signal != SIGKILL)
        return false;
    // To kill(2), 0 and negative pids mean process groups or every reachable process, and 1 is
    // init, so one comparison excludes them all.
    if (target.pid <= 1 || target.pid == ownPid)
        return false;
    return target.ownerUid == currentUser;
}

}  // namespace velnor::platform
