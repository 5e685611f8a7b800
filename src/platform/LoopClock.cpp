/*
 * Runs one wait as a chain of scheduler timers, comparing the clock with a fixed due time after
 * each slice. wait() stores the due time and continuation, nextSlice() re-arms itself until the
 * time has come, and cancel() drops both timer and continuation.
 */
#include "platform/LoopClock.h"

#include <QRandomGenerator>

namespace velnor::platform {

LoopClock::LoopClock(Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent), clock_(clock), scheduler_(scheduler) {}

LoopClock::~LoopClock() {
    cancel();
}

void LoopClock::wait(std::chrono::milliseconds duration, std::function<void()> then) {
    cancel();
    // A zero or negative duration runs `then` before wait() returns, without a timer.
    due_ = clock_.monotonic() + std::max(duration, std::chrono::milliseconds(0));
    then_ = std::move(then);
    nextSlice();
}

void LoopClock::cancel() {
    if (handle_)
        scheduler_.cancel(handle_);
    handle_ = 0;
    then_ = nullptr;
}

void LoopClock::nextSlice() {
    using namespace std::chrono;
    const nanoseconds left = due_ - clock_.monotonic();
    if (left <= nanoseconds(0)) {
        handle_ = 0;
        // Moved out before the call, so `then` may start another wait without its new continuation
        // being cleared.
        auto then = std::exchange(then_, nullptr);
        if (then)
            then();
        return;
    }
    // Rounded up, so a slice never ends just short of the due time.
    const auto slice = std::min<milliseconds>(ceil<milliseconds>(left), kMaxSlice);
    // A 150-second wait without a suspend takes slices of 60, 60 and 30 seconds.
    handle_ = scheduler_.after(slice, this, [this] {
        handle_ = 0;
        nextSlice();
    });
}

namespace {

class SystemRandomSource final : public RandomSource {
public:
    double uniform(double low, double high) override {
        // 53 random bits over 2^53 - 1 steps: both ends can come out.
        const double unit =
            double(QRandomGenerator::global()->generate64() >> 11) / double((quint64(1) << 53) - 1);
        return low + (high - low) * unit;
    }
};

}  // namespace

RandomSource& systemRandom() {
    static SystemRandomSource source;
    return source;
}

}  // namespace velnor::platform
