#pragma once

#include <QHash>
#include <vector>

#include "platform/ProcessSignaller.h"

namespace velnor::test {

// Records every signal asked for and answers with the results the test set (sent by default),
// after the same checks as the real signaller that need no process.
class FakeProcessSignaller final : public platform::ProcessSignaller {
public:
    struct Call {
        platform::SignalTarget target;
        int signal = 0;
        platform::SignalResult result = platform::SignalResult::sent;
    };

    explicit FakeProcessSignaller(uint32_t user = 1000, int32_t ownPid = -1)
        : user_(user), ownPid_(ownPid) {}

    platform::SignalResult send(const platform::SignalTarget& target, int signal) override {
        platform::SignalResult result = platform::SignalResult::refused;
        if (platform::isSignallable(target, signal, user_, ownPid_))
            result = results.value(target.pid, platform::SignalResult::sent);
        calls.push_back({target, signal, result});
        return result;
    }
    uint32_t currentUser() const override { return user_; }

    // The signals that went out, in order.
    std::vector<std::pair<int32_t, int>> sent() const {
        std::vector<std::pair<int32_t, int>> out;
        for (const auto& c : calls)
            if (c.result == platform::SignalResult::sent)
                out.emplace_back(c.target.pid, c.signal);
        return out;
    }

    std::vector<Call> calls;
    QHash<int32_t, platform::SignalResult> results;

private:
    uint32_t user_;
    int32_t ownPid_;
};

}  // namespace velnor::test
