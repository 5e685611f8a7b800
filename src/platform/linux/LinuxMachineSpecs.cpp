/*
 * Reads hardware details from the kernel's text files below a RootFs: clocks and caches, memory
 * modules, drives, network adapters, battery, display controllers and neural processors. The
 * readers go through folders in a fixed order and put figures through range or text checks, so a
 * missing or unbelievable one usually costs just its own field or entry. PCI devices pass through
 * deviceIdsOf, whose ids PciIds turns into names. readMachineSpecsWithoutGraphics joins most
 * parts, and its callers add the display controllers themselves, because that list also carries
 * the kind of each controller.
 */
#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>

#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/MachineSpecsReader.h"
#include "platform/linux/PciIds.h"
#include "platform/linux/SysfsText.h"

namespace velnor::platform {

namespace {

// No folder of these is listed past this many entries: a damaged or hostile tree costs no more.
constexpr size_t kMaxEntries = 256;

// Sound ranges: a figure outside them is not shown.
constexpr uint64_t kMinClockKHz = 100'000;     // 100 MHz
constexpr uint64_t kMaxClockKHz = 20'000'000;  // 20 GHz
// 2^57 bytes, or 128 PiB.
constexpr uint64_t kMaxDriveBytes = uint64_t(1) << 57;
// 2^46 bytes, or 64 TiB; it also bounds the memory figure of a neural processor.
constexpr uint64_t kMaxAdapterMemory = uint64_t(1) << 46;
// 10,000,000 Mbps, or 10 Tbps.
constexpr int64_t kMaxLinkMbps = 10'000'000;
constexpr int64_t kMaxNpuMHz = 100'000;

// The entries of a folder in name order, at most kMaxEntries of them.
std::vector<std::string> sortedEntries(RootFs& fs, std::string_view folder) {
    std::vector<std::string> names = fs.listDir(folder);
    // Sorting comes before the cut, so the same entries survive whatever order the folder lists
    // them in.
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxEntries)
        names.resize(kMaxEntries);
    return names;
}

// The number after a prefix ("accel12" gives 12); absent for any other name.
std::optional<int> numberAfter(std::string_view name, std::string_view prefix) {
    // A bare prefix without a number is refused here, so from_chars has at least one character to
    // look at.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    int n = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data() + prefix.size(), end, n);
    // The number must reach the end of the name and not be negative: "dimm0x" and "dimm-1" are
    // both refused.
    if (ec != std::errc() || ptr != end || n < 0)
        return std::nullopt;
    return n;
}

// Folders named prefix + number, in numeric order.
std::vector<std::string> numbered(RootFs& fs, std::string_view folder, std::string_view prefix) {
    std::vector<std::pair<int, std::string>> found;
    for (std::string& name : sortedEntries(fs, folder))
        if (auto n = numberAfter(name, prefix))
            found.emplace_back(*n, std::move(name));
    // Pairs sort by number first. By name alone "policy10" would stand before "policy2"; here 2
    // comes before 10.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [n, name] : found)
        names.push_back(std::move(name));
    return names;
}

// ---- Processor ----------------------------------------------------------------------------------

std::optional<int64_t> clockMHz(RootFs& fs, const std::string& path) {
    // The kernel gives kHz, and adding 500 rounds to the nearest MHz: 2,999,600 becomes 3000
    // instead of 2999. The range is checked before rounding.
    const auto khz = readCount(fs, path);
    if (!khz || *khz < kMinClockKHz || *khz > kMaxClockKHz)
        return std::nullopt;
    return static_cast<int64_t>((*khz + 500) / 1000);
}

// A cache size as the kernel writes it: "48K", "2048K", "32M".
std::optional<uint64_t> cacheBytes(std::string_view text) {
    text = trim(text);
    uint64_t scale = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
                scale = 1024;
                break;
            case 'M':
                scale = 1024 * 1024;
                break;
            case 'G':
                scale = 1024 * 1024 * 1024;
                break;
            default:
                break;
        }
        // The unit letter is removed only when it was recognised. With any other ending it stays,
        // and the text then fails to parse as a number.
        if (scale != 1)
            text.remove_suffix(1);
    }
    const auto n = parseU64(text);
    // The cap of 4 GiB is divided by the unit before comparing, so the product cannot overflow.
    // For "32M" the limit is 4096, and 32 gives 33,554,432 bytes.
    if (!n || *n == 0 || *n > (uint64_t(4) << 30) / scale)
        return std::nullopt;
    return *n * scale;
}

