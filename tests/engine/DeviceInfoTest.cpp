/*
 * Checks how hardware and system facts are collected into a DeviceInfo value and what is then
 * derived from it: names, labels, a symbol, the memory total and the uptime. DeviceInfo::gather
 * takes either the root of a file tree or a facts source, so the tests feed it captured machines,
 * small trees written on the spot, or a fake source that counts its reads. The derived texts
 * depend on the value's fields, which lets several tests fill in a DeviceInfo by hand.
 * DeviceInfoService holds one such value: it is empty until refresh gathers, and infoChanged fires
 * when a gathering differs from the value held. In the service tests VirtualTime stands for the
 * clock, so time passes only through advance or shiftWall.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <limits>
#include <set>

#include "engine/DeviceInfoService.h"
#include "engine/ModelNames.h"
#include "platform/HardwareChanges.h"
#include "support/FakeDeviceFacts.h"
#include "support/Fixtures.h"
#include "support/TempRoot.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor::engine;
using velnor::test::fixture;
using velnor::test::TempRoot;
using velnor::test::VirtualTime;

namespace {}  // namespace

TEST(DeviceInfo, GathersTheFactsOfEachCapturedMachine) {
    // One row holds what gather must give for one tree. The entries of gpuKinds pair by position
    // with those of gpus, and an empty optional means the tree gives no sure answer, which differs
    // from a known value.
    struct Expected {
        const char* machine;
        QString identifier, title, brand, architecture;
        int64_t physical, logical, performance, efficiency;
        uint64_t memoryBytes;
        bool memoryInstalled;
        QString system;
        QStringList gpus;
        QString serial;
        std::vector<std::optional<GPUKind>> gpuKinds;
        std::optional<int> chassis;
        const char* symbol;
    };
    const Expected machines[] = {
        {"laptop",
         "Laptop (13th Gen Intel Core)",
         "Framework Laptop (13th Gen Intel Core)",  // the vendor before the product name
         "13th Gen Intel(R) Core(TM) i3-1315U",
         "Intel (x86_64)",
         6,
         8,
         2,  // a hybrid processor
         4,
         16'494'075'904,  // no memory blocks: the kernel's total as it stands
         false,
         "Fedora Linux 41 (Workstation Edition)",
         {"Intel Iris Xe Graphics", "AMD Radeon RX 5500/5500M / Pro 5500M"},
         "FRANDGCP0000000000",
         // The Intel graphics on the root bus is the processor's; the Radeon behind a bridge
         // carries no sure sign.
         {GPUKind::integrated, std::nullopt},
         10,
         "laptopcomputer"},
        {"desktop",
         "",  // the firmware's placeholder name is no identifier
         "ASUSTeK COMPUTER ROG STRIX B550-F GAMING",  // so the board names the machine
         "AMD Ryzen 7 5800X 8-Core Processor",
         "AMD (x86_64)",
         8,
         16,
         0,  // no performance and efficiency cores
         0,
         68'719'476'736,  // the online memory blocks
         true,
         "Debian GNU/Linux 12 (bookworm)",
         {"AMD Radeon RX 6800/6800 XT / 6900 XT"},
         "",
         {GPUKind::discrete},  // in a PCI slot
         3,
         "desktopcomputer"},
        {"vm",
         "Standard PC (Q35 + ICH9, 2009)",
         "QEMU Standard PC (Q35 + ICH9, 2009)",
         "Intel Xeon Processor (Icelake)",
         "Intel (x86_64)",
         4,
         4,
         0,
         0,
         4'294'967'296,
         true,
         "Ubuntu 24.04.1 LTS",
         {"1af4:1050"},  // no pci.ids: vendor and device in hex
         "",
         {std::nullopt},  // a virtual adapter
         std::nullopt,    // no chassis file
         "desktopcomputer"},
    };
    for (const Expected& e : machines) {
        SCOPED_TRACE(e.machine);
        // The fixture folder acts as the root of the file system, so the result depends on the
        // captured files and not on the computer running the test.
        const DeviceInfo info = DeviceInfo::gather(fixture(e.machine));
        EXPECT_EQ(info.modelIdentifier, e.identifier);
        EXPECT_EQ(info.modelName, e.identifier);  // not in the table: its own marketing name
        EXPECT_EQ(info.title, e.title);
        EXPECT_EQ(info.cpuBrand, e.brand);
        EXPECT_EQ(info.cpuArchitecture, e.architecture);
        EXPECT_EQ(info.physicalCores, e.physical);
        EXPECT_EQ(info.logicalCores, e.logical);
        EXPECT_EQ(info.performanceCores, e.performance);
        EXPECT_EQ(info.efficiencyCores, e.efficiency);
        EXPECT_EQ(info.memoryBytes, e.memoryBytes);
        EXPECT_EQ(info.memoryInstalled, e.memoryInstalled);
        // The argument is the kernel's total, used as a fallback. Passing 1 makes a wrong choice
        // obvious, because no row expects a single byte.
        EXPECT_EQ(info.memoryTotalBytes(1), e.memoryBytes);  // the facts' total wins
        // The size is in units of 2^30 bytes and keeps its fraction: the desktop's 68,719,476,736
        // bytes give exactly 64, while the laptop's total gives about 15.36.
        EXPECT_DOUBLE_EQ(info.memoryGB, double(e.memoryBytes) / (1 << 30));
        EXPECT_EQ(info.macOSVersion, e.system);
        EXPECT_EQ(info.gpuNames, e.gpus);
        EXPECT_EQ(info.serialNumber, e.serial);
        // This must stop the test on an empty boot time, since the next line dereferences the
        // optional.
        ASSERT_TRUE(info.bootTime);
        // The three trees share this boot time, and the service tests further down rely on
        // VirtualTime starting at the same moment.
        EXPECT_EQ(info.bootTime->toSecsSinceEpoch(), 1'765'000'000);
        EXPECT_EQ(info.gpuKinds, e.gpuKinds);
        EXPECT_EQ(info.chassisType, e.chassis);
        EXPECT_EQ(info.symbolName(), QString::fromUtf8(e.symbol));
        EXPECT_FALSE(info.isAppleSilicon);
        EXPECT_FALSE(info.hasNeuralEngine);
        EXPECT_EQ(info.neuralEngineCores, 0);
        EXPECT_EQ(info.neuralEngineTOPS, 0.0);
        EXPECT_TRUE(info.neuralEngineGeneration.isEmpty());
    }
}

// Each source here is present but unusable, or absent altogether. Gathering must still return a
// complete value with zeros, empty texts and fixed fallback names.
TEST(DeviceInfo, MissingOrGarbageSourcesGiveTheFallbacks) {
    TempRoot root;
    root.write("sys/class/dmi/id/product_name", "   \t \n");  // blanks only: absent
    root.write("proc/stat", "cpu  1 2 3 4\nbtime x\n");
    root.write("proc/meminfo", "MemTotal: lots kB\n");
    root.write("sys/devices/system/cpu/online", "garbage\n");
    root.write("sys/devices/system/memory/block_size_bytes", "zz\n");
    // A PCI device that is no display controller. The bus folder therefore exists and gets
    // scanned, yet adds no GPU; the empty root at the end covers a missing bus.
    root.write("sys/bus/pci/devices/0000:00:1f.3/class", "0x040300\n");
    const DeviceInfo info = DeviceInfo::gather(root.path());
    EXPECT_EQ(info.modelIdentifier, QString());
    EXPECT_EQ(info.modelName, QString());
    EXPECT_EQ(info.cpuBrand, QStringLiteral("Apple"));  // nothing names the processor
    EXPECT_EQ(info.logicalCores, 0);
    EXPECT_EQ(info.physicalCores, 0);
    EXPECT_EQ(info.memoryGB, 0.0);
    EXPECT_EQ(info.memoryTotalBytes(), 0u);
    EXPECT_EQ(info.macOSVersion, QStringLiteral("Linux"));
    EXPECT_EQ(info.gpuNames, QStringList{});  // no display controller, and no GPU named
    EXPECT_EQ(info.gpuKinds.size(), 0u);
    EXPECT_FALSE(info.bootTime);
    // The same blank product name reads differently in the two interfaces: sysctlString reports it
    // as absent, while gather turns the absence into an empty string.
    EXPECT_EQ(DeviceInfoService::sysctlString(QStringLiteral("hw.model"), root.path()),
              std::nullopt);

    TempRoot empty;
    EXPECT_EQ(DeviceInfo::gather(empty.path()).gpuNames, QStringList{});  // no PCI bus
}

TEST(DeviceInfo, CoreCountsReadOnlyTheProcessorsThatExist) {
    // A damaged list naming 4,096 processors on a machine with four: the count comes from the
    // four, and the other names cost no reads (they have no folder to read from).
    TempRoot root;
    // This list alone sets the logical count, so 0-4095 gives 4096 below even though just four
    // processor folders exist.
    root.write("sys/devices/system/cpu/online", "0-4095\n");
    root.write("sys/devices/cpu_core/cpus", "0-4095\n");
    root.write("sys/devices/cpu_atom/cpus", "2-3\n");
    // Processors with the same sibling list are threads of one core. Processors 0 and 1 both say
    // 0-1, so the distinct lists are 0-1, 2 and 3, which makes three physical cores.
    const char* siblings[] = {"0-1", "0-1", "2", "3"};
    for (int cpu = 0; cpu < 4; ++cpu)
        root.write(QStringLiteral("sys/devices/system/cpu/cpu%1/topology/core_cpus_list").arg(cpu),
                   QByteArray(siblings[cpu]) + "\n");
    // The cpufreq and cpuidle folders sit beside cpu0 to cpu3 and start with the same letters, but
    // no number follows. They must not be taken for processors, or the core counts would go wrong.
    root.write("sys/devices/system/cpu/cpufreq/boost", "1\n");
    root.write("sys/devices/system/cpu/cpuidle/current_driver", "intel_idle\n");
    const DeviceInfo info = DeviceInfo::gather(root.path());
    EXPECT_EQ(info.logicalCores, 4096);
    EXPECT_EQ(info.physicalCores, 3);
    // The two kinds are counted separately, each from its own list. The cpu_core list covers all
    // four existing processors and gives 3 cores; cpu_atom covers 2 and 3 and gives 2. With these
    // overlapping lists the sum is 5, more than the physical count.
    EXPECT_EQ(info.performanceCores, 3);
    EXPECT_EQ(info.efficiencyCores, 2);
}

TEST(DeviceInfo, DeviceTreeBoardsNameThemselvesAndTheirArchitecture) {
    TempRoot root;
    // The length is passed because the text ends in a NUL byte, as device tree strings do: 30
    // characters plus the NUL make 31. The identifier expected below has no NUL, so the reader has
    // to strip it.
    root.write("proc/device-tree/model", QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    root.write("proc/sys/kernel/arch", "aarch64\n");
    // There is no model name line here, which is what forces the brand to fall back to the machine
    // architecture.
    root.write("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n");
    const DeviceInfo info = DeviceInfo::gather(root.path());
    EXPECT_EQ(info.modelIdentifier, QStringLiteral("Raspberry Pi 4 Model B Rev 1.4"));
    EXPECT_EQ(info.cpuBrand, QStringLiteral("aarch64"));  // no brand: the machine architecture
    EXPECT_EQ(info.cpuArchitecture, QStringLiteral("ARM (aarch64)"));
}

// sysctlString takes setting names in the macOS style and answers them from Linux files. An empty
// optional covers both a setting it does not serve, such as kern.boottime, and one whose source
// holds no usable value, such as the desktop's placeholder product name.
TEST(DeviceInfo, SettingTextsComeFromTheLinuxSources) {
    struct Case {
        const char* machine;
        const char* name;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"laptop", "hw.model", QStringLiteral("Laptop (13th Gen Intel Core)")},
        {"desktop", "hw.model", std::nullopt},
        {"laptop", "machdep.cpu.brand_string",
         QStringLiteral("13th Gen Intel(R) Core(TM) i3-1315U")},
        {"vm", "hw.machine", QStringLiteral("x86_64")},
        {"vm", "kern.boottime", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceInfoService::sysctlString(QString::fromLatin1(c.name), fixture(c.machine)),
                  c.value)
            << c.machine << " " << c.name;
}

// The table is asked first, and there the brand plays no part. An identifier it lacks gets a
// guessed name only if it has the form Mac, digits, comma, digits and the brand is not empty;
// otherwise it comes back unchanged. The guess joins the chip's tier with the battery: M2 Max
// gives a MacBook Pro with an internal battery and a Mac Studio without one, while a plain M2
// gives a MacBook Air or a Mac mini.
TEST(DeviceInfo, MarketingNames) {
    struct Case {
        const char* identifier;
        const char* brand;
        const char* machine;  // laptop has an internal battery; desktop only a mouse's
        QString name;
    };
    const Case cases[] = {
        {"MacPro7,1", "", "desktop", "Mac Pro (Intel, 2019)"},
        {"iMacPro1,1", "", "desktop", "iMac Pro (2017)"},
        {"Mac16,8", "Apple M4 Pro", "laptop", "MacBook Pro 16\" (M4 Pro, 2024)"},
        {"Mac99,1", "Apple M2", "laptop", "MacBook Air (M2)"},
        {"Mac99,1", "Apple M2", "desktop", "Mac mini (M2)"},
        {"Mac99,1", "Apple M2 Max", "desktop", "Mac Studio (M2 Max)"},
        {"Mac99,1", "Apple M3 Pro", "laptop", "MacBook Pro (M3 Pro)"},
        {"Mac99,1", "Apple M2 Max", "laptop", "MacBook Pro (M2 Max)"},
        {"Mac99,1", "Apple M4Pro", "laptop", "MacBook Pro (M4Pro)"},
        {"Mac99,1", "Apple M2 Ultra", "desktop", "Mac Studio (M2 Ultra)"},
        {"Mac99,1", "Apple", "laptop", "MacBook Air (Apple Silicon)"},
        {"Mac99,1", " Apple M1\t", "vm", "Mac mini (M1)"},
        {"Mac99,1", "", "laptop", "Mac99,1"},  // an empty brand never guesses
        {"iMac19,1", "Apple M1", "laptop", "iMac19,1"},
        {"mac99,1", "Apple M1", "laptop", "mac99,1"},
        {"Mac99", "Apple M1", "laptop", "Mac99"},
        {"Laptop (13th Gen Intel Core)", "13th Gen Intel(R) Core(TM) i3-1315U", "laptop",
         "Laptop (13th Gen Intel Core)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceInfoService::marketingName(QString::fromUtf8(c.identifier),
                                                   QString::fromUtf8(c.brand), fixture(c.machine)),
                  c.name)
            << c.identifier << " / " << c.brand << " on " << c.machine;
}

// The guessed names above depend on this answer. If a mouse's battery counted, the desktop tree
// would turn from a Mac mini into a MacBook Air.
TEST(DeviceInfo, InternalBatteryIgnoresDeviceBatteries) {
    EXPECT_TRUE(DeviceInfoService::hasInternalBattery(fixture("laptop")));
    EXPECT_FALSE(DeviceInfoService::hasInternalBattery(fixture("desktop")));  // a mouse's battery
    EXPECT_FALSE(DeviceInfoService::hasInternalBattery(fixture("vm")));
}

// The order of the rules matters: iMac Pro (2017) contains both iMac and Mac Pro, and must get the
// Mac Pro symbol. The identifier is searched as well as the name, which is why Something with
// Macmini9,1 still gives macmini.
TEST(DeviceInfo, SymbolNamesFollowTheFirstMatchingRule) {
    struct Case {
        const char* name;
        const char* identifier;
        const char* symbol;
    };
    const Case cases[] = {
        {"Mac Pro (Intel, 2019)", "MacPro7,1", "macpro.gen3"},
        {"iMac Pro (2017)", "iMacPro1,1", "macpro.gen3"},
        {"iMac19,1", "iMac19,1", "desktopcomputer"},
        {"Mac mini (M2, 2023)", "Mac14,3", "macmini"},
        {"Something", "Macmini9,1", "macmini"},
        {"Mac Studio (M2 Max, 2023)", "Mac14,13", "macstudio"},
        {"iPhone 16 Pro", "iPhone17,1", "iphone"},
        {"iPad Pro 13\" (M4, 2024)", "iPad16,5", "ipad"},
        {"MacBook Air 13\" (M1, 2020)", "MacBookAir10,1", "laptopcomputer"},
        {"", "", "laptopcomputer"},
    };
    for (const Case& c : cases) {
        DeviceInfo info;
        info.modelName = QString::fromUtf8(c.name);
        info.modelIdentifier = QString::fromUtf8(c.identifier);
        // A portable chassis is set on purpose. If a name rule failed to match, the chassis would
        // give the laptop symbol, so the rows expecting another symbol show that names come before
        // the chassis. The row with two empty texts reaches this fallback.
        info.chassisType = 10;
        EXPECT_EQ(info.symbolName(), QString::fromUtf8(c.symbol)) << c.identifier;
    }
}

// Any other machine follows its chassis: the portable types give the laptop, every other type
// or none the desktop.
TEST(DeviceInfo, SymbolNameFollowsTheChassis) {
    // The range starts below the first portable type and runs past the last one, 32, so the
    // neighbours of each portable number and some higher values are checked to give the desktop.
    for (int type = 0; type <= 40; ++type) {
        DeviceInfo info;
        info.modelName = QStringLiteral("ThinkPad X1");
        info.chassisType = type;
        const bool portable = type == 8 || type == 9 || type == 10 || type == 14 || type == 30 ||
                              type == 31 || type == 32;
        EXPECT_EQ(info.symbolName(),
                  portable ? QStringLiteral("laptopcomputer") : QStringLiteral("desktopcomputer"))
            << type;
    }
    // With neither a name nor a chassis type the answer is the desktop too, so an info that has
    // not been gathered yet still has a symbol.
    EXPECT_EQ(DeviceInfo{}.symbolName(), QStringLiteral("desktopcomputer"));
}

// Display controllers the fixtures lack, and DMI files a user may not read or that hold garbage.
TEST(DeviceInfo, GPUKindsOnlyFromSureSignsAndChassisFromReadableDMI) {
    TempRoot root;
    // Writes the three files that describe one controller. Just the address and the vendor vary,
    // so a difference in kind between two controllers can come from nothing else.
    auto controller = [&](const char* address, const char* vendor) {
        const QString base = QStringLiteral("sys/bus/pci/devices/") + address + '/';
        root.write(base + "class", "0x030000\n");
        root.write(base + "vendor", vendor);
        root.write(base + "device", "0x1234\n");
    };
    controller("0000:00:02.0", "0x8086\n");  // the processor's graphics
    controller("0000:01:00.0", "0x10de\n");  // an NVIDIA card
    controller("0000:02:00.0", "0x8086\n");  // an Intel card behind a bridge: no sure sign
    controller("0000:03:00.0", "0x1002\n");  // AMD behind a bridge: no sure sign
    controller("0000:00:08.0", "0x1002\n");  // AMD on the root bus: still no sure sign
    // The file holds a word where a number belongs. The type must stay empty and the symbol fall
    // back to the desktop; the word itself is not interpreted.
    root.write("sys/class/dmi/id/chassis_type", "laptop\n");
    DeviceInfo info = DeviceInfo::gather(root.path());
    ASSERT_EQ(info.gpuNames.size(), 5);
    // The list follows the addresses, not the order of writing: 00:02.0, 00:08.0, 01:00.0,
    // 02:00.0, 03:00.0. The AMD controller at 00:08.0, written last, therefore takes the second
    // place, and the NVIDIA card comes third.
    const std::vector<std::optional<GPUKind>> kinds{GPUKind::integrated, std::nullopt,
                                                    GPUKind::discrete, std::nullopt, std::nullopt};
    EXPECT_EQ(info.gpuKinds, kinds);  // in address order
    EXPECT_EQ(info.chassisType, std::nullopt);
    EXPECT_EQ(info.symbolName(), QStringLiteral("desktopcomputer"));

    // The number replaces the word in the same tree, and a new gather must see it at once, so
    // nothing may be remembered from the earlier call.
    root.write("sys/class/dmi/id/chassis_type", "31\n");
    EXPECT_EQ(DeviceInfo::gather(root.path()).symbolName(), QStringLiteral("laptopcomputer"));
}

// The total is chosen in a fixed order: the byte count if it is not zero, then the gigabyte figure
// if it is usable, then the kernel's total passed in. In the second row 16 times 2^30 gives
// 17,179,869,184, which wins over the kernel's 17,000,000,000. A NaN size is skipped, so the
// kernel's 7 comes through.
TEST(DeviceInfo, OneMemoryTotal) {
    struct Case {
        uint64_t bytes;
        double gb;
        uint64_t kernel;
        uint64_t total;
    } cases[] = {
        {25'769'803'776, 24, 25'270'000'000, 25'769'803'776},  // the installed memory wins
        {0, 16, 17'000'000'000, 17'179'869'184},  // facts of a source that gives gigabytes only
        {0, 0, 25'270'000'000, 25'270'000'000},   // no facts yet: the kernel's total
        {0, std::numeric_limits<double>::quiet_NaN(), 7, 7},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DeviceInfo info;
        info.memoryBytes = c.bytes;
        info.memoryGB = c.gb;
        EXPECT_EQ(info.memoryTotalBytes(c.kernel), c.total) << c.bytes << " " << c.gb;
    }
}

TEST(DeviceInfo, Labels) {
    // The memory label: the whole part of the size in units of 2^30 bytes, never rounded up.
    const struct {
        double gb;
        const char* label;
    } memory[] = {
        {16, "16 GB"},
        {0.5, "—"},
        {7.99, "7 GB"},
        {1, "1 GB"},
        {0.999, "—"},
        {0, "—"},
        {-4, "—"},
        {15.62, "15 GB"},  // a kernel total just short of 16 GiB
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {std::numeric_limits<double>::infinity(), "—"},
    };
    // A size whose whole part is 0 gives the dash, so 0.999 does not become 0 GB. NaN and infinity
    // must be sorted out before any conversion to an integer, because C++ leaves that conversion
    // undefined for them.
    for (const auto& m : memory) {
        DeviceInfo facts;
        facts.memoryGB = m.gb;
        // The byte total plays no part: the label is the facts' size in GiB.
        facts.memoryBytes = 17'179'869'184;
        // The byte count set above is exactly 16 GiB, so a label built from it would read 16 GB
        // and fail in the row for 7.99, among others.
        EXPECT_EQ(facts.memoryLabel(), QString::fromUtf8(m.label)) << m.gb;
    }

    DeviceInfo info;
    // The GPU label is the first name in the list, with a fixed word when the list is empty.
    EXPECT_EQ(info.gpuLabel(), QStringLiteral("Unknown"));
    info.gpuNames = {QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(info.gpuLabel(), QStringLiteral("A"));
}

TEST(DeviceInfo, ModelNameTableIsWhole) {
    const auto table = modelNameTable();
    // The sizes here and below are exact, so adding or removing a row means changing this total
    // and the count of its family: 62 + 22 + 42 = 126. The test stops on a mismatch, which also
    // keeps front and back from being called on an empty table.
    ASSERT_EQ(table.size(), 126u);
    std::set<std::string> ids;
    int macs = 0, phones = 0, pads = 0;
    for (const ModelName& row : table) {
        // The insertion reports false for an identifier already in the set, so a duplicate row is
        // named in the failure.
        EXPECT_TRUE(ids.insert(row.identifier).second) << row.identifier;
        const std::string id = row.identifier;
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test. Whatever is neither an iPhone nor an iPad counts as a Mac.
        if (id.rfind("iPhone", 0) == 0)
            ++phones;
        else if (id.rfind("iPad", 0) == 0)
            ++pads;
        else
            ++macs;
        // Looking up a row's own identifier must return its own name. If two rows shared an
        // identifier but not a name, one of them would fail here.
        EXPECT_EQ(lookupModelName(QString::fromUtf8(row.identifier)), QString::fromUtf8(row.name));
    }
    EXPECT_EQ(macs, 62);
    EXPECT_EQ(phones, 22);
    EXPECT_EQ(pads, 42);
    EXPECT_EQ(std::string(table.front().identifier), "Mac17,1");
    EXPECT_EQ(std::string(table.back().identifier), "iPad8,12");

    const std::pair<const char*, const char*> telling[] = {
        {"Mac17,1", "MacBook Pro 14\" (M5, 2025)"},
        {"Mac17,8", "Mac mini (M5, 2025)"},
        {"Mac17,10", "iMac 24\" (M5, 2025)"},
        {"Mac17,12", "Mac Studio (M5 Ultra, 2026)"},
        {"Mac16,6", "MacBook Pro 16\" (M4 Pro, 2024)"},
        {"Mac16,8", "MacBook Pro 16\" (M4 Pro, 2024)"},
        {"Mac14,8", "Mac Pro (M2 Ultra, 2023)"},
        {"MacBookAir10,1", "MacBook Air 13\" (M1, 2020)"},
        {"MacBookPro16,1", "MacBook Pro 16\" (Intel, 2019)"},
        {"MacBookPro16,2", "MacBook Pro 13\" (Intel, 2020)"},
        {"MacBookPro15,1", "MacBook Pro 15\" (Intel, 2018)"},
        {"MacPro7,1", "Mac Pro (Intel, 2019)"},
        {"iMacPro1,1", "iMac Pro (2017)"},
        {"iPhone17,2", "iPhone 16 Pro Max"},
        {"iPhone12,8", "iPhone SE (2nd gen)"},
        {"iPad16,5", "iPad Pro 13\" (M4, 2024)"},
        {"iPad13,16", "iPad Air (5th gen, M1, 2022)"},
        {"iPad8,11", "iPad Pro 12.9\" (2020)"},
    };
    for (const auto& [id, name] : telling)
        EXPECT_EQ(lookupModelName(QString::fromUtf8(id)), QString::fromUtf8(name)) << id;
    EXPECT_EQ(lookupModelName(QStringLiteral("macpro7,1")), std::nullopt);  // case-sensitive
}

TEST(DeviceInfoService, GathersOnceOnTheWorkerAndCountsUptimeFromBoot) {
    VirtualTime time;  // starts at the fixtures' boot time
    DeviceInfoService service(fixture("laptop"), time, time);
    // Construction does not gather: until the first refresh the service holds a default value and
    // the uptime reads 0.
    EXPECT_EQ(service.info(), DeviceInfo{});
    EXPECT_EQ(service.info().memoryTotalBytes(), 0u);
    EXPECT_EQ(service.info().symbolName(), QStringLiteral("desktopcomputer"));
    EXPECT_EQ(service.uptimeSeconds(), 0.0);

    QSignalSpy changed(&service, &DeviceInfoService::infoChanged);
    bool done = false;
    service.refresh([&] { done = true; });
    // No time has been advanced since refresh was called, so with VirtualTime the gathering, the
    // signal and the callback are finished when refresh returns. The checks that follow depend on
    // that.
    EXPECT_TRUE(done);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.info(), DeviceInfo::gather(fixture("laptop")));

    // The uptime is worked out at each read, not frozen when the facts were gathered.
    time.advance(90s);
    EXPECT_DOUBLE_EQ(service.uptimeSeconds(), 90.0);
    time.advance(1h);
    // The two advances add up: 90 + 3600 = 3690 seconds, with no refresh in between.
    EXPECT_DOUBLE_EQ(service.uptimeSeconds(), 3690.0);

    service.refresh();  // the same facts again: nobody is notified
    EXPECT_EQ(changed.count(), 1);
}

// The uptime counts on the continuous clock from the gathering: a wall clock set back or forward
// afterwards, also before the same facts are gathered again, leaves it alone.
TEST(DeviceInfoService, UptimeCountsRealTimeWhenTheWallClockIsSet) {
    for (const auto step : {-1h, 1h}) {
        SCOPED_TRACE(step.count());
        VirtualTime time;  // starts at the fixtures' boot time
        DeviceInfoService service(fixture("laptop"), time, time);
        service.refresh();
        time.advance(90s);
        // Only the wall clock jumps here. An uptime taken as wall time minus boot time would now
        // read -3510 or 3690 seconds instead of 90.
        time.shiftWall(step);
        EXPECT_DOUBLE_EQ(service.uptimeSeconds(), 90.0);
        time.advance(10s);
        // Gathering again while the wall clock is off must not start the count afresh from it: 90
        // + 10 gives 100, where the shifted clock would give -3500 or 3700.
        service.refresh();
        EXPECT_DOUBLE_EQ(service.uptimeSeconds(), 100.0);
    }
    VirtualTime time;
    Uptime unknown;
    // Without a boot time there is nothing to count from, and the result is 0 rather than an
    // error.
    unknown.follow(std::nullopt, time);
    EXPECT_EQ(unknown.seconds(time), 0.0);
}

TEST(DeviceInfo, GathersFromTheDeviceFactsSource) {
    velnor::test::FakeDeviceFacts source;
    source.facts.machine = QStringLiteral("aarch64");
    source.facts.cpuVendor = QStringLiteral("ARM");
    source.facts.cpuBrand = QStringLiteral("Apple M9 Pro");
    source.facts.modelIdentifier = QStringLiteral("Mac99,1");  // not in the table
    // With a fake source the battery comes from this field instead of a tree. Together with the
    // Pro in the brand it turns the unlisted Mac99,1 into a MacBook Pro.
    source.facts.hasInternalBattery = true;
    source.facts.logicalCores = 12;
    source.facts.physicalCores = 12;
    source.facts.performanceCores = 8;
    source.facts.efficiencyCores = 4;
    source.facts.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    source.facts.gpuNames = {QStringLiteral("Apple AGX")};
    source.facts.gpuKinds = {GPUKind::integrated};
    const DeviceInfo info = DeviceInfo::gather(source);
    EXPECT_EQ(info.cpuArchitecture, QStringLiteral("ARM (aarch64)"));
    EXPECT_EQ(info.modelName, QStringLiteral("MacBook Pro (M9 Pro)"));
    EXPECT_EQ(info.performanceCores, 8);
    EXPECT_EQ(info.efficiencyCores, 4);
    EXPECT_EQ(info.macOSVersion, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(info.gpuLabel(), QStringLiteral("Apple AGX"));

    // Nothing known: the brand and identifier fall back, the architecture stays empty.
    source.facts = {};
    const DeviceInfo bare = DeviceInfo::gather(source);
    EXPECT_EQ(bare.cpuBrand, QStringLiteral("Apple"));
    EXPECT_EQ(bare.cpuArchitecture, QString());
    EXPECT_EQ(bare.modelIdentifier, QString());
    EXPECT_EQ(bare.modelName, QString());
    EXPECT_EQ(bare.title, QString());  // a source that names nothing at all
    // Two gatherings made two reads: each call reads the source once and takes its facts from that
    // single reading.
    EXPECT_EQ(source.reads, 2);
}

// The title: a model the table knows by its marketing name, else vendor and product, else the
// main board, else the host name; never "Unknown".
TEST(DeviceInfo, TitlesPeopleRecognise) {
    // An empty optional means the firmware gave no usable value. The host name is a plain text, so
    // there an empty string plays that part.
    struct Case {
        const char* what;
        std::optional<QString> product, vendor, boardVendor, board;
        QString host;
        QString title;
    } cases[] = {
        {"vendor and product", "XPS 13 9310", "Dell Inc.", "Dell Inc.", "0MRT12", "xps",
         "Dell XPS 13 9310"},
        {"a product that names its vendor",
         "HP EliteBook 840 G8",
         "HP",
         {},
         {},
         "",
         "HP EliteBook 840 G8"},
        {"the company form dropped",
         "Surface Laptop 5",
         "Microsoft Corporation",
         {},
         {},
         "",
         "Microsoft Surface Laptop 5"},
        {"no vendor",
         "Raspberry Pi 4 Model B Rev 1.4",
         {},
         {},
         {},
         "pi",
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"a Mac the table knows",
         "MacBookPro16,1",
         "Apple Inc.",
         {},
         {},
         "",
         "MacBook Pro 16\" (Intel, 2019)"},
        {"the board when the product is a placeholder",
         {},
         {},
         "Micro-Star International Co., Ltd.",
         "MAG B550 TOMAHAWK (MS-7C91)",
         "tower",
         "Micro-Star International MAG B550 TOMAHAWK (MS-7C91)"},
        {"the host name when neither", {}, {}, {}, {}, "Anna's Desk", "Anna's Desk"},
        {"the system's name without a host name", {}, {}, {}, {}, "", "Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velnor::test::FakeDeviceFacts source;
        source.facts.modelIdentifier = c.product;
        source.facts.systemVendor = c.vendor;
        source.facts.boardVendor = c.boardVendor;
        source.facts.boardName = c.board;
        source.facts.hostName = c.host;
        // The system's name is set in each row, but just the last row may show it, as the final
        // resort once product, board and host name are all missing.
        source.facts.systemName = QStringLiteral("Linux");
        const DeviceInfo info = DeviceInfo::gather(source);
        EXPECT_EQ(info.title, c.title);
        // The identifier comes from the product alone. A title taken from the board or the host
        // name must not leak into it, since the identifier is the key for the model table.
        EXPECT_EQ(info.modelIdentifier, c.product.value_or(QString()));
    }
    // From a tree: the firmware's placeholders count as absent, the host name as written.
    TempRoot root;
    root.write("sys/class/dmi/id/product_name", "To be filled by O.E.M.\n");
    root.write("sys/class/dmi/id/sys_vendor", "To be filled by O.E.M.\n");
    root.write("sys/class/dmi/id/board_name", "Default string\n");
    root.write("proc/sys/kernel/hostname", "studio-pc\n");
    const DeviceInfo info = DeviceInfo::gather(root.path());
    EXPECT_EQ(info.title, QStringLiteral("studio-pc"));
    EXPECT_EQ(info.modelIdentifier, QString());
    // The name in machine-info now wins over the kernel's host name, which is still in the tree,
    // and its quotation marks are dropped.
    root.write("etc/machine-info", "PRETTY_HOSTNAME=\"Studio PC\"\n");
    EXPECT_EQ(DeviceInfo::gather(root.path()).title, QStringLiteral("Studio PC"));
}

// The flag and the generation text follow from a neural processor found in the tree. The core
// count and TOPS stay 0 even when one is present, so a zero there does not mean that there is
// none.
TEST(DeviceInfo, NeuralEngineOnlyWithANeuralProcessor) {
    struct Case {
        const char* tree;
        bool has;
        QString generation;
    } cases[] = {
        {"npu-intel", true, "Intel Meteor Lake NPU"},
        {"npu-amd", true, "RyzenAI-npu1"},
        {"laptop", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        const DeviceInfo info = DeviceInfo::gather(fixture(c.tree));
        EXPECT_EQ(info.hasNeuralEngine, c.has);
        EXPECT_EQ(info.neuralEngineGeneration, c.generation);
        EXPECT_EQ(info.neuralEngineCores, 0);  // not published
        EXPECT_EQ(info.neuralEngineTOPS, 0.0);
        EXPECT_EQ(info.neuralProcessors.size(), c.has ? 1u : 0u);
    }
}

// After a hardware change the facts are read again, once the burst of events has settled, on
// the worker; without a change they are never read again.
TEST(DeviceInfoService, ReadsAgainAfterAHardwareChange) {
    VirtualTime time;
    // The source is shared because the test keeps changing its facts and reading its counter while
    // the service uses it.
    auto source = std::make_shared<velnor::test::FakeDeviceFacts>();
    source->facts.systemName = QStringLiteral("Linux");
    DeviceInfoService service(source, time, time);
    velnor::platform::HardwareChangeWatch watch;
    service.followHardwareChanges(watch, time);
    service.refresh();
    ASSERT_EQ(source->reads, 1);
    time.advance(1h);
    EXPECT_EQ(source->reads, 1);

    // The spy is created after the first refresh, so its count covers just what the hardware
    // events cause.
    QSignalSpy changed(&service, &DeviceInfoService::infoChanged);
    velnor::platform::NeuralProcessor npu;
    npu.node = QStringLiteral("accel0");
    npu.driver = QStringLiteral("intel_vpu");
    source->facts.neuralProcessors = {npu};
    emit watch.changed();
    time.advance(1s);
    emit watch.changed();  // the burst goes on: the wait starts again
    // The second event came 1 s after the first, so the deadline is now 1 s plus kSettleTime after
    // the first one. One millisecond short of it nothing may have been read, although a wait
    // counted from the first event would be over. This needs kSettleTime to be longer than 1 s, or
    // the first wait would end before the second event.
    time.advance(DeviceInfoService::kSettleTime - 1ms);
    EXPECT_EQ(source->reads, 1);
    time.advance(1ms);
    EXPECT_EQ(source->reads, 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(service.info().hasNeuralEngine);

    emit watch.changed();  // nothing differs: nobody is told
    time.advance(DeviceInfoService::kSettleTime);
    // The event does cause a third read, since only reading can tell whether something differs.
    // The signal count stays at 1 because the facts are equal.
    EXPECT_EQ(source->reads, 3);
    EXPECT_EQ(changed.count(), 1);
}
