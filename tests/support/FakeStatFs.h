#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Volumes.h"

namespace velnor::test {

// Scriptable statvfs: figures per mount point, a log of the paths asked for, and paths that
// block until released (a dead network mount). Copies share one state, so the function handed
// to a sampler stays valid on a helper thread that outlives the test's own reference.
class FakeStatFs {
public:
    FakeStatFs() : state_(std::make_shared<State>()) {}

    void set(const std::string& path, platform::FsUsage usage) {
        std::lock_guard lock(state_->m);
        state_->usage[path] = usage;
    }
    void block(const std::string& path) {
        std::lock_guard lock(state_->m);
        state_->blocked.insert(path);
    }
    void release(const std::string& path) {
        {
            std::lock_guard lock(state_->m);
            state_->blocked.erase(path);
        }
        state_->cv.notify_all();
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(state_->m);
        return state_->calls;
    }
    void clearCalls() {
        std::lock_guard lock(state_->m);
        state_->calls.clear();
    }
    // Calls that have returned, stuck ones included once released.
    size_t finishedCalls() const {
        std::lock_guard lock(state_->m);
        return state_->finished;
    }

    platform::StatFsFunction function() const {
        return [state = state_](const std::string& path) -> std::optional<platform::FsUsage> {
            std::unique_lock lock(state->m);
            state->calls.push_back(path);
            state->cv.wait(lock, [&] { return !state->blocked.count(path); });
            ++state->finished;
            auto it = state->usage.find(path);
            if (it == state->usage.end())
                return std::nullopt;
            return it->second;
        };
    }

private:
    struct State {
        mutable std::mutex m;
        std::condition_variable cv;
        std::map<std::string, platform::FsUsage> usage;
        std::set<std::string> blocked;
        std::vector<std::string> calls;
        size_t finished = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace velnor::test
