#include "platform/DeviceFacts.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostIdentity.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::platform {

namespace {

constexpr double kBytesPerGB = 1073741824.0;

// Texts firmware vendors leave in fields they did not fill in.
bool isPlaceholder(std::string_view s) {
    static constexpr std::string_view kPlaceholders[] = {
        "To Be Filled By O.E.M.",
        "To be filled by O.E.M.",
        "System Product Name",
        "Default string",
        "Not Specified",
        "Not Applicable",
        "None",
        "System Serial Number",
        "0123456789",
    };
    return std::find(std::begin(kPlaceholders), std::end(kPlaceholders), s) !=
           std::end(kPlaceholders);
}

// A setting's text as the kernel would hand it over: up to the first NUL, decoded as UTF-8,
// spaces and tabs trimmed at both ends; empty gives absent.
std::optional<QString> settingText(std::string_view raw) {
    if (auto nul = raw.find('\0'); nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    return text.mid(begin, end - begin);
}

std::optional<QString> readModelIdentifier(RootFs& fs) {
    if (auto text = fs.read("sys/class/dmi/id/product_name", 4096)) {
        auto value = settingText(*text);
        if (value && !isPlaceholder(value->toStdString()))
            return value;
    }
    // Device-tree machines (ARM boards) name themselves here, NUL-terminated.
    if (auto text = fs.read("proc/device-tree/model", 4096))
        return settingText(*text);
    return std::nullopt;
}

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::optional<std::string> cpuInfoField(std::string_view cpuinfo, std::string_view key) {
    std::string_view rest = cpuinfo, line;
    while (nextLine(rest, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (trim(line.substr(0, colon)) != key)
            continue;
        return std::string(trim(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::optional<QString> cpuBrandFrom(std::string_view cpuinfo) {
    auto brand = cpuInfoField(cpuinfo, "model name");
    if (!brand)
        return std::nullopt;
    return settingText(*brand);
}

std::optional<QString> readCpuBrand(RootFs& fs) {
    auto cpuinfo = fs.read("proc/cpuinfo", 4 << 20);
    if (!cpuinfo)
        return std::nullopt;
    return cpuBrandFrom(*cpuinfo);
}

std::optional<QString> readMachine(RootFs& fs) {
    if (auto text = fs.read("proc/sys/kernel/arch", 256))
        return settingText(*text);
    if (fs.root() != QStringLiteral("/"))
        return std::nullopt;
    utsname names{};
    if (::uname(&names) != 0)
        return std::nullopt;
    return settingText(names.machine);
}

QString vendorOf(std::string_view cpuinfo, const QString& machine) {
    if (auto id = cpuInfoField(cpuinfo, "vendor_id")) {
        if (*id == "GenuineIntel")
            return QStringLiteral("Intel");
        if (*id == "AuthenticAMD")
            return QStringLiteral("AMD");
        if (*id == "HygonGenuine")
            return QStringLiteral("Hygon");
        if (*id == "CentaurHauls" || *id == "Shanghai")
            return QStringLiteral("Zhaoxin");
    }
    if (machine.startsWith(u"aarch64") || machine.startsWith(u"arm"))
        return QStringLiteral("ARM");
    if (machine.startsWith(u"riscv"))
        return QStringLiteral("RISC-V");
    if (machine.startsWith(u"ppc") || machine.startsWith(u"powerpc"))
        return QStringLiteral("PowerPC");
    if (machine.startsWith(u"s390"))
        return QStringLiteral("IBM");
    if (machine.startsWith(u"loongarch"))
        return QStringLiteral("Loongson");
    return {};
}

// The processors that have a folder under sys/devices/system/cpu. A list that names more (a
// damaged or hostile one can name 4,096) costs no file reads for the missing ones. Empty when
// the folder cannot be listed.
std::set<int> presentCpus(RootFs& fs) {
    std::set<int> present;
    for (const std::string& name : fs.listDir("sys/devices/system/cpu")) {
        if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0)
            continue;
        int cpu = 0;
        const char* end = name.data() + name.size();
        auto [ptr, ec] = std::from_chars(name.data() + 3, end, cpu);
        if (ec == std::errc() && ptr == end)
            present.insert(cpu);
    }
    return present;
}

// Number of distinct cores (sets of sibling threads) among these processors.
int64_t countCores(RootFs& fs, const std::vector<int>& cpus, const std::set<int>& present) {
    std::set<std::string> cores;
    for (int cpu : cpus) {
        if (!present.empty() && !present.contains(cpu))
            continue;
        const std::string base = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        auto siblings = fs.readLine(base + "core_cpus_list");
        if (!siblings)
            siblings = fs.readLine(base + "thread_siblings_list");
        if (siblings && !siblings->empty())
            cores.insert(*siblings);
    }
    return static_cast<int64_t>(cores.size());
}

double readMemoryGB(RootFs& fs) {
    // Installed memory: the online memory blocks. MemTotal is smaller, by what the kernel
    // and firmware keep for themselves.
    if (auto sizeText = fs.readLine("sys/devices/system/memory/block_size_bytes")) {
        uint64_t blockSize = 0;
        const std::string& s = *sizeText;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), blockSize, 16);
        if (ec == std::errc() && ptr == s.data() + s.size() && blockSize > 0) {
            uint64_t blocks = 0;
            for (const std::string& name : fs.listDir("sys/devices/system/memory")) {
                if (name.rfind("memory", 0) != 0 || name.size() == 6)
                    continue;
                const std::string base = "sys/devices/system/memory/" + name + "/";
                auto online = fs.readLine(base + "online");
                if (online ? *online == "1"
                           : fs.readLine(base + "state") == std::optional<std::string>("online"))
                    ++blocks;
            }
            if (blocks > 0)
                return static_cast<double>(blocks) * static_cast<double>(blockSize) / kBytesPerGB;
        }
    }
    if (auto meminfo = fs.read("proc/meminfo")) {
        if (auto kb = keyedU64(*meminfo, "MemTotal"); kb && *kb > 0) {
            const double gb = static_cast<double>(*kb) * 1024.0 / kBytesPerGB;
            return std::ceil(gb);
        }
    }
    return 0;
}

QString readSystemName(RootFs& fs) {
    for (std::string_view path : {"etc/os-release", "usr/lib/os-release"}) {
        auto text = fs.read(path, 64 * 1024);
        if (!text)
            continue;
        if (auto pretty = keyedValue(*text, "PRETTY_NAME")) {
            if (auto value = settingText(*pretty))
                return *value;
        }
    }
    return QStringLiteral("Linux");
}

QString readSerialNumber(RootFs& fs) {
    // Readable by root only on most systems; others get the empty text.
    auto text = fs.read("sys/class/dmi/id/product_serial", 4096);
    if (!text)
        return {};
    auto value = settingText(*text);
    if (!value || isPlaceholder(value->toStdString()))
        return {};
    return *value;
}

std::optional<QDateTime> readBootTime(RootFs& fs) {
    auto stat = fs.read("proc/stat", 4 << 20);
    if (!stat)
        return std::nullopt;
    std::string_view rest = *stat, line;
    while (nextLine(rest, line)) {
        if (line.rfind("btime ", 0) != 0)
            continue;
        auto seconds = parseInt(line.substr(6));
        if (!seconds || *seconds <= 0)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    }
    return std::nullopt;
}

// The short form of a vendor's name in pci.ids: "Intel Corporation" gives "Intel",
// "Advanced Micro Devices, Inc. [AMD/ATI]" gives "AMD".
QString shortVendor(std::string_view name) {
    if (auto open = name.find('['); open != std::string_view::npos) {
        if (auto close = name.find(']', open);
            close != std::string_view::npos && close > open + 1) {
            std::string_view inner = name.substr(open + 1, close - open - 1);
            return QString::fromUtf8(inner.substr(0, inner.find('/')));
        }
    }
    for (std::string_view suffix :
         {" Corporation", " Corp.", ", Inc.", " Inc.", " Co., Ltd.", " Ltd.", ", Ltd."}) {
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    return QString::fromUtf8(name);
}

// The product part of a device's name: the marketing name in brackets when there is one
// ("Navi 21 [Radeon RX 6800]" gives "Radeon RX 6800").
QString shortDevice(std::string_view name) {
    if (auto open = name.find('['); open != std::string_view::npos) {
        if (auto close = name.rfind(']'); close != std::string_view::npos && close > open + 1)
            return QString::fromUtf8(name.substr(open + 1, close - open - 1));
    }
    return QString::fromUtf8(name);
}

std::string lowerHex(std::string_view id) {
    std::string s(trim(id));
    if (s.rfind("0x", 0) == 0)
        s.erase(0, 2);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Looks vendor and device up in the pci.ids text; absent when either is missing.
std::optional<QString> pciName(std::string_view ids, const std::string& vendor,
                               const std::string& device) {
    std::string_view rest = ids, line;
    std::optional<std::string_view> vendorName;
    while (nextLine(rest, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!vendorName) {
            if (line.front() == '\t')
                continue;
            if (line.rfind("C ", 0) == 0)
                return std::nullopt;  // the class list follows the vendors
            if (line.size() > 6 && lowerHex(line.substr(0, 4)) == vendor && line[4] == ' ')
                vendorName = trim(line.substr(5));
            continue;
        }
        if (line.front() != '\t')
            return std::nullopt;  // the vendor's block ended
        if (line.size() > 1 && line[1] == '\t')
            continue;  // a subsystem line
        if (line.size() > 7 && lowerHex(line.substr(1, 4)) == device && line[5] == ' ') {
            const QString vendorText = shortVendor(*vendorName);
            const QString deviceText = shortDevice(trim(line.substr(6)));
            if (deviceText.startsWith(vendorText))
                return deviceText;
            return vendorText + u' ' + deviceText;
        }
    }
    return std::nullopt;
}

struct GPUList {
    QStringList names;
    std::vector<std::optional<GPUKind>> kinds;
};

// "0000:0b:00.0" without its function: the slot address the kernel lists under pci/slots.
std::string slotAddress(const std::string& address) {
    const size_t dot = address.rfind('.');
    return dot == std::string::npos ? address : address.substr(0, dot);
}

// The kind of a display controller, only from a sure signal: an Intel controller on the root
// bus is the processor's own graphics; an NVIDIA controller, or any controller in a PCI slot,
// is a separate card. Everything else (AMD graphics on an internal bridge, virtual adapters)
// stays unknown.
std::optional<GPUKind> gpuKind(const std::string& address, const std::string& vendor,
                               const std::set<std::string>& cardSlots) {
    if (cardSlots.count(slotAddress(address)))
        return GPUKind::discrete;
    if (vendor == "10de")
        return GPUKind::discrete;
    // Domain and bus "xxxx:00:": the bus the processor's own devices sit on.
    const size_t colon = address.find(':');
    const bool rootBus = colon != std::string::npos && address.compare(colon, 4, ":00:") == 0;
    if (vendor == "8086" && rootBus)
        return GPUKind::integrated;
    return std::nullopt;
}

GPUList readGPUs(RootFs& fs) {
    if (!fs.exists("sys/bus/pci/devices"))
        return {{QStringLiteral("Unknown")}, {std::nullopt}};
    struct Controller {
        bool primary;
        std::string address, vendor, device;
    };
    std::vector<Controller> controllers;
    for (const std::string& address : fs.listDir("sys/bus/pci/devices")) {
        const std::string base = "sys/bus/pci/devices/" + address + "/";
        auto cls = fs.readLine(base + "class");
        if (!cls || lowerHex(*cls).rfind("03", 0) != 0 || lowerHex(*cls).size() != 6)
            continue;
        auto vendor = fs.readLine(base + "vendor");
        auto device = fs.readLine(base + "device");
        if (!vendor || !device)
            continue;
        controllers.push_back({fs.readLine(base + "boot_vga") == std::optional<std::string>("1"),
                               address, lowerHex(*vendor), lowerHex(*device)});
    }
    if (controllers.empty())
        return {{QStringLiteral("Integrated")}, {std::nullopt}};
    std::set<std::string> cardSlots;
    for (const std::string& slot : fs.listDir("sys/bus/pci/slots"))
        if (auto address = fs.readLine("sys/bus/pci/slots/" + slot + "/address"))
            cardSlots.insert(lowerHex(*address));
    // The controller the firmware shows its console on comes first.
    std::sort(controllers.begin(), controllers.end(), [](const Controller& a, const Controller& b) {
        return a.primary != b.primary ? a.primary : a.address < b.address;
    });

    std::string ids;
    for (std::string_view path :
         {"usr/share/hwdata/pci.ids", "usr/share/misc/pci.ids", "usr/share/pci.ids"}) {
        if (fs.readInto(path, ids, 16 << 20))
            break;
    }
    GPUList list;
    for (const Controller& c : controllers) {
        auto name = ids.empty() ? std::nullopt : pciName(ids, c.vendor, c.device);
        list.names.append(name ? *name : QString::fromStdString(c.vendor + ':' + c.device));
        list.kinds.push_back(gpuKind(c.address, c.vendor, cardSlots));
    }
    return list;
}

bool readHasInternalBattery(RootFs& fs) {
    for (const std::string& name : fs.listDir("sys/class/power_supply")) {
        const std::string base = "sys/class/power_supply/" + name + "/";
        if (fs.readLine(base + "type") != std::optional<std::string>("Battery"))
            continue;
        if (fs.readLine(base + "scope") == std::optional<std::string>("Device"))
            continue;
        if (fs.readLine(base + "present") == std::optional<std::string>("0"))
            continue;
        return true;
    }
    return false;
}

class LinuxDeviceFacts final : public DeviceFacts {
public:
    explicit LinuxDeviceFacts(const QString& root) : root_(root) {}

    HardwareFacts read() override {
        RootFs fs(root_);
        HardwareFacts facts;

        std::string cpuinfo;
        fs.readInto("proc/cpuinfo", cpuinfo, 4 << 20);
        facts.machine = readMachine(fs);
        facts.cpuVendor = vendorOf(cpuinfo, facts.machine.value_or(QString()));
        facts.cpuBrand = cpuBrandFrom(cpuinfo);
        facts.modelIdentifier = readModelIdentifier(fs);

        std::vector<int> online;
        if (auto text = fs.readLine("sys/devices/system/cpu/online"))
            online = parseCpuList(*text);
        facts.logicalCores = static_cast<int64_t>(online.size());
        const std::set<int> present = presentCpus(fs);
        facts.physicalCores = countCores(fs, online, present);
        // Hybrid processors list their performance and efficiency threads separately.
        auto coreCpus = fs.readLine("sys/devices/cpu_core/cpus");
        auto atomCpus = fs.readLine("sys/devices/cpu_atom/cpus");
        if (coreCpus && atomCpus) {
            facts.performanceCores = countCores(fs, parseCpuList(*coreCpus), present);
            facts.efficiencyCores = countCores(fs, parseCpuList(*atomCpus), present);
        } else {
            facts.performanceCores = facts.physicalCores;
        }

        facts.memoryGB = readMemoryGB(fs);
        facts.systemName = readSystemName(fs);
        facts.serialNumber = readSerialNumber(fs);
        facts.bootTime = readBootTime(fs);
        GPUList gpus = readGPUs(fs);
        facts.gpuNames = std::move(gpus.names);
        facts.gpuKinds = std::move(gpus.kinds);
        facts.chassisType = dmiChassisType(fs);
        facts.hasInternalBattery = readHasInternalBattery(fs);
        return facts;
    }

    std::optional<QString> modelIdentifier() override {
        RootFs fs(root_);
        return readModelIdentifier(fs);
    }
    std::optional<QString> cpuBrand() override {
        RootFs fs(root_);
        return readCpuBrand(fs);
    }
    std::optional<QString> machine() override {
        RootFs fs(root_);
        return readMachine(fs);
    }
    bool hasInternalBattery() override {
        RootFs fs(root_);
        return readHasInternalBattery(fs);
    }

private:
    QString root_;
};

}  // namespace

std::unique_ptr<DeviceFacts> makeDeviceFacts(const QString& root) {
    return std::make_unique<LinuxDeviceFacts>(root);
}

}  // namespace velnor::platform
