/*
 * Runs timers and work on the calling thread against an elapsed time that only advance() moves.
 * Scheduled tasks wait in a map, and advance() takes the earliest one due, steps the clock to its
 * moment and calls it, unless its context object has died.
 */
#include "support/VirtualTime.h"

#include <limits>

namespace velnor::test {

platform::Scheduler::Handle VirtualTime::after(std::chrono::milliseconds delay, QObject* context,
                                               std::function<void()> task) {
    const Handle handle = next_++;
    if (delay.count() < 0)
        delay = std::chrono::milliseconds(0);
    // A null QPointer cannot tell a destroyed context from one never given, hence the separate
    // flag.
    tasks_.emplace(handle, Task{elapsed_ + delay, handle, QPointer<QObject>(context),
                                context != nullptr, std::move(task)});
    return handle;
}

void VirtualTime::run(std::function<void()> work, QObject* context, std::function<void()> done) {
    // `done` is dropped if `context` is null or `work` destroys it.
    QPointer<QObject> guard(context);
    work();
    if (guard)
        done();
}

qint64 VirtualTime::nextDueIn() const {
    if (tasks_.empty())
        return -1;
    auto best = std::numeric_limits<std::chrono::nanoseconds::rep>::max();
    for (const auto& [h, t] : tasks_)
        best = std::min(best, t.due.count());
    return std::max<qint64>(0, (best - elapsed_.count()) / 1'000'000);
}

void VirtualTime::advance(std::chrono::milliseconds by) {
    const auto target = elapsed_ + by;
    for (;;) {
        // Searched afresh each round, since a task may schedule or cancel others; equal due times
        // run in scheduling order.
        auto due = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->second.due > target)
                continue;
            if (due == tasks_.end() || it->second.due < due->second.due ||
                (it->second.due == due->second.due && it->second.order < due->second.order))
                due = it;
        }
        if (due == tasks_.end())
            break;
        // Taken out of the map before the call, so the task can change the map freely.
        Task task = std::move(due->second);
        tasks_.erase(due);
        elapsed_ = std::max(elapsed_, task.due);
        if (task.hadContext && !task.context)
            continue;
        task.fn();
    }
    elapsed_ = target;
}

}  // namespace velnor::test
