#include "platform/Clock.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <time.h>

#include <cmath>

namespace velnor::platform {

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

std::chrono::nanoseconds SystemClock::monotonic() const {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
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
        if (guard) task();
    });
    timers_.insert(handle, timer);
    timer->start(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
    return handle;
}

void SystemScheduler::cancel(Handle handle) {
    if (QObject* timer = timers_.take(handle)) timer->deleteLater();
}

void ThreadPoolWorker::run(std::function<void()> work, QObject* context, std::function<void()> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([work = std::move(work), guard, context, done = std::move(done)] {
        work();
        // The posted call is dropped by Qt when the context is destroyed before it runs.
        QMetaObject::invokeMethod(context, [guard, done] {
            if (guard) done();
        }, Qt::QueuedConnection);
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
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13) return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((seconds + kReferenceDateOffset) * 1000.0),
                                          Qt::UTC);
}

}  // namespace velnor::platform
