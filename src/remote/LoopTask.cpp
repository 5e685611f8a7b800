/*
 * Pairs a clock wait with a cancelled flag that is never reset, and computes longer waits after
 * repeated failures.
 */
#include "remote/LoopTask.h"

#include <algorithm>
#include <cmath>

#include "platform/LoopClock.h"

namespace velnor::remote {

LoopTask::LoopTask(platform::Clock& clock, platform::Scheduler& scheduler)
    : clock_(std::make_unique<platform::LoopClock>(clock, scheduler)) {}

// Defined here because destroying the unique_ptr needs the complete LoopClock, which the header
// only declares.
LoopTask::~LoopTask() = default;

void LoopTask::cancel() {
    cancelled_ = true;
    clock_->cancel();
}

void LoopTask::sleep(std::chrono::milliseconds duration, std::function<void()> then) {
    // After a cancel, `then` is dropped without being called.
    if (cancelled_)
        return;
    clock_->wait(duration, std::move(then));
}

bool LoopTask::isSleeping() const {
    return clock_->isWaiting();
}

std::chrono::milliseconds backoffDelay(std::chrono::milliseconds base, int failures,
                                       double jitter) {
    if (failures <= 0)
        return base;
    constexpr double kMaxSeconds = 300;
    constexpr int kMaxDoublings = 8;
    const double seconds =
        std::min(kMaxSeconds, std::chrono::duration<double>(base).count() *
                                  std::ldexp(1.0, std::min(failures, kMaxDoublings)));
    // With base 60 s, 3 failures and jitter 1.2, 480 s is capped to 300 s, then stretched to 360
    // s.
    return std::chrono::milliseconds(std::llround(seconds * jitter * 1000.0));
}

}  // namespace velnor::remote
