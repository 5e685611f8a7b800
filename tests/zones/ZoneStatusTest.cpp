/*
 * Grades readings into a ZoneStatus, a level from 0 to 3 with a word, and checks the colours that
 * go with it. The first tests call the rule for one kind of reading directly with hand-built
 * stats. The later ones go through SystemMonitor, with static samplers and virtual time, so that
 * zoneStatus sees only what the hub has read so far. There the order matters: process data is
 * requested before start(), start() makes the first pass at once, and advancing the time brings
 * the next.
 */
#include <gtest/gtest.h>

#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"
#include "zones/TileRules.h"
#include "zones/ZoneStatus.h"

using namespace velnor::dashboard;
using namespace velnor::engine;

namespace {

// Puts the whole busy share into user and the rest into idle, so the parts add up to 1 and a test
// controls the load with one number.
CPUStats cpu(double busy, ThermalLevel thermal = ThermalLevel::nominal) {
    CPUStats s;
    s.user = busy;
    s.system = 0;
    s.nice = 0;
    s.idle = 1 - busy;
    s.thermalState = thermal;
    return s;
}

// The used bytes come from a base of 1000, not from total, so a total of 0 still leaves memory in
// use. Wired takes what the halving leaves over, so app and wired add up to the intended count
// even when it is odd.
MemoryStats memory(double fraction, MemoryPressure pressure, uint64_t total = 1000) {
    MemoryStats s;
    s.totalBytes = total;
    s.appBytes = static_cast<uint64_t>(fraction * 1000) / 2;
    s.wiredBytes = static_cast<uint64_t>(fraction * 1000) - s.appBytes;
    s.pressure = pressure;
    return s;
}

// Latin-1 covers the plain words used with it; the "Sampling…" status is built from a
// QStringLiteral instead because Latin-1 has no ellipsis.
ZoneStatus st(int level, const char* word) {
    return {level, QString::fromLatin1(word)};
}

}  // namespace

TEST(ZoneStatus, Processor) {
    // The worse of load and thermal state wins: a load of 0.2 is Critical on a critical machine,
    // while a fair one does not raise it. The load boundaries stay on the calm side, with 0.5
    // still Normal and 0.95 still High.
    const std::tuple<double, ThermalLevel, ZoneStatus> table[] = {
        {0.95, ThermalLevel::nominal, st(2, "High")},
        {0.96, ThermalLevel::nominal, st(3, "Critical")},
        {0.2, ThermalLevel::critical, st(3, "Critical")},
        {0.2, ThermalLevel::serious, st(2, "High")},
        {0.2, ThermalLevel::fair, st(0, "Normal")},
        {0.5, ThermalLevel::nominal, st(0, "Normal")},
        {0.51, ThermalLevel::nominal, st(1, "Moderate")},
        {0.76, ThermalLevel::fair, st(2, "High")},
    };
    for (const auto& [busy, thermal, expected] : table)
        EXPECT_EQ(cpuStatus(cpu(busy, thermal)), expected) << busy;
    // nice counts as busy
    CPUStats s = cpu(0.5);
    // Idle stays at 0.5, so the load has to be summed from the busy parts: 0.5 + 0.3 = 0.8 is
    // High, whereas 1 - idle would give 0.5 and Normal.
    s.nice = 0.3;
    EXPECT_EQ(cpuStatus(s), st(2, "High"));
}

