#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "engine/Stats.h"

namespace velnor::remote {

// One published sample of this device's figures, built on demand from the hub's current values.
struct StatsPayload {
    double cpuPercent = 0;     // user + system + nice, a fraction 0-1
    double memoryPercent = 0;  // used / total, a fraction
    double diskPercent = 0;    // first volume used / total, a fraction
    double batteryLevel = 0;
    bool isCharging = false;
    QString thermalState;  // "Normal", "Fair", "Serious", "Critical"
    double uploadBytesPerSec = 0;
    double downloadBytesPerSec = 0;
    std::optional<double> gpuPercent;
    uint64_t memoryUsedBytes = 0;
    uint64_t memoryTotalBytes = 0;
    uint64_t diskUsedBytes = 0;
    uint64_t diskTotalBytes = 0;
    std::optional<double> systemPowerWatts;
    std::optional<double> adapterWatts;

    bool operator==(const StatsPayload&) const = default;
};

// The payload of the given figures. A figure that is not a finite number is sent as 0 (or left
// out where the field is optional).
StatsPayload makeStatsPayload(const engine::CPUStats& cpu, const engine::MemoryStats& memory,
                              const engine::DiskStats& disk, const engine::NetworkStats& network,
                              const engine::BatteryStats& battery, const engine::GPUStats& gpu,
                              double estimatedPowerWatts);

}  // namespace velnor::remote
