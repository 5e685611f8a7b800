#pragma once

#include "platform/InstalledApps.h"

namespace velnor::test {

// An index the test fills and declares ready when it likes.
class FakeInstalledApps final : public platform::InstalledApps {
public:
    bool isReady() const override { return ready_; }
    const platform::InstalledAppIndex& index() const override { return index_; }

    void finish(std::vector<platform::InstalledApp> entries) {
        index_ = platform::InstalledAppIndex(std::move(entries));
        ready_ = true;
        emit ready();
    }

private:
    platform::InstalledAppIndex index_;
    bool ready_ = false;
};

}  // namespace velnor::test
