/*
 * Flattens the engine's separate readings into one payload of plain figures. Two finite()
 * overloads decide what becomes of NaN and infinity: the plain one turns them into 0, the optional
 * one into an absent value. Ratios are guarded against a zero total instead.
 */
#include "remote/StatsPayload.h"

#include <cmath>

namespace velnor::remote {

namespace {

double finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

std::optional<double> finite(const std::optional<double>& v) {
    if (v && std::isfinite(*v))
        return v;
    return std::nullopt;
}

}  // namespace

StatsPayload makeStatsPayload(const engine::CPUStats& cpu, const engine::MemoryStats& memory,
                              const engine::DiskStats& disk, const engine::NetworkStats& network,
                              const engine::BatteryStats& battery, const engine::GPUStats& gpu,
                              double estimatedPowerWatts) {
    StatsPayload p;
    // The check is on the sum, so one part that is NaN makes the whole figure 0.
    p.cpuPercent = finite(cpu.user + cpu.system + cpu.nice);
    p.memoryUsedBytes = memory.appBytes + memory.wiredBytes + memory.compressedBytes;
    p.memoryTotalBytes = memory.totalBytes;
    // With 8 GB used of 16 GB this is 0.5, a fraction and not a percentage.
    p.memoryPercent = memory.totalBytes == 0 ? 0.0
                                             : static_cast<double>(p.memoryUsedBytes) /
                                                   static_cast<double>(memory.totalBytes);
    // Without a primary volume the three disk fields keep their zero defaults.
    if (const engine::DiskVolume* first = disk.primary()) {
        p.diskUsedBytes = first->usedBytes;
        p.diskTotalBytes = first->totalBytes;
        p.diskPercent = first->totalBytes == 0 ? 0.0
                                               : static_cast<double>(first->usedBytes) /
                                                     static_cast<double>(first->totalBytes);
    }
    p.batteryLevel = finite(battery.level);
    p.isCharging = battery.state == engine::BatteryState::charging;
    p.thermalState = engine::thermalStateWord(cpu.thermalState);
    p.uploadBytesPerSec = finite(network.uploadBytesPerSec);
    p.downloadBytesPerSec = finite(network.downloadBytesPerSec);
    p.gpuPercent = finite(gpu.utilization);
    // Wrapped to pick the optional overload: a reading that is not finite is then left out, not
    // sent as 0 watts.
    p.systemPowerWatts = finite(std::optional<double>(estimatedPowerWatts));
    p.adapterWatts = finite(battery.adapterWatts);
    return p;
}

}  // namespace velnor::remote
