/*
 * Lists the USB devices found in sysfs below a given root. Directory names such as "3-1.2" are
 * split into bus and port numbers, and that one split filters out the entries that are not
 * devices, orders the rest and yields the location ID. The other fields come from small attribute
 * files; the optional texts stay empty where a file is missing or blank. A mutex held for the
 * whole listing lets threads share one source.
 */
#include <algorithm>
#include <mutex>

#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/UsbDevices.h"

namespace velnor::platform {
namespace {

constexpr std::string_view kDevicesDir = "sys/bus/usb/devices/";

// "3-1.2" → {3, 1, 2}; empty for root hubs ("usb3"), interfaces ("3-1.2:1.0") and junk.
std::vector<long long> splitSysName(std::string_view name) {
    std::vector<long long> parts;
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.find(':') != std::string_view::npos)
        return {};
    // The separate digit test admits plain decimal digits only, whatever else parseU64 may accept.
    auto bus = parseU64(name.substr(0, dash));
    // USB bus numbers fit in a byte.
    if (!bus || *bus > 255 ||
        name.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    parts.push_back(static_cast<long long>(*bus));
    std::string_view rest = name.substr(dash + 1);
    for (;;) {
        // On the last port find() gives npos, so substr takes all that is left and the loop ends
        // below. An empty port, as in "3-" or "3-1..2", rejects the whole name.
        const size_t dot = rest.find('.');
        const std::string_view port = rest.substr(0, dot);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        auto value = parseU64(port);
        if (!value || *value > 1000)
            return {};
        parts.push_back(static_cast<long long>(*value));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    return parts;
}

std::optional<std::string> textAttribute(RootFs& fs, const std::string& path) {
    auto line = fs.readLine(path);
    if (!line || line->empty())
        return std::nullopt;
    return line;
}

class SysfsUsbSource final : public UsbSource {
public:
    explicit SysfsUsbSource(const QString& root) : fs_(root) {}

    std::vector<UsbDevice> devices() override {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::vector<long long>, std::string>> entries;
        for (std::string& name : fs_.listDir(kDevicesDir)) {
            auto parts = splitSysName(name);
            if (!parts.empty())
                entries.emplace_back(std::move(parts), std::move(name));
        }
        // Compares numbers, not text: "3-2" comes before "3-10", and a hub "3-1" before its child
        // "3-1.2".
        std::sort(entries.begin(), entries.end());

        std::vector<UsbDevice> out;
        out.reserve(entries.size());
        for (const auto& entry : entries) {
            const std::string& name = entry.second;
            const std::string dir = std::string(kDevicesDir) + name + '/';
            UsbDevice d;
            d.sysName = name;
            d.product = textAttribute(fs_, dir + "product");
            d.manufacturer = textAttribute(fs_, dir + "manufacturer");
            d.locationID = usbLocationID(name);
            if (auto power = fs_.readLine(dir + "bMaxPower"))
                d.maxPowerMilliamps = parseMilliamps(*power);
            const auto removable = fs_.readLine(dir + "removable");
            const auto connectType = fs_.readLine(dir + "port/connect_type");
            // Either file is enough to call the device built in; when both are missing it counts
            // as removable.
            d.isBuiltIn = (removable && *removable == "fixed") ||
                          (connectType && *connectType == "hardwired");
            out.push_back(std::move(d));
        }
        return out;
    }

    std::vector<long long> portCurrentLimits() override { return {}; }

private:
    std::mutex mutex_;
    RootFs fs_;
};

}  // namespace

// The bus fills bits 24 to 31 and each port one hex digit from bit 20 downwards: "3-1.2" gives
// 0x03120000. Six ports use up the digits, hence at most seven parts.
std::optional<uint64_t> usbLocationID(std::string_view sysName) {
    const std::vector<long long> parts = splitSysName(sysName);
    if (parts.size() < 2 || parts.size() > 7)
        return std::nullopt;
    if (parts[0] > 0xFF)
        return std::nullopt;
    uint64_t id = static_cast<uint64_t>(parts[0]) << 24;
    int shift = 20;
    for (size_t i = 1; i < parts.size(); ++i, shift -= 4) {
        // A port above 15 would spill into the digit of the port before it, and a 0 would look
        // like no port at all. Such a device is still listed, without a location ID.
        if (parts[i] < 1 || parts[i] > 0xF)
            return std::nullopt;
        id |= static_cast<uint64_t>(parts[i]) << shift;
    }
    return id;
}

// Trims first so that trailing white space cannot hide the unit: "500mA" gives 500, and a bare
// number passes unchanged.
std::optional<long long> parseMilliamps(std::string_view text) {
    text = trim(text);
    if (text.size() >= 2 && text.substr(text.size() - 2) == "mA")
        text.remove_suffix(2);
    return parseInt(text);
}

std::shared_ptr<UsbSource> makeSysfsUsbSource(const QString& root) {
    return std::make_shared<SysfsUsbSource>(root);
}

}  // namespace velnor::platform
