#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

namespace velnor::platform {

// Time as the system reads it. Wall time stamps come from now(); intervals are measured on the
// continuous clock, which keeps running while the machine sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // UTC wall clock
    virtual std::chrono::nanoseconds monotonic() const = 0;

    double monotonicSeconds() const { return std::chrono::duration<double>(monotonic()).count(); }
};

// One-shot timers on the main thread. A task whose context object is gone never runs.
class Scheduler {
public:
    using Handle = quint64;
    virtual ~Scheduler() = default;
    virtual Handle after(std::chrono::milliseconds delay, QObject* context,
                         std::function<void()> task) = 0;
    virtual void cancel(Handle handle) = 0;
};

// Runs blocking work off the main thread and hands the result back to the context's thread.
// `context` must outlive the work; `done` is not called when it has been destroyed meanwhile.
class Worker {
public:
    virtual ~Worker() = default;
    virtual void run(std::function<void()> work, QObject* context, std::function<void()> done) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::chrono::nanoseconds monotonic() const override;
};

class SystemScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    Handle after(std::chrono::milliseconds delay, QObject* context,
                 std::function<void()> task) override;
    void cancel(Handle handle) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Pending {
        Handle handle = 0;
        QPointer<QObject> guard;
        std::function<void()> task;
    };
    Handle next_ = 1;
    QHash<Handle, int> timers_;    // handle -> timer id
    QHash<int, Pending> pending_;  // timer id -> task
};

// Runs work on a pool that is never joined: a read stuck in the kernel never holds up a quit.
// Completions go through the application object, and stop for good once it is destroyed: work
// still running then (or started later) ends without touching anything of the app, and what
// it and its completion hold is kept for the rest of the process instead of being destroyed on
// a pool thread while the program ends. A completion that is never run (still waiting when the
// event loop is torn down) keeps what it holds the same way: only a run lets it go.
class ThreadPoolWorker final : public Worker {
public:
    // On the program's own pool.
    ThreadPoolWorker();
    explicit ThreadPoolWorker(QThreadPool& pool);

    void run(std::function<void()> work, QObject* context, std::function<void()> done) override;

private:
    struct Gate;
    std::shared_ptr<Gate> applicationGate(QObject* application);

    QThreadPool& pool_;
    std::mutex mutex_;
    QPointer<QObject> application_;
    std::shared_ptr<Gate> applicationGate_;
};

// Shared instances used by the application (tests inject their own). They are never destroyed:
// work on the pool may still use them while the program ends.
Clock& systemClock();
Scheduler& systemScheduler();
Worker& threadPoolWorker();

// Seconds between 1 January 2001 00:00 UTC and 1 January 1970: the reference of stored dates.
inline constexpr double kReferenceDateOffset = 978307200.0;
double secondsSinceReferenceDate(const QDateTime& t);
QDateTime dateFromReferenceSeconds(double seconds);

}  // namespace velnor::platform
