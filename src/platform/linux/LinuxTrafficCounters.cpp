/*
 * Reads the traffic counters of the network interfaces from /proc/net/dev and returns the ones its
 * interface filter counts. The factories for this reader and for the network path monitor are here
 * too.
 */
#include "platform/TrafficCounters.h"
#include "platform/linux/LinuxNetwork.h"

namespace velnor::platform {

namespace {

class LinuxTrafficCounters final : public TrafficCounters {
public:
    explicit LinuxTrafficCounters(const QString& root) : fs_(root), traffic_(fs_) {}

    std::optional<std::vector<InterfaceCounters>> read() override {
        auto text = fs_.read("proc/net/dev", 1 << 20);
        // An unreadable table gives nullopt, which differs from an empty list of interfaces.
        if (!text)
            return std::nullopt;
        std::vector<InterfaceCounters> interfaces = parseNetDev(*text);
        // The filter gets the whole parsed list before entries are erased from it.
        traffic_.keepOnly(interfaces);
        std::erase_if(interfaces,
                      [this](const InterfaceCounters& i) { return !traffic_.counts(i.name); });
        return interfaces;
    }

private:
    // Declared before traffic_, whose constructor takes it: members are initialized in this order.
    RootFs fs_;
    TrafficInterfaces traffic_;
};

}  // namespace

std::unique_ptr<TrafficCounters> makeTrafficCounters(const QString& root) {
    return std::make_unique<LinuxTrafficCounters>(root);
}

std::unique_ptr<NetworkPathMonitor> makeNetworkPathMonitor(const QString& root,
                                                           Scheduler& scheduler) {
    return std::make_unique<LinuxNetworkPathMonitor>(root, scheduler);
}

}  // namespace velnor::platform
