#pragma once

#include <QPointer>
#include <vector>

#include "platform/IdleTime.h"

namespace velnor::test {

// Idle time under the test's control: answers at once with `answer`, or, while `deferred` is
// set, keeps the questions until respond() is called.
class FakeIdleTime final : public platform::IdleTime {
public:
    std::optional<double> answer;
    bool deferred = false;
    int queries = 0;

    void query(QObject* context, Answer done) override {
        ++queries;
        if (deferred) {
            pending_.push_back({QPointer<QObject>(context), std::move(done)});
            return;
        }
        if (context)
            done(answer);
    }

    // Answers every waiting question with `value`.
    void respond(std::optional<double> value) {
        auto waiting = std::move(pending_);
        pending_.clear();
        for (auto& [context, done] : waiting)
            if (context)
                done(value);
    }
    size_t waiting() const { return pending_.size(); }

private:
    std::vector<std::pair<QPointer<QObject>, Answer>> pending_;
};

}  // namespace velnor::test
