/*
 * Turns process records, a charge cycle count and an uptime into the rows, bar widths, sentences
 * and tones of the snapshot cards. The two row builders share rowOf() but differ in order:
 * mostActiveRows() takes the records as they come, while memoryHogRows() ranks them itself.
 * uptimeParts() splits seconds into the whole days and hours that the other uptime functions work
 * on. Nothing is kept between calls.
 */
#include "features/insights/model/SnapshotFigures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "theme/Formatters.h"

namespace velnor::screens {

namespace {

SnapshotProcessRow rowOf(const engine::ProcessRecord& p, double fraction, QString value) {
    return SnapshotProcessRow{p.pid, p.name, fraction, std::move(value), p.ownedByCurrentUser};
}

}  // namespace

double mostActiveScale(const std::vector<engine::ProcessRecord>& processes) {
    if (processes.empty())
        return 0.001;
    const double first = processes.front().cpuPercent;
    // The floor keeps the division in mostActiveRows() from meeting 0, and a NaN fails the
    // comparison and gets the floor too.
    return first > 0.001 ? first : 0.001;
}

std::vector<SnapshotProcessRow> mostActiveRows(const std::vector<engine::ProcessRecord>& processes,
                                               int processorCount) {
    const double scale = mostActiveScale(processes);
    const size_t shown = std::min(processes.size(), kSnapshotProcessRows);
    std::vector<SnapshotProcessRow> rows;
    rows.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        const engine::ProcessRecord& p = processes[i];
        // The bar and the text use different scales. With 8 processors, a first record at 0.5 and
        // this one at 0.25, the fraction is 0.5 while formatPercent() receives 2.0. The fraction
        // is not clamped here; shareFillWidth() does that.
        rows.push_back(
            rowOf(p, p.cpuPercent / scale, theme::formatPercent(p.cpuPercent * processorCount, 1)));
    }
    return rows;
}

std::vector<SnapshotProcessRow> memoryHogRows(const std::vector<engine::ProcessRecord>& processes,
                                              theme::ByteUnits units) {
    // The first five of a stable sort by size, largest first: the five largest, equal sizes in
    // the sample's order. Only the indices are ordered, and only as far as the five.
    std::vector<size_t> order(processes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const size_t shown = std::min(processes.size(), kSnapshotProcessRows);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown),
                      order.end(), [&](size_t a, size_t b) {
                          const uint64_t ma = processes[a].memoryBytes;
                          const uint64_t mb = processes[b].memoryBytes;
                          // partial_sort promises no order among equal elements, so the index
                          // decides ties.
                          return ma != mb ? ma > mb : a < b;
                      });
    std::vector<SnapshotProcessRow> rows;
    rows.reserve(shown);
    // Must come before order.front(), which is undefined on an empty vector.
    if (shown == 0)
        return rows;
    const uint64_t largest = processes[order.front()].memoryBytes;
    // When every record has 0 bytes the divisor becomes 1 and all fractions are 0 instead of NaN.
    const double scale = largest == 0 ? 1.0 : static_cast<double>(largest);
    for (size_t i = 0; i < shown; ++i) {
        const engine::ProcessRecord& p = processes[order[i]];
        rows.push_back(rowOf(p, static_cast<double>(p.memoryBytes) / scale,
                             theme::formatBytes(static_cast<quint64>(p.memoryBytes), units)));
    }
    return rows;
}

double shareFillWidth(double trackWidth, double fraction) {
    const double w = std::max(0.0, trackWidth);
    // std::clamp would hand a NaN through, so it is replaced first.
    const double g = std::isnan(fraction) ? 1 : std::clamp(fraction, 0.0, 1.0);
    // The outer min comes last so that the track wins over the 3 point minimum: a fraction of 0.01
    // fills 3 points of a 100 point track, but 2 points of a 2 point one.
    return std::min(w, std::max(3.0, w * g));
}

double cycleWear(long long cycles) {
    return std::min(static_cast<double>(cycles) / static_cast<double>(designCycleCount), 1.0);
}

// Takes the result of cycleWear(): 700 cycles give 0.7 and so the load colour, while 600 are still
// green.
ScoreTone cycleTint(double wear) {
    if (wear <= 0.6)
        return ScoreTone::green;
    if (wear <= 0.85)
        return ScoreTone::load;
    return ScoreTone::amber;
}

QString cycleNarrative(long long cycles, long long designCycles) {
    // Held at 0 so that no sentence can show a negative number of cycles.
    const long long remaining = std::max(0LL, designCycles - cycles);
    if (cycles <= 199)
        return QStringLiteral("Excellent — well within design life.");
    if (cycles <= 499)
        return QStringLiteral("Healthy — about ") + QString::number(remaining) +
               QStringLiteral(" cycles before recommended service.");
    if (cycles <= 799)
        return QStringLiteral("Showing wear — battery is past the midpoint of its design life.");
    // The earlier steps are fixed counts; only this one follows designCycles. With 1000 design
    // cycles, 850 gives "150 cycles left" and 1000 falls through to the last sentence.
    if (cycles < designCycles)
        return QStringLiteral("Approaching service threshold (") + QString::number(remaining) +
               QStringLiteral(" cycles left).");
    return QStringLiteral("Past the design cycle count — runtime and peak power may be reduced.");
}

double cycleFillWidth(double trackWidth, double wear) {
    const double w = std::max(0.0, trackWidth);
    return std::clamp(w * wear, 0.0, w);
}

UptimeParts uptimeParts(double seconds) {
    if (!(seconds >= 0))
        return {};
    // Whole seconds, held to a range that converts for an absurd reading.
    const long long s = static_cast<long long>(std::min(std::floor(seconds), 1e15));
    // For 200,000 s this gives 2 days, and the remaining 27,200 s hold 7 whole hours; the minutes
    // are dropped.
    return UptimeParts{s / 86'400, s % 86'400 / 3'600};
}

// One day and 5 hours become "1", "day" and ", 5h". Below one day the hours move into the big
// figure, so a fresh restart reads "0" "hours".
UptimeValue uptimeValue(long long days, long long hours) {
    if (days >= 1) {
        UptimeValue v{QString::number(days),
                      days == 1 ? QStringLiteral("day") : QStringLiteral("days"), QString()};
        if (hours >= 1)
            v.suffix = QStringLiteral(", ") + QString::number(hours) + QLatin1Char('h');
        return v;
    }
    return UptimeValue{QString::number(hours),
                       hours == 1 ? QStringLiteral("hour") : QStringLiteral("hours"), QString()};
}

QString uptimeAdvice(long long days) {
    if (days <= 1)
        return QStringLiteral("Fresh start — system caches are clean.");
    if (days <= 7)
        return QStringLiteral("Healthy uptime range.");
    if (days <= 14)
        return QStringLiteral("Approaching the sweet spot for a periodic reboot.");
    if (days <= 30)
        return QStringLiteral(
            "Consider a reboot soon — kernel memory tends to fragment past two weeks.");
    return QStringLiteral(
        "Long uptime — a reboot will likely free measurable memory and improve responsiveness.");
}

// The limits of 14 and 30 days match those in uptimeAdvice(), so the colour changes together with
// the sentence; move them together.
ScoreTone uptimeTint(long long days) {
    if (days <= 14)
        return ScoreTone::green;
    if (days <= 30)
        return ScoreTone::load;
    return ScoreTone::amber;
}

QString deviceLine(const QString& modelName, const QString& systemName) {
    if (modelName.isEmpty())
        return QString();
    if (systemName.isEmpty())
        return modelName;
    return modelName + QStringLiteral(" · ") + systemName;
}

}  // namespace velnor::screens
