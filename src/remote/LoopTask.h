#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velnor::platform {
class Clock;
class LoopClock;
class Scheduler;
}  // namespace velnor::platform

namespace velnor::remote {

// The handle of a loop that runs in steps on the main thread (publishing, refreshing, polling).
// Cancelling ends a sleep at once and stops the loop before its next step; work already handed
// to a store finishes, but the loop takes no further step.
class LoopTask {
public:
    LoopTask(platform::Clock& clock, platform::Scheduler& scheduler);
    ~LoopTask();
    LoopTask(const LoopTask&) = delete;
    LoopTask& operator=(const LoopTask&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Runs `then` after `duration` on the clock that keeps counting through a suspend, unless
    // the loop is cancelled first.
    void sleep(std::chrono::milliseconds duration, std::function<void()> then);
    bool isSleeping() const;

private:
    std::unique_ptr<platform::LoopClock> clock_;
    bool cancelled_ = false;
};

using TaskHandle = std::shared_ptr<LoopTask>;

// The wait of a loop after the n-th failure (or emptying) in a row: `base` when n is 0, else
// min(300 s, base × 2^min(n, 8)) times `jitter` (the cap applies before the jitter).
std::chrono::milliseconds backoffDelay(std::chrono::milliseconds base, int failures, double jitter);

}  // namespace velnor::remote
