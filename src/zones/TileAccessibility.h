#pragma once

// What assistive technologies say for a dashboard tile: the label (the zone and its status word),
// the value (the zone's main figures in words) and the hint (where activating the tile leads).
// All tiles of a zone speak alike, whatever their style or width.

#include <QString>
#include <vector>

#include "engine/Stats.h"
#include "theme/Formatters.h"
#include "zones/DashboardModel.h"

namespace velnor::engine {
class SystemMonitor;
}

namespace velnor::ui {

// The figures the spoken values read, borrowed from the hub (or a test).
struct SpokenFigures {
    const engine::CPUStats* cpu = nullptr;
    const engine::MemoryStats* memory = nullptr;
    const engine::NetworkStats* network = nullptr;
    const engine::DiskStats* disk = nullptr;
    const engine::BatteryStats* battery = nullptr;
    const engine::GPUStats* gpu = nullptr;
    size_t processCount = 0;
    double powerWatts = 0;

    static SpokenFigures of(const engine::SystemMonitor& monitor);
};

// "<zone title>, <status word>", e.g. "Network, Connected".
QString tileAccessibilityLabel(dashboard::DashboardZone zone, const engine::SystemMonitor& monitor);
// The zone's figures in words, e.g. "17 percent in use".
QString tileAccessibilityValue(dashboard::DashboardZone zone, const SpokenFigures& figures,
                               theme::ByteUnits units);
QString tileAccessibilityValue(dashboard::DashboardZone zone, const engine::SystemMonitor& monitor,
                               theme::ByteUnits units);
// "Opens the <name> detail page" for the zones whose tile opens a page; empty for thermal and
// processes, whose tiles open nothing themselves.
QString tileAccessibilityHint(dashboard::DashboardZone zone);

}  // namespace velnor::ui
