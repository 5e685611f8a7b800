/*
 * Builds the spoken label, value and hint of a dashboard tile from its zone and the current
 * figures. The monitor variant of the value gathers borrowed pointers and copied numbers in a
 * SpokenFigures and passes them to the other variant, which does the wording. A missing figure
 * leads to a zero, a default or a phrase saying that it is unavailable, so a null pointer is not
 * followed. Label and hint take their names from the zone table, which keeps them in step with the
 * tile's title.
 */
#include "zones/TileAccessibility.h"

#include <cmath>

#include "engine/SystemMonitor.h"
#include "platform/NumberText.h"
#include "theme/Formatters.h"
#include "zones/ZoneStatus.h"

namespace velnor::ui {

using dashboard::DashboardZone;

namespace {

// The whole percent of a fraction, truncated toward zero, in plain digits.
QString wholePercent(double fraction) {
    // Truncation means 0.999 is spoken as 99, so 100 is not announced before it is reached.
    const double scaled = fraction * 100;
    // Converting NaN or infinity to an integer is undefined behaviour, so both are spoken as 0.
    if (!std::isfinite(scaled))
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(scaled)));
}

double ratio(uint64_t part, uint64_t total) {
    return total == 0 ? 0.0 : double(part) / double(total);
}

}  // namespace

// Stores the addresses of the monitor's own statistics, so the result must not outlive the
// monitor. The process count and the watts are copies taken at this moment.
SpokenFigures SpokenFigures::of(const engine::SystemMonitor& monitor) {
    SpokenFigures f;
    f.cpu = &monitor.cpu();
    f.memory = &monitor.memory();
    f.network = &monitor.network();
    f.disk = &monitor.disk();
    f.battery = &monitor.battery();
    f.gpu = &monitor.gpu();
    f.processCount = monitor.processes().size();
    f.powerWatts = monitor.estimatedPowerWatts();
    return f;
}

QString tileAccessibilityLabel(DashboardZone zone, const engine::SystemMonitor& monitor) {
    return dashboard::zoneTitle(zone) + QStringLiteral(", ") +
           dashboard::zoneStatus(zone, monitor).word;
}

QString tileAccessibilityValue(DashboardZone zone, const SpokenFigures& f, theme::ByteUnits units) {
    switch (zone) {
        case DashboardZone::cpu: {
            // Nice time counts as busy: user 0.5, system 0.25 and nice 0 are spoken as 75 percent.
            const double busy = f.cpu ? f.cpu->user + f.cpu->system + f.cpu->nice : 0;
            return wholePercent(busy) + QStringLiteral(" percent in use");
        }
        case DashboardZone::memory: {
            const engine::MemoryStats m = f.memory ? *f.memory : engine::MemoryStats{};
            // Used memory is the sum of these three parts, and the same sum feeds both the
            // percentage and the byte text, so the two agree.
            const uint64_t used = m.appBytes + m.wiredBytes + m.compressedBytes;
            return wholePercent(ratio(used, m.totalBytes)) + QStringLiteral(" percent used, ") +
                   theme::formatBytes(quint64(used), units) + QStringLiteral(" of ") +
                   theme::formatBytes(quint64(m.totalBytes), units);
        }
        case DashboardZone::network: {
            const double down = f.network ? f.network->downloadBytesPerSec : 0;
            const double up = f.network ? f.network->uploadBytesPerSec : 0;
            return theme::formatRate(down, units) + QStringLiteral(" down, ") +
                   theme::formatRate(up, units) + QStringLiteral(" up");
        }
        case DashboardZone::disk: {
            // The empty check must come before front(), which is undefined on an empty list. The
            // first volume alone is spoken.
            if (!f.disk || f.disk->volumes.empty())
                return QStringLiteral("no volume mounted");
            const engine::DiskVolume& v = f.disk->volumes.front();
            return wholePercent(ratio(v.usedBytes, v.totalBytes)) +
                   QStringLiteral(" percent full, ") +
                   theme::formatBytes(quint64(v.freeBytes), units) + QStringLiteral(" free");
        }
        case DashboardZone::battery: {
            if (!f.battery || f.battery->state == engine::BatteryState::notInstalled)
                return QStringLiteral("no battery");
            return wholePercent(f.battery->level) + QStringLiteral(" percent, ") +
                   engine::toRaw(f.battery->state);
        }
        // The thermal level travels with the processor figures; without them the tile speaks the
        // nominal word.
        case DashboardZone::thermal:
            return engine::thermalStateWord(f.cpu ? f.cpu->thermalState
                                                  : engine::ThermalLevel::nominal);
        case DashboardZone::energy:
            return platform::formatFixed(f.powerWatts, 1) + QStringLiteral(" watts");
        case DashboardZone::gpu:
            // An absent utilization is kept apart from a measured 0, which is spoken as 0 percent.
            if (!f.gpu || !f.gpu->utilization)
                return QStringLiteral("utilization unavailable");
            return wholePercent(*f.gpu->utilization) + QStringLiteral(" percent utilization");
        case DashboardZone::processes:
            return QString::number(qulonglong(f.processCount)) + QStringLiteral(" running");
    }
    return {};
}

QString tileAccessibilityValue(DashboardZone zone, const engine::SystemMonitor& monitor,
                               theme::ByteUnits units) {
    // The temporary figures last until the end of this full expression, long enough for the call
    // that reads them.
    return tileAccessibilityValue(zone, SpokenFigures::of(monitor), units);
}

QString tileAccessibilityHint(DashboardZone zone) {
    // A zone added later gets the opening hint by default, so one whose tile opens nothing must be
    // listed here.
    switch (zone) {
        case DashboardZone::thermal:
        case DashboardZone::processes:
            return {};
        default:
            return QStringLiteral("Opens the ") + dashboard::zoneTitle(zone) +
                   QStringLiteral(" detail page");
    }
}

}  // namespace velnor::ui