TEST(ZoneStatus, Memory) {
    // No total means no fraction, so this is Normal despite the 900 bytes in use.
    EXPECT_EQ(memoryStatus(memory(0.9, MemoryPressure::normal, 0)), st(0, "Normal"));
    // Fraction and pressure are graded separately and the worse one counts: half full but urgent
    // is Urgent, and 0.1 under critical pressure is Critical. By fraction alone, 0.65 is still
    // Normal.
    EXPECT_EQ(memoryStatus(memory(0.5, MemoryPressure::urgent)), st(2, "Urgent"));
    EXPECT_EQ(memoryStatus(memory(0.65, MemoryPressure::normal)), st(0, "Normal"));
    EXPECT_EQ(memoryStatus(memory(0.66, MemoryPressure::normal)), st(1, "Warning"));
    EXPECT_EQ(memoryStatus(memory(0.1, MemoryPressure::warning)), st(1, "Warning"));
    EXPECT_EQ(memoryStatus(memory(0.86, MemoryPressure::normal)), st(2, "Urgent"));
    EXPECT_EQ(memoryStatus(memory(0.96, MemoryPressure::normal)), st(3, "Critical"));
    EXPECT_EQ(memoryStatus(memory(0.1, MemoryPressure::critical)), st(3, "Critical"));
    // Large counts are added as 64-bit integers, not overflowing 32 bits.
    MemoryStats big;
    big.totalBytes = 64ull << 30;
    // 62 of 64 GiB is 0.96875. Cut to 32 bits, the 62 GiB would shrink to 2 GiB and look nearly
    // empty.
    big.appBytes = 62ull << 30;
    EXPECT_EQ(memoryStatus(big), st(3, "Critical"));
}

TEST(ZoneStatus, NetworkDiskBatteryThermalEnergy) {
    NetworkStats net;
    net.isConnected = false;
    EXPECT_EQ(networkStatus(net), st(3, "Offline"));
    net.isConnected = true;
    EXPECT_EQ(networkStatus(net), st(0, "Connected"));

    DiskStats disk;
    // With no volume, or one without a size, there is no fraction to grade and the disk counts as
    // Normal.
    EXPECT_EQ(diskStatus(disk), st(0, "Normal"));
    disk.volumes.push_back(DiskVolume{});
    EXPECT_EQ(diskStatus(disk), st(0, "Normal"));  // zero-sized
    // These rows go from level 0 straight to level 2. Low Space still holds at 0.95, and 0.96 is
    // Critical.
    const std::pair<uint64_t, ZoneStatus> used[] = {{800, st(0, "Normal")},
                                                    {850, st(2, "Low Space")},
                                                    {950, st(2, "Low Space")},
                                                    {960, st(3, "Critical")}};
    for (auto [u, expected] : used) {
        disk.volumes[0].totalBytes = 1000;
        disk.volumes[0].usedBytes = u;
        EXPECT_EQ(diskStatus(disk), expected) << u;
    }

    // A missing battery is Desktop, not Critical at its charge of 0. Charging does not hide a low
    // level here: 0.05 is Critical on the charger too, although batteryColor in the tile rules
    // gives that case the accent colour.
    const std::tuple<double, BatteryState, ZoneStatus> battery[] = {
        {0, BatteryState::notInstalled, st(0, "Desktop")},
        {0.05, BatteryState::charging, st(3, "Critical")},
        {0.1, BatteryState::discharging, st(2, "Low")},
        {0.2, BatteryState::charging, st(0, "Charging")},
        {1.0, BatteryState::full, st(0, "Normal")},
        {0.5, BatteryState::discharging, st(0, "Normal")},
    };
    for (const auto& [level, state, expected] : battery) {
        BatteryStats b;
        b.level = level;
        b.state = state;
        EXPECT_EQ(batteryStatus(b), expected) << level;
    }

    EXPECT_EQ(thermalStatus(ThermalLevel::nominal), st(0, "Normal"));
    EXPECT_EQ(thermalStatus(ThermalLevel::fair), st(1, "Warm"));
    EXPECT_EQ(thermalStatus(ThermalLevel::serious), st(2, "Hot"));
    EXPECT_EQ(thermalStatus(ThermalLevel::critical), st(3, "Critical"));

    // The cuts are strict: 10 W is still Normal and 40 W still Elevated, while 40.1 W is High
    // Draw.
    const std::pair<double, ZoneStatus> energy[] = {{40, st(2, "Elevated")},
                                                    {40.1, st(3, "High Draw")},
                                                    {20.5, st(2, "Elevated")},
                                                    {10, st(0, "Normal")},
                                                    {10.5, st(1, "Active")}};
    for (auto [w, expected] : energy)
        EXPECT_EQ(energyStatus(w), expected) << w;
}

