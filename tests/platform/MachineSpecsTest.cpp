// The machine's own specifications and its neural processors, read from captured trees and from
// trees built to break the reader.

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/DeviceFacts.h"
#include "platform/HardwareChanges.h"
#include "platform/MachineSpecs.h"
#include "platform/linux/MachineSpecsReader.h"
#include "platform/linux/PciIds.h"
#include "platform/linux/SysfsText.h"
#include "support/Fixtures.h"
#include "support/TempRoot.h"

using namespace velnor::platform;
using velnor::test::fixture;
using velnor::test::TempRoot;

namespace {

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;

}  // namespace

TEST(MachineSpecs, DesktopPublishesEveryPart) {
    const MachineSpecs specs = readMachineSpecs(fixture("desktop"));

    // An AMD processor publishes no base clock; its highest limit is the boost clock.
    EXPECT_EQ(specs.processor.baseClockMHz, std::nullopt);
    EXPECT_EQ(specs.processor.maxClockMHz, 4850);
    EXPECT_EQ(specs.processor.l1DataBytes, 32 * KiB);
    EXPECT_EQ(specs.processor.l1InstructionBytes, 32 * KiB);
    EXPECT_EQ(specs.processor.l2Bytes, 512 * KiB);
    EXPECT_EQ(specs.processor.l3Bytes, 32 * MiB);
    EXPECT_EQ(specs.processor.x86Level, 3);

    EXPECT_EQ(specs.memory.type, QStringLiteral("Unbuffered DDR4"));
    EXPECT_EQ(specs.memory.modules, 4);

    // zram is no drive; the USB stick counts as removable whatever its flag says.
    const std::vector<StorageDevice> drives{
        {"nvme0n1", "Samsung SSD 980 PRO 1TB", 1'000'204'886'016, StorageKind::nvme},
        {"sda", "ST4000DM004-2CV1", 4'000'787'030'016, StorageKind::hdd},
        {"sdd", "Ultra Fit", 30'752'636'928, StorageKind::removable},
    };
    EXPECT_EQ(specs.storage, drives);

    ASSERT_EQ(specs.graphics.size(), 1u);
    EXPECT_EQ(specs.graphics[0].name, QStringLiteral("AMD Radeon RX 6800/6800 XT / 6900 XT"));
    EXPECT_EQ(specs.graphics[0].driver, QStringLiteral("amdgpu"));
    EXPECT_EQ(specs.graphics[0].memoryBytes, uint64_t(17'163'091'968));

    // Only the adapter with a device: the bridge, the tap and the tunnel are virtual.
    ASSERT_EQ(specs.network.size(), 1u);
    EXPECT_EQ(specs.network[0].interface, QStringLiteral("enp5s0"));
    EXPECT_EQ(specs.network[0].kind, NetworkKind::ethernet);
    EXPECT_EQ(specs.network[0].model, QStringLiteral("Intel Ethernet Controller I225-V"));
    EXPECT_EQ(specs.network[0].driver, QStringLiteral("igc"));
    EXPECT_EQ(specs.network[0].linkMbps, 2500);

    EXPECT_EQ(specs.battery, std::nullopt);
    EXPECT_EQ(specs.firmware, (FirmwareSpecs{"American Megatrends Inc.", "2803", "04/27/2022"}));
    EXPECT_EQ(specs.kernel, QStringLiteral("6.1.0-18-amd64"));
}

TEST(MachineSpecs, LaptopPublishesWhatItHas) {
    const MachineSpecs specs = readMachineSpecs(fixture("laptop"));

    // The performance cores' policy clocks highest.
    EXPECT_EQ(specs.processor.baseClockMHz, 1200);
    EXPECT_EQ(specs.processor.maxClockMHz, 4500);
    EXPECT_EQ(specs.processor.l1DataBytes, 48 * KiB);
    EXPECT_EQ(specs.processor.l2Bytes, 1280 * KiB);
    EXPECT_EQ(specs.processor.l3Bytes, 10 * MiB);
    EXPECT_EQ(specs.processor.x86Level, 3);

    // No memory controller of its own publishes the modules.
    EXPECT_EQ(specs.memory, MemorySpecs{});

    // The loop device is virtual; the memory card and the USB drive are removable.
    const std::vector<StorageDevice> drives{
        {"mmcblk0", "SD64G", 63'864'569'856, StorageKind::removable},
        {"nvme0n1", "WD PC SN740 SDDPNQD-512G-1002", 512'110'190'592, StorageKind::nvme},
        {"sdb", "Extreme SSD", 1'000'170'586'112, StorageKind::removable},
    };
    EXPECT_EQ(specs.storage, drives);

    ASSERT_EQ(specs.graphics.size(), 2u);
    EXPECT_EQ(specs.graphics[0], (GraphicsAdapter{"Intel Iris Xe Graphics", "i915", std::nullopt}));
    EXPECT_EQ(specs.graphics[1], (GraphicsAdapter{"AMD Radeon RX 5500/5500M / Pro 5500M", "amdgpu",
                                                  uint64_t(4'278'190'080)}));

    // The USB adapter has no PCI name and, with its link down, no speed.
    const std::vector<NetworkAdapter> adapters{
        {"enx00e04c680001", "", NetworkKind::ethernet, "r8152", std::nullopt},
        {"wlp0s20f3", "Intel Raptor Lake PCH CNVi WiFi", NetworkKind::wifi, "iwlwifi",
         std::nullopt},
    };
    EXPECT_EQ(specs.network, adapters);

    ASSERT_TRUE(specs.battery);
    EXPECT_DOUBLE_EQ(specs.battery->designWattHours.value_or(0), 57.0);
    EXPECT_EQ(specs.battery->chemistry, QStringLiteral("Li-poly"));
    EXPECT_EQ(specs.battery->manufacturer, QStringLiteral("Celxpert"));
    EXPECT_EQ(specs.firmware, (FirmwareSpecs{"INSYDE Corp.", "03.05", "03/29/2024"}));
    EXPECT_EQ(specs.kernel, QStringLiteral("6.11.4-301.fc41.x86_64"));
}

TEST(MachineSpecs, NeuralProcessorsOfEachDriver) {
    struct Case {
        const char* tree;
        std::vector<NeuralProcessor> expected;
    } cases[] = {
        // intel_vpu of kernel 6.15: busy time, memory and the legacy frequency files.
        {"npu-intel",
         {{"accel0", "Intel Meteor Lake NPU", "intel_vpu", 83'412'907, 0, 1950, 201'326'592}}},
        // A newer intel_vpu: the freq folder; no PCI ID database, so no name.
        {"npu-intel-freq", {{"accel0", "", "intel_vpu", 12'000'000, 1400, 1850, 0}}},
        // amdxdna publishes its board name and nothing of its load, clock or memory.
        {"npu-amd",
         {{"accel0", "RyzenAI-npu1", "amdxdna", std::nullopt, std::nullopt, std::nullopt,
           std::nullopt}}},
        {"desktop", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        EXPECT_EQ(readNeuralProcessors(fixture(c.tree)), c.expected);
        // The device facts carry them.
        EXPECT_EQ(makeDeviceFacts(fixture(c.tree))->read().neuralProcessors, c.expected);
        // The figures read again each pass: the same as gathered, without the names.
        std::vector<NeuralProcessorLoad> loads;
        for (const NeuralProcessor& n : c.expected)
            loads.push_back({n.node, n.busyMicroseconds, n.clockMHz, n.memoryBytes});
        EXPECT_EQ(readNeuralProcessorLoads(fixture(c.tree)), loads);
        EXPECT_EQ(makeDeviceFacts(fixture(c.tree))->neuralProcessorLoads(), loads);
    }
}

TEST(MachineSpecs, InstructionSetLevelFromTheFlags) {
    const std::string v1 = "lm cmov cx8 fpu fxsr mmx syscall sse sse2";
    const std::string v2 = v1 + " cx16 lahf_lm popcnt pni sse4_1 sse4_2 ssse3";
    const std::string v3 = v2 + " avx avx2 bmi1 bmi2 f16c fma abm movbe xsave";
    const std::string v4 = v3 + " avx512f avx512bw avx512cd avx512dq avx512vl";
    struct Case {
        std::string cpuinfo;
        std::optional<int> level;
    } cases[] = {
        {"processor\t: 0\nflags\t\t: " + v1 + "\n", 1},
        {"processor\t: 0\nflags\t\t: " + v2 + "\n", 2},
        {"processor\t: 0\nflags\t\t: " + v3 + "\n", 3},
        {"processor\t: 0\nflags\t\t: " + v4 + "\n", 4},
        // Only the first processor's flags count.
        {"flags\t: " + v2 + "\n\nflags\t: " + v4 + "\n", 2},
        // A 32-bit processor, a list cut short, no flags at all (ARM).
        {"flags\t: fpu cmov cx8 fxsr mmx sse sse2 syscall\n", std::nullopt},
        {"flags\t: lm cmov\n", std::nullopt},
        {"processor\t: 0\nFeatures\t: fp asimd evtstrm\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpuinfo);
        EXPECT_EQ(x86LevelOf(c.cpuinfo), c.level);
    }
}

TEST(MachineSpecs, SysfsTextsAreTakenOnlyWhenSound) {
    struct Case {
        const char* what;
        std::string raw;
        std::optional<QString> text;
    } cases[] = {
        {"a line", "ThinkPad X1 Carbon Gen 11\n", QStringLiteral("ThinkPad X1 Carbon Gen 11")},
        {"blanks around it", "  Samsung SSD 980 PRO 1TB        \n",
         QStringLiteral("Samsung SSD 980 PRO 1TB")},
        {"a device-tree name up to its NUL", std::string("Pine64 PinePhone\0junk", 21),
         QStringLiteral("Pine64 PinePhone")},
        {"UTF-8", "Médion Akoya\n", QStringLiteral("Médion Akoya")},
        {"Latin-1 bytes",
         "M\xe9"
         "dion\n",
         std::nullopt},
        {"a cut UTF-8 sequence", "Akoya \xc3", std::nullopt},
        {"a control character", "Model\x1b[31m\n", std::nullopt},
        {"blanks only", " \t \n", std::nullopt},
        {"too long", std::string(300, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sysfsText(c.raw), c.text);
    }
    for (const char* placeholder :
         {"To be filled by O.E.M.", "To Be Filled By O.E.M.", "Default string", "DEFAULT STRING",
          "System Product Name", "System manufacturer", "Not Applicable", "Not Specified", "0",
          "00000000", "0000-0000-0000", "None", "Type1ProductConfigId"})
        EXPECT_TRUE(isFirmwarePlaceholder(QString::fromUtf8(placeholder))) << placeholder;
    for (const char* name : {"20XW0055GE", "OptiPlex 7010", "FRANDGCP0000000000", "B550", "100"})
        EXPECT_FALSE(isFirmwarePlaceholder(QString::fromUtf8(name))) << name;
}

TEST(MachineSpecs, BadInputHidesItsValueAndNeverBlocks) {
    TempRoot root;
    // Firmware fields: a placeholder, Latin-1 bytes, an over-long text, a named pipe.
    root.write("sys/class/dmi/id/bios_vendor", "Default string\n");
    root.write("sys/class/dmi/id/bios_version",
               "F\xfc"
               "nf\n");
    root.write("sys/class/dmi/id/bios_date", QByteArray(5000, '1'));
    root.fifo("sys/class/dmi/id/product_name");
    root.fifo("proc/sys/kernel/osrelease");
    // Clocks of 0 and of 1 THz, a cache of no size and one of letters.
    root.write("sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "0\n");
    root.write("sys/devices/system/cpu/cpufreq/policy0/cpuinfo_max_freq", "1000000000\n");
    root.write("sys/devices/system/cpu/cpu0/cache/index0/level", "1\n");
    root.write("sys/devices/system/cpu/cpu0/cache/index0/type", "Data\n");
    root.write("sys/devices/system/cpu/cpu0/cache/index0/size", "0K\n");
    root.write("sys/devices/system/cpu/cpu0/cache/index2/level", "2\n");
    root.write("sys/devices/system/cpu/cpu0/cache/index2/type", "Unified\n");
    root.write("sys/devices/system/cpu/cpu0/cache/index2/size", "lots\n");
    // Memory modules of unknown and of mixed types name no type.
    root.write("sys/devices/system/edac/mc/mc0/dimm0/dimm_size", "8192\n");
    root.write("sys/devices/system/edac/mc/mc0/dimm0/dimm_mem_type", "Unbuffered-DDR4\n");
    root.write("sys/devices/system/edac/mc/mc0/dimm1/dimm_size", "8192\n");
    root.write("sys/devices/system/edac/mc/mc0/dimm1/dimm_mem_type", "Registered-DDR4\n");
    root.write("sys/devices/system/edac/mc/mc0/dimm2/dimm_size", "0\n");
    // Drives: an absurd size, no size, a pipe for a size, a model in Latin-1.
    root.write("sys/block/sda/size", "999999999999999999999\n");
    root.write("sys/block/sdb/queue/rotational", "0\n");
    root.fifo("sys/block/sdc/size");
    root.write("sys/block/nvme0n1/size", "1000\n");
    root.write("sys/block/nvme0n1/device/model",
               "Dr\xfc"
               "ve\n");
    // A network adapter whose link is up but whose speed is unknown (-1), and one with a
    // negative speed and a pipe for a driver.
    root.write("sys/class/net/eth0/device/uevent", "DRIVER=e1000e\n");
    root.write("sys/class/net/eth0/operstate", "up\n");
    root.write("sys/class/net/eth0/type", "1\n");
    root.write("sys/class/net/eth0/speed", "-1\n");
    root.fifo("sys/class/net/eth1/device/uevent");
    root.write("sys/class/net/eth1/operstate", "up\n");
    root.write("sys/class/net/eth1/speed", "99999999999\n");
    // A battery with no design figure and an unknown chemistry.
    root.write("sys/class/power_supply/BAT0/type", "Battery\n");
    root.write("sys/class/power_supply/BAT0/technology", "Unknown\n");
    root.write("sys/class/power_supply/BAT0/energy_full_design", "0\n");
    // A neural processor that publishes nonsense.
    root.write("sys/class/accel/accel0/device/uevent", "DRIVER=intel_vpu\nPCI_ID=zz:yy\n");
    root.write("sys/class/accel/accel0/device/npu_max_frequency_mhz", "4000000000\n");
    root.write("sys/class/accel/accel0/device/npu_busy_time_us", "-5\n");
    root.fifo("sys/class/accel/accel0/device/npu_memory_utilization");

    QElapsedTimer clock;
    clock.start();
    const MachineSpecs specs = readMachineSpecs(root.path());
    const auto npus = readNeuralProcessors(root.path());
    const HardwareFacts facts = makeDeviceFacts(root.path())->read();
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_EQ(specs.firmware, FirmwareSpecs{});
    EXPECT_TRUE(specs.kernel.isEmpty());
    EXPECT_EQ(specs.processor, ProcessorSpecs{});
    EXPECT_EQ(specs.memory, (MemorySpecs{QString(), 2}));
    EXPECT_EQ(specs.storage,
              (std::vector<StorageDevice>{{"nvme0n1", "", 512'000, StorageKind::nvme}}));
    EXPECT_EQ(specs.network, (std::vector<NetworkAdapter>{
                                 {"eth0", "", NetworkKind::ethernet, "e1000e", std::nullopt},
                                 {"eth1", "", NetworkKind::unknown, "", std::nullopt},
                             }));
    EXPECT_EQ(specs.battery, BatterySpecs{});
    EXPECT_EQ(npus, (std::vector<NeuralProcessor>{{"accel0", "", "intel_vpu", std::nullopt,
                                                   std::nullopt, std::nullopt, std::nullopt}}));
    EXPECT_EQ(facts.modelIdentifier, std::nullopt);
    EXPECT_EQ(facts.specs, specs);
}

// A wireless peripheral answers a read of its battery's uevent with a radio round trip: its
// type and scope files tell it apart, and its uevent is never opened.
TEST(MachineSpecs, PeripheralBatteryUeventStaysUnopened) {
    TempRoot root;
    root.write("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    root.write("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    root.write("sys/class/power_supply/hidpp_battery_0/uevent",
               "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CAPACITY=55\n");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const QByteArray uevent =
        QFile::encodeName(root.path() + "/sys/class/power_supply/hidpp_battery_0/uevent");
    ASSERT_GE(::inotify_add_watch(watch, uevent.constData(), IN_OPEN | IN_ACCESS), 0);

    const MachineSpecs specs = readMachineSpecs(root.path());
    const HardwareFacts facts = makeDeviceFacts(root.path())->read();

    EXPECT_EQ(specs.battery, std::nullopt);
    EXPECT_FALSE(facts.hasInternalBattery);
    EXPECT_FALSE(makeDeviceFacts(root.path())->hasInternalBattery());
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the peripheral's uevent was opened";
    ::close(watch);
}

TEST(MachineSpecs, PciNamesInShortForm) {
    const PciIds ids = PciIds::fromText(
        "# comment\n"
        "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
        "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
        "\t\t1002 0e3a  Radeon RX 6900 XT\n"
        "8086  Intel Corporation\n"
        "\t7d1d  Meteor Lake NPU\n"
        "\t9a49  Intel Iris Xe Graphics\n"
        "\tbad1  Name in Latin-1 \xe9\n"
        "C 03  Display controller\n"
        "\t00  VGA compatible controller\n");
    EXPECT_EQ(ids.deviceName("0x1002", "0x73BF"),
              QStringLiteral("AMD Radeon RX 6800/6800 XT / 6900 XT"));
    EXPECT_EQ(ids.deviceName("8086", "7d1d"), QStringLiteral("Intel Meteor Lake NPU"));
    // A device name that begins with the vendor's is not doubled.
    EXPECT_EQ(ids.deviceName("8086", "9a49"), QStringLiteral("Intel Iris Xe Graphics"));
    EXPECT_EQ(ids.deviceName("8086", "bad1"), std::nullopt);
    EXPECT_EQ(ids.deviceName("8086", "0e3a"), std::nullopt);  // a subsystem, not a device
    EXPECT_EQ(ids.deviceName("1234", "0300"), std::nullopt);
    EXPECT_EQ(ids.deviceName("80861", "7d1d"), std::nullopt);
}

TEST(HardwareChanges, OnlyHardwareComingAndGoing) {
    auto event = [](const char* header, std::initializer_list<const char*> pairs) {
        std::string text(header);
        text.push_back('\0');
        for (const char* p : pairs) {
            text += p;
            text.push_back('\0');
        }
        return text;
    };
    struct Case {
        std::string message;
        bool change;
    } cases[] = {
        {event("add@/devices/pci0000:00/0000:00:14.0/usb3/3-5/3-5:1.0/host7/target7:0:0/"
               "7:0:0:0/block/sdd",
               {"ACTION=add", "SUBSYSTEM=block", "DEVTYPE=disk"}),
         true},
        {event("remove@/devices/virtual/net/wg0", {"ACTION=remove", "SUBSYSTEM=net"}), true},
        {event("add@/devices/pci0000:00/0000:00:0b.0/accel/accel0",
               {"ACTION=add", "SUBSYSTEM=accel"}),
         true},
        {event("offline@/devices/system/cpu/cpu3", {"ACTION=offline", "SUBSYSTEM=cpu"}), true},
        // A battery reporting its charge, a USB mouse, a bind of a driver: no new hardware.
        {event("change@/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0",
               {"ACTION=change", "SUBSYSTEM=power_supply"}),
         false},
        {event("add@/devices/pci0000:00/0000:00:14.0/usb1/1-2", {"ACTION=add", "SUBSYSTEM=usb"}),
         false},
        {event("bind@/devices/pci0000:00/0000:00:02.0", {"ACTION=bind", "SUBSYSTEM=pci"}), false},
        // udev's re-sent form and broken messages.
        {std::string("libudev\0\xfe\xed\xca\xfe", 12), false},
        {"add@/devices/x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, c.message.find('\0')));
        EXPECT_EQ(isHardwareChange(c.message), c.change);
    }
}
