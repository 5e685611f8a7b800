#pragma once

#include <vector>

#include "platform/Displays.h"

namespace velnor::test {

// A scripted list of screens; `reads` counts how often it was asked. A screen is main when the
// test marked it so.
class FakeDisplays final : public platform::Displays {
public:
    std::vector<platform::DisplayScreen> screens(const QString&) const override {
        ++reads;
        return list;
    }

    std::vector<platform::DisplayScreen> list;
    mutable int reads = 0;
};

}  // namespace velnor::test
