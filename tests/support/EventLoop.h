#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace velnor::test {

// Runs the event loop until `done` holds or `ms` real milliseconds have passed; for tests of
// what only moves while events are processed (sockets, file watches, answers from a thread).
template <typename Condition>
bool processEventsUntil(Condition done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace velnor::test
