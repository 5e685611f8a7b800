#pragma once

#include "platform/gui/WindowCompositing.h"

namespace velnor::test {

// A desktop that composites windows, or does not, as the test says.
class FixedCompositing final : public platform::WindowCompositing {
public:
    explicit FixedCompositing(bool on) : on_(on) {}
    bool isCompositing() const override { return on_; }

private:
    bool on_;
};

}  // namespace velnor::test
