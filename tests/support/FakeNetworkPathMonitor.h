#pragma once

#include <memory>
#include <optional>

#include "platform/NetworkPath.h"

namespace velnor::test {

// A path monitor the test drives: it counts start() calls and hands paths to the installed
// handler on request. The test keeps a Control after the monitor has been moved into a sampler.
class FakeNetworkPathMonitor final : public platform::NetworkPathMonitor {
public:
    struct Control {
        int starts = 0;
        Handler handler;
        // Delivers a path as the real monitor would, later and from outside the sampler.
        void deliver(const platform::NetworkPath& path) {
            if (handler)
                handler(path);
        }
    };

    // `initial` is what the monitor reads when it is created; nullopt when it knows nothing yet.
    explicit FakeNetworkPathMonitor(std::optional<platform::NetworkPath> initial = std::nullopt)
        : control_(std::make_shared<Control>()), initial_(std::move(initial)) {}
    std::shared_ptr<Control> control() const { return control_; }

    std::optional<platform::NetworkPath> initialPath() const override { return initial_; }

    void start(Handler handler) override {
        ++control_->starts;
        control_->handler = std::move(handler);
    }

private:
    std::shared_ptr<Control> control_;
    std::optional<platform::NetworkPath> initial_;
};

}  // namespace velnor::test
