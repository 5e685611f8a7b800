#pragma once

// What the CPU screen shows, as plain functions of the hub's records: colours, words, texts,
// bar lengths and the top-consumer rows.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/DeviceInfoService.h"
#include "engine/Stats.h"
#include "features/detail/model/DetailRules.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail {

using tiles::Tint;

// The issues the CPU screen's insight panel keeps: titles mentioning the processor or heat.
bool cpuInsightFilter(const Issue& issue);

// user + system + nice.
double cpuUsage(const engine::CPUStats& cpu);

// Red when critical or above 0.95 busy, amber when serious or above 0.75, the load colour
// above 0.5, else the accent.
ColorPair cpuColor(const engine::CPUStats& cpu, const DetailColors& colors);
QString thermalWord(engine::ThermalLevel level);
ColorPair thermalColor(engine::ThermalLevel level, const DetailColors& colors);
// The thermal state's word in its colour; "Sampling…" before the processor's record is read.
StateBadge thermalBadge(engine::ThermalLevel level, bool read, const DetailColors& colors);

// The logical count, else the physical count, else the number of per-core values; at least 1.
int coreCount(const engine::DeviceInfo& info, const engine::CPUStats& cpu);
// A load average over the core count (a core count below 1 counts as 1).
double loadRatio(double load, int cores);
// From the one-minute ratio: "Queueing" at 1.5 or more, "At capacity" at 1, "Active" at 0.5,
// else "Idle".
QString loadStatus(const engine::CPUStats& cpu, int cores);
// Red at a ratio of 1.5 or more, amber at 1 or more, else the accent: the status capsule
// (one-minute ratio) and each load tile (its own ratio).
ColorPair loadColor(double ratio, const DetailColors& colors);
QString loadValueText(double load);  // "%.2f"
// A load tile's bar: the ratio capped at 1.5 over 1.5 of the width, at least 3 points.
double loadBarWidth(double ratio, double width);
QString loadExplanation(int cores);

// One tile of the load card: the load, its text and colour, and its bar's ratio; before the
// processor's record is read, "—" in the secondary grey over an empty bar.
struct LoadTileFigures {
    double load = 0;
    QString text;
    Tint tint;
    double ratio = 0;
    bool read = true;
};
struct LoadFigures {
    StateBadge status;
    std::array<LoadTileFigures, 3> tiles;  // 1, 5 and 15 minutes
};
LoadFigures loadFigures(const engine::CPUStats& cpu, bool read, int cores,
                        const DetailColors& colors);
// A tile's bar: loadBarWidth of its ratio once read, empty before.
double loadBarWidth(double ratio, bool read, double width);

// The usage rows beside the ring.
struct UsageRow {
    QString label;
    double value = 0;
    Tint bar;
    Tint text;
    QString valueText = {};  // one fraction digit; "—" before the record is read
    bool read = true;        // a row not read yet has an empty bar
    bool operator==(const UsageRow&) const = default;
};
std::vector<UsageRow> usageRows(const engine::CPUStats& cpu, const DetailColors& colors);
// A usage row's bar: the value of the width, at least 4 points.
double usageBarWidth(double value, double width);
// A row's bar: as above once read, empty before.
double usageBarWidth(double value, bool read, double width);

// What the usage hero shows. Before the processor's record is read: the calm accent, the
// sampling badge, empty arcs, "—" for the percentage and the User, System and Idle rows.
struct CPUHeroFigures {
    ColorPair color;  // the card's accent, the ring and the sparkline
    StateBadge badge;
    double user = 0;
    double system = 0;
    double usage = 0;  // not a number before the record is read
    QString percentText;
    std::vector<UsageRow> rows;
};
CPUHeroFigures cpuHero(const engine::CPUStats& cpu, bool read, const DetailColors& colors);

// Per-core cells: red above 0.85, amber above 0.6, else the accent.
ColorPair coreColor(double value, const DetailColors& colors);
QString coreLabel(qsizetype index);  // "C1" for the first
inline constexpr double kCoreBarHeight = 40;
// The fill of a core bar: 40 points times the value, at least 2, at most the track.
double coreFillHeight(double value);
QString perCoreCountText(qsizetype count);  // "8 cores"
// The per-core card stands while the processor's record is not read (nothing tells yet that no
// per-core figures come) and once it holds per-core figures; otherwise the processor card does.
bool showsPerCore(const engine::CPUStats& cpu, bool read);
// The card's count, "—" before the record is read.
QString perCoreCountText(const engine::CPUStats& cpu, bool read);

// The processor card's facts, in order.
struct ProcessorFact {
    QString label;
    int64_t value = 0;
    bool operator==(const ProcessorFact&) const = default;
};
std::vector<ProcessorFact> processorFacts(const engine::DeviceInfo& info);
inline const QString kPerCoreUnavailableNote = QStringLiteral(
    "Per-core utilization requires elevated system access unavailable on this system.");

// Red above a share of 0.4, amber above 0.2, the load colour above 0.05, else the accent.
ColorPair processColor(double share, const DetailColors& colors);

// One row of the top consumers.
struct CPUConsumerRow {
    int32_t pid = 0;
    QString name;
    bool ownedByCurrentUser = false;
    QString shareText;   // of one processor, one fraction digit
    QString memoryText;  // resident bytes
    double barFraction = 0;
    ColorPair color;
    bool divider = false;  // a divider follows the row
};
inline constexpr size_t kTopConsumerCount = 5;
// The busiest five (a stable sort on the whole-machine share), against the larger of the first
// share and 0.001; shares are shown per processor (`processorCount` of them).
std::vector<CPUConsumerRow> topCPUConsumers(const std::vector<engine::ProcessRecord>& processes,
                                            int processorCount, const DetailColors& colors,
                                            theme::ByteUnits units);

}  // namespace velnor::ui::detail
