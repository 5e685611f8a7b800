/*
 * Turns stored samples and live figures into the contents of the score card. selectSamples() picks
 * the chosen range and the window before it, and scoreHero() scores both with healthScore(), which
 * weighs the points from scoreComponents(). Both scores use the same LiveHealth, so a change
 * between them stems from the samples alone. Grade, label, tone and narrative are then read off
 * the current score by thresholds.
 */
#include "features/insights/model/InsightsScore.h"

#include <cmath>

#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

constexpr double kDay = 86400;

struct Window {
    double length;         // the range reaches back this far (strictly later dates)
    double previousStart;  // offsets from now of the previous window: [start, end)
    double previousEnd;
};

Window windowOf(TimeRange range) {
    switch (range) {
        case TimeRange::today:
            return {kDay, -2 * kDay, -kDay};
        case TimeRange::week:
            return {7 * kDay, -14 * kDay, -7 * kDay};
        case TimeRange::month:
            return {30 * kDay, -60 * kDay, -30 * kDay};
        case TimeRange::year:
            // The length of 0 has no effect, because selectSamples() takes every sample for the
            // year before it looks at a date.
            return {0, -730 * kDay, -365 * kDay};
    }
    return {kDay, -2 * kDay, -kDay};
}

}  // namespace

QString rawValue(TimeRange range) {
    switch (range) {
        case TimeRange::today:
            return QStringLiteral("today");
        case TimeRange::week:
            return QStringLiteral("week");
        case TimeRange::month:
            return QStringLiteral("month");
        case TimeRange::year:
            return QStringLiteral("year");
    }
    return QStringLiteral("today");
}

QString label(TimeRange range) {
    switch (range) {
        case TimeRange::today:
            return QStringLiteral("Today");
        case TimeRange::week:
            return QStringLiteral("Week");
        case TimeRange::month:
            return QStringLiteral("Month");
        case TimeRange::year:
            return QStringLiteral("Year");
    }
    return QStringLiteral("Today");
}

TimeRange timeRangeFromRaw(const QString& raw) {
    // Matching goes through rawValue(), so the two directions cannot drift apart, but a range
    // missing from kAllTimeRanges would never be found here.
    for (TimeRange range : kAllTimeRanges)
        if (rawValue(range) == raw)
            return range;
    return TimeRange::today;
}

SampleSelection selectSamples(const std::vector<Sample>& samples, TimeRange range,
                              double nowReference) {
    // For a week and a now of 1,000,000 the cutoff is 1,000,000 - 604,800 = 395,200, and the
    // previous window runs from -209,600 to 395,200. A sample dated exactly 395,200 falls in
    // neither list.
    const Window w = windowOf(range);
    const double cutoff = nowReference - w.length;
    const double start = nowReference + w.previousStart;
    const double end = nowReference + w.previousEnd;
    SampleSelection out;
    for (const Sample& s : samples) {
        if (range == TimeRange::year || s.date > cutoff)
            out.range.push_back(&s);
        // This test does not depend on the one above: in the year range a sample one to two years
        // old lands in both lists.
        if (s.date >= start && s.date < end)
            out.previous.push_back(&s);
    }
    return out;
}

LiveHealth LiveHealth::from(const engine::DiskStats& disk, const engine::BatteryStats& battery,
                            double uptimeSeconds) {
    LiveHealth live;
    if (const engine::DiskVolume* first = disk.primary())
        live.firstVolume = VolumeUse{first->totalBytes, first->usedBytes};
    live.batteryHealth = battery.healthPercent;
    live.uptimeSeconds = uptimeSeconds;
    return live;
}

