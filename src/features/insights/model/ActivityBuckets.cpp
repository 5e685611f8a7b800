/*
 * Sorts samples into local-time buckets and turns the bucket means into chart figures and activity
 * tiles. Each sample's date is shifted by a fixed offset, converted to local calendar parts and
 * added to the mean of its hour, day or month; the buckets are then written out oldest first, with
 * empty ones reading 0. The tiles instead count the samples that pass a test, turn the count into
 * minutes and compare it with the previous range, then take their sparkline from the same
 * bucketing without labels.
 */
#include "features/insights/model/ActivityBuckets.h"

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/NumberText.h"

namespace velnor::screens {

namespace {

struct LocalParts {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;
    int hour = 0;
};

// The local calendar parts of a stored date; none for a date the system cannot convert.
std::optional<LocalParts> localParts(double unixSeconds) {
    // Rounding down rather than toward zero keeps dates before 1970 in the right second: -0.5
    // becomes -1, not 0.
    const double whole = std::floor(unixSeconds);
    // The size limit comes before the cast because converting a NaN, an infinity or an
    // out-of-range double to an integer type is undefined.
    if (!std::isfinite(whole) || std::abs(whole) > 1e15)
        return std::nullopt;
    const time_t t = static_cast<time_t>(whole);
    tm parts{};
    if (!localtime_r(&t, &parts))
        return std::nullopt;
    // tm counts years from 1900 and months from 0, hence the two corrections.
    return LocalParts{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour};
}

// Local parts of a run of dates, remembering the last conversion. Every time zone's offset, and
// every change of it, falls on a quarter hour, so all instants of one UTC quarter hour share
// their local hour and day.
class LocalPartsCache {
public:
    std::optional<LocalParts> operator()(double unixSeconds) {
        // 900 seconds are one quarter hour, so samples in date order need one conversion per block
        // rather than one each. Two infinite dates would compare equal, so the finite test sends
        // them through localParts instead.
        const double block = std::floor(unixSeconds / 900);
        if (block == block_ && std::isfinite(block))
            return parts_;
        block_ = block;
        parts_ = localParts(unixSeconds);
        return parts_;
    }

private:
    // NaN equals nothing, itself included, so the first call always converts.
    double block_ = std::numeric_limits<double>::quiet_NaN();
    std::optional<LocalParts> parts_;
};

// Packs a date into one map key, 7 March 2024 giving 20240307. Keys are unique and ordered, but
// their differences are not day counts.
int dayNumber(int year, int month, int day) {
    return year * 10000 + month * 100 + day;
}

struct Mean {
    double sum = 0;
    int count = 0;
    void add(double v) {
        sum += v;
        ++count;
    }
    // A mean that is not a number (a NaN among the values) reads 0.
    double value() const {
        // An empty bucket reads 0, so a caller cannot tell it from one whose samples average 0.
        if (count == 0)
            return 0;
        const double m = sum / count;
        return std::isfinite(m) ? m : 0;
    }
};

// Each counted sample stands for five minutes, so 12 of them make an hour.
constexpr double kMinutesPerSample = 5;

}  // namespace

std::vector<ActivityBucket> rangeBuckets(const SampleRefs& samples, TimeRange range,
                                         const QDateTime& now,
                                         const std::function<double(const Sample&)>& value,
                                         bool withLabels, const QLocale& locale) {
    tzset();  // a change of the time zone shows at the next computation
    std::vector<ActivityBucket> out;
    LocalPartsCache partsOf;
    const auto today = partsOf(static_cast<double>(now.toSecsSinceEpoch()));
    switch (range) {
        case TimeRange::today: {
            // Buckets by clock hour alone, without looking at the day: samples of another day
            // would be averaged into the same hours, so the caller must pass only today's.
            std::array<Mean, 24> hours{};
            for (const Sample* s : samples)
                if (const auto parts = partsOf(s->date + platform::kReferenceDateOffset))
                    hours[size_t(parts->hour)].add(value(*s));
            out.reserve(24);
            for (int h = 0; h < 24; ++h)
                out.push_back(
                    {withLabels ? QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) : QString(),
                     hours[size_t(h)].value()});
            break;
        }
        case TimeRange::week:
        case TimeRange::month: {
            const int n = range == TimeRange::week ? 7 : 30;
            // Samples from days outside the window are gathered here too, but the loop below never
            // looks them up.
            std::unordered_map<int, Mean> days;
            for (const Sample* s : samples)
                if (const auto parts = partsOf(s->date + platform::kReferenceDateOffset))
                    days[dayNumber(parts->year, parts->month, parts->day)].add(value(*s));
            if (!today)
                break;
            const QDate todayDate(today->year, today->month, today->day);
            const QString pattern =
                range == TimeRange::week ? QStringLiteral("ddd") : QStringLiteral("d");
            // For a week, k runs from 7 to 1 and the offset from -6 to 0, so the last bucket is
            // today.
            for (int k = n; k >= 1; --k) {
                const QDate date = todayDate.addDays(1 - k);
                if (!date.isValid())
                    continue;
                const auto it = days.find(dayNumber(date.year(), date.month(), date.day()));
                out.push_back({withLabels ? locale.toString(date, pattern) : QString(),
                               it == days.end() ? 0 : it->second.value()});
            }
            break;
        }
        case TimeRange::year: {
            // Thirteen slots let month numbers 1 to 12 index directly; slot 0 stays unused.
            std::array<Mean, 13> months{};
            for (const Sample* s : samples)
                if (const auto parts = partsOf(s->date + platform::kReferenceDateOffset))
                    months[size_t(parts->month)].add(value(*s));
            if (!today)
                break;
            const QDate todayDate(today->year, today->month, today->day);
            for (int k = 11; k >= 0; --k) {
                // addMonths shortens the day where the month is too short, so going back one month
                // from 31 March lands at the end of February and no month is skipped or repeated.
                const QDate date = todayDate.addMonths(-k);
                if (!date.isValid())
                    continue;
                out.push_back(
                    {withLabels ? locale.toString(date, QStringLiteral("MMM")) : QString(),
                     months[size_t(date.month())].value()});
            }
            break;
        }
    }
    return out;
}

