#pragma once

// What the GPU screen shows, as plain functions of the hub's records and the device facts:
// colours, words, the utilisation rows, the workload tiles, the hardware rows and cells and the
// process-impact rows.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/DeviceInfoService.h"
#include "engine/Stats.h"
#include "features/detail/model/DetailRules.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail::gpu {

using tiles::Tint;

// Titles mentioning the GPU, graphics, heat or rendering.
bool insightFilter(const Issue& issue);

// The accent for a thermal state: the accent, the load colour, amber, red.
ColorPair thermalColor(engine::ThermalLevel level, const DetailColors& colors);
// Red above a utilisation of 0.9, amber above 0.7, the load colour above 0.4; below that, or
// unknown, the thermal colour.
ColorPair gpuColor(const engine::GPUStats& stats, engine::ThermalLevel thermal,
                   const DetailColors& colors);

// The utilisation as the screen reads it: known and a finite number.
std::optional<double> utilization(const engine::GPUStats& stats);
std::optional<double> rendererUtilization(const engine::GPUStats& stats);
std::optional<double> tilerUtilization(const engine::GPUStats& stats);

// A utilisation row of the hero, or a tile of the workload split.
struct UtilizationRow {
    QString label;
    double value = 0;
    Tint tint;
    bool operator==(const UtilizationRow&) const = default;
};
// "GPU Total", then "Renderer" (at 0.7) and "Tiler" (at 0.5) when known; none when the
// utilisation is unknown.
std::vector<UtilizationRow> utilizationRows(const engine::GPUStats& stats, const ColorPair& color);
// A row's value text: one fraction digit.
QString utilizationText(double value);
// The fill of a row's bar: the value of the width, at least 4 points.
double utilizationBarWidth(double value, double width);

// What the utilisation hero shows. Without a utilisation figure the hero says so in place of the
// gauge: "Utilization unavailable" and why once the graphics processor's record is read,
// "Sampling…" alone before. Its badge is the thermal state, "Sampling…" before the processor's
// record is read; its colour is the calm one until both are.
struct HeroFigures {
    ColorPair color;
    StateBadge badge;
    std::optional<double> total;  // the gauge's figure; none: the unavailable block
    QString unavailableTitle;
    bool showsUnavailableNote = false;
    std::vector<UtilizationRow> rows;
};
HeroFigures heroFigures(const engine::GPUStats& stats, bool gpuRead, engine::ThermalLevel thermal,
                        bool cpuRead, const DetailColors& colors);

// The split shows when the utilisation and the renderer or tiler figure are known.
bool showsWorkloadSplit(const engine::GPUStats& stats);
// "Renderer" and "Tiler" (at 0.65) tiles for the known figures.
std::vector<UtilizationRow> workloadTiles(const engine::GPUStats& stats, const ColorPair& color);

inline const QString kIntegratedKind =
    QStringLiteral("Integrated \u00B7 Unified Memory Architecture");
inline const QString kDiscreteKind = QStringLiteral("Discrete GPU");

// One graphics processor of the hardware card. The kind and memory lines are stated only where
// the device facts know the kind: an integrated GPU shares the machine's memory, a discrete one
// has its own.
struct HardwareRow {
    QString name;
    std::optional<QString> kind;
    std::optional<QString> memory;
    bool operator==(const HardwareRow&) const = default;
};
// One row per name (the same name twice gives two rows); without names one row named by the
// facts' graphics label, with neither kind nor memory line. An integrated GPU's memory line is
// the installed size as the facts label it ("16 GB unified memory").
std::vector<HardwareRow> hardwareRows(const engine::DeviceInfo& info);

struct HardwareCell {
    QString label;
    QString value;
    bool operator==(const HardwareCell&) const = default;
};
// Architecture, Memory (the facts' memory label), CPU Cores, P-cores / E-cores; "—" for counts
// below 1, for a processor without two kinds of core and for empty values.
std::vector<HardwareCell> hardwareCells(const engine::DeviceInfo& info);

// One row of the process-impact card.
struct ImpactRow {
    int32_t pid = 0;
    QString name;
    bool ownedByCurrentUser = false;
    double barFraction = 0;
    ColorPair color;
    QString word;
    QString memoryText;
    bool divider = false;  // a divider follows the row
    bool operator==(const ImpactRow&) const = default;
};
inline constexpr size_t kImpactRowCount = 5;
// The first five processes as sampled (busiest first), against the larger of the first share
// and 0.001.
std::vector<ImpactRow> impactRows(const std::vector<engine::ProcessRecord>& processes,
                                  const DetailColors& colors, theme::ByteUnits units);

inline const QString kUnavailableTitle = QStringLiteral("Utilization unavailable");
inline const QString kUnavailableNote =
    QStringLiteral("GPU utilization metrics require a supported GPU driver (amdgpu or NVIDIA).");
inline const QString kThermalNote = QStringLiteral("System thermal state, shared with the CPU");
inline const QString kImpactNote = QStringLiteral(
    "GPU per-process counters require driver support. CPU usage is shown as a proxy.");

}  // namespace velnor::ui::detail::gpu
