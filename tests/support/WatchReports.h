#pragma once

#include <poll.h>

#include <QObject>
#include <QSocketNotifier>

#include "support/EventLoop.h"

namespace velnor::test {

// Runs the event loop until the file watch of `owner` (a store listening to an inotify
// descriptor through a socket notifier of its own) has read every report, at most `ms` real
// milliseconds: the notifier listens and nothing waits on the descriptor. The kernel queues a
// report in the very call that makes the change, so by then the owner has been told of every
// change made before. False when that does not happen in time, or `owner` watches nothing.
inline bool watchReportsRead(const QObject& owner, int ms = 5000) {
    const auto* notifier = owner.findChild<QSocketNotifier*>();
    if (!notifier)
        return false;
    return processEventsUntil(
        [notifier] {
            pollfd p{int(notifier->socket()), POLLIN, 0};
            return notifier->isEnabled() && ::poll(&p, 1, 0) == 0;
        },
        ms);
}

}  // namespace velnor::test
