/*
 * Gathers what a Linux machine tells of itself, such as model, processor, cores, memory, system
 * name and boot time, from text files below a given root folder, so a copied tree can be read as
 * well as the live system. read() fills the whole record in one pass, reading the processor text
 * once and lending it to several helpers; the single getters run the same helpers for one fact.
 * Each of these calls builds its own RootFs from the stored root, so no reading is kept between
 * calls. A fact that cannot be read ends up absent, empty, zero or a plain default instead of
 * raising an error.
 */
#include "platform/DeviceFacts.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostIdentity.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/linux/MachineSpecsReader.h"
#include "platform/linux/PciIds.h"
#include "platform/linux/SysfsText.h"

namespace velnor::platform {

namespace {

// This is 2^30, so the figure is in binary gigabytes: 17,179,869,184 bytes give 16.0.
constexpr double kBytesPerGB = 1073741824.0;
// More memory than this (64 PiB) is no reading of a real machine.
constexpr uint64_t kMaxMemoryBytes = uint64_t(1) << 56;

// A setting's text as the kernel would hand it over: up to the first NUL, decoded as UTF-8,
// spaces and tabs trimmed at both ends; empty gives absent.
std::optional<QString> settingText(std::string_view raw) {
    // The cut has to come before decoding: fromUtf8 gets an explicit length and would carry NUL
    // bytes on into the text.
    if (auto nul = raw.find('\0'); nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    qsizetype begin = 0, end = text.size();
    // Line breaks count as blank too, because a file read whole keeps its last one: "x86_64\n"
    // becomes "x86_64".
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    return text.mid(begin, end - begin);
}

// The firmware's product name wins; the device tree is asked only when that name is absent.
std::optional<QString> readModelIdentifier(RootFs& fs) {
    if (auto name = readDmiText(fs, "product_name"))
        return name;
    // Device-tree machines (ARM boards) name themselves here, NUL-terminated.
    return readSysfsText(fs, "proc/device-tree/model");
}

// Takes text that is already in memory, so read() can use one copy of cpuinfo for vendor, brand
// and specs.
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

// The architecture file is tried first because it belongs to the tree being read. uname()
// describes the running kernel, so it may answer only when the root is "/"; for a copied tree the
// result stays absent.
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

// The vendor_id of cpuinfo decides first. An id that matches no entry falls through to the machine
// name, so "IBM/S390" on an s390x machine still gives IBM. An x86 machine with an unlisted id
// matches no prefix either and gets the empty text.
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
        // The whole rest of the name must be a number: "cpu12" gives 12, while "cpufreq" and
        // "cpuidle" fail at their first letter.
        if (ec == std::errc() && ptr == end)
            present.insert(cpu);
    }
    return present;
}

// Number of distinct cores (sets of sibling threads) among these processors.
int64_t countCores(RootFs& fs, const std::vector<int>& cpus, const std::set<int>& present) {
    // Threads of one core report the same sibling list, so the text itself identifies the core. If
    // cpu0 and cpu8 both say "0,8", the set keeps one entry, and eight threads on four cores count
    // as 4.
    std::set<std::string> cores;
    for (int cpu : cpus) {
        // An empty set means the folder gave no processors to check against, so then nothing is
        // filtered out.
        if (!present.empty() && !present.contains(cpu))
            continue;
        const std::string base = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        // The same list exists under a newer and an older name, and the older one is asked only
        // when the newer is missing. A processor with neither adds no core, so the count can be 0
        // while processors are online.
        auto siblings = fs.readLine(base + "core_cpus_list");
        if (!siblings)
            siblings = fs.readLine(base + "thread_siblings_list");
        if (siblings && !siblings->empty())
            cores.insert(*siblings);
    }
    return static_cast<int64_t>(cores.size());
}

// A size with its origin: installed is true for a sum of memory blocks and false for MemTotal.
// When neither can be read, bytes stays 0.
struct MemorySize {
    uint64_t bytes = 0;
    bool installed = false;
};

MemorySize readMemorySize(RootFs& fs) {
    // Installed memory: the online memory blocks. MemTotal is smaller, by what the kernel
    // and firmware keep for themselves.
    if (auto sizeText = fs.readLine("sys/devices/system/memory/block_size_bytes")) {
        uint64_t blockSize = 0;
        const std::string& s = *sizeText;
        // The kernel writes the block size in hexadecimal without a prefix: "8000000" is
        // 134,217,728 bytes, or 128 MiB. Read as decimal it would be far too small.
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), blockSize, 16);
        if (ec == std::errc() && ptr == s.data() + s.size() && blockSize > 0) {
            uint64_t blocks = 0;
            for (const std::string& name : fs.listDir("sys/devices/system/memory")) {
                // Block folders are called "memory0", "memory1" and so on; this passes over the
                // setting files beside them and a bare "memory".
                if (name.rfind("memory", 0) != 0 || name.size() == 6)
                    continue;
                const std::string base = "sys/devices/system/memory/" + name + "/";
                // When the online file exists its answer is final, and anything but "1" leaves the
                // block out. The state file is asked only when there is no online file.
                auto online = fs.readLine(base + "online");
                if (online ? *online == "1"
                           : fs.readLine(base + "state") == std::optional<std::string>("online"))
                    ++blocks;
            }
            // Dividing the limit instead of multiplying first keeps the product from overflowing.
            // With 128 MiB blocks, 128 of them give 16 GiB; a sum past the limit falls through to
            // MemTotal.
            if (blocks > 0 && blocks <= kMaxMemoryBytes / blockSize)
                return {blocks * blockSize, true};
        }
    }
    // MemTotal is in units of 1024 bytes, so its limit is divided by 1024 before the
    // multiplication.
    if (auto meminfo = fs.read("proc/meminfo")) {
        if (auto kb = keyedU64(*meminfo, "MemTotal");
            kb && *kb > 0 && *kb <= kMaxMemoryBytes / 1024)
            return {*kb * 1024, false};
    }
    return {};
}

