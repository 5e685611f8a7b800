#pragma once

// What the memory screen shows, as plain functions of the hub's records: the memory and pressure
// colours, the pressure words, the usage rows and legend with their tints, the swap line and the
// top memory consumers.

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/DeviceInfoService.h"
#include "engine/Stats.h"
#include "features/detail/model/DetailRules.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail {

// The issues the memory screen's insight panel keeps: titles mentioning memory or swap.
bool memoryInsightFilter(const Issue& issue);

// (app + wired + compressed) / total, summed in floating point so counts near the 64-bit limit
// do not wrap; 0 without a total.
double memoryUsedFraction(const engine::MemoryStats& memory);
// A part's bytes over the total; 0 without a total.
double memoryPartFraction(uint64_t bytes, const engine::MemoryStats& memory);

// Red at critical pressure or above 0.95 used, amber at urgent or above 0.85, the load colour at
// warning or above 0.65, else the theme colour of "memory". Every threshold is strict.
ColorPair memoryColor(const engine::MemoryStats& memory, const DetailColors& colors);
// Normal: the theme colour of "memory"; warning: the load colour; urgent: amber; critical: red.
ColorPair pressureColor(engine::MemoryPressure pressure, const DetailColors& colors);
// The level's raw value with an initial capital: "Normal", "Warning", "Urgent", "Critical".
QString pressureWord(engine::MemoryPressure pressure);
// The one sentence that explains the level.
QString pressureSentence(engine::MemoryPressure pressure);

// A usage row beside the ring, or a legend item under the segment bar.
struct MemoryPartRow {
    QString label;
    uint64_t bytes = 0;
    double fraction = 0;  // of the total
    tiles::Tint tint;
    bool read = true;        // a part not read yet reads "—" over an empty bar
    QString bytesText = {};  // the hero's rows: the size, "—" before the record is read
    bool operator==(const MemoryPartRow&) const = default;
};
// App, Wired, Compressed and Free in `memoryColor`, at 0.72 and 0.5, and the primary colour at 0.2.
std::vector<MemoryPartRow> memoryUsageRows(const engine::MemoryStats& memory,
                                           const DetailColors& colors);
// App, Wired, Compr. and Free in `memoryColor`, at 0.72 and 0.45, and the primary colour at 0.3.
std::vector<MemoryPartRow> memoryLegendItems(const engine::MemoryStats& memory,
                                             const DetailColors& colors);

// The legend before the memory's record is read: the parts in the calm colour, none read.
std::vector<MemoryPartRow> memoryLegendItems(const engine::MemoryStats& memory, bool read,
                                             const DetailColors& colors);

// What the usage hero shows. Before the memory's record is read: the calm colour, the sampling
// badge, "—" for the percentage and every part, and empty bars.
struct MemoryHeroFigures {
    ColorPair color;  // the card's accent, the ring and the sparkline
    StateBadge badge;
    double used = 0;  // not a number before the record is read
    QString percentText;
    std::vector<MemoryPartRow> rows;
};
MemoryHeroFigures memoryHero(const engine::MemoryStats& memory, bool read,
                             const DetailColors& colors, theme::ByteUnits units);

// The pressure card: the badge (its colour also the dot's and the word's), the word, the
// sentence and the swap block. Before the record is read: "Sampling…" in the secondary grey, no
// sentence ("—") and no swap block.
struct PressureFigures {
    StateBadge badge;
    QString sentence;
    bool showsSwap = false;
    QString swapText;
    double swapFraction = 0;
    ColorPair swapColor;
};
PressureFigures pressureFigures(const engine::MemoryStats& memory, bool read,
                                const DetailColors& colors, theme::ByteUnits units);

// The breakdown's total: the one memory total of every screen (the installed memory where the
// facts know it, the record's total otherwise), followed by " total".
QString memoryTotalLine(const engine::DeviceInfo* facts, const engine::MemoryStats& memory,
                        theme::ByteUnits units);

// The swap block shows only with a swap total.
bool showsSwap(const engine::MemoryStats& memory);
// Used over total (over 1 without a total); not limited, the bar limits what it draws.
double swapFraction(const engine::MemoryStats& memory);
// "<used> of <total>", as the record says.
QString swapText(const engine::MemoryStats& memory, theme::ByteUnits units);
// The fill of a usage-row or swap bar: the fraction of the width (at most all of it), at least
// 4 points.
double memoryBarWidth(double fraction, double width);
// A part's bar: as above once read, empty before.
double memoryBarWidth(double fraction, bool read, double width);

// One row of the top memory consumers.
struct MemoryConsumerRow {
    int32_t pid = 0;
    QString name;
    bool ownedByCurrentUser = false;
    QString memoryText;      // resident bytes
    QString shareText;       // of one processor, one fraction digit
    double barFraction = 0;  // of the largest resident size; 0 when that is 0 bytes
    bool divider = false;    // a divider follows the row
    bool operator==(const MemoryConsumerRow&) const = default;
};
// The five largest resident sizes (a stable sort: ties keep the hub's order), largest first;
// shares are shown per processor (`processorCount` of them).
std::vector<MemoryConsumerRow> topMemoryConsumers(
    const std::vector<engine::ProcessRecord>& processes, int processorCount,
    theme::ByteUnits units);

}  // namespace velnor::ui::detail