ScoreComponents scoreComponents(const SampleRefs& samples, const LiveHealth& live) {
    ScoreComponents c;
    const double n = static_cast<double>(samples.size());
    size_t hot = 0;
    size_t strained = 0;
    double peak = samples.empty() ? 0 : samples.front()->memory;
    for (const Sample* s : samples) {
        if (s->cpu > 0.9)
            ++hot;
        if (s->memory > 0.85)
            ++strained;
        if (peak < s->memory)
            peak = s->memory;
    }
    // Up to 5% of hot samples cost nothing, then the points fall in a straight line. With 15 hot
    // samples of 100, f is 0.15 and 1 - 4 * 0.10 = 0.6 leaves 9 of 15 points; from about 0.30 on
    // nothing is left.
    const double f = n > 0 ? static_cast<double>(hot) / n : 0;
    c.processor = f <= 0.05 ? 15 : std::max(0.0, 1 - 4 * (f - 0.05)) * 15;
    // The same shape with a steeper fall: a share of 0.10 leaves 0.75 of 20, which is 15 points,
    // and from about 0.25 on it gives 0.
    const double g = n > 0 ? static_cast<double>(strained) / n : 0;
    c.memoryStrain = g <= 0.05 ? 20 : std::max(0.0, 1 - 5 * (g - 0.05)) * 20;
    // The peak is a single sample's reading, so one sample at 0.96 brings this down to 4 points
    // however low the others are.
    c.memoryPeak = peak < 0.8 ? 10 : peak < 0.9 ? 9.5 : peak < 0.95 ? 7 : 4;

    // Full points are the starting value, so a missing volume or one of size 0 costs nothing, and
    // the division below never sees a zero total.
    c.disk = 15;
    if (live.firstVolume && live.firstVolume->totalBytes != 0) {
        const double r = static_cast<double>(live.firstVolume->usedBytes) /
                         static_cast<double>(live.firstVolume->totalBytes);
        c.disk = r < 0.7 ? 15 : r < 0.85 ? 14.25 : r < 0.95 ? 9.75 : 3.75;
    }
    // Without a reading the battery stays unset, and divisor() then gives 70 instead of 90, so the
    // score is not lowered for it.
    if (live.batteryHealth)
        c.battery = *live.batteryHealth * 20;
    const double d = live.uptimeSeconds / kDay;
    // A NaN fails every comparison and would fall through to 7 points; the explicit test gives it
    // the full 10.
    c.uptime = (std::isnan(d) || d < 7) ? 10 : d < 14 ? 9.5 : d < 30 ? 8.5 : 7;
    return c;
}

double healthScore(const SampleRefs& samples, const LiveHealth& live) {
    if (samples.empty())
        return 1;
    const ScoreComponents c = scoreComponents(samples, live);
    double sum = c.processor + c.memoryStrain + c.memoryPeak + c.disk;
    if (c.battery)
        sum += *c.battery;
    sum += c.uptime;
    // For example 9 + 15 + 9.5 + 14.25 points, no battery and 10 for uptime make 57.75, and 57.75
    // / 70 is 0.825.
    const double score = sum / c.divisor();
    // The negated comparison also catches NaN, which a plain score < 0 would let through.
    if (!(score >= 0))
        return 0;
    return score > 1 ? 1 : score;
}

// Lower bounds are included here but excluded in scoreLabel() and scoreTone(), so a score of
// exactly 0.7 is a B, yet reads "Fair" in the load colour.
QString grade(double score) {
    if (score >= 0.9)
        return QStringLiteral("A");
    if (score >= 0.8)
        return QStringLiteral("A-");
    if (score >= 0.7)
        return QStringLiteral("B");
    if (score >= 0.6)
        return QStringLiteral("C");
    if (score >= 0.5)
        return QStringLiteral("D");
    return QStringLiteral("F");
}

QString scoreLabel(double score) {
    if (score > 0.85)
        return QStringLiteral("Excellent");
    if (score > 0.7)
        return QStringLiteral("Good");
    if (score > 0.5)
        return QStringLiteral("Fair");
    if (score > 0.3)
        return QStringLiteral("Poor");
    return QStringLiteral("Critical");
}

double averageCPU(const SampleRefs& samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const Sample* s : samples)
        sum += s->cpu;
    return sum / static_cast<double>(samples.size());
}

