#pragma once

// The USB devices attached to the machine (root hubs left out) and what each was granted from
// its port, as the kernel reports them.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::platform {

struct UsbDevice {
    std::string sysName;                         // "3-1.2": bus 3, port 1, then port 2
    std::optional<std::string> product;          // the product string, UTF-8
    std::optional<std::string> manufacturer;     // the vendor string, UTF-8
    std::optional<uint64_t> locationID;          // see usbLocationID()
    std::optional<long long> maxPowerMilliamps;  // of the active configuration, in mA
    bool isBuiltIn = false;
    bool operator==(const UsbDevice&) const = default;
};

class UsbSource {
public:
    virtual ~UsbSource() = default;
    // Every attached device in bus and port order.
    virtual std::vector<UsbDevice> devices() = 0;
    // The per-port current limits (mA) the host controllers publish; none on Linux.
    virtual std::vector<long long> portCurrentLimits() = 0;
};

// The location of a device from its kernel name "bus-port.port...": the bus number in the top
// byte and each port as one hex digit below it, outermost first ("3-1.2" → 0x03120000).
// nullopt for a name that does not fit (bus above 255, a port above 15, more than six levels).
std::optional<uint64_t> usbLocationID(std::string_view sysName);

// "500mA" (the kernel already gives milliamperes) or a bare number → 500; nullopt otherwise.
std::optional<long long> parseMilliamps(std::string_view text);

// Reads /sys/bus/usb/devices below `root`.
std::shared_ptr<UsbSource> makeSysfsUsbSource(const QString& root);

}  // namespace velnor::platform
