#pragma once

#include <QString>
#include <vector>

#include "engine/Stats.h"
#include "theme/Color.h"
#include "theme/ThemePalette.h"
#include "zones/DashboardModel.h"

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::dashboard {

// A zone's health: level 0 (calm) to 3 (worst) and its word.
struct ZoneStatus {
    int level = 0;
    QString word;

    bool operator==(const ZoneStatus&) const = default;
};

// The rule of each zone, from the figures it reads. Evaluated afresh at every drawing.
ZoneStatus cpuStatus(const engine::CPUStats& cpu);
ZoneStatus memoryStatus(const engine::MemoryStats& memory);
ZoneStatus networkStatus(const engine::NetworkStats& network);
ZoneStatus diskStatus(const engine::DiskStats& disk);
ZoneStatus batteryStatus(const engine::BatteryStats& battery);
ZoneStatus thermalStatus(engine::ThermalLevel thermal);
ZoneStatus energyStatus(double watts);
ZoneStatus gpuStatus(const engine::GPUStats& gpu, engine::ThermalLevel thermal);
// `activeProcessors`: the processors available to this process.
ZoneStatus processesStatus(const std::vector<engine::ProcessRecord>& processes,
                           int activeProcessors);

// Whether the records the zone shows have been read (SystemMonitor::isRead).
bool zoneIsRead(DashboardZone zone, const engine::SystemMonitor& monitor);
// The zone's status from the hub's current figures; calm, with the word "Sampling…", while its
// records have not been read.
ZoneStatus zoneStatus(DashboardZone zone, const engine::SystemMonitor& monitor);

// The fixed warning colours.
theme::ColorPair amberStatusColor();  // 0xF5B23C / 0xF7BE55
theme::ColorPair redStatusColor();    // 0xFF566A / 0xFF6B7C
theme::ColorPair greenStatusColor();  // 0x5BC79A / 0x5FD0A2

// The active palette: the first built-in, then custom, palette whose id is the active id, else
// the built-in "tide".
theme::ThemePalette activePalette(const theme::ThemeService& theme);
theme::ColorPair paletteAccent(const theme::ThemeService& theme);

// The colour of a status level: battery green for the battery at 0 and 1, else the palette
// accent (0), the palette load colour (1), amber (2), red (3).
theme::ColorPair statusColor(int level, DashboardZone zone, const theme::ThemePalette& palette);
theme::ColorPair statusColor(int level, DashboardZone zone, const theme::ThemeService& theme);

// The colour the editing surfaces give a zone: battery green for the battery, else the accent.
theme::ColorPair zoneColor(DashboardZone zone, const theme::ThemeService& theme);

}  // namespace velnor::dashboard
