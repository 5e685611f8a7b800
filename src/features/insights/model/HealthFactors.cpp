/*
 * Builds the rows of a health breakdown, each with a fraction from which its tone is taken and a
 * short value text. CPU and memory rows are worked out from the range's samples, disk, battery and
 * uptime from the live readings. The row helpers share no state, and healthFactors calls them in
 * display order. A separate function turns a fraction into the width of a bar's fill.
 */
#include "features/insights/model/HealthFactors.h"

#include <algorithm>
#include <cmath>

#include "theme/Formatters.h"

namespace velnor::screens {

namespace {

constexpr double kDay = 86'400;

// count × 100 / n, truncated: worked on integers so that 29 of 100 reads 29.
long long sharePercent(size_t count, size_t n) {
    return n == 0 ? 0 : static_cast<long long>(count * 100 / n);
}

HealthFactor cpuStress(const SampleRefs& samples) {
    HealthFactor f{QStringLiteral("CPU Stress"), QStringLiteral("cpu"), 1, QStringLiteral("None"),
                   ScoreTone::green};
    // Without samples the row keeps its full fraction and "None", and the division below is never
    // reached.
    if (samples.empty())
        return f;
    const size_t n = samples.size();
    const size_t hot = size_t(std::count_if(samples.begin(), samples.end(),
                                            [](const Sample* s) { return s->cpu > 0.9; }));
    const double s = static_cast<double>(hot) / static_cast<double>(n);
    // Up to 5% of hot samples cost nothing; beyond that each further point takes four. A share of
    // 0.15 gives 0.6, and 0.30 or more gives 0.
    f.fraction = s <= 0.05 ? 1 : std::max(0.0, 1 - 4 * (s - 0.05));
    // Below one in a hundred samples (hot × 100 < n) the range had no stress worth naming.
    if (hot * 100 >= n)
        f.valueLabel = QString::number(sharePercent(hot, n)) + QStringLiteral("% of range");
    f.tone = factorTone(f.fraction);
    return f;
}

HealthFactor memory(const SampleRefs& samples) {
    HealthFactor f{QStringLiteral("Memory"), QStringLiteral("memorychip"), 1, QString(),
                   ScoreTone::green};
    const size_t n = samples.size();
    size_t strained = 0;
    double peak = 0;
    for (const Sample* s : samples) {
        if (s->memory > 0.85)
            ++strained;
        if (s->memory > peak)
            peak = s->memory;
    }
    const double s = n == 0 ? 0 : static_cast<double>(strained) / static_cast<double>(n);
    // Steeper than the CPU row: a share of 0.15 gives 0.5, and the fraction reaches 0 at 0.25.
    f.fraction = s <= 0.05 ? 1 : std::max(0.0, 1 - 5 * (s - 0.05));
    // The test for no samples is needed because 0 < 0 is false, which would otherwise choose the
    // "near limit" text. With 3 strained of 200, 300 is not below 200 and the row reads "1% near
    // limit".
    if (strained * 100 < n || n == 0)
        f.valueLabel =
            QStringLiteral("Peak ") + QString::number(wholePercent(peak)) + QLatin1Char('%');
    else
        f.valueLabel = QString::number(sharePercent(strained, n)) + QStringLiteral("% near limit");
    f.tone = factorTone(f.fraction);
    return f;
}

HealthFactor disk(const LiveHealth& live) {
    // A missing volume, or one reporting no size, stays at 0 used and so gets the full fraction.
    double u = 0;
    if (live.firstVolume && live.firstVolume->totalBytes != 0)
        u = static_cast<double>(live.firstVolume->usedBytes) /
            static_cast<double>(live.firstVolume->totalBytes);
    HealthFactor f{QStringLiteral("Disk"), QStringLiteral("internaldrive"), 1, QString(),
                   ScoreTone::green};
    // Each limit belongs to the worse step: exactly 0.85 used gives 0.65.
    f.fraction = u < 0.7 ? 1 : u < 0.85 ? 0.95 : u < 0.95 ? 0.65 : 0.25;
    f.valueLabel = theme::formatPercent(1 - u, 0) + QStringLiteral(" free");
    f.tone = factorTone(f.fraction);
    return f;
}

HealthFactor battery(double health) {
    return HealthFactor{QStringLiteral("Battery"), QStringLiteral("battery.100"), health,
                        theme::formatPercent(health, 0) + QStringLiteral(" capacity"),
                        factorTone(health)};
}

HealthFactor uptime(double seconds) {
    HealthFactor f{QStringLiteral("Uptime"), QStringLiteral("power"), 1,
                   QStringLiteral("Just rebooted"), ScoreTone::green};
    const double d = seconds / kDay;
    // A NaN or negative uptime keeps the initial row, the same one an uptime under a day ends
    // with.
    if (std::isnan(d) || d < 0)
        return f;
    f.fraction = d < 7 ? 1 : d < 14 ? 0.95 : d < 30 ? 0.85 : 0.7;
    if (d >= 1) {
        // Whole days, held to a printable range for an absurd reading.
        const long long n = static_cast<long long>(std::min(std::floor(d), 1e15));
        f.valueLabel =
            QString::number(n) + (n == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
    }
    // Uses its own tone rule, so the row leaves green only at the 0.7 step, from 30 days on.
    f.tone = uptimeFactorTone(f.fraction);
    return f;
}

}  // namespace

ScoreTone factorTone(double fraction) {
    return scoreTone(fraction);
}

// The comparison must stay strict, since 0.7 is itself the lowest uptime step.
ScoreTone uptimeFactorTone(double fraction) {
    return fraction > 0.7 ? ScoreTone::green : ScoreTone::load;
}

// At least 2 units are filled so that a tiny or NaN fraction still shows, yet never more than the
// track: on a track of 100, 0.01 fills 2 and 1.5 fills 100.
double factorFillWidth(double trackWidth, double fraction) {
    const double w = std::max(0.0, trackWidth);
    const double fill = std::isnan(fraction) ? 0 : w * fraction;
    return std::min(w, std::max(2.0, fill));
}

std::vector<HealthFactor> healthFactors(const SampleRefs& samples, const LiveHealth& live) {
    std::vector<HealthFactor> rows;
    rows.reserve(5);
    rows.push_back(cpuStress(samples));
    rows.push_back(memory(samples));
    rows.push_back(disk(live));
    // Without a battery reading the row is left out, giving four rows instead of five.
    if (live.batteryHealth)
        rows.push_back(battery(*live.batteryHealth));
    rows.push_back(uptime(live.uptimeSeconds));
    return rows;
}

}  // namespace velnor::screens
