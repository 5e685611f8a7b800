/*
 * Feeds hand-dated samples through activityBuckets for the today, week, month and year ranges,
 * then checks the chart helpers and the two activity tiles built on the same sample type. Times
 * start as wall-clock values from local(), at() turns them into reference-date seconds, and refs()
 * passes them on as pointers. Because local() reads the process time zone, tests that name hours
 * or days set a ScopedTimeZone before building a time. The current moment is passed in as well,
 * which keeps those results independent of the day the tests run.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <ctime>

#include "features/insights/model/ActivityBuckets.h"
#include "platform/Clock.h"
#include "support/ScopedTimeZone.h"

using namespace velnor::screens;

namespace {

using velnor::test::ScopedTimeZone;

// A local wall-clock time in the zone set by the scope.
QDateTime local(int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

Sample at(const QDateTime& when, double cpu) {
    Sample s;
    s.date = velnor::platform::secondsSinceReferenceDate(when);
    s.cpu = cpu;
    return s;
}

// Collects pointers into the caller's vector, so that vector must outlive the result and must not
// grow while the result is in use.
SampleRefs refs(const std::vector<Sample>& samples) {
    SampleRefs out;
    for (const Sample& s : samples)
        out.push_back(&s);
    return out;
}

// The C locale gives English day and month names such as "Wed" and "Apr" on every machine.
const QLocale kC = QLocale::c();

TEST(ActivityBuckets, TodayIsClockHoursInClockOrder) {
    ScopedTimeZone tz("Europe/Berlin");
    const QDateTime now = local(2026, 6, 10, 0, 30);  // half past midnight
    const std::vector<Sample> samples = {
        at(local(2026, 6, 9, 23, 10), 0.4), at(local(2026, 6, 9, 1, 0), 0.2),
        at(local(2026, 6, 10, 0, 10), 0.6), at(local(2026, 6, 9, 0, 50), 0.2),
        at(local(2026, 6, 10, 5, 0), 0.8)};  // in the future
    // The hour alone picks the bucket: the sample at 05:00 is four and a half hours ahead of now
    // and still counts in bucket 5.
    const auto buckets = activityBuckets(refs(samples), TimeRange::today, now, kC);
    ASSERT_EQ(buckets.size(), 24u);
    EXPECT_EQ(buckets.front().label, "00");
    EXPECT_EQ(buckets.back().label, "23");
    // The mean of 0.6 (00:10 today) and 0.2 (00:50 yesterday), which share hour 0.
    EXPECT_DOUBLE_EQ(buckets[0].avg, 0.4);  // yesterday after 00:30 and today before it
    EXPECT_DOUBLE_EQ(buckets[1].avg, 0.2);
    EXPECT_DOUBLE_EQ(buckets[5].avg, 0.8);
    EXPECT_DOUBLE_EQ(buckets[23].avg, 0.4);
    // An hour without samples reads 0, not the NaN that dividing by a zero count would give.
    EXPECT_EQ(buckets[12].avg, 0);
}

TEST(ActivityBuckets, CalendarDaysAcrossDaylightSavingAndMonthEnds) {
    ScopedTimeZone tz("Europe/Berlin");
    // The week holding the spring change (29 March 2026 has 23 hours).
    const QDateTime now = local(2026, 3, 31, 12);
    std::vector<Sample> samples;
    // The day number is the load, so a wrong day shows in the average: 25 March carries 0.25. The
    // 22nd to the 24th lie before the week and must not appear.
    for (int d = 22; d <= 31; ++d)
        samples.push_back(at(local(2026, 3, d, 1), d / 100.0));
    // Late on the 23-hour day. Its midnight plus 24 hours is already 01:00 on the 30th, so day
    // edges stepped by 86400 seconds would drift.
    samples.push_back(at(local(2026, 3, 29, 23, 30), 0.49));
    // Shares 30 March with a valid 0.30; the NaN spoils the whole day's mean.
    samples.push_back(at(local(2026, 3, 30, 9), std::nan("")));
    const auto week = activityBuckets(refs(samples), TimeRange::week, now, kC);
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front().label, "Wed");  // 25 March
    EXPECT_EQ(week.back().label, "Tue");   // today
    EXPECT_DOUBLE_EQ(week[0].avg, 0.25);
    EXPECT_DOUBLE_EQ(week[4].avg, (0.29 + 0.49) / 2);  // the short day, once
    EXPECT_EQ(week[5].avg, 0);                         // a NaN mean reads 0
    EXPECT_DOUBLE_EQ(week[6].avg, 0.31);

    // Thirty days ending 2 March: February's days, then 1 and 2 again.
    const auto month = activityBuckets(refs(samples), TimeRange::month, local(2026, 3, 2, 8), kC);
    ASSERT_EQ(month.size(), 30u);
    EXPECT_EQ(month.front().label, "1");
    EXPECT_EQ(month[27].label, "28");
    // 28 February days and 2 in March make the 30, so "1" and "2" each occur twice and a label
    // can't identify a bucket.
    EXPECT_EQ(month[28].label, "1");
    EXPECT_EQ(month.back().label, "2");
}

TEST(ActivityBuckets, YearMergesMonthNumbersEndingWithThisMonth) {
    ScopedTimeZone tz("UTC");
    const QDateTime now = local(2026, 3, 15, 12);
    std::vector<Sample> samples;
    // Counting back from 15 March gives 15 samples in March (the 15th to the 1st) and 15 in
    // February (the 28th to the 14th).
    for (int d = 0; d < 30; ++d)
        samples.push_back(at(now.addDays(-d), 0.5));
    samples.push_back(at(local(2024, 3, 15, 12), 0.1));  // another year's March
    const auto year = activityBuckets(refs(samples), TimeRange::year, now, kC);
    ASSERT_EQ(year.size(), 12u);
    EXPECT_EQ(year.front().label, "Apr");
    EXPECT_EQ(year.back().label, "Mar");
    int above = 0;
    for (const auto& b : year)
        above += b.avg > 0 ? 1 : 0;
    EXPECT_EQ(above, 2);
    // The 2024 sample joins this March because only the month number counts: 7.6 / 16 = 0.475.
    EXPECT_DOUBLE_EQ(year.back().avg, (0.5 * 15 + 0.1) / 16);
    EXPECT_DOUBLE_EQ(year[10].avg, 0.5);
}

TEST(ActivityBuckets, PeakAndAxis) {
    const std::vector<ActivityBucket> twin = {{"a", 0.2}, {"b", 0.5}, {"c", 0.5}};
    // On a tie the earlier bucket wins.
    EXPECT_EQ(peakBucket(twin), 1u);
    // The axis leaves a fifth above the peak, 0.5 × 1.2 = 0.6, and doesn't go below 0.1 for small
    // peaks: 0.05 × 1.2 would be 0.06.
    EXPECT_DOUBLE_EQ(axisTop(twin), 0.6);
    EXPECT_DOUBLE_EQ(axisTop({{"a", 0.05}}), 0.1);
    EXPECT_DOUBLE_EQ(axisTop({{"a", 0}}), 0.1);
    // No buckets at all gives 0.12, unlike a single bucket of 0, which gives 0.1.
    EXPECT_DOUBLE_EQ(axisTop({}), 0.12);
    EXPECT_FALSE(peakBucket({}).has_value());
    // An empty range: every bucket 0, the first the peak.
    const auto empty = activityBuckets({}, TimeRange::week, QDateTime::currentDateTime(), kC);
    ASSERT_EQ(empty.size(), 7u);
    EXPECT_EQ(peakBucket(empty), 0u);
}

TEST(ActivityTiles, DurationsChangesAndColours) {
    struct Duration {
        double minutes;
        const char* text;
    };
    for (const Duration d : {Duration{65, "1h 5m"}, Duration{60, "1h 0m"}, Duration{55, "55m"},
                             Duration{125, "2h 5m"}, Duration{0, "0m"}})
        EXPECT_EQ(formatDuration(d.minutes), d.text) << d.minutes;

    struct Change {
        double percent;
        const char* text;
        DeltaTone tone;
    };
    // The change is a fraction, so 0.5 prints as 50% and 11 (1100%) is capped at "999%+". The tone
    // follows the unrounded value: -0.019 and -0.02 both print 2%, but only the latter leaves the
    // secondary tone. Zero takes the upward arrow.
    for (const Change c : {Change{0.5, "↑ 50%  vs previous", DeltaTone::green},
                           Change{-1, "↓ 100%  vs previous", DeltaTone::elevated},
                           Change{11, "↑ 999%+  vs previous", DeltaTone::green},
                           Change{0.016, "↑ 2%  vs previous", DeltaTone::secondary},
                           Change{-0.019, "↓ 2%  vs previous", DeltaTone::secondary},
                           Change{-0.02, "↓ 2%  vs previous", DeltaTone::elevated},
                           Change{0, "↑ 0%  vs previous", DeltaTone::secondary}}) {
        EXPECT_EQ(deltaLabel(c.percent), QString::fromUtf8(c.text)) << c.percent;
        EXPECT_EQ(deltaTone(KPIDelta{c.percent, true, KPIDelta::Tone::amber}), c.tone) << c.percent;
    }
}

TEST(ActivityTiles, CountingAndComparability) {
    ScopedTimeZone tz("UTC");
    const QDateTime now = local(2026, 6, 10, 12);
    const double nowRef = velnor::platform::secondsSinceReferenceDate(now);
    // A passing sample meets both tiles' conditions and a failing one meets neither, so one
    // expected value serves both KPIs. The previous samples start 36 hours before now and the
    // current ones 1000 seconds before it, one second apart.
    auto make = [&](int previous, int previousPassing, int range, int rangePassing) {
        std::vector<Sample> out;
        for (int i = 0; i < previous; ++i) {
            Sample s;
            s.date = nowRef - 1.5 * 86400 + i;
            s.cpu = i < previousPassing ? 0.9 : 0.5;  // exactly 0.5 is not heavy
            // Straddles the activity limit: 299.9 seconds counts as active, 300 no longer does.
            s.userActiveSeconds = i < previousPassing ? 299.9 : 300;
            out.push_back(s);
        }
        for (int i = 0; i < range; ++i) {
            Sample s;
            s.date = nowRef - 1000 + i;
            s.cpu = i < rangePassing ? 0.9 : 0.1;
            // Samples that don't pass keep the field's default, which must not count as active
            // either.
            if (i < rangePassing)
                s.userActiveSeconds = 10;
            out.push_back(s);
        }
        return out;
    };
    struct Case {
        int previous, previousPassing, range, rangePassing;
        const char* value;
        std::optional<double> change;
    };
    // Each passing sample stands for five minutes: 6 give 30m, 13 give 1h 5m. The change compares
    // counts, not shares: 6 against 4 is 0.5, although 6 of 20 is a smaller share than 4 of 10.
    // Against 20 current samples, 10 previous ones are enough for a comparison and 9 are not; a
    // previous count of 0 passing gives no change, as there is nothing to divide by.
    for (const Case c :
         {Case{10, 4, 20, 6, "30m", 0.5}, Case{9, 4, 20, 6, "30m", std::nullopt},
          Case{10, 0, 20, 6, "30m", std::nullopt}, Case{10, 2, 10, 0, "0m", -1.0},
          Case{10, 1, 20, 12, "1h 0m", 11.0}, Case{0, 0, 13, 13, "1h 5m", std::nullopt}}) {
        const auto samples = make(c.previous, c.previousPassing, c.range, c.rangePassing);
        const SampleSelection selection = selectSamples(samples, TimeRange::today, nowRef);
        for (const KPI& kpi : {unlockedTimeKPI(selection, TimeRange::today, now),
                               heavyWorkKPI(selection, TimeRange::today, now)}) {
            EXPECT_EQ(kpi.value, c.value) << kpi.label.toStdString() << " " << c.range;
            // Must stop the test on a mismatch, since the delta is dereferenced below.
            ASSERT_EQ(kpi.delta.has_value(), c.change.has_value()) << kpi.label.toStdString();
            if (c.change) {
                EXPECT_DOUBLE_EQ(kpi.delta->percent, *c.change);
            }
            EXPECT_EQ(kpi.sparkline.size(), 24u);
        }
    }
    // With no samples the tiles still carry their subtitles and one sparkline point per day of the
    // week.
    const SampleSelection none = selectSamples({}, TimeRange::week, nowRef);
    const KPI unlocked = unlockedTimeKPI(none, TimeRange::week, now);
    EXPECT_EQ(unlocked.subtitle, "Active at the keyboard");
    EXPECT_EQ(heavyWorkKPI(none, TimeRange::week, now).subtitle, "CPU above 50%");
    EXPECT_EQ(unlocked.sparkline.size(), 7u);
    EXPECT_EQ(unlocked.icon, "person.fill.checkmark");
}

}  // namespace
