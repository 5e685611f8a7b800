#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>

#include "platform/Clock.h"

namespace velnor::test {

// Work held until the test lets it run, in order: a worker stuck on a dead mount, or a service
// taking its time to answer. A completion whose context is gone is dropped.
class HeldWorker final : public platform::Worker {
public:
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        QPointer<QObject> guard(context);
        jobs.push_back([work, guard, done] {
            work();
            if (guard)
                done();
        });
    }
    void releaseOne() {
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
    }
    // Runs every job, also the ones the released jobs hand in.
    void releaseAll() {
        while (!jobs.empty())
            releaseOne();
    }

    std::deque<std::function<void()>> jobs;
};

}  // namespace velnor::test
