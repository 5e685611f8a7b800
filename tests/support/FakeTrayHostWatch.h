#pragma once

#include "platform/TrayHost.h"

namespace velnor::test {

// A tray host that tests start and stop.
class FakeTrayHostWatch final : public platform::TrayHostWatch {
    Q_OBJECT
public:
    explicit FakeTrayHostWatch(bool present = false) : present_(present) {}

    bool isHostPresent() const override { return present_; }
    void setHostPresent(bool present) {
        if (present == present_)
            return;
        present_ = present;
        emit hostPresenceChanged();
    }

private:
    bool present_;
};

}  // namespace velnor::test
