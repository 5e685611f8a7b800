#pragma once

// What the CPU screen shows, as plain functions of the hub's records: colours, words, texts,
// bar lengths and the top-consumer rows.

#include <QString>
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

// The usage rows beside the ring.
struct UsageRow {
    QString label;
    double value = 0;
    Tint bar;
    Tint text;
    bool operator==(const UsageRow&) const = default;
};
std::vector<UsageRow> usageRows(const engine::CPUStats& cpu, const DetailColors& colors);
// A usage row's bar: the value of the width, at least 4 points.
double usageBarWidth(double value, double width);

// Per-core cells: red above 0.85, amber above 0.6, else the accent.
ColorPair coreColor(double value, const DetailColors& colors);
QString coreLabel(qsizetype index);  // "C1" for the first
inline constexpr double kCoreBarHeight = 40;
// The fill of a core bar: 40 points times the value, at least 2, at most the track.
double coreFillHeight(double value);
QString perCoreCountText(qsizetype count);  // "8 cores"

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
