/*
 * Turns the hub's graphics, thermal and process records and the device facts into the values the
 * GPU screen draws. The three utilisation readers pass through one finite-number test, so colours,
 * rows and tiles agree on what counts as known. The hero picks its record by whether it was read,
 * then derives the colour, gauge figure and rows from that one record. Results depend on the
 * arguments alone, so the functions can be called in any order.
 */
#include "features/detail/model/GPURules.h"

#include <algorithm>
#include <cmath>

#include "features/detail/model/CPURules.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail::gpu {

using engine::ThermalLevel;

namespace {

// NaN and infinity become an empty optional, so callers need only one test for both "absent" and
// "not a number".
std::optional<double> finite(const std::optional<double>& value) {
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

const QString kDash = QStringLiteral("\u2014");

QString orDash(const QString& value) {
    return value.isEmpty() ? kDash : value;
}

}  // namespace

bool insightFilter(const Issue& issue) {
    static const IssueFilter filter =
        titleKeywordFilter({QStringLiteral("gpu"), QStringLiteral("graphics"),
                            QStringLiteral("thermal"), QStringLiteral("render")});
    return filter(issue);
}

// The qualifier is needed: the bare name would find this function itself.
ColorPair thermalColor(ThermalLevel level, const DetailColors& colors) {
    return detail::thermalColor(level, colors);
}

// A utilisation above 0.4 decides alone, whatever the thermal state: 0.72 is amber even on a hot
// machine. At 0.4 or below the thermal colour takes over, so a hot but idle processor still shows
// its heat. The limits are strict, so exactly 0.9 is amber.
ColorPair gpuColor(const engine::GPUStats& stats, ThermalLevel thermal,
                   const DetailColors& colors) {
    if (const auto u = utilization(stats)) {
        if (*u > 0.9)
            return red();
        if (*u > 0.7)
            return amber();
        if (*u > 0.4)
            return colors.load;
    }
    return gpu::thermalColor(thermal, colors);
}

std::optional<double> utilization(const engine::GPUStats& stats) {
    return finite(stats.utilization);
}
std::optional<double> rendererUtilization(const engine::GPUStats& stats) {
    return finite(stats.rendererUtilization);
}
std::optional<double> tilerUtilization(const engine::GPUStats& stats) {
    return finite(stats.tilerUtilization);
}

std::vector<UtilizationRow> utilizationRows(const engine::GPUStats& stats, const ColorPair& color) {
    std::vector<UtilizationRow> rows;
    const auto total = utilization(stats);
    // Without a total the renderer and tiler figures are dropped too, even when they are known.
    if (!total)
        return rows;
    rows.push_back({QStringLiteral("GPU Total"), *total, Tint::of(color)});
    if (const auto r = rendererUtilization(stats))
        rows.push_back({QStringLiteral("Renderer"), *r, Tint::of(color, 0.7)});
    if (const auto t = tilerUtilization(stats))
        rows.push_back({QStringLiteral("Tiler"), *t, Tint::of(color, 0.5)});
    return rows;
}

QString utilizationText(double value) {
    return theme::formatPercent(value, 1);
}

double utilizationBarWidth(double value, double width) {
    return usageBarWidth(value, width);
}

HeroFigures heroFigures(const engine::GPUStats& stats, bool gpuRead, ThermalLevel thermal,
                        bool cpuRead, const DetailColors& colors) {
    const engine::GPUStats& shown = shownRecord(stats, gpuRead);
    // The thermal state counts only once the processor's record is read; until then nominal stands
    // in, so an unread level cannot tint the hero.
    const ThermalLevel level = cpuRead ? thermal : ThermalLevel::nominal;
    HeroFigures f;
    f.color = gpuColor(shown, level, colors);
    f.badge = thermalBadge(thermal, cpuRead, colors);
    f.total = utilization(shown);
    // The title is filled in even when there is a gauge figure; an empty `total` is what calls for
    // it. The note about drivers waits for a read record, since before that the figure may still
    // arrive.
    f.unavailableTitle = gpuRead ? kUnavailableTitle : kSampling;
    f.showsUnavailableNote = gpuRead;
    f.rows = utilizationRows(shown, f.color);
    return f;
}

bool showsWorkloadSplit(const engine::GPUStats& stats) {
    return utilization(stats) && (rendererUtilization(stats) || tilerUtilization(stats));
}

std::vector<UtilizationRow> workloadTiles(const engine::GPUStats& stats, const ColorPair& color) {
    std::vector<UtilizationRow> tiles;
    // Sharing the card's own test keeps tiles from existing while the split is hidden. One known
    // part is enough and gives a single tile.
    if (!showsWorkloadSplit(stats))
        return tiles;
    if (const auto r = rendererUtilization(stats))
        tiles.push_back({QStringLiteral("Renderer"), *r, Tint::of(color)});
    if (const auto t = tilerUtilization(stats))
        tiles.push_back({QStringLiteral("Tiler"), *t, Tint::of(color, 0.65)});
    return tiles;
}

std::vector<HardwareRow> hardwareRows(const engine::DeviceInfo& info) {
    std::vector<HardwareRow> rows;
    if (info.gpuNames.isEmpty()) {
        // Nothing is known of it but that there is no name: no kind, no memory line.
        rows.push_back({info.gpuLabel(), std::nullopt, std::nullopt});
        return rows;
    }
    for (qsizetype i = 0; i < info.gpuNames.size(); ++i) {
        HardwareRow row{orDash(info.gpuNames[i]), std::nullopt, std::nullopt};
        // The kinds list may be shorter than the names list. With two names and one kind, the
        // second row keeps its name and states no kind or memory, since an empty optional equals
        // neither kind below.
        const auto kind = size_t(i) < info.gpuKinds.size() ? info.gpuKinds[size_t(i)]
                                                           : std::optional<engine::GPUKind>();
        if (kind == engine::GPUKind::integrated) {
            row.kind = kIntegratedKind;
            row.memory = info.memoryLabel() + QStringLiteral(" unified memory");
        } else if (kind == engine::GPUKind::discrete) {
            row.kind = kDiscreteKind;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<HardwareCell> hardwareCells(const engine::DeviceInfo& info) {
    const QString cores = info.physicalCores < 1
                              ? kDash
                              : QString::number(info.physicalCores) + QStringLiteral(" cores");
    // Only a processor with two kinds of core has a split to show.
    const bool hasSplit = info.hasCoreSplit();
    // Performance cores come first: 8 and 4 read "8 / 4".
    const QString split =
        hasSplit ? QStringLiteral("%1 / %2").arg(info.performanceCores).arg(info.efficiencyCores)
                 : kDash;
    return {
        {QStringLiteral("Architecture"), orDash(info.cpuArchitecture)},
        {QStringLiteral("Memory"), info.memoryLabel()},
        {QStringLiteral("CPU Cores"), cores},
        {QStringLiteral("P-cores / E-cores"), split},
    };
}

std::vector<ImpactRow> impactRows(const std::vector<engine::ProcessRecord>& processes,
                                  const DetailColors& colors, theme::ByteUnits units) {
    std::vector<ImpactRow> rows;
    const size_t count = std::min(processes.size(), kImpactRowCount);
    // Returning here keeps `front()` below from being called on an empty list.
    if (count == 0)
        return rows;
    // The first record sets the full bar, so the list must arrive busiest first or a later bar
    // could exceed 1. The floor of 0.001 prevents a division by zero and keeps a nearly idle
    // machine from showing full bars.
    const double scale = std::max(drawableFraction(processes.front().cpuPercent), 0.001);
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const engine::ProcessRecord& p = processes[i];
        ImpactRow row;
        row.pid = p.pid;
        row.name = p.name;
        row.ownedByCurrentUser = p.ownedByCurrentUser;
        row.barFraction = drawableFraction(p.cpuPercent) / scale;
        // Colour and word judge the process's own share, not its bar, so the longest bar can still
        // be a calm one.
        row.color = impactColor(p.cpuPercent, colors, colors.accent);
        row.word = impactWord(p.cpuPercent);
        row.memoryText = memoryText(p.memoryBytes, units);
        row.divider = i + 1 < count;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace velnor::ui::detail::gpu