std::vector<ActivityBucket> activityBuckets(const SampleRefs& samples, TimeRange range,
                                            const QDateTime& now, const QLocale& locale) {
    return rangeBuckets(
        samples, range, now, [](const Sample& s) { return s.cpu; }, true, locale);
}

std::optional<size_t> peakBucket(const std::vector<ActivityBucket>& buckets) {
    if (buckets.empty())
        return std::nullopt;
    size_t peak = 0;
    // The strict comparison keeps the earliest of equal peaks: means 0.2, 0.5, 0.5 give index 1.
    for (size_t i = 1; i < buckets.size(); ++i)
        if (buckets[i].avg > buckets[peak].avg)
            peak = i;
    return peak;
}

double axisTop(const std::vector<ActivityBucket>& buckets) {
    if (buckets.empty())
        return 0.12;
    double top = 0;
    for (const ActivityBucket& b : buckets)
        top = std::max(top, b.avg);
    return std::max(top * 1.2, 0.1);
}

// Hours and minutes are both truncated, so 125.9 still reads "2h 5m"; a NaN or infinite length
// reads "0m".
QString formatDuration(double minutes) {
    if (!std::isfinite(minutes))
        minutes = 0;
    const auto h = static_cast<long long>(std::trunc(minutes / 60));
    const auto m = static_cast<long long>(std::trunc(std::fmod(minutes, 60)));
    if (h != 0)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    return QStringLiteral("%1m").arg(m);
}

