#pragma once

// The machine's power supplies: batteries, AC adapters and USB power sources, with their
// figures in the kernel's own units. The battery sampler turns them into a BatteryStats.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnor::platform {

struct PowerSupply {
    std::string name;    // "BAT0", "AC", "ucsi-source-psy-USBC000:001"
    std::string type;    // "Battery", "Mains", "USB", "UPS", "Wireless"; empty when unknown
    std::string scope;   // "System", "Device" (a peripheral's own battery) or empty
    std::string status;  // "Charging", "Discharging", "Not charging", "Full", "Unknown" or empty

    std::optional<long long> present;
    std::optional<long long> online;
    std::optional<long long> capacity;  // percent

    std::optional<long long> energyNow;  // µWh
    std::optional<long long> energyFull;
    std::optional<long long> energyFullDesign;
    std::optional<long long> chargeNow;  // µAh
    std::optional<long long> chargeFull;
    std::optional<long long> chargeFullDesign;

    std::optional<long long> powerNow;    // µW, signed on some drivers
    std::optional<long long> currentNow;  // µA, signed on some drivers
    std::optional<long long> voltageNow;  // µV
    std::optional<long long> voltageMax;  // µV, what an adapter can supply
    std::optional<long long> currentMax;  // µA

    std::optional<long long> timeToEmptyNow;  // seconds
    std::optional<long long> timeToFullNow;   // seconds
    std::optional<long long> cycleCount;

    bool isBattery() const { return type == "Battery"; }
    // Mains or USB power that feeds the machine (USB-C sources report types such as "USB_PD").
    bool isExternalPower() const { return type == "Mains" || type.rfind("USB", 0) == 0; }
    bool isPeripheral() const { return scope == "Device"; }
};

class PowerSupplySource {
public:
    virtual ~PowerSupplySource() = default;
    // Every supply, sorted by name. A peripheral's battery comes with its type and scope only:
    // asking it for figures can wake the device.
    virtual std::vector<PowerSupply> supplies() = 0;
};

// Reads /sys/class/power_supply below `root`.
std::shared_ptr<PowerSupplySource> makeSysfsPowerSupplySource(const QString& root);

}  // namespace velnor::platform
