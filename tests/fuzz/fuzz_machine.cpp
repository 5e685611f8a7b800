// One fuzz target per reader of the machine's /proc and /sys texts, chosen at build time with
// VELNOR_FUZZ_READER. The input replaces one file of a copied fixture tree (its first byte picks
// which) and the reader samples the tree, as it would every second on a live machine.

#include <QString>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "FuzzSupport.h"
#include "engine/BatteryMonitor.h"
#include "engine/CPUMonitor.h"
#include "engine/DeviceInfoService.h"
#include "engine/DiskMonitor.h"
#include "engine/GPUMonitor.h"
#include "engine/MemoryMonitor.h"
#include "engine/NetworkMonitor.h"
#include "engine/PortPowerMonitor.h"
#include "engine/ProcessMonitor.h"
#include "platform/Clock.h"
#include "platform/TrafficCounters.h"
#include "platform/UsbDevices.h"

using namespace velnor;

namespace {

// Ties a fixture tree to the files an input may overwrite and to the factory of its sampling pass.
// LLVMFuzzerInitialize picks one entry, copies its fixture and calls make once; each input then
// rewrites at most one listed file and runs the pass. Tree and monitors live on across inputs, so
// a file keeps what an earlier input wrote until it is picked again, and a result can depend on
// the inputs before it.
struct Reader {
    const char* fixture;
    // Paths relative to the tree's root. The input's first byte modulo the count is the index, so
    // adding or reordering entries changes which file an existing corpus input writes. With the
    // seven cpu files, byte 9 gives index 2, the thermal zone's temp.
    std::vector<std::string_view> files;
    // Made once for the tree; returns the sampling pass run for every input.
    std::function<std::function<void()>(const QString& root)> make;
};

// Builds the factory for a monitor that has a sample() method; readers that need more than one
// monitor or another call write their own lambda in the table.
template <typename Monitor>
std::function<std::function<void()>(const QString&)> sampling() {
    return [](const QString& root) {
        // The readers that time their intervals do so on the real clock, as on a live machine.
        auto monitor = [&root] {
            // The first branch that fits wins and the others are discarded at compile time, so
            // they need not match Monitor's constructors. A monitor that can be made from the root
            // alone therefore gets no clock from here, even if it could take one.
            if constexpr (std::is_constructible_v<Monitor, const QString&>)
                return std::make_shared<Monitor>(root);
            else if constexpr (std::is_same_v<Monitor, engine::DiskMonitor>)
                return std::make_shared<Monitor>(root, platform::StatFsFunction{},
                                                 platform::systemClock());
            else if constexpr (std::is_same_v<Monitor, engine::NetworkMonitor>)
                return std::make_shared<Monitor>(
                    root, platform::systemClock(),
                    platform::makeNetworkPathMonitor(root, platform::systemScheduler()));
            else
                return std::make_shared<Monitor>(root, platform::systemClock());
        }();
        // The pass holds the monitor by shared_ptr, which keeps it and its state alive between
        // inputs. std::function needs a copyable target, which a captured unique_ptr would not
        // give.
        return std::function<void()>([monitor] { (void)monitor->sample(); });
    };
}

// The table is built on the first call and not changed afterwards, so a pointer to one of its
// entries stays valid while inputs run.
const std::map<std::string_view, Reader>& readers() {
    static const std::map<std::string_view, Reader> table = {
        {"cpu",
         {"desktop",
          {"proc/stat", "proc/loadavg", "sys/class/thermal/thermal_zone0/temp",
           "sys/class/thermal/thermal_zone0/type",
           "sys/class/thermal/thermal_zone0/trip_point_0_temp",
           "sys/class/thermal/thermal_zone0/trip_point_0_type", "sys/devices/system/cpu/online"},
          sampling<engine::CPUMonitor>()}},
        {"memory",
         {"desktop",
          {"proc/meminfo", "proc/pressure/memory", "sys/block/zram0/mm_stat",
           "sys/block/zram0/disksize", "sys/devices/system/memory/block_size_bytes"},
          sampling<engine::MemoryMonitor>()}},
        {"disk", {"desktop", {"proc/self/mountinfo"}, sampling<engine::DiskMonitor>()}},
        {"network",
         {"desktop",
          {"proc/net/dev", "proc/net/route", "proc/net/ipv6_route", "sys/class/net/enp5s0/uevent",
           "sys/class/net/enp5s0/operstate", "sys/class/net/enp5s0/type",
           "sys/class/net/enp5s0/flags", "sys/class/net/wg0/uevent"},
          sampling<engine::NetworkMonitor>()}},
        {"processes",
         {"desktop",
          {"proc/2210/stat", "proc/2210/status", "proc/2210/io", "proc/stat", "proc/meminfo"},
          sampling<engine::ProcessMonitor>()}},
        {"battery",
         {"laptop",
          {"sys/class/power_supply/BAT0/uevent", "sys/class/power_supply/AC/online",
           "sys/class/power_supply/AC/type", "sys/class/power_supply/hidpp_battery_0/uevent",
           "sys/class/power_supply/ucsi-source-psy-USBC000:001/uevent",
           "sys/class/power_supply/ucsi-source-psy-USBC000:001/current_max"},
          [](const QString& root) {
              auto battery = std::make_shared<engine::BatteryMonitor>(root);
              // Both monitors sit on the same tree and run in one pass, so each input is put
              // before the two of them whichever file it replaced.
              auto ports = std::make_shared<engine::PortPowerMonitor>(root);
              return std::function<void()>([battery, ports] {
                  (void)battery->sample();
                  (void)ports->sample();
              });
          }}},
        {"gpu",
         {"desktop",
          {"sys/class/drm/card0/device/gpu_busy_percent", "sys/class/drm/card0/device/uevent",
           "sys/class/drm/card0/uevent", "sys/class/drm/card0/device/power/runtime_status",
           "sys/class/drm/card0/device/power/control", "sys/class/drm/version",
           "sys/class/drm/card0-DP-1/status"},
          sampling<engine::GPUMonitor>()}},
        {"device",
         {"desktop",
          {"proc/cpuinfo", "sys/devices/system/cpu/online", "sys/devices/cpu_core/cpus",
           "sys/devices/cpu_atom/cpus", "sys/devices/system/cpu/cpu0/topology/core_cpus_list",
           "usr/lib/os-release", "usr/share/misc/pci.ids", "sys/class/dmi/id/product_name",
           "sys/bus/pci/devices/0000:0b:00.0/vendor", "sys/bus/pci/devices/0000:0b:00.0/device",
           "proc/sys/kernel/arch"},
          [](const QString& root) {
              // Every pass reads each memory block, and none of them is fuzzed: two keep that
              // path covered at a fraction of the fixture's 34.
              const QString blocks = root + QStringLiteral("/sys/devices/system/memory");
              // The names are listed in full before the loop starts, so folders can be removed
              // while it runs. Only the temporary copy loses them. Names are compared whole, so
              // memory10 is removed although it begins like memory1.
              for (const QString& name : QDir(blocks).entryList({QStringLiteral("memory*")},
                                                                QDir::Dirs | QDir::NoDotAndDotDot))
                  if (name != QLatin1String("memory0") && name != QLatin1String("memory1"))
                      QDir(blocks + QLatin1Char('/') + name).removeRecursively();
              // Static so that it still exists when the pass calls refresh(), after this factory
              // has returned. Work handed to it is finished before its run() returns.
              static fuzz::InlineWorker worker;
              auto service = std::make_shared<engine::DeviceInfoService>(
                  root, platform::systemClock(), worker);
              return std::function<void()>([service] { service->refresh(); });
          }}},
        {"usb",
         {"desktop",
          {"sys/bus/usb/devices/1-2.1/bMaxPower", "sys/bus/usb/devices/1-2.1/product",
           "sys/bus/usb/devices/1-2.1/manufacturer", "sys/bus/usb/devices/1-2.1/removable",
           "sys/bus/usb/devices/1-2.1/port/connect_type", "sys/bus/usb/devices/3-1/busnum"},
          [](const QString& root) {
              auto source = platform::makeSysfsUsbSource(root);
              return std::function<void()>([source] { (void)source->devices(); });
          }}},
    };
    return table;
}

// Set by LLVMFuzzerInitialize and then used by each input. Destruction runs in reverse order of
// declaration, so the pass releases its monitors before the tree removes its folder.
std::unique_ptr<fuzz::FixtureTree> tree;
const Reader* reader = nullptr;
std::function<void()> pass;

}  // namespace

// Runs once, before the first input. The application object comes first, ahead of any monitor, and
// the tree must be filled before make is called, because a factory is given its root and may
// already work on the files there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    const auto it = readers().find(VELNOR_FUZZ_READER);
    // An unknown reader name stops the target at startup instead of leaving reader null for the
    // first input.
    if (it == readers().end())
        std::abort();
    reader = &it->second;
    tree = std::make_unique<fuzz::FixtureTree>(reader->fixture);
    pass = reader->make(tree->root());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input writes nothing and the pass runs on the tree as it stands; a single byte
    // leaves the picked file empty.
    fuzz::writePicked(*tree, reader->files, data, size);
    pass();
    return 0;
}
