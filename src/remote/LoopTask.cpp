#include "remote/LoopTask.h"

#include "platform/LoopClock.h"

namespace velnor::remote {

LoopTask::LoopTask(platform::Clock& clock, platform::Scheduler& scheduler)
    : clock_(std::make_unique<platform::LoopClock>(clock, scheduler)) {}

LoopTask::~LoopTask() = default;

void LoopTask::cancel() {
    cancelled_ = true;
    finished_ = true;
    clock_->cancel();
}

void LoopTask::sleep(std::chrono::milliseconds duration, std::function<void()> then) {
    if (cancelled_)
        return;
    clock_->wait(duration, std::move(then));
}

bool LoopTask::isSleeping() const {
    return clock_->isWaiting();
}

}  // namespace velnor::remote
