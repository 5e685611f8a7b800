#pragma once

// The current-snapshot cards of the Insights screen, free of widgets: the busiest and the
// largest processes with their relative bars, the battery's wear against its design life, and
// the time since the last restart with its advice and the device line.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "features/insights/model/InsightsScore.h"
#include "theme/Formatters.h"

namespace velnor::screens {

inline constexpr size_t kSnapshotProcessRows = 5;

// One row of a process card.
struct SnapshotProcessRow {
    int32_t pid = 0;
    QString name;
    double fraction = 0;  // of the card's scale; may be above 1 or not a number
    QString value;
    bool ownedByCurrentUser = false;

    bool operator==(const SnapshotProcessRow&) const = default;
};

// The first five records in the sample's own order (busiest first), scaled to the first one's
// share (at least 0.001); each value is the share of one processor (`processorCount` of them),
// with one fraction digit.
std::vector<SnapshotProcessRow> mostActiveRows(const std::vector<engine::ProcessRecord>& processes,
                                               int processorCount);
double mostActiveScale(const std::vector<engine::ProcessRecord>& processes);

// The five largest records by resident memory (equal sizes keep the sample's order), scaled to
// the largest (at least 1 byte); each value is the byte count as formatBytes writes it.
std::vector<SnapshotProcessRow> memoryHogRows(const std::vector<engine::ProcessRecord>& processes,
                                              theme::ByteUnits units);

// The fill of a share bar on a track `trackWidth` wide: the fraction held to 0...1 (not a number
// fills the track), never narrower than 3 points.
double shareFillWidth(double trackWidth, double fraction);

// Battery wear against a design life of `designCycleCount` charge cycles.
inline constexpr long long designCycleCount = 1000;
// min(cycles / 1000, 1); below 0 for a negative count.
double cycleWear(long long cycles);
// Green up to 0.6 of the design life, the load colour up to 0.85, amber beyond.
ScoreTone cycleTint(double wear);
// The sentence on where the battery stands; `designCycles` is at least 800.
QString cycleNarrative(long long cycles, long long designCycles);
// The fill of the wear bar: the track's width times the wear, no minimum, never beyond the track.
double cycleFillWidth(double trackWidth, double wear);

// Whole days and the whole hours of the rest; a negative or not-a-number uptime counts as 0.
struct UptimeParts {
    long long days = 0;
    long long hours = 0;
    bool operator==(const UptimeParts&) const = default;
};
UptimeParts uptimeParts(double seconds);

// The big figure and its unit, and the hours after whole days (", 5h"; empty without hours).
struct UptimeValue {
    QString number;
    QString unit;
    QString suffix;
    bool operator==(const UptimeValue&) const = default;
};
UptimeValue uptimeValue(long long days, long long hours);
QString uptimeAdvice(long long days);
// Green up to 14 days, the load colour from 15 to 30, amber from 31.
ScoreTone uptimeTint(long long days);

// "model · system", the model alone without a system name, empty without a model name.
QString deviceLine(const QString& modelName, const QString& systemName);

}  // namespace velnor::screens