TEST(ZoneStatus, GraphicsAndProcesses) {
    GPUStats gpu;
    // Without a utilisation figure the graphics zone is Normal at a nominal thermal state.
    EXPECT_EQ(gpuStatus(gpu, ThermalLevel::nominal), st(0, "Normal"));
    gpu.utilization = 0.4;
    // Heat raises a modest load to level 2 with its own word. It goes no further: at 0.8 a
    // critical thermal state still gives level 2, and the load's word High is kept over Hot.
    EXPECT_EQ(gpuStatus(gpu, ThermalLevel::serious), st(2, "Hot"));
    gpu.utilization = 0.95;
    EXPECT_EQ(gpuStatus(gpu, ThermalLevel::nominal), st(3, "Critical"));
    gpu.utilization = 0.8;
    EXPECT_EQ(gpuStatus(gpu, ThermalLevel::critical), st(2, "High"));
    gpu.utilization = 0.5;
    EXPECT_EQ(gpuStatus(gpu, ThermalLevel::nominal), st(1, "Active"));

    std::vector<ProcessRecord> processes;
    EXPECT_EQ(processesStatus(processes, 8), st(0, "Normal"));
    processes.push_back(ProcessRecord{});
    // The share is scaled by the processor count: 0.1 * 8 = 0.8 of a processor is Normal, 0.11 * 8
    // = 0.88 is Active. The status jumps from level 0 to level 2.
    processes[0].cpuPercent = 0.1;
    EXPECT_EQ(processesStatus(processes, 8), st(0, "Normal"));
    processes[0].cpuPercent = 0.11;
    EXPECT_EQ(processesStatus(processes, 8), st(2, "Active"));
}

// The processes tile grades the busiest share per processor by the count the hub read with the
// table: 0.3 of the machine is 0.6 of a processor on two processors, 1.2 on four.
TEST(ZoneStatus, ProcessesFromTheHubUseTheCountReadWithTheTable) {
    for (const auto& [processors, expected] :
         {std::pair{2, st(0, "Normal")}, std::pair{4, st(2, "Active")}}) {
        // Fresh clock, samplers and hub per round, so the count from the first round cannot leak
        // into the second.
        velnor::test::VirtualTime time;
        velnor::test::StaticSamplers samplers;
        samplers.processes = {velnor::test::StaticSamplers::process(1, "build", 0.3, 100)};
        samplers.processorCount = processors;
        SystemMonitor hub(samplers.make(), time, time, time);
        // The process table is read only on request. Without this call before start(), the zone
        // would still say Sampling after the first pass.
        hub.requestProcessData();
        hub.start();
        EXPECT_EQ(hub.processorCount(), processors);
        EXPECT_EQ(zoneStatus(DashboardZone::processes, hub), expected) << processors;
    }
}

TEST(ZoneStatus, Colours) {
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::test::VirtualTime time;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    const auto& tide = velnor::theme::ThemePalette::tide();
    using velnor::theme::ColorPair;

    // Written out as numbers rather than taken from the tile rules, so a changed warning colour
    // fails here as well.
    const ColorPair green(0x5BC79A, 0x5FD0A2), amber(0xF5B23C, 0xF7BE55), red(0xFF566A, 0xFF6B7C);
    // For the battery, levels 0 and 1 are the fixed green. For the processor and thermal zones
    // they come from the palette: accent at 0, the load pair at 1. Levels 2 and 3 are amber and
    // red.
    EXPECT_EQ(statusColor(0, DashboardZone::battery, theme), green);
    EXPECT_EQ(statusColor(1, DashboardZone::battery, theme), green);
    EXPECT_EQ(statusColor(2, DashboardZone::battery, theme), amber);
    EXPECT_EQ(statusColor(3, DashboardZone::network, theme), red);
    EXPECT_EQ(statusColor(0, DashboardZone::cpu, tide), tide.accent());
    EXPECT_EQ(statusColor(1, DashboardZone::thermal, tide), tide.loadPair());

    // The same theme object has to answer with the new palette after the switch, while the
    // battery's green stays as it was.
    theme.selectPreset(velnor::theme::ThemePalette::nocturne());
    EXPECT_EQ(paletteAccent(theme), velnor::theme::ThemePalette::nocturne().accent());
    EXPECT_EQ(statusColor(1, DashboardZone::cpu, theme),
              velnor::theme::ThemePalette::nocturne().loadPair());
    EXPECT_EQ(zoneColor(DashboardZone::battery, theme), green);
    EXPECT_EQ(zoneColor(DashboardZone::gpu, theme), paletteAccent(theme));
}

