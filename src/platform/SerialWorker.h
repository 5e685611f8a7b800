#pragma once

#include <memory>

#include "platform/Clock.h"

namespace velnor::platform {

// A worker with one thread of its own: work runs in the order it was handed over, never in
// parallel, and never on the shared pool (a stuck file system stalls only this queue).
// Destroying the worker drops the work not yet started and does not wait for work still running:
// a thread blocked on a dead mount is left behind, and no completion is delivered after the
// worker is gone. So work handed over must not use what its owner destroys with the worker,
// unless it owns a share of it.
class SerialWorker final : public Worker {
public:
    SerialWorker();
    ~SerialWorker() override;
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void run(std::function<void()> work, QObject* context, std::function<void()> done) override;

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

}  // namespace velnor::platform
