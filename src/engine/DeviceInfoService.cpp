#include "engine/DeviceInfoService.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ModelNames.h"
#include "platform/Clock.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::engine {

namespace {

using platform::RootFs;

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
    while (platform::nextLine(rest, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (platform::trim(line.substr(0, colon)) != key)
            continue;
        return std::string(platform::trim(line.substr(colon + 1)));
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

// Number of distinct cores (sets of sibling threads) among these processors.
int64_t countCores(RootFs& fs, const std::vector<int>& cpus) {
    std::set<std::string> cores;
    for (int cpu : cpus) {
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
        if (auto kb = platform::keyedU64(*meminfo, "MemTotal"); kb && *kb > 0) {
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
        if (auto pretty = platform::keyedValue(*text, "PRETTY_NAME")) {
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
    while (platform::nextLine(rest, line)) {
        if (line.rfind("btime ", 0) != 0)
            continue;
        auto seconds = platform::parseInt(line.substr(6));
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
    std::string s(platform::trim(id));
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
    while (platform::nextLine(rest, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!vendorName) {
            if (line.front() == '\t')
                continue;
            if (line.rfind("C ", 0) == 0)
                return std::nullopt;  // the class list follows the vendors
            if (line.size() > 6 && lowerHex(line.substr(0, 4)) == vendor && line[4] == ' ')
                vendorName = platform::trim(line.substr(5));
            continue;
        }
        if (line.front() != '\t')
            return std::nullopt;  // the vendor's block ended
        if (line.size() > 1 && line[1] == '\t')
            continue;  // a subsystem line
        if (line.size() > 7 && lowerHex(line.substr(1, 4)) == device && line[5] == ' ') {
            const QString vendorText = shortVendor(*vendorName);
            const QString deviceText = shortDevice(platform::trim(line.substr(6)));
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

std::optional<int> readChassisType(RootFs& fs) {
    const auto value = fs.readInt("sys/class/dmi/id/chassis_type");
    if (!value || *value < 1 || *value > 255)
        return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

double DeviceInfo::uptimeSeconds(const QDateTime& now) const {
    if (!bootTime || !bootTime->isValid())
        return 0;
    return std::max(0.0, static_cast<double>(bootTime->msecsTo(now)) / 1000.0);
}

QString DeviceInfo::memoryLabel() const {
    if (!std::isfinite(memoryGB) || memoryGB < 1.0)
        return QStringLiteral("—");
    return QString::number(static_cast<qint64>(std::trunc(memoryGB))) + QStringLiteral(" GB");
}

QString DeviceInfo::gpuLabel() const {
    return gpuNames.isEmpty() ? QStringLiteral("Unknown") : gpuNames.front();
}

QString DeviceInfo::symbolName() const {
    const QString name = modelName.toLower();
    const QString id = modelIdentifier.toLower();
    if (name.contains(u"mac mini") || id.contains(u"macmini"))
        return QStringLiteral("macmini");
    if (name.contains(u"mac pro") || id.contains(u"macpro"))
        return QStringLiteral("macpro.gen3");
    if (name.contains(u"imac") || id.contains(u"imac"))
        return QStringLiteral("desktopcomputer");
    if (name.contains(u"mac studio"))
        return QStringLiteral("macstudio");
    if (name.contains(u"iphone") || id.startsWith(u"iphone"))
        return QStringLiteral("iphone");
    if (name.contains(u"ipad") || id.startsWith(u"ipad"))
        return QStringLiteral("ipad");
    return isPortableChassis(chassisType) ? QStringLiteral("laptopcomputer")
                                          : QStringLiteral("desktopcomputer");
}

bool DeviceInfo::isPortableChassis(std::optional<int> chassisType) {
    // Portable, laptop, notebook, sub-notebook, tablet, convertible, detachable.
    static constexpr int kPortable[] = {8, 9, 10, 14, 30, 31, 32};
    return chassisType && std::find(std::begin(kPortable), std::end(kPortable), *chassisType) !=
                              std::end(kPortable);
}

QString DeviceInfo::guessMarketingName(const QString& brand, bool hasInternalBattery) {
    QString chip = brand;
    chip.remove(QStringLiteral("Apple "));
    qsizetype begin = 0, end = chip.size();
    while (begin < end && (chip[begin] == u' ' || chip[begin] == u'\t'))
        ++begin;
    while (end > begin && (chip[end - 1] == u' ' || chip[end - 1] == u'\t'))
        --end;
    chip = chip.mid(begin, end - begin);
    // A brand of "Apple" alone names no chip.
    if (chip.isEmpty() || chip == u"Apple")
        chip = QStringLiteral("Apple Silicon");

    const QString lower = brand.toLower();
    const bool ultra = lower.contains(u"ultra");
    const bool max = lower.contains(u"max");
    if (hasInternalBattery) {
        const bool pro = lower.contains(u" pro") || lower.endsWith(u"pro");
        return (pro || max ? QStringLiteral("MacBook Pro (") : QStringLiteral("MacBook Air (")) +
               chip + u')';
    }
    return (ultra || max ? QStringLiteral("Mac Studio (") : QStringLiteral("Mac mini (")) + chip +
           u')';
}

void DeviceInfo::fillNeuralEngine() {
    hasNeuralEngine = isAppleSilicon;
    // No Neural Engine outside Apple silicon: the remaining facts keep their empty values.
}

DeviceInfo DeviceInfo::gather(const QString& root) {
    RootFs fs(root);
    DeviceInfo info;

    std::string cpuinfo;
    fs.readInto("proc/cpuinfo", cpuinfo, 4 << 20);
    const QString machine = readMachine(fs).value_or(QString());
    const QString vendor = vendorOf(cpuinfo, machine);
    info.cpuArchitecture = vendor.isEmpty()    ? machine
                           : machine.isEmpty() ? vendor
                                               : vendor + QStringLiteral(" (") + machine + u')';

    if (auto brand = cpuBrandFrom(cpuinfo))
        info.cpuBrand = *brand;
    else if (!machine.isEmpty())
        info.cpuBrand = machine;
    else
        info.cpuBrand = QStringLiteral("Apple");

    info.modelIdentifier = readModelIdentifier(fs).value_or(QStringLiteral("Unknown"));
    info.modelName = DeviceInfoService::marketingName(info.modelIdentifier, info.cpuBrand, root);

    std::vector<int> online;
    if (auto text = fs.readLine("sys/devices/system/cpu/online"))
        online = platform::parseCpuList(*text);
    info.logicalCores = static_cast<int64_t>(online.size());
    info.physicalCores = countCores(fs, online);
    // Hybrid processors list their performance and efficiency threads separately.
    auto coreCpus = fs.readLine("sys/devices/cpu_core/cpus");
    auto atomCpus = fs.readLine("sys/devices/cpu_atom/cpus");
    if (coreCpus && atomCpus) {
        info.performanceCores = countCores(fs, platform::parseCpuList(*coreCpus));
        info.efficiencyCores = countCores(fs, platform::parseCpuList(*atomCpus));
    } else {
        info.performanceCores = info.physicalCores;
    }

    info.memoryGB = readMemoryGB(fs);
    info.macOSVersion = readSystemName(fs);
    info.serialNumber = readSerialNumber(fs);
    info.bootTime = readBootTime(fs);
    GPUList gpus = readGPUs(fs);
    info.gpuNames = std::move(gpus.names);
    info.gpuKinds = std::move(gpus.kinds);
    info.chassisType = readChassisType(fs);
    info.fillNeuralEngine();
    return info;
}

DeviceInfoService::DeviceInfoService(QObject* parent)
    : DeviceInfoService(QStringLiteral("/"), platform::systemClock(), platform::threadPoolWorker(),
                        parent) {}

DeviceInfoService::DeviceInfoService(const QString& root, platform::Clock& clock,
                                     platform::Worker& worker, QObject* parent)
    : QObject(parent), root_(root), clock_(clock), worker_(worker) {}

double DeviceInfoService::uptimeSeconds() const {
    return info_.uptimeSeconds(clock_.now());
}

void DeviceInfoService::refresh(std::function<void()> done) {
    if (done)
        waiting_.push_back(std::move(done));
    if (gathering_)
        return;
    gathering_ = true;
    auto result = std::make_shared<DeviceInfo>();
    worker_.run([root = root_, result] { *result = DeviceInfo::gather(root); }, this,
                [this, result] {
                    gathering_ = false;
                    const bool changed = !(info_ == *result);
                    info_ = std::move(*result);
                    if (changed)
                        emit infoChanged();
                    auto callbacks = std::move(waiting_);
                    waiting_.clear();
                    for (auto& callback : callbacks)
                        callback();
                });
}

std::optional<QString> DeviceInfoService::sysctlString(const QString& name, const QString& root) {
    RootFs fs(root);
    if (name == u"hw.model")
        return readModelIdentifier(fs);
    if (name == u"machdep.cpu.brand_string")
        return readCpuBrand(fs);
    if (name == u"hw.machine")
        return readMachine(fs);
    return std::nullopt;
}

QString DeviceInfoService::marketingName(const QString& identifier, const QString& brand,
                                         const QString& root) {
    if (auto name = lookupModelName(identifier))
        return *name;
    if (identifier.startsWith(u"Mac") && identifier.contains(u',') && !brand.isEmpty())
        return DeviceInfo::guessMarketingName(brand, hasInternalBattery(root));
    return identifier;
}

bool DeviceInfoService::hasInternalBattery(const QString& root) {
    RootFs fs(root);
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

}  // namespace velnor::engine
