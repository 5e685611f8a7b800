// Findings drawn from the stored history: busy and quiet hours, short trends, the last day.
#include <QLocale>
#include <array>
#include <cmath>
#include <ctime>

#include "insights/HistoryService.h"

namespace velnor::insights {

namespace {

// Both windows are in seconds, the unit of Sample::date.
constexpr double kWeek = 604800;
constexpr double kDay = 86400;
constexpr size_t kTrendRun = 12;  // one hour of five-minute samples
// Compared with a difference of fractions, so 0.06 means six percentage points.
constexpr double kTrendThreshold = 0.06;

// Hour of day (0-23) of a stored date in the local time zone; -1 when it cannot be told.
int localHour(double referenceSeconds) {
    // Moves the date from the 2001 epoch to Unix time. floor() keeps a fractional time before 1970
    // in its own second, where a plain cast would round it towards zero.
    const double unix = std::floor(referenceSeconds + platform::kReferenceDateOffset);
    // Must come before the cast: converting a NaN, an infinity or a value too large for the
    // integer type is undefined.
    if (!std::isfinite(unix) || std::abs(unix) > 1e15)
        return -1;
    const time_t t = static_cast<time_t>(unix);
    tm parts{};
    // localtime_r need not reread the time zone, which is why hourlyAverages() calls tzset()
    // before its loop.
    if (!localtime_r(&t, &parts))
        return -1;
    return parts.tm_hour;
}

// Picks the newest values by count, not by age, so after a gap in recording the run can span more
// than an hour. With fewer than twelve samples it returns them all, oldest first.
std::vector<double> lastValues(const std::vector<HistoryService::Sample>& samples,
                               HistoryService::Metric metric) {
    const size_t n = std::min(samples.size(), kTrendRun);
    std::vector<double> out;
    out.reserve(n);
    for (size_t i = samples.size() - n; i < samples.size(); ++i)
        out.push_back(samples[i].*metric);
    return out;
}

}  // namespace

// Groups the week's samples by local hour and divides each sum by its count. Hours without samples
// are left out, so callers get up to 24 entries in ascending hour order, or none.
std::vector<HistoryService::HourlyMean> HistoryService::hourlyAverages(Metric metric) {
    for (const auto& [m, means] : hourlyCache_)
        if (m == metric)
            return means;

    std::array<double, 24> sums{};
    std::array<int, 24> counts{};
    tzset();  // follow a change of the time zone since the last computation
    forEachWithin(kWeek, [&](const Sample& s) {
        const int hour = localHour(s.date);
        if (hour < 0 || hour > 23)
            return;
        sums[static_cast<size_t>(hour)] += s.*metric;
        ++counts[static_cast<size_t>(hour)];
    });
    std::vector<HourlyMean> means;
    for (int hour = 0; hour < 24; ++hour) {
        const auto h = static_cast<size_t>(hour);
        // Skipping empty hours also avoids dividing by zero. Two samples of 0.2 and 0.4 taken
        // between 9:00 and 10:00 give hour 9 a mean of 0.3.
        if (counts[h] > 0)
            means.push_back({hour, sums[h] / counts[h]});
    }
    // Stored before the signal, so a listener that asks for the same metric again finds it here
    // and does not start another computation and signal.
    hourlyCache_.emplace_back(metric, means);
    emit hourlyCacheChanged();
    return means;
}

// The strict comparison keeps the earliest hour on a tie: equal means at 9 and 14 give 9. Without
// any means the result is empty.
std::optional<HistoryService::HourlyMean> HistoryService::peakHour(Metric metric) {
    const auto means = hourlyAverages(metric);
    std::optional<HourlyMean> best;
    for (const HourlyMean& m : means)
        if (!best || m.avg > best->avg)
            best = m;
    return best;
}

// Hours without samples cannot win, since hourlyAverages() leaves them out instead of reporting
// them as 0.
std::optional<HistoryService::HourlyMean> HistoryService::quietestHour() {
    const auto means = hourlyAverages(&Sample::cpu);
    std::optional<HourlyMean> best;
    for (const HourlyMean& m : means)
        if (!best || m.avg < best->avg)
            best = m;
    return best;
}

// Compares the mean of the first half with that of the last half. Six values of 0.30 followed by
// six of 0.40 differ by 0.10, above the threshold, so the trend is rising.
HistoryService::Trend HistoryService::trend(const std::vector<double>& values) {
    if (values.size() < 4)
        return Trend::steady;
    // With an odd count the middle value belongs to neither half: five values compare the first
    // two with the last two.
    const size_t h = values.size() / 2;
    double first = 0;
    double last = 0;
    for (size_t i = 0; i < h; ++i)
        first += values[i];
    for (size_t i = values.size() - h; i < values.size(); ++i)
        last += values[i];
    first /= static_cast<double>(h);
    last /= static_cast<double>(h);
    if (last - first > kTrendThreshold)
        return Trend::rising;
    if (first - last > kTrendThreshold)
        return Trend::falling;
    return Trend::steady;
}

HistoryService::Trend HistoryService::cpuTrend() const {
    return trend(lastValues(samples_, &Sample::cpu));
}

HistoryService::Trend HistoryService::memoryTrend() const {
    return trend(lastValues(samples_, &Sample::memory));
}

// Returns 0 when the day has no samples, which looks the same as an idle machine;
// patternInsights() rules that case out first.
double HistoryService::averageCPULast24Hours() const {
    double sum = 0;
    size_t count = 0;
    forEachWithin(kDay, [&](const Sample& s) {
        sum += s.cpu;
        ++count;
    });
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

QString HistoryService::hourLabel(int hour) const {
    // Today's date serves only to tell whether the hour exists; the label shows the time alone.
    const QDate today = clock_.now().toLocalTime().date();
    const QTime time(hour, 0);
    const QDateTime at(today, time, Qt::LocalTime);
    // An hour that does not exist today (out of range, or skipped by a daylight-saving change).
    if (!time.isValid() || !at.isValid())
        return QString::number(hour) + QStringLiteral(":00");
    const QLocale locale;
    // The C locale's short format carries seconds; an hour reads better without them.
    if (locale.language() == QLocale::C)
        return at.toString(QStringLiteral("HH:mm"));
    return locale.toString(at.time(), QLocale::ShortFormat);
}

QString HistoryService::percentLabel(double fraction) {
    // Cuts off the fraction instead of rounding, so 0.579 becomes 57%. Values above 1 are not
    // capped: 1.5 gives 150%.
    const double whole = std::trunc(fraction * 100.0);
    if (!std::isfinite(whole) || whole == 0)
        return QStringLiteral("0%");
    // Below this limit a double holds whole numbers exactly and the cast fits; larger values are
    // formatted as doubles.
    if (std::abs(whole) < 9e15)
        return QString::number(static_cast<qint64>(whole)) + QLatin1Char('%');
    return QString::number(whole, 'f', 0) + QLatin1Char('%');
}

// Adds findings in a fixed order from different windows: the week for peak and quiet hours, the
// last twelve samples for trends, one day for the average. It can fill the hourly cache, so it is
// not const.
std::vector<HistoryService::PatternInsight> HistoryService::patternInsights() {
    std::vector<PatternInsight> out;
    if (samples_.size() < 3)
        return out;
    // Without a sample from the last day the average would be 0, and the finding about running
    // efficiently would appear for a machine nobody measured.
    bool recent = false;
    forEachWithin(kDay, [&](const Sample&) { recent = true; });
    if (!recent)
        return out;

    using Category = PatternInsight::Category;
    // Each finding gets a new id on every call, so ids cannot be used to match findings between
    // calls.
    const auto add = [&](const char* icon, QString text, Category category) {
        out.push_back({QUuid::createUuid(), QString::fromLatin1(icon), std::move(text), category});
    };

    if (const auto peak = peakHour(&Sample::cpu)) {
        add("cpu",
            QStringLiteral("Highest CPU load is typically at ") + hourLabel(peak->hour) +
                QStringLiteral(" — averaging ") + percentLabel(peak->avg),
            peak->avg > 0.6 ? Category::warning : Category::info);
    }
    if (const auto peak = peakHour(&Sample::memory)) {
        add("memorychip",
            QStringLiteral("Memory peaks around ") + hourLabel(peak->hour) +
                QStringLiteral(" — consider restarting heavy apps beforehand"),
            peak->avg > 0.8 ? Category::warning : Category::info);
    }
    // If only one hour has samples, it is both the peak and the quietest, and both findings can
    // name it.
    if (const auto quiet = quietestHour(); quiet && quiet->avg < 0.1) {
        add("moon.stars",
            QStringLiteral("Your device idles well around ") + hourLabel(quiet->hour) +
                QStringLiteral(" — great time to schedule backups"),
            Category::good);
    }
    switch (cpuTrend()) {
        case Trend::rising:
            add("arrow.up.right", QStringLiteral("CPU usage has been climbing over the past hour"),
                Category::warning);
            break;
        case Trend::falling:
            add("arrow.down.right",
                QStringLiteral("CPU load is tapering off — system is winding down"),
                Category::good);
            break;
        case Trend::steady:
            break;
    }
    switch (memoryTrend()) {
        case Trend::rising:
            add("memorychip",
                QStringLiteral("Memory pressure is increasing — closing apps may help"),
                Category::warning);
            break;
        case Trend::falling:
            add("memorychip",
                QStringLiteral("Memory pressure is easing — good time for heavy tasks"),
                Category::good);
            break;
        case Trend::steady:
            break;
    }
    // A mean from 0.08 to 0.45, say 0.2, adds nothing.
    const double day = averageCPULast24Hours();
    if (day < 0.08) {
        add("leaf",
            QStringLiteral("Your device has been running very efficiently over the last 24 hours"),
            Category::good);
    } else if (day > 0.45) {
        add("exclamationmark.triangle",
            QStringLiteral("Sustained high CPU over 24h — a background process may be misbehaving"),
            Category::critical);
    }
    return out;
}

}  // namespace velnor::insights
