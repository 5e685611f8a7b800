/*
 * Turns a pair of PCI ids into a short display name by scanning the text of the ID database.
 * deviceName normalises both ids with pciHex, gets the database through text(), which reads it on
 * the first call, and walks it line by line: first to the vendor's line, then through the indented
 * lines below it. The two names are cut down by shortVendor and shortDevice and joined. Only the
 * text is cached; each lookup scans from the start.
 */
#include "platform/linux/PciIds.h"

#include <cctype>

#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/linux/SysfsText.h"

namespace velnor::platform {

namespace {

// The short form of a vendor's name: "Intel Corporation" gives "Intel",
// "Advanced Micro Devices, Inc. [AMD/ATI]" gives "AMD".
QString shortVendor(const QString& name) {
    const qsizetype open = name.indexOf(u'[');
    if (open >= 0) {
        const qsizetype close = name.indexOf(u']', open);
        if (close > open + 1) {
            const QString inner = name.mid(open + 1, close - open - 1);
            // Only the part before a slash counts: "AMD/ATI" gives "AMD".
            return inner.left(inner.indexOf(u'/') < 0 ? inner.size() : inner.indexOf(u'/'));
        }
    }
    for (const char* suffix :
         {" Corporation", " Corp.", ", Inc.", " Inc.", " Co., Ltd.", " Ltd.", ", Ltd."}) {
        const QString s = QString::fromLatin1(suffix);
        if (name.size() > s.size() && name.endsWith(s))
            return name.left(name.size() - s.size());
    }
    return name;
}

// The product part of a device's name: the marketing name in brackets when there is one
// ("Navi 21 [Radeon RX 6800]" gives "Radeon RX 6800").
QString shortDevice(const QString& name) {
    const qsizetype open = name.indexOf(u'[');
    // The last closing bracket is taken, so brackets inside the marketing name stay in it.
    const qsizetype close = name.lastIndexOf(u']');
    if (open >= 0 && close > open + 1)
        return name.mid(open + 1, close - open - 1);
    return name;
}

}  // namespace

std::string pciHex(std::string_view id) {
    std::string s(trim(id));
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
        s.erase(0, 2);
    // tolower needs the unsigned value; a negative char would be undefined behaviour.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const std::string& PciIds::text() const {
    if (fs_) {
        for (std::string_view path :
             {"usr/share/hwdata/pci.ids", "usr/share/misc/pci.ids", "usr/share/pci.ids"}) {
            if (fs_->readInto(path, text_, 16 << 20))
                break;
        }
        // Cleared even when no path could be read, so the search is not repeated.
        fs_ = nullptr;
    }
    return text_;
}

PciIds PciIds::fromText(std::string text) {
    PciIds ids;
    ids.text_ = std::move(text);
    return ids;
}

std::optional<QString> PciIds::deviceName(std::string_view vendorId,
                                          std::string_view deviceId) const {
    const std::string vendor = pciHex(vendorId);
    const std::string device = pciHex(deviceId);
    // Database ids have four digits, so a shorter or longer id cannot match.
    if (vendor.size() != 4 || device.size() != 4)
        return std::nullopt;
    std::string_view rest = text(), line;
    std::optional<std::string_view> vendorName;
    while (nextLine(rest, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!vendorName) {
            if (line.front() == '\t')
                continue;
            if (line.rfind("C ", 0) == 0)
                return std::nullopt;  // the class list follows the vendors
            // In "1002  Name" the id takes indexes 0 to 3, the space is at 4, and the name is
            // trimmed from 5 on.
            if (line.size() > 6 && pciHex(line.substr(0, 4)) == vendor && line[4] == ' ')
                vendorName = trim(line.substr(5));
            continue;
        }
        if (line.front() != '\t')
            return std::nullopt;  // the vendor's block ended
        if (line.size() > 1 && line[1] == '\t')
            continue;  // a subsystem line
        // The leading tab shifts the fields by one: the id is at 1 to 4, the space at 5, the name
        // from 6.
        if (line.size() > 7 && pciHex(line.substr(1, 4)) == device && line[5] == ' ') {
            const auto vendorText = sysfsText(*vendorName);
            const auto deviceText = sysfsText(trim(line.substr(6)));
            if (!vendorText || !deviceText)
                return std::nullopt;
            const QString shortV = shortVendor(*vendorText);
            const QString shortD = shortDevice(*deviceText);
            // Keeps the vendor from appearing twice when the product name already begins with it.
            if (shortD.startsWith(shortV))
                return shortD;
            return shortV + u' ' + shortD;
        }
    }
    return std::nullopt;
}

}  // namespace velnor::platform
