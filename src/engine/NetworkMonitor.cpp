/*
 * Turns cumulative interface byte counters into receive and send rates, and pairs them with the
 * state of the machine's network path. Each sample() reads the counters, divides their growth by
 * the time since the previous sample, then stores the new totals as the next baseline. Path
 * updates travel separately: the monitor's handler writes them into a shared slot, which sample()
 * and connectionType() read. The baseline is guarded by mutex_ and the slot by its own mutex, so a
 * delivery does not wait for a counter read.
 */
#include "engine/NetworkMonitor.h"

namespace velnor::engine {

NetworkMonitor::NetworkMonitor(const QString& root, const platform::Clock& clock,
                               std::unique_ptr<platform::NetworkPathMonitor> pathMonitor)
    : NetworkMonitor(platform::makeTrafficCounters(root), std::move(pathMonitor), clock) {}

NetworkMonitor::NetworkMonitor(std::unique_ptr<platform::TrafficCounters> counters,
                               std::unique_ptr<platform::NetworkPathMonitor> pathMonitor,
                               const platform::Clock& clock)
    : counters_(std::move(counters)),
      clock_(clock),
      pathSlot_(std::make_shared<PathSlot>()),
      pathMonitor_(std::move(pathMonitor)) {
    // The routes as they are now, so the first sample does not wait for the first delivery.
    pathSlot_->path = pathMonitor_->initialPath();
}

NetworkMonitor::~NetworkMonitor() {
    // The monitor goes first, so no delivery can start once the sampler is half gone.
    pathMonitor_.reset();
}

void NetworkMonitor::startIfNeeded() {
    // If start() throws, call_once leaves the flag unset and the next call tries again.
    std::call_once(started_, [this] {
        // The handler holds the sampler's path slot weakly: a late path after the sampler is
        // gone is dropped.
        std::weak_ptr<PathSlot> slot = pathSlot_;
        pathMonitor_->start([slot](const platform::NetworkPath& path) {
            if (auto alive = slot.lock()) {
                std::lock_guard lock(alive->mutex);
                alive->path = path;
            }
        });
    });
}

std::optional<platform::NetworkPath> NetworkMonitor::lastPath() const {
    std::lock_guard lock(pathSlot_->mutex);
    return pathSlot_->path;
}

namespace {

// The order of the tests decides when a path uses several links: one with both Wi-Fi and cellular
// counts as wifi. A satisfied path with none of the three is unknown, not offline.
ConnectionType connectionTypeOf(const std::optional<platform::NetworkPath>& path) {
    if (!path || !path->satisfied)
        return ConnectionType::offline;
    if (path->usesWifi)
        return ConnectionType::wifi;
    if (path->usesCellular)
        return ConnectionType::cellular;
    if (path->usesWiredEthernet)
        return ConnectionType::ethernet;
    return ConnectionType::unknown;
}

}  // namespace

ConnectionType NetworkMonitor::connectionType() const {
    return connectionTypeOf(lastPath());
}

// Takes no lock of its own; sample() calls it with mutex_ held. A failed read gives zero totals
// and no interface name.
NetworkMonitor::Counters NetworkMonitor::readInterfaceCounters() {
    Counters counters;
    const auto interfaces = counters_->read();
    if (!interfaces)
        return counters;

    const platform::InterfaceCounters* busiest = nullptr;
    uint64_t busiestBytes = 0;
    for (const auto& interface : *interfaces) {
        counters.received += interface.receivedBytes;
        counters.sent += interface.sentBytes;
        const uint64_t bytes = interface.receivedBytes + interface.sentBytes;
        // The null test lets the first interface win even with 0 bytes, and the strict comparison
        // keeps the earlier one on a tie.
        if (!busiest || bytes > busiestBytes) {
            busiest = &interface;
            busiestBytes = bytes;
        }
    }
    if (busiest)
        counters.primaryInterface = QString::fromStdString(busiest->name);
    return counters;
}

NetworkStats NetworkMonitor::sample() {
    startIfNeeded();
    std::lock_guard lock(mutex_);
    const Counters counters = readInterfaceCounters();
    const std::chrono::nanoseconds now = clock_.monotonic();

    NetworkStats stats;
    stats.coversInterval = false;
    if (previousSampleAt_) {
        const double elapsed = std::chrono::duration<double>(now - *previousSampleAt_).count();
        // Totals going from 1,000,000 to 4,000,000 bytes over 2 s give 1,500,000 bytes per second.
        // The subtraction is unsigned, so without the checks below a drop would wrap to a huge
        // rate.
        if (elapsed > 0) {
            stats.coversInterval = true;
            // A total that went down (a counter reset, an interface gone) gives 0 this time.
            if (counters.received >= previousReceive_)
                stats.downloadBytesPerSec =
                    static_cast<double>(counters.received - previousReceive_) / elapsed;
            if (counters.sent >= previousSend_)
                stats.uploadBytesPerSec =
                    static_cast<double>(counters.sent - previousSend_) / elapsed;
        }
    }
    previousReceive_ = counters.received;
    previousSend_ = counters.sent;
    previousSampleAt_ = now;
    primaryInterface_ = counters.primaryInterface;

    stats.totalDownloadedBytes = counters.received;
    stats.totalUploadedBytes = counters.sent;
    stats.primaryInterface = counters.primaryInterface;
    // One copy of the path feeds both fields, so a delivery in between cannot make them disagree.
    const auto path = lastPath();
    stats.isConnected = path && path->satisfied;
    stats.connectionType = connectionTypeOf(path);
    return stats;
}

}  // namespace velnor::engine