void readCaches(RootFs& fs, ProcessorSpecs& cpu) {
    // Only cpu0 is asked, so these are the sizes of the single caches that processor uses, not
    // sums over all cores.
    const std::string folder = "sys/devices/system/cpu/cpu0/cache";
    for (const std::string& index : numbered(fs, folder, "index")) {
        const std::string base = folder + "/" + index + "/";
        const auto level = readFirstLine(fs, base + "level");
        const auto type = readFirstLine(fs, base + "type");
        const auto size = readFirstLine(fs, base + "size");
        // Level, type and size are all needed to know which field a size belongs to.
        if (!level || !type || !size)
            continue;
        const auto bytes = cacheBytes(*size);
        if (!bytes)
            continue;
        // Type matters only at level 1, where data and instructions have separate caches; at
        // levels 2 and 3 the level alone decides.
        if (*level == "1" && *type == "Data")
            cpu.l1DataBytes = bytes;
        else if (*level == "1" && *type == "Instruction")
            cpu.l1InstructionBytes = bytes;
        else if (*level == "2")
            cpu.l2Bytes = bytes;
        else if (*level == "3")
            cpu.l3Bytes = bytes;
    }
}

ProcessorSpecs readProcessor(RootFs& fs, std::string_view cpuinfo) {
    ProcessorSpecs cpu;
    // Not every frequency driver offers this file, so the base clock is often absent.
    cpu.baseClockMHz = clockMHz(fs, "sys/devices/system/cpu/cpu0/cpufreq/base_frequency");
    // The highest limit of any policy: on hybrid processors the big cores clock higher.
    for (const std::string& policy : numbered(fs, "sys/devices/system/cpu/cpufreq", "policy")) {
        const auto mhz =
            clockMHz(fs, "sys/devices/system/cpu/cpufreq/" + policy + "/cpuinfo_max_freq");
        // Limits of 3,800,000 and 5,000,000 kHz in two policies give 5000, whichever comes first.
        if (mhz && (!cpu.maxClockMHz || *mhz > *cpu.maxClockMHz))
            cpu.maxClockMHz = mhz;
    }
    // Used only when no policy gave a believable limit.
    if (!cpu.maxClockMHz)
        cpu.maxClockMHz = clockMHz(fs, "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    readCaches(fs, cpu);
    cpu.x86Level = x86LevelOf(cpuinfo);
    return cpu;
}

// ---- Memory -------------------------------------------------------------------------------------

MemorySpecs readMemory(RootFs& fs) {
    MemorySpecs memory;
    std::set<QString> types;
    const std::string edac = "sys/devices/system/edac/mc";
    for (const std::string& mc : numbered(fs, edac, "mc")) {
        for (const std::string& dimm : sortedEntries(fs, edac + "/" + mc)) {
            // Depending on the controller, the entries are named by module or by rank; other files
            // in the folder are skipped.
            if (!numberAfter(dimm, "dimm") && !numberAfter(dimm, "rank"))
                continue;
            const std::string base = edac + "/" + mc + "/" + dimm + "/";
            const auto megabytes = readCount(fs, base + "dimm_size");
            // An empty slot is listed with size 0.
            if (!megabytes || *megabytes == 0)
                continue;
            // Counted before the type is looked at, so a module of unknown type still counts.
            ++memory.modules;
            auto type = readSysfsText(fs, base + "dimm_mem_type", 64);
            if (!type || type->compare(u"Unknown", Qt::CaseInsensitive) == 0 || *type == u"Empty" ||
                *type == u"Reserved")
                continue;
            // "Unbuffered-DDR4", "Load-Reduced-DDR4-RAM": words, without the trailing RAM.
            QString words = type->replace(u'-', u' ');
            // The hyphens are already spaces here, so the ending is " RAM" with a space:
            // "Load-Reduced-DDR4-RAM" ends as "Load Reduced DDR4".
            if (words.endsWith(QStringLiteral(" RAM")))
                words.chop(4);
            types.insert(words);
        }
    }
    // Modules of different kinds name no one type.
    if (types.size() == 1)
        memory.type = *types.begin();
    return memory;
}

// ---- Storage ------------------------------------------------------------------------------------

bool isVirtualBlockName(const std::string& name) {
    // These names belong to loop, memory, mapped, array, network, optical and floppy devices. The
    // test is for the start of the name, so "sr0" matches and "sda" does not.
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "nbd", "sr", "fd", "zd"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    // The boot and replay-protected areas of an eMMC chip are listed beside it.
    return name.find("boot") != std::string::npos || name.find("rpmb") != std::string::npos;
}

// Lists the physical drives. A drive without a believable size is left out, while a missing model
// or kind still leaves it in the list.
std::vector<StorageDevice> readStorage(RootFs& fs) {
    std::vector<StorageDevice> drives;
    for (const std::string& name : sortedEntries(fs, "sys/block")) {
        if (isVirtualBlockName(name))
            continue;
        const std::string base = "sys/block/" + name + "/";
        // The entry is a link whose target shows where the device hangs, such as below "/virtual/"
        // or "/usb1/". With no link the path is empty and neither test matches.
        const std::string path = fs.readLink("sys/block/" + name).value_or(std::string());
        if (path.find("/virtual/") != std::string::npos)
            continue;
        // The kernel counts in units of 512 bytes whatever the drive's own sector size:
        // 1,953,525,168 gives 1,000,204,886,016 bytes. Dividing the limit keeps that product in
        // range.
        const auto sectors = readCount(fs, base + "size");
        if (!sectors || *sectors == 0 || *sectors > kMaxDriveBytes / 512)
            continue;
        StorageDevice drive;
        drive.name = QString::fromStdString(name);
        drive.bytes = *sectors * 512;
        // SCSI and NVMe drives name their model; memory cards their product.
        auto model = readSysfsText(fs, base + "device/model", 128);
        if (!model)
            model = readSysfsText(fs, base + "device/name", 128);
        drive.model = model.value_or(QString());
        const auto rotational = readFirstLine(fs, base + "queue/rotational");
        const auto sdType = readFirstLine(fs, base + "device/type");
        // The order of these tests matters. A USB disk also reports whether it rotates, so
        // removable must be settled first, and nvme comes before the ssd test it would otherwise
        // meet. When no test matches, the kind keeps its default.
        if (readFirstLine(fs, base + "removable") == std::optional<std::string>("1") ||
            path.find("/usb") != std::string::npos || sdType == std::optional<std::string>("SD"))
            drive.kind = StorageKind::removable;
        else if (name.rfind("nvme", 0) == 0)
            drive.kind = StorageKind::nvme;
        else if (rotational == std::optional<std::string>("1"))
            drive.kind = StorageKind::hdd;
        else if (rotational == std::optional<std::string>("0"))
            drive.kind = StorageKind::ssd;
        drives.push_back(std::move(drive));
    }
    return drives;
}

// ---- PCI devices --------------------------------------------------------------------------------

// What a device folder tells of itself, from one read of its uevent.
struct DeviceIds {
    QString driver;                                          // empty when none is bound
    std::optional<std::pair<std::string, std::string>> pci;  // vendor and device
};

// The driver bound to a device folder (DRIVER= of its uevent, else the target of its driver
// link) and its PCI vendor and device (PCI_ID= of its uevent, else its id files).
DeviceIds deviceIdsOf(RootFs& fs, const std::string& folder) {
    DeviceIds ids;
    // Kept apart from the driver text because a DRIVER line may hold text that sysfsText refuses.
    // The driver is then left empty and the link is not consulted.
    bool driverKnown = false;
    if (auto uevent = fs.read(folder + "/uevent", 16 * 1024)) {
        if (auto driver = keyedValue(*uevent, "DRIVER")) {
            ids.driver = sysfsText(*driver, 64).value_or(QString());
            driverKnown = true;
        }
        if (auto id = keyedValue(*uevent, "PCI_ID")) {
            // The value has the form "vendor:device"; without a colon it is ignored and the id
            // files are tried below.
            const size_t colon = id->find(':');
            if (colon != std::string_view::npos)
                ids.pci =
                    std::make_pair(pciHex(id->substr(0, colon)), pciHex(id->substr(colon + 1)));
        }
    }
    if (!driverKnown) {
        // The last part of the target is the driver's name: "../../bus/pci/drivers/nvme" gives
        // "nvme".
        if (auto link = fs.readLink(folder + "/driver"))
            ids.driver = sysfsText(lastComponent(*link), 64).value_or(QString());
    }
    // Both files are needed, as half an id names no device. The texts are not checked here;
    // callers do that with isHexId.
    if (!ids.pci) {
        auto vendor = readFirstLine(fs, folder + "/vendor");
        auto device = readFirstLine(fs, folder + "/device");
        if (vendor && device)
            ids.pci = std::make_pair(pciHex(*vendor), pciHex(*device));
    }
    return ids;
}

// Exactly four hexadecimal digits, so "8086" passes, while "0x8086" and the empty text do not.
bool isHexId(const std::string& id) {
    return id.size() == 4 &&
           std::all_of(id.begin(), id.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

// ---- Network ------------------------------------------------------------------------------------

NetworkKind networkKind(LinkKind kind) {
    switch (kind) {
        case LinkKind::wifi:
            return NetworkKind::wifi;
        case LinkKind::cellular:
            return NetworkKind::cellular;
        case LinkKind::ethernet:
            return NetworkKind::ethernet;
        // Links of any other kind are reported as unknown.
        case LinkKind::other:
            break;
    }
    return NetworkKind::unknown;
}

// Lists the network interfaces backed by a device. One without PCI ids, such as a USB adapter, is
// still listed, with an empty model.
std::vector<NetworkAdapter> readNetwork(RootFs& fs, const PciIds& ids) {
    std::vector<NetworkAdapter> adapters;
    for (const std::string& name : sortedEntries(fs, "sys/class/net")) {
        const std::string base = "sys/class/net/" + name + "/";
        // Loopback, bridges, tunnels and the virtual ends of containers have no device.
        if (!fs.exists(base + "device"))
            continue;
        // An interface whose name does not pass as text is left out altogether.
        auto interface = sysfsText(name, 64);
        if (!interface)
            continue;
        NetworkAdapter adapter;
        adapter.interface = *interface;
        adapter.kind = networkKind(linkKind(fs, name));
        DeviceIds device = deviceIdsOf(fs, base + "device");
        adapter.driver = std::move(device.driver);
        if (device.pci && isHexId(device.pci->first))
            adapter.model =
                ids.deviceName(device.pci->first, device.pci->second).value_or(QString());
        // A link that is down has no valid speed, so the file is read only when the state is "up".
        // The kernel may also report -1 for an unknown speed, which the test for a positive number
        // removes.
        if (readFirstLine(fs, base + "operstate") == std::optional<std::string>("up")) {
            const auto speed = fs.readInt(base + "speed");
            if (speed && *speed > 0 && *speed <= kMaxLinkMbps)
                adapter.linkMbps = *speed;
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

// ---- Battery ------------------------------------------------------------------------------------

// The figures of one power supply: a file of the supply, else the same figure from its uevent.
// The uevent is read only when a file is missing: it holds every figure of the supply, and a
// wireless peripheral answers a read of its charge with a radio round trip.
class SupplyAttributes {
public:
    // The reference is kept, so the RootFs must outlive this object.
    SupplyAttributes(RootFs& fs, std::string base) : fs_(fs), base_(std::move(base)) {}

    std::optional<std::string> operator()(const std::string& file, std::string_view key) {
        if (auto value = readFirstLine(fs_, base_ + file))
            return value;
        // Read at most once per object. A failed read is stored as empty text, so it is not tried
        // again. The copy is needed because read() hands out a view and later reads follow.
        if (!uevent_)
            uevent_ =
                std::string(fs_.read(base_ + "uevent", 16 * 1024).value_or(std::string_view{}));
        if (auto value = keyedValue(*uevent_, key))
            return std::string(*value);
        return std::nullopt;
    }

private:
    RootFs& fs_;
    std::string base_;
    std::optional<std::string> uevent_;
};

// The first battery of the machine itself: not a peripheral's, and present.
std::optional<SupplyAttributes> machineBattery(RootFs& fs) {
    for (const std::string& name : sortedEntries(fs, "sys/class/power_supply")) {
        SupplyAttributes attribute(fs, "sys/class/power_supply/" + name + "/");
        // The type must be known to be a battery. Scope and presence below are looser: when they
        // are missing, the battery still counts.
        if (attribute("type", "POWER_SUPPLY_TYPE") != std::optional<std::string>("Battery"))
            continue;
        if (attribute("scope", "POWER_SUPPLY_SCOPE") == std::optional<std::string>("Device"))
            continue;
        if (attribute("present", "POWER_SUPPLY_PRESENT") == std::optional<std::string>("0"))
            continue;
        return attribute;
    }
    return std::nullopt;
}

std::optional<BatterySpecs> readBattery(RootFs& fs) {
    std::optional<SupplyAttributes> attribute = machineBattery(fs);
    if (!attribute)
        return std::nullopt;
    // Gives a whole number, or nothing when the value is missing in both places or malformed.
    auto number = [&](const std::string& file, std::string_view key) {
        auto text = (*attribute)(file, key);
        return text ? parseU64(*text) : std::nullopt;
    };
    BatterySpecs battery;
    double wattHours = 0;
    // Energy is in microwatt-hours: 57,000,000 gives 57 Wh. It is preferred because it needs no
    // voltage.
    if (auto energy = number("energy_full_design", "POWER_SUPPLY_ENERGY_FULL_DESIGN"))
        wattHours = static_cast<double>(*energy) / 1e6;
    else if (auto charge = number("charge_full_design", "POWER_SUPPLY_CHARGE_FULL_DESIGN")) {
        // Charge in microampere-hours needs the voltage in microvolts: 5,000,000 and 11,400,000
        // give 5 × 11.4 = 57 Wh. Without a voltage the figure stays 0 and is dropped below.
        if (auto volts = number("voltage_min_design", "POWER_SUPPLY_VOLTAGE_MIN_DESIGN"))
            wattHours = static_cast<double>(*charge) / 1e6 * static_cast<double>(*volts) / 1e6;
    }
    // This also removes the starting 0, so an unknown capacity stays absent.
    if (wattHours >= 1 && wattHours <= 10'000)
        battery.designWattHours = wattHours;
    auto text = [&](const std::string& file, std::string_view key) {
        auto value = (*attribute)(file, key);
        auto sound = value ? sysfsText(*value, 64) : std::nullopt;
        // Text that firmware leaves as a filler is treated like a missing value.
        return sound && !isFirmwarePlaceholder(*sound) ? *sound : QString();
    };
    battery.chemistry = text("technology", "POWER_SUPPLY_TECHNOLOGY");
    battery.manufacturer = text("manufacturer", "POWER_SUPPLY_MANUFACTURER");
    return battery;
}

// "0000:0b:00.0" without its function: the slot address the kernel lists under pci/slots.
std::string slotAddress(const std::string& address) {
    // The kernel lists slots without a function, so the address has to lose its own to be
    // comparable: "0000:0b:00.0" becomes "0000:0b:00".
    const size_t dot = address.rfind('.');
    return dot == std::string::npos ? address : address.substr(0, dot);
}

// The kind of a display controller, only from a sure signal: an Intel controller on the root
// bus is the processor's own graphics; an NVIDIA controller, or any controller in a PCI slot,
// is a separate card. Everything else (AMD graphics on an internal bridge, virtual adapters)
// stays unknown.
std::optional<GPUKind> gpuKind(const std::string& address, const std::string& vendor,
                               const std::set<std::string>& cardSlots) {
    // The slot test comes first, so an Intel controller in a slot is a separate card before its
    // vendor is looked at.
    if (cardSlots.count(slotAddress(address)))
        return GPUKind::discrete;
    if (vendor == "10de")
        return GPUKind::discrete;
    // Domain and bus "xxxx:00:": the bus the processor's own devices sit on.
    const size_t colon = address.find(':');
    // Compares the four characters from the first colon on. "0000:00:02.0" has ":00:" there and
    // matches; "0000:0b:00.0" has ":0b:" and does not.
    const bool rootBus = colon != std::string::npos && address.compare(colon, 4, ":00:") == 0;
    if (vendor == "8086" && rootBus)
        return GPUKind::integrated;
    return std::nullopt;
}

}  // namespace

// Finds the x86-64 level, 1 to 4, from the processor flags. The levels build on each other, so the
// tests go upwards and the first missing flag ends the search at the level below. With everything
// up to avx2's group but no avx512f, the result is 3. Without a flags field, or without the basic
// 64-bit set, there is no level.
std::optional<int> x86LevelOf(std::string_view cpuinfo) {
    const std::optional<std::string_view> flags = cpuInfoField(cpuinfo, "flags");
    if (!flags)
        return std::nullopt;
    // Whole flags are stored, so "sse2" cannot stand for "sse". They are views into cpuinfo, which
    // must stay alive during the call.
    std::set<std::string_view> has;
    std::string_view list = *flags;
    for (std::string_view flag = nextToken(list); !flag.empty(); flag = nextToken(list))
        has.insert(flag);
    auto all = [&has](std::initializer_list<std::string_view> needed) {
        return std::all_of(needed.begin(), needed.end(),
                           [&has](std::string_view f) { return has.count(f) > 0; });
    };
    if (!all({"lm", "cmov", "cx8", "fpu", "fxsr", "mmx", "syscall", "sse", "sse2"}))
        return std::nullopt;
    // The kernel writes SSE3 as "pni", so looking for "sse3" would find nothing.
    if (!all({"cx16", "lahf_lm", "popcnt", "pni", "sse4_1", "sse4_2", "ssse3"}))
        return 1;
    // The kernel's "abm" flag stands for the LZCNT instruction here.
    if (!all({"avx", "avx2", "bmi1", "bmi2", "f16c", "fma", "abm", "movbe", "xsave"}))
        return 2;
    if (!all({"avx512f", "avx512bw", "avx512cd", "avx512dq", "avx512vl"}))
        return 3;
    return 4;
}

bool hasMachineBattery(RootFs& fs) {
    return machineBattery(fs).has_value();
}

// Works in three passes: collect the display devices, collect the slot addresses, then build the
// result. The sort between them is stable, so controllers other than the primary one keep their
// address order, and list positions are repeatable for the same tree.
std::vector<DisplayController> readDisplayControllers(RootFs& fs, const PciIds& ids) {
    struct Found {
        bool primary;
        std::string address, vendor, device;
        QString driver;
    };
    std::vector<Found> found;
    for (const std::string& address : sortedEntries(fs, "sys/bus/pci/devices")) {
        const std::string base = "sys/bus/pci/devices/" + address;
        const auto cls = readFirstLine(fs, base + "/class");
        // A class code has six hexadecimal digits, and the first two are 03 for display
        // controllers, as in "030000".
        if (!cls || pciHex(*cls).size() != 6 || pciHex(*cls).rfind("03", 0) != 0)
            continue;
        DeviceIds device = deviceIdsOf(fs, base);
        // Both ids must be sound, because they also serve as the name when the id list has none.
        if (!device.pci || !isHexId(device.pci->first) || !isHexId(device.pci->second))
            continue;
        found.push_back({readFirstLine(fs, base + "/boot_vga") == std::optional<std::string>("1"),
                         address, device.pci->first, device.pci->second, std::move(device.driver)});
    }
    std::set<std::string> cardSlots;
    for (const std::string& slot : sortedEntries(fs, "sys/bus/pci/slots"))
        if (auto address = readFirstLine(fs, "sys/bus/pci/slots/" + slot + "/address"))
            cardSlots.insert(pciHex(*address));
    // The controller the firmware shows its console on comes first.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.primary && !b.primary; });
    std::vector<DisplayController> list;
    for (const Found& f : found) {
        const std::string base = "sys/bus/pci/devices/" + f.address;
        DisplayController c;
        // An unlisted device is shown by its ids in the form "vendor:device", so the name is not
        // left empty.
        c.adapter.name = ids.deviceName(f.vendor, f.device)
                             .value_or(QString::fromStdString(f.vendor + ':' + f.device));
        c.adapter.driver = f.driver;
        // Only some drivers, such as amdgpu, offer this file. Sizes below 1 MiB or above the limit
        // leave the memory absent.
        if (auto vram = readCount(fs, base + "/mem_info_vram_total");
            vram && *vram >= (1u << 20) && *vram <= kMaxAdapterMemory)
            c.adapter.memoryBytes = vram;
        c.kind = gpuKind(f.address, f.vendor, cardSlots);
        list.push_back(std::move(c));
    }
    return list;
}

// Fills every part but graphics, which the caller appends. The cpuinfo text is passed in so that a
// caller which has already read it need not do so again.
MachineSpecs readMachineSpecsWithoutGraphics(RootFs& fs, const PciIds& ids,
                                             std::string_view cpuinfo) {
    MachineSpecs specs;
    specs.processor = readProcessor(fs, cpuinfo);
    specs.memory = readMemory(fs);
    specs.storage = readStorage(fs);
    specs.network = readNetwork(fs, ids);
    specs.battery = readBattery(fs);
    specs.firmware.vendor = readDmiText(fs, "bios_vendor").value_or(QString());
    specs.firmware.version = readDmiText(fs, "bios_version").value_or(QString());
    specs.firmware.date = readDmiText(fs, "bios_date").value_or(QString());
    specs.kernel = readSysfsText(fs, "proc/sys/kernel/osrelease", 128).value_or(QString());
    return specs;
}

namespace {

// What a neural processor's driver keeps current under `device`; a file that is missing or
// holds no believable figure gives none.
NeuralProcessorLoad readNeuralLoad(RootFs& fs, const std::string& device) {
    NeuralProcessorLoad load;
    // The first file that can be read decides. If its figure is too large, the clock stays absent
    // and the older file is not asked.
    if (auto mhz = readCount(fs, device + "/freq/current_freq"))
        load.clockMHz =
            *mhz <= uint64_t(kMaxNpuMHz) ? std::optional<int64_t>(int64_t(*mhz)) : std::nullopt;
    else if (auto legacy = readCount(fs, device + "/npu_current_frequency_mhz"))
        load.clockMHz = *legacy <= uint64_t(kMaxNpuMHz) ? std::optional<int64_t>(int64_t(*legacy))
                                                        : std::nullopt;
    // This is a running total, so a load comes from two readings: a growth of 200,000 within one
    // second means 20 percent busy.
    if (auto busy = readCount(fs, device + "/npu_busy_time_us"); busy && *busy < (1ull << 62))
        load.busyMicroseconds = busy;
    if (auto bytes = readCount(fs, device + "/npu_memory_utilization");
        bytes && *bytes <= kMaxAdapterMemory)
        load.memoryBytes = bytes;
    return load;
}

}  // namespace

// Describes each accelerator in numeric order, with its fixed facts and its current load. A device
// with no known name or figures is still listed under its node name.
std::vector<NeuralProcessor> readNeuralProcessors(RootFs& fs, const PciIds& ids) {
    std::vector<NeuralProcessor> list;
    for (const std::string& node : numbered(fs, "sys/class/accel", "accel")) {
        const std::string device = "sys/class/accel/" + node + "/device";
        NeuralProcessor npu;
        npu.node = QString::fromStdString(node);
        DeviceIds found = deviceIdsOf(fs, device);
        npu.driver = std::move(found.driver);
        if (found.pci && isHexId(found.pci->first))
            npu.name = ids.deviceName(found.pci->first, found.pci->second).value_or(QString());
        // Some drivers give their own name for the device, which serves when the id list has none.
        if (npu.name.isEmpty())
            npu.name = readSysfsText(fs, device + "/vbnv", 64).value_or(QString());
        for (const char* file : {"freq/hw_max_freq", "npu_max_frequency_mhz"}) {
            if (auto value = readCount(fs, device + "/" + file)) {
                if (*value >= 1 && *value <= uint64_t(kMaxNpuMHz))
                    npu.maxClockMHz = int64_t(*value);
                // The loop stops at the first file that gives a number, even one out of range, so
                // the two sources are not mixed.
                break;
            }
        }
        // The same helper serves the repeated load readings, so both lists apply the same limits.
        NeuralProcessorLoad load = readNeuralLoad(fs, device);
        npu.clockMHz = load.clockMHz;
        npu.busyMicroseconds = load.busyMicroseconds;
        npu.memoryBytes = load.memoryBytes;
        list.push_back(std::move(npu));
    }
    return list;
}

std::vector<NeuralProcessorLoad> readNeuralProcessorLoads(RootFs& fs) {
    std::vector<NeuralProcessorLoad> list;
    for (const std::string& node : numbered(fs, "sys/class/accel", "accel")) {
        NeuralProcessorLoad load = readNeuralLoad(fs, "sys/class/accel/" + node + "/device");
        // readNeuralLoad does not set the node. It is filled in here so a caller can match a load
        // to its processor by name, not by position, should a device come or go.
        load.node = QString::fromStdString(node);
        list.push_back(std::move(load));
    }
    return list;
}

MachineSpecs readMachineSpecs(const QString& root) {
    RootFs fs(root);
    const PciIds ids(fs);
    std::string cpuinfo;
    // The string must live as long as the call below, which only gets a view of it.
    fs.readInto("proc/cpuinfo", cpuinfo, 4 << 20);
    MachineSpecs specs = readMachineSpecsWithoutGraphics(fs, ids, cpuinfo);
    // Keeps just the adapter; the kind of each controller is dropped here.
    for (DisplayController& c : readDisplayControllers(fs, ids))
        specs.graphics.push_back(std::move(c.adapter));
    return specs;
}

std::vector<NeuralProcessor> readNeuralProcessors(const QString& root) {
    RootFs fs(root);
    const PciIds ids(fs);
    return readNeuralProcessors(fs, ids);
}

// Loads no PCI names, unlike the overload for full descriptions, which makes it the lighter one
// for repeated readings.
std::vector<NeuralProcessorLoad> readNeuralProcessorLoads(const QString& root) {
    RootFs fs(root);
    return readNeuralProcessorLoads(fs);
}

}  // namespace velnor::platform
