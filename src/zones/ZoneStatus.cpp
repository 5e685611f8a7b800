/*
 * Turns the hub's sampled figures into a level from 0 to 3 with a word, and a level into a colour.
 * zoneStatus is the way in from the monitor: it asks zoneIsRead first, then hands the zone's
 * figures to that zone's rule. The rules keep no state, and where one has several thresholds it
 * tests the most severe first, so the order of the ifs is part of the rule. statusColor maps a
 * level through a palette, while zoneColor asks the theme directly and knows no level.
 */
#include "zones/ZoneStatus.h"

#include "engine/SystemMonitor.h"
#include "theme/ThemeService.h"
#include "zones/TileRules.h"

namespace velnor::dashboard {

namespace {
ZoneStatus status(int level, const char* word) {
    return {level, QString::fromLatin1(word)};
}
}  // namespace

using engine::ThermalLevel;

// The thermal state can raise the result but never lower it: at serious, an idle processor still
// reads High, while fair changes nothing here. Shares of 0.10, 0.05 and 0 make 0.15 busy, which at
// nominal is Normal.
ZoneStatus cpuStatus(const engine::CPUStats& cpu) {
    const double busy = cpu.user + cpu.system + cpu.nice;
    if (cpu.thermalState == ThermalLevel::critical || busy > 0.95)
        return status(3, "Critical");
    if (cpu.thermalState == ThermalLevel::serious || busy > 0.75)
        return status(2, "High");
    if (busy > 0.5)
        return status(1, "Moderate");
    return status(0, "Normal");
}

ZoneStatus memoryStatus(const engine::MemoryStats& memory) {
    const uint64_t used = memory.appBytes + memory.wiredBytes + memory.compressedBytes;
    // A total of zero gives a fraction of 0, which leaves the verdict to the pressure alone. With
    // 6.0, 2.0 and 0.5 GB used of about 17.18 GB the fraction is about 0.49, under the lowest
    // threshold.
    const double fraction =
        memory.totalBytes == 0 ? 0.0
                               : static_cast<double>(used) / static_cast<double>(memory.totalBytes);
    using engine::MemoryPressure;
    if (memory.pressure == MemoryPressure::critical || fraction > 0.95)
        return status(3, "Critical");
    if (memory.pressure == MemoryPressure::urgent || fraction > 0.85)
        return status(2, "Urgent");
    if (memory.pressure == MemoryPressure::warning || fraction > 0.65)
        return status(1, "Warning");
    return status(0, "Normal");
}

ZoneStatus networkStatus(const engine::NetworkStats& network) {
    return network.isConnected ? status(0, "Connected") : status(3, "Offline");
}

ZoneStatus diskStatus(const engine::DiskStats& disk) {
    const engine::DiskVolume* volume = disk.primary();
    // A missing volume or one of size zero offers nothing to divide by and counts as calm. The
    // null test must stay first.
    if (!volume || volume->totalBytes == 0)
        return status(0, "Normal");
    const double fraction =
        static_cast<double>(volume->usedBytes) / static_cast<double>(volume->totalBytes);
    if (fraction > 0.95)
        return status(3, "Critical");
    if (fraction > 0.8)
        return status(2, "Low Space");
    return status(0, "Normal");
}

ZoneStatus batteryStatus(const engine::BatteryStats& battery) {
    using engine::BatteryState;
    if (battery.state == BatteryState::notInstalled)
        return status(0, "Desktop");
    // The charge is judged before the charging state, so a battery at 0.05 reads Critical even
    // while it charges; Charging appears only from 0.2 upwards.
    if (battery.level < 0.1)
        return status(3, "Critical");
    if (battery.level < 0.2)
        return status(2, "Low");
    if (battery.state == BatteryState::charging)
        return status(0, "Charging");
    return status(0, "Normal");
}

ZoneStatus thermalStatus(ThermalLevel thermal) {
    switch (thermal) {
        case ThermalLevel::nominal:
            return status(0, "Normal");
        case ThermalLevel::fair:
            return status(1, "Warm");
        case ThermalLevel::serious:
            return status(2, "Hot");
        case ThermalLevel::critical:
            return status(3, "Critical");
    }
    return status(0, "Normal");
}

ZoneStatus energyStatus(double watts) {
    if (watts > 40)
        return status(3, "High Draw");
    if (watts > 20)
        return status(2, "Elevated");
    if (watts > 10)
        return status(1, "Active");
    return status(0, "Normal");
}

ZoneStatus gpuStatus(const engine::GPUStats& gpu, ThermalLevel thermal) {
    // The thermal state decides only when utilization is missing or at most 0.4. At 0.23 with a
    // serious state the result is Hot; at 0.5 it is Active whatever the thermal state.
    if (gpu.utilization) {
        const double u = *gpu.utilization;
        if (u > 0.9)
            return status(3, "Critical");
        if (u > 0.7)
            return status(2, "High");
        if (u > 0.4)
            return status(1, "Active");
    }
    return thermalStatus(thermal);
}

ZoneStatus processesStatus(const std::vector<engine::ProcessRecord>& processes,
                           int activeProcessors) {
    if (processes.empty())
        return status(0, "Normal");
    // Only the first record counts, so the result depends on the order of the list. The product
    // turns a share of the whole machine into a share of one processor: 0.12 on 8 processors gives
    // 0.96 and reads Active.
    if (processes.front().cpuPercent * activeProcessors > 0.8)
        return status(2, "Active");
    return status(0, "Normal");
}

bool zoneIsRead(DashboardZone zone, const engine::SystemMonitor& monitor) {
    using R = engine::SystemMonitor::Record;
    switch (zone) {
        // Thermal and energy wait for the processor's record, having none of their own.
        case DashboardZone::cpu:
        case DashboardZone::thermal:
        case DashboardZone::energy:
            return monitor.isRead(R::cpu);
        case DashboardZone::memory:
            return monitor.isRead(R::memory);
        case DashboardZone::network:
            return monitor.isRead(R::network);
        case DashboardZone::disk:
            return monitor.isRead(R::disk);
        case DashboardZone::battery:
            return monitor.isRead(R::battery);
        case DashboardZone::gpu:
            return monitor.isRead(R::gpu);
        case DashboardZone::processes:
            return monitor.isRead(R::processes);
    }
    return true;
}

ZoneStatus zoneStatus(DashboardZone zone, const engine::SystemMonitor& monitor) {
    // Has to precede the switch, or figures not yet sampled would be judged as real ones.
    if (!zoneIsRead(zone, monitor))
        return {0, ui::tiles::kSampling};
    switch (zone) {
        case DashboardZone::cpu:
            return cpuStatus(monitor.cpu());
        case DashboardZone::memory:
            return memoryStatus(monitor.memory());
        case DashboardZone::network:
            return networkStatus(monitor.network());
        case DashboardZone::disk:
            return diskStatus(monitor.disk());
        case DashboardZone::battery:
            return batteryStatus(monitor.battery());
        case DashboardZone::thermal:
            return thermalStatus(monitor.cpu().thermalState);
        case DashboardZone::energy:
            return energyStatus(monitor.estimatedPowerWatts());
        case DashboardZone::gpu:
            return gpuStatus(monitor.gpu(), monitor.cpu().thermalState);
        case DashboardZone::processes:
            return processesStatus(monitor.processes(), monitor.processorCount());
    }
    return status(0, "Normal");
}

theme::ColorPair amberStatusColor() {
    return theme::ColorPair(0xF5B23C, 0xF7BE55);
}
theme::ColorPair redStatusColor() {
    return theme::ColorPair(0xFF566A, 0xFF6B7C);
}
theme::ColorPair greenStatusColor() {
    return theme::ColorPair(0x5BC79A, 0x5FD0A2);
}

theme::ThemePalette activePalette(const theme::ThemeService& theme) {
    const QString& id = theme.activePresetID();
    for (const theme::ThemePalette& palette : theme::ThemeService::presets()) {
        if (palette.id == id)
            return palette;
    }
    for (const theme::ThemePalette& palette : theme.customThemes()) {
        if (palette.id == id)
            return palette;
    }
    // Reached when the active id matches no preset and no custom theme, so callers need not handle
    // a missing palette.
    return theme::ThemePalette::tide();
}

theme::ColorPair paletteAccent(const theme::ThemeService& theme) {
    return activePalette(theme).accent();
}

theme::ColorPair statusColor(int level, DashboardZone zone, const theme::ThemePalette& palette) {
    // Has to precede the accent and load cases, which would otherwise claim these levels. From
    // level 2 the battery turns amber and red like other zones.
    if (zone == DashboardZone::battery && level <= 1)
        return greenStatusColor();
    if (level <= 0)
        return palette.accent();
    if (level == 1)
        return palette.loadPair();
    if (level == 2)
        return amberStatusColor();
    return redStatusColor();
}

theme::ColorPair statusColor(int level, DashboardZone zone, const theme::ThemeService& theme) {
    return statusColor(level, zone, activePalette(theme));
}

// The zone's raw value is the theme's colour key, so both must use the same names.
theme::ColorPair zoneColor(DashboardZone zone, const theme::ThemeService& theme) {
    return theme.color(toRaw(zone));
}

}  // namespace velnor::dashboard
