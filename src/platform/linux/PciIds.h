#pragma once

// Names of PCI devices from the PCI ID database that the hwdata package installs
// (<root>/usr/share/hwdata/pci.ids, else the older places of the same file).

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace velnor::platform {

class RootFs;

class PciIds {
public:
    // Reads the database below the root once, at the first lookup (at most 16 MiB); none found
    // leaves it empty. `fs` must outlive the object.
    explicit PciIds(RootFs& fs) : fs_(&fs) {}
    // A database held in memory (tests).
    static PciIds fromText(std::string text);

    // "Vendor Product" in short form ("AMD Radeon RX 6800", "Intel Iris Xe Graphics") for the
    // hexadecimal vendor and device ids ("0x1002", "73bf"); absent when either is not listed or
    // the entry is not sound text.
    std::optional<QString> deviceName(std::string_view vendor, std::string_view device) const;

private:
    PciIds() = default;
    const std::string& text() const;

    mutable RootFs* fs_ = nullptr;  // the root to read from; null once read
    mutable std::string text_;
};

// A hexadecimal id as the database writes it: lower case, no "0x".
std::string pciHex(std::string_view id);

}  // namespace velnor::platform
