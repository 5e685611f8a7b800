/*
 * Checks how makeStatsPayload turns the engine's separate figures into the one payload that is
 * sent. One sample machine with distinct values feeds both tests: the first checks the plain
 * mapping, the second changes single fields and maps again. Shares are fractions from 0 to 1,
 * although the fields are named percent.
 */
#include <gtest/gtest.h>

#include <limits>

#include "remote/StatsPayload.h"

using namespace velnor;
using namespace velnor::engine;
using remote::StatsPayload;

namespace {

// Holds one set of inputs for the mapping. payload() maps the current values anew on each call, so
// a test can change a field and call it again.
struct Figures {
    CPUStats cpu;
    MemoryStats memory;
    DiskStats disk;
    NetworkStats network;
    BatteryStats battery;
    GPUStats gpu;
    double watts = 0;

    StatsPayload payload() const {
        return remote::makeStatsPayload(cpu, memory, disk, network, battery, gpu, watts);
    }
};

Figures busyMachine() {
    Figures f;
    f.cpu.user = 0.25;
    f.cpu.system = 0.125;
    f.cpu.nice = 0.0625;
    f.cpu.thermalState = ThermalLevel::serious;
    f.memory = MemoryStats{16'000, 4'000, 2'000, 1'000, 9'000, MemoryPressure::warning, 0, 0};
    // The second volume is full, so counting it in would give 260 of 1,010 bytes instead of 250 of
    // 1,000.
    f.disk.volumes = {
        DiskVolume{"Root", "/", 1'000, 250, 750, false, false},
        DiskVolume{"Data", "/data", 10, 10, 0, false, false},
    };
    f.network =
        NetworkStats{2'048, 512, 0, 0, QStringLiteral("eth0"), true, ConnectionType::ethernet};
    f.battery = BatteryStats{0.42, BatteryState::charging, std::nullopt, 55, 100, 90.0, 12.0, 65.0};
    f.gpu.utilization = 0.3;
    f.watts = 17.5;
    return f;
}

TEST(StatsPayload, MapsTheHubsFigures) {
    const StatsPayload p = busyMachine().payload();
    // 0.25 + 0.125 + 0.0625 = 0.4375; without nice it would be 0.375.
    EXPECT_DOUBLE_EQ(p.cpuPercent, 0.4375);  // a fraction, nice included
    // The sample's 4,000 + 2,000 + 1,000, which agrees with the total of 16,000 less 9,000.
    EXPECT_EQ(p.memoryUsedBytes, 7'000u);
    EXPECT_EQ(p.memoryTotalBytes, 16'000u);
    EXPECT_DOUBLE_EQ(p.memoryPercent, 7'000.0 / 16'000.0);
    // The first volume only.
    EXPECT_EQ(p.diskUsedBytes, 250u);
    EXPECT_EQ(p.diskTotalBytes, 1'000u);
    EXPECT_DOUBLE_EQ(p.diskPercent, 0.25);
    EXPECT_DOUBLE_EQ(p.batteryLevel, 0.42);
    EXPECT_TRUE(p.isCharging);
    EXPECT_EQ(p.thermalState, QStringLiteral("Serious"));
    EXPECT_DOUBLE_EQ(p.uploadBytesPerSec, 512);
    EXPECT_DOUBLE_EQ(p.downloadBytesPerSec, 2'048);
    EXPECT_EQ(p.gpuPercent, 0.3);
    EXPECT_EQ(p.systemPowerWatts, 17.5);
    EXPECT_EQ(p.adapterWatts, 65.0);
}

TEST(StatsPayload, EdgeCasesOfTheMapping) {
    // Thermal texts and the charging flag.
    const std::pair<ThermalLevel, const char*> thermal[] = {
        {ThermalLevel::nominal, "Normal"},
        {ThermalLevel::fair, "Fair"},
        {ThermalLevel::serious, "Serious"},
        {ThermalLevel::critical, "Critical"},
    };
    for (const auto& [level, text] : thermal) {
        Figures f = busyMachine();
        f.cpu.thermalState = level;
        EXPECT_EQ(f.payload().thermalState, QLatin1String(text));
    }
    // Only the charging state sets the flag; a full battery does not count as charging.
    for (BatteryState state : {BatteryState::full, BatteryState::discharging, BatteryState::unknown,
                               BatteryState::notInstalled}) {
        Figures f = busyMachine();
        f.battery.state = state;
        EXPECT_FALSE(f.payload().isCharging) << toRaw(state).toStdString();
    }

    // No volume, a zero total, no memory total: fractions of 0, never a division by zero.
    Figures f = busyMachine();
    f.disk.volumes.clear();
    // The other memory counts stay as they were, so an unguarded division here would be 7,000 by
    // 0.
    f.memory.totalBytes = 0;
    StatsPayload p = f.payload();
    EXPECT_EQ(p.diskPercent, 0.0);
    EXPECT_EQ(p.diskUsedBytes, 0u);
    EXPECT_EQ(p.diskTotalBytes, 0u);
    EXPECT_EQ(p.memoryPercent, 0.0);
    // Here a volume exists but its total is zero, a separate path from the empty list above.
    f.disk.volumes = {DiskVolume{"Root", "/", 0, 0, 0, false, false}};
    EXPECT_EQ(f.payload().diskPercent, 0.0);

    // Absent figures stay absent; the power estimate is always sent when it is a number.
    f.gpu.utilization.reset();
    f.battery.adapterWatts.reset();
    f.watts = 0;
    p = f.payload();
    EXPECT_FALSE(p.gpuPercent);
    EXPECT_FALSE(p.adapterWatts);
    EXPECT_EQ(p.systemPowerWatts, 0.0);

    // A figure that is not a number is never sent as one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN share spoils the whole CPU sum, although system and nice are still finite, so the
    // result falls to 0.
    f.cpu.user = nan;
    f.network.downloadBytesPerSec = std::numeric_limits<double>::infinity();
    f.gpu.utilization = nan;
    f.watts = nan;
    p = f.payload();
    EXPECT_EQ(p.cpuPercent, 0.0);
    EXPECT_EQ(p.downloadBytesPerSec, 0.0);
    // Optional figures become absent when they are not finite, while the plain ones above have no
    // absent state and fall back to 0.
    EXPECT_FALSE(p.gpuPercent);
    EXPECT_FALSE(p.systemPowerWatts);
}

}  // namespace
