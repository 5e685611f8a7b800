/*
 * Reports the current granted to attached USB devices and what the strongest port can supply.
 * sample() asks for the capacity first, then turns each device from the source into a record
 * through readDevice() and sorts the list. The source is read under mutex_, taken separately in
 * portCapacityWatts() and scanDevices().
 */
#include "engine/PortPowerMonitor.h"

#include <algorithm>

#include "platform/UsbDevices.h"

namespace velnor::engine {

PortPowerMonitor::PortPowerMonitor(const QString& root, std::shared_ptr<platform::UsbSource> source)
    : source_(source ? std::move(source) : platform::makeSysfsUsbSource(root)) {}

PortPowerMonitor::~PortPowerMonitor() = default;

PortPowerStats PortPowerMonitor::sample() {
    // No lock here: both calls below take mutex_ themselves, and a std::mutex must not be locked
    // twice by one thread.
    PortPowerStats stats;
    stats.portCapacityWatts = portCapacityWatts();
    stats.devices = scanDevices();
    sortDevices(stats.devices);
    stats.hasSampled = true;
    return stats;
}

std::optional<double> PortPowerMonitor::portCapacityWatts() {
    std::lock_guard lock(mutex_);
    long long largest = 0;
    for (long long limit : source_->portCurrentLimits())
        largest = std::max(largest, limit);
    // Limits are in milliamps: a largest limit of 900 gives 900 / 1000 * 5 = 4.5 W. An empty list
    // leaves 0, which counts as no limit.
    if (largest < 1)
        return std::nullopt;
    return static_cast<double>(largest) / 1000.0 * kBusVoltage;
}

std::vector<PortPowerInfo> PortPowerMonitor::scanDevices() {
    std::lock_guard lock(mutex_);
    std::vector<PortPowerInfo> out;
    const std::vector<platform::UsbDevice> devices = source_->devices();
    out.reserve(devices.size());
    for (const platform::UsbDevice& device : devices)
        out.push_back(readDevice(device));
    return out;
}

PortPowerInfo PortPowerMonitor::readDevice(const platform::UsbDevice& device) {
    PortPowerInfo info;
    info.name =
        device.product ? QString::fromStdString(*device.product) : QStringLiteral("Unknown device");
    if (device.manufacturer)
        info.vendor = QString::fromStdString(*device.manufacturer);
    info.locationID = device.locationID;
    const int64_t granted = device.maxPowerMilliamps.value_or(0);
    info.allocatedMilliamps = std::max<int64_t>(granted, 0);
    info.voltage = kBusVoltage;
    info.isBuiltIn = device.isBuiltIn;
    // The id is built from the current as reported, before negatives are raised to 0; an absent
    // figure enters as 0.
    info.id = PortPowerInfo::makeID(info.locationID, info.name, granted);
    return info;
}

void PortPowerMonitor::sortDevices(std::vector<PortPowerInfo>& devices) {
    std::stable_sort(devices.begin(), devices.end(),
                     [](const PortPowerInfo& a, const PortPowerInfo& b) {
                         // An external device at 0 mA sorts ahead of a built-in one at 500 mA.
                         if (a.isBuiltIn != b.isBuiltIn)
                             return !a.isBuiltIn;
                         const bool aDraws = a.allocatedMilliamps > 0;
                         const bool bDraws = b.allocatedMilliamps > 0;
                         if (aDraws != bDraws)
                             return aDraws;
                         if (a.allocatedMilliamps != b.allocatedMilliamps)
                             return a.allocatedMilliamps > b.allocatedMilliamps;
                         return a.name < b.name;
                     });
}

}  // namespace velnor::engine