QString narrative(double score, const SampleRefs& samples) {
    if (score >= 0.85)
        return QStringLiteral("Sustained light load and healthy resource usage across the range.");
    if (score >= 0.7)
        return QStringLiteral(
            "Steady performance overall — some moderate-load periods but no concerns.");
    if (score >= 0.55) {
        // Guards the division below. An empty list scores 1 in healthScore(), so scoreHero() does
        // not reach this band with one, but another caller may pass any pair.
        if (!samples.empty()) {
            double sum = 0;
            for (const Sample* s : samples)
                sum += s->memory;
            if (sum / static_cast<double>(samples.size()) > 0.65)
                return QStringLiteral(
                    "Memory has been working harder than ideal. Consider closing background "
                    "apps.");
        }
        return QStringLiteral("Periods of elevated load. Close heavy apps when not needed.");
    }
    if (score >= 0.4) {
        if (averageCPU(samples) > 0.5)
            return QStringLiteral("CPU has been heavily loaded for sustained periods.");
        return QStringLiteral(
            "Multiple subsystems are running near capacity. Review the takeaways below.");
    }
    return QStringLiteral("Critical readings — your device is under serious sustained stress.");
}

ScoreTone scoreTone(double score) {
    if (score > 0.7)
        return ScoreTone::green;
    if (score > 0.5)
        return ScoreTone::load;
    if (score > 0.3)
        return ScoreTone::amber;
    return ScoreTone::red;
}

// Only the load tone depends on the theme object passed in; the other tones take fixed colours
// from the theme functions.
theme::ColorPair toneColor(ScoreTone tone, const theme::ThemeService& theme) {
    switch (tone) {
        case ScoreTone::green:
            return theme::batteryGreenColor();
        case ScoreTone::load:
            return theme.levelColor(theme::ColorLevel::elevated);
        case ScoreTone::amber:
            return theme::amberColor();
        case ScoreTone::red:
            return theme::redColor();
    }
    return theme::redColor();
}

long long wholePercent(double fraction) {
    const double x = std::floor(fraction * 100 + 1e-9);
    if (!(x >= 0))
        return 0;
    // Converting a double beyond the range of long long is undefined, so huge values and infinity
    // are held at 1e15.
    return x > 1e15 ? static_cast<long long>(1e15) : static_cast<long long>(x);
}

double scoreChange(double score, double previousScore, size_t previousCount, size_t rangeCount) {
    // Doubling the count avoids the rounding of an integer division: with 5 samples in the range,
    // 2 earlier ones are too few (4 < 5) and 3 are enough.
    if (previousCount == 0 || 2 * previousCount < rangeCount)
        return 0;
    // The change is relative, so 0.60 to 0.66 gives 0.1, not 0.06. The floor of 0.01 keeps a
    // previous score of 0 from dividing by zero.
    return (score - previousScore) / std::max(previousScore, 0.01);
}

bool isDeltaChipVisible(size_t previousCount) {
    return previousCount > 2;
}

QString deltaChipText(double change) {
    // The arrow carries the sign and the number only the size, so -0.015 gives "↓ 1%"; a change of
    // 0 points up.
    const QString arrow = change >= 0 ? QStringLiteral("↑") : QStringLiteral("↓");
    return arrow + QLatin1Char(' ') + QString::number(wholePercent(std::abs(change))) +
           QLatin1Char('%');
}

ChipTone deltaChipTone(double change) {
    if (std::abs(change) < 0.02)
        return ChipTone::secondary;
    return change >= 0 ? ChipTone::green : ChipTone::amber;
}

ScoreHero scoreHero(const SampleSelection& selection, const LiveHealth& live) {
    ScoreHero hero;
    hero.score = healthScore(selection.range, live);
    // healthScore() would give an empty window 1, so the current score stands in for it and no
    // fall appears.
    hero.previousScore =
        selection.previous.empty() ? hero.score : healthScore(selection.previous, live);
    hero.grade = grade(hero.score);
    hero.tone = scoreTone(hero.score);
    hero.change = scoreChange(hero.score, hero.previousScore, selection.previous.size(),
                              selection.range.size());
    hero.label = scoreLabel(hero.score);
    hero.narrative = narrative(hero.score, selection.range);
    hero.number = QString::number(wholePercent(hero.score));
    // Visibility has a looser condition than scoreChange(): with 3 earlier samples against 100 in
    // the range the chip shows, but reads "↑ 0%".
    hero.chipVisible = isDeltaChipVisible(selection.previous.size());
    hero.chipText = deltaChipText(hero.change);
    hero.chipTone = deltaChipTone(hero.change);
    return hero;
}

}  // namespace velnor::screens
