/*
 * Keeps notifications in call order and counts authorization requests, so a test can check both
 * without anything appearing on the desktop.
 */
#pragma once

#include <vector>

#include "platform/Notifier.h"

namespace velnor::test {

// Records what would have been shown.
class FakeNotifier final : public platform::Notifier {
public:
    void notify(const platform::Notification& n) override { shown.push_back(n); }
    void requestAuthorization() override { ++authorizationRequests; }

    std::vector<platform::Notification> shown;
    int authorizationRequests = 0;
};

}  // namespace velnor::test
