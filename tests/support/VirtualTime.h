#pragma once

#include <QObject>
#include <QPointer>
#include <map>

#include "platform/Clock.h"

namespace velnor::test {

// Virtual time for tests: a clock, a scheduler and an inline worker in one. Nothing sleeps;
// advance() moves the clocks forward and runs every task that falls due, in order.
class VirtualTime final : public platform::Clock,
                          public platform::Scheduler,
                          public platform::Worker {
public:
    explicit VirtualTime(QDateTime start = QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC))
        : wall_(std::move(start)) {}

    QDateTime now() const override { return wall_.addMSecs(elapsed_.count() / 1'000'000); }
    std::chrono::nanoseconds monotonic() const override {
        return elapsed_ + suspended_ + std::chrono::hours(1);
    }

    Handle after(std::chrono::milliseconds delay, QObject* context,
                 std::function<void()> task) override;
    void cancel(Handle handle) override { tasks_.erase(handle); }

    // Runs the work and its completion at once, on the calling thread.
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override;

    // Moves time forward by `by`, running due tasks (tasks they schedule run too when due).
    void advance(std::chrono::milliseconds by);
    // Moves the wall clock alone (a user changing the system time).
    void shiftWall(std::chrono::milliseconds by) { wall_ = wall_.addMSecs(by.count()); }
    // The machine sleeps for `by`: the wall and continuous clocks move on, but timers do not count
    // meanwhile and nothing runs.
    void suspend(std::chrono::milliseconds by) {
        suspended_ += by;
        shiftWall(by);
    }
    size_t pendingTasks() const { return tasks_.size(); }
    // Milliseconds until the next task, or -1 when none is scheduled.
    qint64 nextDueIn() const;

private:
    struct Task {
        std::chrono::nanoseconds due;
        quint64 order;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> fn;
    };
    QDateTime wall_;
    std::chrono::nanoseconds elapsed_{0};
    std::chrono::nanoseconds suspended_{0};
    Handle next_ = 1;
    std::map<Handle, Task> tasks_;
};

}  // namespace velnor::test
