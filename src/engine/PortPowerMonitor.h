#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/Stats.h"

namespace velnor::platform {
class UsbSource;
struct UsbDevice;
}  // namespace velnor::platform

namespace velnor::engine {

// The current each attached USB device was granted from its port. Nothing is measured: the
// figures are what the devices asked for and the host agreed to. No state between samples.
class PortPowerMonitor {
public:
    explicit PortPowerMonitor(const QString& root,
                              std::shared_ptr<platform::UsbSource> source = nullptr);
    ~PortPowerMonitor();

    // Blocking; never fails. The result always has hasSampled set.
    PortPowerStats sample();

    // What one port can supply, in watts; absent when the controllers publish no limit.
    std::optional<double> portCapacityWatts();
    // One record per attached device, in bus and port order.
    std::vector<PortPowerInfo> scanDevices();

    static PortPowerInfo readDevice(const platform::UsbDevice& device);
    // Stable: external devices first, then those drawing current, then by current (largest
    // first), then by name; devices equal in all of these keep their order.
    static void sortDevices(std::vector<PortPowerInfo>& devices);

    // USB ports deliver 5 V unless a device negotiated more, which the kernel does not report.
    static constexpr double kBusVoltage = 5.0;

private:
    std::mutex mutex_;
    std::shared_ptr<platform::UsbSource> source_;
};

}  // namespace velnor::engine
