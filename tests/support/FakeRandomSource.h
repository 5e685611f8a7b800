#pragma once

#include <deque>

#include "platform/LoopClock.h"

namespace velnor::test {

// Returns chosen values in order; without any left, the low end of the range.
class FakeRandomSource final : public platform::RandomSource {
public:
    double uniform(double low, double high) override {
        draws.push_back({low, high});
        if (values.empty())
            return low;
        const double v = values.front();
        values.pop_front();
        return v;
    }

    std::deque<double> values;
    std::vector<std::pair<double, double>> draws;  // the ranges asked for
};

}  // namespace velnor::test
