#include "platform/Clock.h"

#include <time.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimerEvent>

#include <cmath>
#include <memory>
#include <mutex>
#include <type_traits>

namespace velnor::platform {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

std::chrono::nanoseconds SystemClock::monotonic() const {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

Scheduler::Handle SystemScheduler::after(std::chrono::milliseconds delay, QObject* context,
                                         std::function<void()> task) {
    const Handle handle = next_++;
    // A plain timer of this object: no timer object to make and no deferred deletion to post for
    // each task (the remote loops schedule and cancel many).
    const int id = startTimer(
        std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)), Qt::PreciseTimer);
    if (id == 0)
        return handle;
    pending_.insert(id, Pending{handle, QPointer<QObject>(context), std::move(task)});
    timers_.insert(handle, id);
    return handle;
}

void SystemScheduler::cancel(Handle handle) {
    const auto it = timers_.constFind(handle);
    if (it == timers_.cend())
        return;
    killTimer(*it);
    pending_.remove(*it);
    timers_.erase(it);
}

void SystemScheduler::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    killTimer(id);
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    // Taken out first: the task may schedule or cancel others.
    Pending due = std::move(*it);
    pending_.erase(it);
    timers_.remove(due.handle);
    if (due.guard)
        due.task();
}

namespace {
// Work runs on a pool of its own that is never torn down: the application object waits for the
// global pool when it is destroyed, and a read stuck in the kernel must not hold up quitting.
// Its threads are kept once started: the samplers post a burst of reads every second, and a
// thread retired after the default half minute of idling would be created again next burst.
QThreadPool& workerPool() {
    static auto* pool = [] {
        auto* p = new QThreadPool;
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}
}  // namespace

// Closed, under its lock, when the receiver of the completions is destroyed: a completion is
// posted only while the gate is open and the lock held, so none is posted to a receiver that is
// gone or going.
struct ThreadPoolWorker::Gate {
    std::mutex mutex;
    bool closed = false;
    QMetaObject::Connection closing;

    static std::shared_ptr<Gate> closedWith(QObject* receiver) {
        auto gate = std::make_shared<Gate>();
        // Held weakly by the connection, which the receiver keeps for its lifetime.
        gate->closing =
            QObject::connect(receiver, &QObject::destroyed, [weak = std::weak_ptr<Gate>(gate)] {
                if (const auto gate = weak.lock()) {
                    std::lock_guard lock(gate->mutex);
                    gate->closed = true;
                }
            });
        return gate;
    }
};

ThreadPoolWorker::ThreadPoolWorker() : ThreadPoolWorker(workerPool()) {}

ThreadPoolWorker::ThreadPoolWorker(QThreadPool& pool) : pool_(pool) {}

std::shared_ptr<ThreadPoolWorker::Gate> ThreadPoolWorker::applicationGate(QObject* application) {
    std::lock_guard lock(mutex_);
    if (application_ != application) {
        application_ = application;
        applicationGate_ = Gate::closedWith(application);
    }
    return applicationGate_;
}

void ThreadPoolWorker::run(std::function<void()> work, QObject* context,
                           std::function<void()> done) {
    struct Job {
        std::function<void()> work;
        QPointer<QObject> guard;
        std::function<void()> done;
        std::shared_ptr<Gate> gate;
        bool ownGate = false;
    };
    // The completion is posted to an object that outlives the context (the application object,
    // which lives on the main thread with every context here); the guard is checked there, on
    // the context's own thread, so a context destroyed meanwhile is never touched.
    QObject* receiver = QCoreApplication::instance();
    auto* job = new Job{std::move(work), QPointer<QObject>(context), std::move(done), nullptr};
    if (receiver && receiver->thread() == context->thread()) {
        job->gate = applicationGate(receiver);
    } else {
        // No application object on the context's thread: the context itself receives, through
        // a gate of this job's own.
        receiver = context;
        job->gate = Gate::closedWith(context);
        job->ownGate = true;
    }
    // The job goes from hand to hand by a plain pointer, and only a completion that runs lets it
    // go. Once the gate has closed it is left as it is, since what its closures hold may belong
    // to the app the program is tearing down; so is one whose completion is destroyed unrun:
    // the event loop's teardown deletes a completion still waiting at the quit with its own lock
    // held, and a last share of something (a sampler) destroyed there could post an event and
    // wait on that lock for good.
    pool_.start([job, receiver] {
        Gate& gate = *job->gate;
        {
            std::lock_guard lock(gate.mutex);
            if (gate.closed)
                return;
        }
        job->work();
        std::lock_guard lock(gate.mutex);
        if (gate.closed)
            return;
        // What the work holds is let go here, on its own thread, while the app still runs.
        job->work = nullptr;
        const auto completion = [job] {
            const std::unique_ptr<Job> finished(job);
            if (job->ownGate)
                QObject::disconnect(job->gate->closing);
            if (job->guard)
                job->done();
        };
        // Destroying it unrun destroys nothing, whatever `done` holds.
        static_assert(std::is_trivially_destructible_v<decltype(completion)>);
        QMetaObject::invokeMethod(receiver, completion, Qt::QueuedConnection);
    });
}

Clock& systemClock() {
    static auto* clock = new SystemClock;
    return *clock;
}

Scheduler& systemScheduler() {
    static auto* scheduler = new SystemScheduler;
    return *scheduler;
}

Worker& threadPoolWorker() {
    static auto* worker = new ThreadPoolWorker;
    return *worker;
}

double secondsSinceReferenceDate(const QDateTime& t) {
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>((seconds + kReferenceDateOffset) * 1000.0), Qt::UTC);
}

}  // namespace velnor::platform
