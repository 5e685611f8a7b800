#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "remote/StatsPayload.h"

namespace velnor::remote {

using SnapshotProvider = std::function<StatsPayload()>;

// The publisher of this device's stats record into the shared store. Holds the provider and the
// interval it publishes at; the store it writes to joins with remote sync.
class CloudKitRemoteService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts publishing records from `provider` every `interval` (replacing an earlier start).
    void startPublishing(SnapshotProvider provider, std::chrono::milliseconds interval);
    void stopPublishing();

    bool isPublishing() const { return static_cast<bool>(provider_); }
    std::chrono::milliseconds publishInterval() const { return interval_; }
    const SnapshotProvider& provider() const { return provider_; }

private:
    SnapshotProvider provider_;
    std::chrono::milliseconds interval_{0};
};

}  // namespace velnor::remote
