#pragma once

// A scriptable stand-in for the interface byte counters: tests set the next reading directly;
// an absent reading plays a failed read.

#include <optional>
#include <vector>

#include "platform/TrafficCounters.h"

namespace velnor::test {

class FakeTrafficCounters final : public platform::TrafficCounters {
public:
    std::optional<std::vector<platform::InterfaceCounters>> interfaces =
        std::vector<platform::InterfaceCounters>{};

    std::optional<std::vector<platform::InterfaceCounters>> read() override { return interfaces; }
};

}  // namespace velnor::test