QString readSystemName(RootFs& fs) {
    // The file in etc comes first. The second is tried not only when the first is missing but also
    // when its PRETTY_NAME is missing or blank.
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
    return readDmiText(fs, "product_serial").value_or(QString());
}

// Finds the btime line of proc/stat, which holds the boot moment in seconds since the Unix epoch.
// The first such line decides: if its number is malformed or not positive, the search ends with no
// boot time.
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

// Holds nothing but the root's text, so its methods share no changing state and each call sees the
// files as they are at that moment.
class LinuxDeviceFacts final : public DeviceFacts {
public:
    explicit LinuxDeviceFacts(const QString& root) : root_(root) {}

    HardwareFacts read() override {
        RootFs fs(root_);
        HardwareFacts facts;

        std::string cpuinfo;
        // The text goes into a string of its own because it is needed until the specs are read,
        // with many other reads in between.
        fs.readInto("proc/cpuinfo", cpuinfo, 4 << 20);
        facts.machine = readMachine(fs);
        // The machine must be read before this line, since vendorOf falls back to it.
        facts.cpuVendor = vendorOf(cpuinfo, facts.machine.value_or(QString()));
        facts.cpuBrand = cpuBrandFrom(cpuinfo);
        facts.modelIdentifier = readModelIdentifier(fs);
        facts.systemVendor = readDmiText(fs, "sys_vendor");
        facts.boardVendor = readDmiText(fs, "board_vendor");
        facts.boardName = readDmiText(fs, "board_name");
        facts.hostName = hostDisplayName(fs);

        std::vector<int> online;
        if (auto text = fs.readLine("sys/devices/system/cpu/online"))
            online = parseCpuList(*text);
        // With no readable online list, the vector is empty and both the logical and the physical
        // count become 0.
        facts.logicalCores = static_cast<int64_t>(online.size());
        // Listed once and used for up to three core counts below.
        const std::set<int> present = presentCpus(fs);
        facts.physicalCores = countCores(fs, online, present);
        // Hybrid processors list their performance and efficiency threads separately; other
        // processors have no such split.
        auto coreCpus = fs.readLine("sys/devices/cpu_core/cpus");
        auto atomCpus = fs.readLine("sys/devices/cpu_atom/cpus");
        // Both lists are needed for a split. One list alone says nothing about the other kind of
        // core.
        if (coreCpus && atomCpus) {
            facts.performanceCores = countCores(fs, parseCpuList(*coreCpus), present);
            facts.efficiencyCores = countCores(fs, parseCpuList(*atomCpus), present);
            // The split is reported whole or not at all: counts of 8 and 0 become 0 and 0.
            if (facts.performanceCores == 0 || facts.efficiencyCores == 0)
                facts.performanceCores = facts.efficiencyCores = 0;
        }

        const MemorySize memory = readMemorySize(fs);
        facts.memoryBytes = memory.bytes;
        facts.memoryInstalled = memory.installed;
        facts.memoryGB = static_cast<double>(memory.bytes) / kBytesPerGB;
        facts.systemName = readSystemName(fs);
        facts.serialNumber = readSerialNumber(fs);
        facts.bootTime = readBootTime(fs);
        const PciIds ids(fs);
        // This assignment replaces the whole specs value, so it must stand before the loop that
        // appends the graphics adapters.
        facts.specs = readMachineSpecsWithoutGraphics(fs, ids, cpuinfo);
        // The three lists grow together, so the same index in gpuNames, gpuKinds and
        // specs.graphics means the same controller. The name is copied before the adapter is moved
        // away.
        for (DisplayController& c : readDisplayControllers(fs, ids)) {
            facts.gpuNames.append(c.adapter.name);
            facts.gpuKinds.push_back(c.kind);
            facts.specs.graphics.push_back(std::move(c.adapter));
        }
        facts.chassisType = dmiChassisType(fs);
        // Agrees with hasInternalBattery() below, because readBattery gives a value exactly when a
        // machine battery is found, even if its figures are missing.
        facts.hasInternalBattery = facts.specs.battery.has_value();
        facts.neuralProcessors = readNeuralProcessors(fs, ids);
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
    std::optional<QString> boardVendor() override {
        RootFs fs(root_);
        return readDmiText(fs, "board_vendor");
    }
    std::optional<QString> boardName() override {
        RootFs fs(root_);
        return readDmiText(fs, "board_name");
    }
    bool hasInternalBattery() override {
        RootFs fs(root_);
        return hasMachineBattery(fs);
    }
    // Reads just the changing figures and loads no PCI names, so it does far less work than
    // read().
    std::vector<NeuralProcessorLoad> neuralProcessorLoads() override {
        RootFs fs(root_);
        return readNeuralProcessorLoads(fs);
    }

private:
    QString root_;
};

}  // namespace

std::unique_ptr<DeviceFacts> makeDeviceFacts(const QString& root) {
    return std::make_unique<LinuxDeviceFacts>(root);
}

}  // namespace velnor::platform
