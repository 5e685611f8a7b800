#pragma once

// The calendar buckets the Insights screen cuts a range into (clock hours for today, calendar
// days for a week or a month, month numbers for a year), the activity tiles built on them and
// the activity chart's figures.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/insights/model/InsightsScore.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

struct ActivityBucket {
    QString label;
    double avg = 0;
    bool operator==(const ActivityBucket&) const = default;
};

// The mean of `value` over the range's samples in each bucket, oldest bucket first, in local
// time as of `now`. Today: 24 clock hours, hour 0 first. Week and month: the 7 or 30 calendar
// days ending today (a day the calendar cannot give is left out). Year: the 12 months ending with
// the current one, each the mean of its month number across years. Labels are written with
// `locale` ("%02d" hours, short weekday, day of month, short month) when `withLabels` is set.
std::vector<ActivityBucket> rangeBuckets(const SampleRefs& samples, TimeRange range,
                                         const QDateTime& now,
                                         const std::function<double(const Sample&)>& value,
                                         bool withLabels = true, const QLocale& locale = QLocale());

// The activity chart: processor means per bucket, the earliest highest bucket, and the axis top
// (1.2 × the highest mean, at least 0.1; 0.12 without buckets).
std::vector<ActivityBucket> activityBuckets(const SampleRefs& samples, TimeRange range,
                                            const QDateTime& now,
                                            const QLocale& locale = QLocale());
std::optional<size_t> peakBucket(const std::vector<ActivityBucket>& buckets);
double axisTop(const std::vector<ActivityBucket>& buckets);

// The two activity tiles.
struct KPIDelta {
    double percent = 0;
    bool higherIsBetter = true;
    enum class Tone { load, amber } elevatedTone = Tone::load;
    bool operator==(const KPIDelta&) const = default;
};

struct KPI {
    QString icon;
    QString label;
    QString value;
    std::optional<QString> subtitle;
    std::optional<KPIDelta> delta;
    std::vector<double> sparkline;
    enum class SparkTone { accent, load } sparkTone = SparkTone::accent;
    bool operator==(const KPI&) const = default;
};

// 125 minutes read "2h 5m", 45 read "45m", 0 reads "0m".
QString formatDuration(double minutes);
// "↑ 50%  vs previous", "↓ 100%  vs previous", "↑ 999%+  vs previous".
QString deltaLabel(double percent);
// The change text's colour: neutral below 0.02 in size, green when the change goes the good way,
// else the tile's elevated tone.
enum class DeltaTone { secondary, green, elevated };
DeltaTone deltaTone(const KPIDelta& delta);

bool countsAsUnlocked(const Sample& sample);
bool countsAsHeavyWork(const Sample& sample);

KPI unlockedTimeKPI(const SampleSelection& selection, TimeRange range, const QDateTime& now);
KPI heavyWorkKPI(const SampleSelection& selection, TimeRange range, const QDateTime& now);

}  // namespace velnor::screens