// Before the hub's first pass no zone shows a state of the machine: every status is calm and
// says "Sampling…" (the network is not "Offline", the battery not "Critical" at a charge of 0),
// and the connection line names no offline state. The first pass brings the real words.
TEST(ZoneStatus, BeforeTheFirstSampleEveryZoneIsSampling) {
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    // Built but not started, so its records still hold their defaults, which the direct rules
    // would grade as real readings.
    SystemMonitor hub(samplers.make(), time, time, time);
    const ZoneStatus sampling{0, QStringLiteral("Sampling…")};
    // The zones are listed by hand, so a new one is covered only once it is added here.
    for (DashboardZone zone : {DashboardZone::cpu, DashboardZone::memory, DashboardZone::network,
                               DashboardZone::disk, DashboardZone::battery, DashboardZone::thermal,
                               DashboardZone::energy, DashboardZone::gpu, DashboardZone::processes})
        EXPECT_EQ(zoneStatus(zone, hub), sampling) << toRaw(zone).toStdString();
    // The flag makes the difference: the same default network record without it reads as Offline.
    const auto line = velnor::ui::tiles::connectionLine(hub.network(),
                                                        hub.isRead(SystemMonitor::Record::network));
    EXPECT_FALSE(line.offline);
    EXPECT_EQ(line.typeWord, QStringLiteral("Sampling…"));

    // The words are checked without advancing the clock, so the first pass has to finish inside
    // start().
    hub.start();
    EXPECT_EQ(zoneStatus(DashboardZone::network, hub), st(0, "Connected"));
    EXPECT_EQ(zoneStatus(DashboardZone::battery, hub), st(0, "Normal"));
    EXPECT_EQ(zoneStatus(DashboardZone::disk, hub), st(0, "Normal"));
    // Nobody asked for the process table yet.
    EXPECT_EQ(zoneStatus(DashboardZone::processes, hub), sampling);
}

// The first reading after launch measures no load, rate or share: the zones drawn from them stay
// calm and "Sampling…" (not a "Normal" processor, an idle 5.5 W "Normal" energy draw, a
// "Normal" process list) on a machine that is flat out, until the second reading brings the real
// words. The records read at once have theirs from the first.
TEST(ZoneStatus, AfterTheFirstReadingTheLoadRatesAndSharesAreStillSampling) {
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    samplers.cpu = velnor::test::StaticSamplers::busyCPU(1.0);
    samplers.processes = {velnor::test::StaticSamplers::process(7, "busy", 0.9, 1000)};
    // Keeps the full readings aside, because samplers itself is overwritten below with what a
    // first reading looks like.
    const velnor::test::StaticSamplers later = samplers;
    SystemMonitor hub(samplers.make(), time, time, time);
    hub.requestProcessData();
    // Assigned after make() but before start(). This works only because the hub's samplers read
    // from this object when they run, so it must also outlive the hub.
    samplers = later.firstReading();
    hub.start();
    const ZoneStatus sampling{0, QStringLiteral("Sampling…")};
    for (DashboardZone zone : {DashboardZone::cpu, DashboardZone::thermal, DashboardZone::energy,
                               DashboardZone::network, DashboardZone::processes})
        EXPECT_EQ(zoneStatus(zone, hub), sampling) << toRaw(zone).toStdString();
    EXPECT_EQ(zoneStatus(DashboardZone::memory, hub), st(0, "Normal"));
    EXPECT_EQ(zoneStatus(DashboardZone::battery, hub), st(0, "Normal"));

    // The full readings go back in before the clock moves, since advancing it is what triggers the
    // second pass.
    samplers = later;
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(zoneStatus(DashboardZone::cpu, hub), st(3, "Critical"));
    EXPECT_EQ(zoneStatus(DashboardZone::energy, hub), st(2, "Elevated"));
    EXPECT_EQ(zoneStatus(DashboardZone::network, hub), st(0, "Connected"));
    // A share of 0.9 is past the cut even on a single processor.
    EXPECT_EQ(zoneStatus(DashboardZone::processes, hub), st(2, "Active"));
}
