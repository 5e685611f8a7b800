#pragma once

// The byte counters of the network interfaces that carry the machine's own traffic, and the
// watch on its network path. One interface so the network sampler can run against a fake in
// tests; the Linux implementation reads <root>/proc/net/dev and <root>/sys/class/net.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/NetworkPath.h"

namespace velnor::platform {

// The cumulative byte counters of one interface, as the kernel wrote them.
struct InterfaceCounters {
    std::string name;
    uint64_t receivedBytes = 0;
    uint64_t sentBytes = 0;
    bool operator==(const InterfaceCounters&) const = default;
};

class TrafficCounters {
public:
    virtual ~TrafficCounters() = default;

    // The interfaces that count towards the machine's traffic (loopback, bridges and the
    // virtual ports of containers and VMs left out), in the kernel's order; absent when the
    // counters cannot be read.
    virtual std::optional<std::vector<InterfaceCounters>> read() = 0;
};

// The counters of the machine below `root`.
std::unique_ptr<TrafficCounters> makeTrafficCounters(const QString& root = QStringLiteral("/"));
// The network path of the machine below `root`; it lives on the thread that creates it.
std::unique_ptr<NetworkPathMonitor> makeNetworkPathMonitor(const QString& root,
                                                           Scheduler& scheduler);

}  // namespace velnor::platform
