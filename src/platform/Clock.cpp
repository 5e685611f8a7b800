#include "platform/Clock.h"

#include <time.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimerEvent>

#include <cmath>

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

void ThreadPoolWorker::run(std::function<void()> work, QObject* context,
                           std::function<void()> done) {
    // The completion is posted to an object that outlives the work (the application object,
    // which lives on the main thread with every context here); the guard is checked there, on
    // the context's own thread, so a context destroyed meanwhile is never touched.
    QPointer<QObject> guard(context);
    QObject* receiver = QCoreApplication::instance();
    if (!receiver || receiver->thread() != context->thread())
        receiver = context;
    workerPool().start([work = std::move(work), guard, receiver, done = std::move(done)] {
        work();
        QMetaObject::invokeMethod(
            receiver,
            [guard, done] {
                if (guard)
                    done();
            },
            Qt::QueuedConnection);
    });
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Scheduler& systemScheduler() {
    static auto* scheduler = new SystemScheduler;
    return *scheduler;
}

Worker& threadPoolWorker() {
    static ThreadPoolWorker worker;
    return worker;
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
