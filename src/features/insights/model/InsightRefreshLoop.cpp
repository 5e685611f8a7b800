/*
 * Runs a chain of checks, each of which arranges the next. check() either schedules its successor
 * at once or leaves that to the completion of the request it makes, so the interval runs from the
 * end of a request. A generation number, raised by both start() and stop(), ties every pending
 * callback to the run that created it.
 */
#include "features/insights/model/InsightRefreshLoop.h"

#include <QPointer>

#include "engine/SystemMonitor.h"
#include "insights/IntelligenceService.h"

namespace velnor::screens {

InsightRefreshLoop::InsightRefreshLoop(engine::SystemMonitor& monitor,
                                       insights::IntelligenceService& service,
                                       platform::Clock& clock, platform::Scheduler& scheduler,
                                       QObject* parent)
    : QObject(parent), monitor_(monitor), service_(service), clock_(clock), scheduler_(scheduler) {}

InsightRefreshLoop::~InsightRefreshLoop() {
    stop();
}

void InsightRefreshLoop::start() {
    if (running_)
        return;
    running_ = true;
    check(++generation_);
}

void InsightRefreshLoop::stop() {
    if (!running_)
        return;
    running_ = false;
    ++generation_;  // a request under way finds its loop gone
    if (next_) {
        scheduler_.cancel(next_);
        next_ = 0;
    }
}

bool InsightRefreshLoop::needsInsight(std::optional<std::chrono::nanoseconds> age) {
    return !age || std::chrono::duration<double>(*age).count() > kStaleSeconds;
}

void InsightRefreshLoop::requestInsight(engine::SystemMonitor& monitor,
                                        insights::IntelligenceService& service,
                                        std::function<void()> done) {
    service.refreshFrom(monitor, std::move(done));
}

void InsightRefreshLoop::check(quint64 generation) {
    if (generation != generation_)
        return;
    if (!needsInsight(service_.latestInsightAge())) {
        scheduleNext(generation);
        return;
    }
    // The completion may come after this object is gone, so the pointer is tested before the
    // generation is read. The generation test keeps a stopped and restarted loop from running two
    // chains of checks.
    QPointer<InsightRefreshLoop> self(this);
    requestInsight(monitor_, service_, [self, generation] {
        if (self && self->generation_ == generation)
            self->scheduleNext(generation);
    });
}

void InsightRefreshLoop::scheduleNext(quint64 generation) {
    next_ = scheduler_.after(kCheckInterval, this, [this, generation] {
        // Cleared first, because this handle has already fired and a later stop() must not cancel
        // it.
        next_ = 0;
        check(generation);
    });
}

}  // namespace velnor::screens
