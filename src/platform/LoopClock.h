#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "platform/Clock.h"

namespace velnor::platform {

// Waits that keep counting while the machine sleeps. Timers stop during a suspend, so a long
// wait is cut into slices of at most kMaxSlice; after each slice the boot-time clock
// (Clock::monotonic()) says how much is left. A wait that spans a suspend thus ends at most one
// slice after waking.
class LoopClock final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMaxSlice{60'000};

    LoopClock(Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~LoopClock() override;

    // Runs `then` once `duration` has passed on the boot-time clock. A wait already running is
    // cancelled first.
    void wait(std::chrono::milliseconds duration, std::function<void()> then);
    // Ends the wait at once; its continuation never runs.
    void cancel();
    bool isWaiting() const { return handle_ != 0; }

private:
    void nextSlice();

    Clock& clock_;
    Scheduler& scheduler_;
    Scheduler::Handle handle_ = 0;
    std::chrono::nanoseconds due_{0};
    std::function<void()> then_;
};

// A uniform draw from a closed range, for the jitter of retries and polls.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A value in [low, high], both ends included.
    virtual double uniform(double low, double high) = 0;
};

RandomSource& systemRandom();

}  // namespace velnor::platform
