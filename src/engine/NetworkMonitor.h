#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/Stats.h"
#include "platform/Clock.h"
#include "platform/NetworkPath.h"
#include "platform/TrafficCounters.h"

namespace velnor::engine {

// Receive and send rates from the kernel's byte counters, the running totals, the busiest
// interface, and whether the machine has a network path and over which kind of link. The path
// monitor's reading at creation answers the first sample; later changes arrive in the
// background once the first sample has started the monitor.
class NetworkMonitor {
public:
    // Reads the machine below `root`, its routes through `pathMonitor`; create the sampler on the
    // main thread so that the monitor lives there.
    NetworkMonitor(const QString& root, const platform::Clock& clock,
                   std::unique_ptr<platform::NetworkPathMonitor> pathMonitor);
    NetworkMonitor(std::unique_ptr<platform::TrafficCounters> counters,
                   std::unique_ptr<platform::NetworkPathMonitor> pathMonitor,
                   const platform::Clock& clock);
    ~NetworkMonitor();
    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;

    // Blocking and cheap; never fails.
    NetworkStats sample();
    // Starts the path monitor on the first call; later calls do nothing.
    void startIfNeeded();
    // From the latest path: offline while there is none or it is unsatisfied.
    ConnectionType connectionType() const;

    struct Counters {
        uint64_t received = 0;
        uint64_t sent = 0;
        std::optional<QString> primaryInterface;
    };
    // Totals over the counted interfaces, and the one that has carried the most bytes.
    Counters readInterfaceCounters();

private:
    struct PathSlot {
        mutable std::mutex mutex;
        std::optional<platform::NetworkPath> path;
    };

    std::optional<platform::NetworkPath> lastPath() const;

    std::mutex mutex_;
    std::unique_ptr<platform::TrafficCounters> counters_;
    const platform::Clock& clock_;
    uint64_t previousReceive_ = 0;
    uint64_t previousSend_ = 0;
    std::optional<std::chrono::nanoseconds> previousSampleAt_;  // on the continuous clock
    std::optional<QString> primaryInterface_;
    std::shared_ptr<PathSlot> pathSlot_;
    std::unique_ptr<platform::NetworkPathMonitor> pathMonitor_;
    std::once_flag started_;
};

}  // namespace velnor::engine
