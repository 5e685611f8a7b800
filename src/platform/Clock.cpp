#include "platform/Clock.h"

#include <time.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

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
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(context);
    connect(timer, &QTimer::timeout, this, [this, handle, timer, guard, task = std::move(task)] {
        timers_.remove(handle);
        timer->deleteLater();
        if (guard)
            task();
    });
    timers_.insert(handle, timer);
    timer->start(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
    return handle;
}

void SystemScheduler::cancel(Handle handle) {
    if (QObject* timer = timers_.take(handle))
        timer->deleteLater();
}

namespace {
// Work runs on a pool of its own that is never torn down: the application object waits for the
// global pool when it is destroyed, and a read stuck in the kernel must not hold up quitting.
QThreadPool& workerPool() {
    static auto* pool = new QThreadPool;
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
