#pragma once

#include <utility>

#include "platform/QuitSignals.h"

namespace velnor::test {

// Polite signals that a test sends: one arrives at once and waits, as a real one waits in its
// pipe, until the event loop (or deliverWaiting()) takes it.
class FakeQuitSignals final : public platform::QuitSignals {
    Q_OBJECT
public:
    void arrive(int signal) {
        arrived_ = true;
        waiting_ = signal;
        QMetaObject::invokeMethod(this, &FakeQuitSignals::deliverWaiting, Qt::QueuedConnection);
    }
    void deliverWaiting() override {
        if (const int signal = std::exchange(waiting_, 0))
            emit quitRequested(signal);
    }
    bool hasArrived() const override { return arrived_; }

private:
    bool arrived_ = false;
    int waiting_ = 0;
};

}  // namespace velnor::test