QString deltaLabel(double percent) {
    // The argument is a ratio, so 0.5 becomes 50. No change at all takes the upward arrow.
    const double x = std::abs(percent) * 100;
    const QString arrow = percent >= 0 ? QStringLiteral("↑") : QStringLiteral("↓");
    if (x > 999)
        return arrow + QStringLiteral(" 999%+  vs previous");
    return arrow + QLatin1Char(' ') + platform::formatFixed(x, 0) +
           QStringLiteral("%  vs previous");
}

DeltaTone deltaTone(const KPIDelta& delta) {
    if (std::abs(delta.percent) < 0.02)
        return DeltaTone::secondary;
    // Equal flags mean the change went the good way: a rise where higher is better, or a fall
    // where it is not. A change of -0.3 with higherIsBetter set gives elevated.
    return (delta.percent >= 0) == delta.higherIsBetter ? DeltaTone::green : DeltaTone::elevated;
}

bool countsAsUnlocked(const Sample& sample) {
    // A sample without this reading does not count, nor does one at exactly 300.
    return sample.userActiveSeconds && *sample.userActiveSeconds < 300;
}

bool countsAsHeavyWork(const Sample& sample) {
    return sample.cpu > 0.5;
}

namespace {

// Fills only the value and the change; the callers add texts, icon and sparkline. With 24 passing
// samples now and 16 before, 120 minutes against 80 reads "2h 0m" with a change of 0.5.
KPI makeKPI(const SampleSelection& selection, const std::function<bool(const Sample&)>& passes,
            KPIDelta::Tone elevated) {
    KPI kpi;
    size_t c = 0;
    for (const Sample* s : selection.range)
        c += passes(*s) ? 1 : 0;
    size_t p = 0;
    for (const Sample* s : selection.previous)
        p += passes(*s) ? 1 : 0;
    const double amount = kMinutesPerSample * double(c);
    const double previous = kMinutesPerSample * double(p);
    kpi.value = formatDuration(amount);
    const size_t nPrev = selection.previous.size();
    // A change is given only when the previous range holds at least half as many samples as this
    // one, and at least one of them passes. Doubling nPrev avoids the rounding of an integer half:
    // 101 samples need 51 before them.
    if (nPrev > 0 && 2 * nPrev >= selection.range.size() && previous >= 5)
        kpi.delta = KPIDelta{(amount - previous) / std::max(previous, 1.0), true, elevated};
    return kpi;
}

}  // namespace

KPI unlockedTimeKPI(const SampleSelection& selection, TimeRange range, const QDateTime& now) {
    KPI kpi = makeKPI(selection, countsAsUnlocked, KPIDelta::Tone::load);
    kpi.icon = QStringLiteral("person.fill.checkmark");
    kpi.label = QStringLiteral("Unlocked Time");
    kpi.subtitle = QStringLiteral("Active at the keyboard");
    kpi.sparkTone = KPI::SparkTone::accent;
    // The sparkline averages cpu over all samples of the range, while the value above counts only
    // those that pass.
    for (const ActivityBucket& b : rangeBuckets(
             selection.range, range, now, [](const Sample& s) { return s.cpu; }, false))
        kpi.sparkline.push_back(b.avg);
    return kpi;
}

KPI heavyWorkKPI(const SampleSelection& selection, TimeRange range, const QDateTime& now) {
    KPI kpi = makeKPI(selection, countsAsHeavyWork, KPIDelta::Tone::amber);
    kpi.icon = QStringLiteral("bolt.fill");
    kpi.label = QStringLiteral("Heavy Work");
    kpi.subtitle = QStringLiteral("CPU above 50%");
    kpi.sparkTone = KPI::SparkTone::load;
    // Averaging ones and zeros gives the share of heavy samples in each bucket: 3 of 12 plot as
    // 0.25.
    for (const ActivityBucket& b : rangeBuckets(
             selection.range, range, now,
             [](const Sample& s) { return countsAsHeavyWork(s) ? 1.0 : 0.0; }, false))
        kpi.sparkline.push_back(b.avg);
    return kpi;
}

}  // namespace velnor::screens
