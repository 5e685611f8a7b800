#pragma once

// The Insights screen's judgement of the stored history, free of widgets: the time ranges, the
// two sample selections, the health score with its grade, label, tone and narrative, and the
// change chip of the score card.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "insights/HistoryService.h"
#include "theme/Color.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

using Sample = insights::HistoryService::Sample;
// A selection of stored samples, in stored order. The pointers refer into the history's list and
// are valid until it changes.
using SampleRefs = std::vector<const Sample*>;

namespace insightskeys {
inline const QString range = QStringLiteral("velnor.insights.range.v2");
}

// The ranges of stored history the screen judges, in the switcher's order.
enum class TimeRange { today, week, month, year };

inline constexpr std::array<TimeRange, 4> kAllTimeRanges = {TimeRange::today, TimeRange::week,
                                                            TimeRange::month, TimeRange::year};

QString rawValue(TimeRange range);  // "today", "week", "month", "year"
QString label(TimeRange range);     // "Today", "Week", "Month", "Year"
// The range whose raw value is exactly `raw`; any other text (empty, "quarter") gives today.
TimeRange timeRangeFromRaw(const QString& raw);

// The chosen range's samples and those of the equally long window just before it, both taken
// against one `now` (seconds since 1 January 2001). The range excludes its lower bound (a sample
// dated exactly now − length is not in it); the previous window includes its start and excludes
// its end. The year range is the whole history; its previous window is two to one years back.
struct SampleSelection {
    SampleRefs range;
    SampleRefs previous;
};
SampleSelection selectSamples(const std::vector<Sample>& samples, TimeRange range,
                              double nowReference);

// The live figures the score shares between both windows.
struct LiveHealth {
    struct VolumeUse {
        uint64_t totalBytes = 0;
        uint64_t usedBytes = 0;
    };
    // The first volume's size and use; absent without a volume.
    std::optional<VolumeUse> firstVolume;
    std::optional<double> batteryHealth;
    double uptimeSeconds = 0;

    static LiveHealth from(const engine::DiskStats& disk, const engine::BatteryStats& battery,
                           double uptimeSeconds);
};

// The six components of a score, as points.
struct ScoreComponents {
    double processor = 0;           // of 15
    double memoryStrain = 0;        // of 20
    double memoryPeak = 0;          // of 10
    double disk = 0;                // of 15
    std::optional<double> battery;  // of 20; absent (and not weighed) without a health reading
    double uptime = 0;              // of 10

    double divisor() const { return battery ? 90.0 : 70.0; }
};

ScoreComponents scoreComponents(const SampleRefs& samples, const LiveHealth& live);
// The score of a list from 0 to 1: 1 for an empty list; a sum that is not a number reads 0.
double healthScore(const SampleRefs& samples, const LiveHealth& live);

QString grade(double score);       // "A" ... "F"
QString scoreLabel(double score);  // "Excellent" ... "Critical"
double averageCPU(const SampleRefs& samples);
QString narrative(double score, const SampleRefs& samples);

// The score's colour step: green, the palette's load colour, amber or red.
enum class ScoreTone { green, load, amber, red };
ScoreTone scoreTone(double score);
theme::ColorPair toneColor(ScoreTone tone, const theme::ThemeService& theme);

// The whole part of x × 100 for x ≥ 0, so that 0.29 reads 29 (x × 100 alone lands just below).
long long wholePercent(double fraction);

// The score's change against the previous window: 0 unless the previous window has samples and
// at least half as many as the range.
double scoreChange(double score, double previousScore, size_t previousCount, size_t rangeCount);
// The chip shows once the previous window holds more than two samples, whatever the change.
bool isDeltaChipVisible(size_t previousCount);
QString deltaChipText(double change);  // "↑ 12%", "↓ 1%"
// Below 0.02 in size the chip is neutral; otherwise green for a rise and amber for a fall.
enum class ChipTone { secondary, green, amber };
ChipTone deltaChipTone(double change);

// Everything the score card shows.
struct ScoreHero {
    double score = 1;
    double previousScore = 1;
    double change = 0;
    QString grade;
    QString label;
    QString narrative;
    QString number;  // whole points out of 100
    ScoreTone tone = ScoreTone::green;
    bool chipVisible = false;
    QString chipText;
    ChipTone chipTone = ChipTone::secondary;

    bool operator==(const ScoreHero&) const = default;
};
ScoreHero scoreHero(const SampleSelection& selection, const LiveHealth& live);

}  // namespace velnor::screens
