/*
 * Tests how HistoryService turns stored samples into trends, hourly means, peak and quiet hours,
 * and the findings shown to the user. Tests describe a history as Points in minutes before now;
 * load() encodes them into the settings store and has the service read them back, after which the
 * queries run against a virtual clock at noon UTC. Time zone and locale are process-wide, so
 * scoped objects set them while a test runs. Many inputs sit exactly on a threshold, because the
 * limits are strict.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <cstdlib>
#include <ctime>

#include "insights/HistoryService.h"
#include "platform/UserDefaults.h"
#include "support/FakeIdleTime.h"
#include "support/ScopedTimeZone.h"
#include "support/VirtualTime.h"

using velnor::insights::HistoryService;
using Sample = HistoryService::Sample;
using Trend = HistoryService::Trend;
using Category = HistoryService::PatternInsight::Category;
using velnor::platform::secondsSinceReferenceDate;

namespace {

using velnor::test::ScopedTimeZone;

// Sets the default QLocale of the whole process for as long as it lives; the destructor sets the
// system locale.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(QLocale::system()); }
};

// One sample: minutes before now, and its cpu and memory fractions.
struct Point {
    double minutesAgo;
    double cpu;
    double memory;
};

// Members are built from top to bottom and destroyed in reverse, so the zone and locale are in
// place before the service exists, and the objects passed to the service outlive it. The C locale
// is what makes the labels in the findings read "09:00" and "11:00".
class PatternInsightsTest : public ::testing::Test {
protected:
    ScopedTimeZone utc{"UTC"};
    ScopedLocale cLocale{QLocale::c()};
    // Noon UTC: an hour ago is 11:00, and so on.
    velnor::test::VirtualTime time{QDateTime(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC)};
    velnor::test::FakeIdleTime idle;
    velnor::platform::MemoryUserDefaults defaults;
    HistoryService service{defaults, idle, time, time};

    double now() const { return secondsSinceReferenceDate(time.now()); }

    // Samples are stored in the order given, without sorting. Tests call this several times on one
    // service and rely on each call replacing the former history along with any means worked out
    // from it.
    void load(const std::vector<Point>& points) {
        std::vector<Sample> samples;
        for (const Point& p : points)
            samples.push_back(
                {QUuid::createUuid(), now() - p.minutesAgo * 60, p.cpu, p.memory, 0, 0, {}});
        defaults.setValue(HistoryService::kStorageKey, HistoryService::encode(samples).value());
        service.load();
    }
};

// Samples four minutes apart, oldest first, the newest two minutes ago: all within 11:00-12:00.
std::vector<Point> run(const std::vector<double>& cpu, const std::vector<double>& memory) {
    std::vector<Point> out;
    for (size_t i = 0; i < cpu.size(); ++i)
        out.push_back({2.0 + 4.0 * double(cpu.size() - 1 - i), cpu[i], memory[i]});
    return out;
}

// Holds the parts of a pattern insight that can be predicted. The id is left out because it is new
// in every list and would make the comparison fail.
struct Finding {
    QString icon;
    QString text;
    Category category;
    bool operator==(const Finding&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print readable findings on
// failure, so it has to stay in the same namespace as Finding.
void PrintTo(const Finding& f, std::ostream* os) {
    *os << f.icon.toStdString() << " | " << f.text.toStdString() << " | " << int(f.category);
}

}  // namespace

// A trend needs the later half's mean to differ from the earlier half's by more than 0.06. Three
// values are too few, even when they climb from 0 to 1.
TEST(HistoryTrendTest, ComparesTheMeansOfTheTwoHalves) {
    struct Case {
        const char* what;
        std::vector<double> values;
        Trend expected;
    };
    // With eleven values each half has five, and the sixth is skipped. In the rising case 0.17 -
    // 0.1 = 0.07. Were the middle 0.9 counted in the first half, its mean would be 1.4 / 6 = 0.233
    // and the answer would turn to falling.
    const Case cases[] = {
        {"too few values", {0.0, 0.5, 1.0}, Trend::steady},
        {"nothing", {}, Trend::steady},
        {"eleven values, last five 0.07 higher",
         {.1, .1, .1, .1, .1, .9, .17, .17, .17, .17, .17},
         Trend::rising},
        {"eleven values, last five 0.07 lower",
         {.17, .17, .17, .17, .17, 0, .1, .1, .1, .1, .1},
         Trend::falling},
        {"difference of exactly 0.06 up", {0, 0, 1, 0.06, 0.06}, Trend::steady},
        {"difference of exactly 0.06 down", {0.06, 0.06, 0, 0}, Trend::steady},
        {"the middle value of an odd run counts for neither half",
         {0.5, 0.5, 0, 0.5, 0.5},
         Trend::steady},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryService::trend(c.values), c.expected) << c.what;
}

// The label cuts off decimals instead of rounding, so 0.999 stays 99%. It does not clamp to
// 0-100%, and a small negative value loses its minus sign.
TEST(HistoryLabelTest, PercentLabelTruncatesTowardZero) {
    const std::pair<double, const char*> cases[] = {
        {0.429, "42%"}, {0.999, "99%"}, {1.2, "120%"}, {0, "0%"}, {-0.001, "0%"}, {-0.5, "-50%"},
    };
    for (const auto& [fraction, text] : cases)
        EXPECT_EQ(HistoryService::percentLabel(fraction), QLatin1String(text)) << fraction;
}

TEST_F(PatternInsightsTest, HourLabelsUseTheLocaleAndTodaysCalendar) {
    {
        ScopedLocale us{QLocale(QLocale::English, QLocale::UnitedStates)};
        EXPECT_EQ(service.hourLabel(15), QStringLiteral("3:00 PM"));
    }
    {
        ScopedLocale de{QLocale(QLocale::German, QLocale::Germany)};
        EXPECT_EQ(service.hourLabel(15), QStringLiteral("15:00"));
    }
    EXPECT_EQ(service.hourLabel(9), QStringLiteral("09:00"));
    // An hour that is not a time of day today falls back to the bare hour.
    EXPECT_EQ(service.hourLabel(24), QStringLiteral("24:00"));

    // 02:00 does not exist in Berlin on the morning the clocks go forward.
    ScopedTimeZone berlin{"Europe/Berlin"};
    // The label is built from today's date, so this needs a clock set to the day of the change and
    // a service of its own. The unpadded "2:00" shows the fallback at work, while "03:00" is the
    // normal locale format.
    velnor::test::VirtualTime springDay{QDateTime(QDate(2025, 3, 30), QTime(10, 0), Qt::UTC)};
    HistoryService onThatDay{defaults, idle, springDay, springDay};
    EXPECT_EQ(onThatDay.hourLabel(2), QStringLiteral("2:00"));
    EXPECT_EQ(onThatDay.hourLabel(3), QStringLiteral("03:00"));
}

// Now is 17:30 local time. The half-hour offset exposes grouping by UTC hour, which would give 3,
// 8 and 12 instead of 9, 14 and 17. Hours without samples are left out and the rest come in
// ascending order; hour 9 averages (0.2 + 0.4) / 2 = 0.3.
TEST_F(PatternInsightsTest, HourlyMeansUseLocalHoursOfTheLastWeek) {
    // 03:30 UTC is 09:00 in India; an eight-day-old sample is outside the week.
    ScopedTimeZone india{"Asia/Kolkata"};
    load({{8.5 * 60, 0.2, 0.1},           // 09:00 local
          {8.5 * 60 - 10, 0.4, 0.3},      // 09:10
          {3.5 * 60, 0.9, 0.5},           // 14:00
          {8 * 24 * 60, 1.0, 1.0},        // more than a week ago
          {7 * 24 * 60 - 1, 0.6, 0.2}});  // 17:31, a week ago less a minute
    const std::vector<HistoryService::HourlyMean> cpu{{9, 0.3}, {14, 0.9}, {17, 0.6}};
    const auto means = service.hourlyAverages(&Sample::cpu);
    ASSERT_EQ(means.size(), cpu.size());
    for (size_t i = 0; i < cpu.size(); ++i) {
        EXPECT_EQ(means[i].hour, cpu[i].hour);
        EXPECT_DOUBLE_EQ(means[i].avg, cpu[i].avg);
    }
    const auto memory = service.hourlyAverages(&Sample::memory);
    ASSERT_EQ(memory.size(), 3u);
    EXPECT_DOUBLE_EQ(memory[0].avg, 0.2);
}

TEST_F(PatternInsightsTest, HourlyMeansAreMemoisedUntilTheNextRecordedSample) {
    load({{130, 0.5, 0.5}, {10, 0.1, 0.1}});
    // Attached after loading, so it counts only what the queries below cause: one signal when the
    // means are first worked out and none when the memo answers.
    QSignalSpy cacheChanged(&service, &HistoryService::hourlyCacheChanged);
    const auto first = service.hourlyAverages(&Sample::cpu);
    EXPECT_EQ(cacheChanged.count(), 1);
    ASSERT_EQ(first.size(), 2u);

    // A week later the samples are out of the window, but the memo still answers...
    time.advance(std::chrono::hours(24 * 8));
    EXPECT_EQ(service.hourlyAverages(&Sample::cpu), first);
    EXPECT_EQ(cacheChanged.count(), 1);
    // ...until a recorded sample empties it.
    service.record({}, {}, {});
    // The new sample falls at noon and the two loaded ones are over a week old, so hour 12 is all
    // that remains. Any other hour here would mean that the old memo had survived.
    const auto after = service.hourlyAverages(&Sample::cpu);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].hour, 12);
}

// Ties go by hour of the day, not by the order or date of the samples. The quietest hour is judged
// by cpu: memory is 0.3 throughout, yet the quietest hour moves to 11 when the cpu value there
// drops to 0.2.
TEST_F(PatternInsightsTest, PeakAndQuietHoursGoToTheEarliestHourOnTies) {
    // 14:00 yesterday comes first in the store, 09:00 today second: both average 0.5.
    load({{22 * 60, 0.5, 0.3}, {3 * 60, 0.5, 0.3}});
    EXPECT_EQ(service.peakHour(&Sample::cpu)->hour, 9);
    EXPECT_EQ(service.peakHour(&Sample::memory)->hour, 9);
    EXPECT_EQ(service.quietestHour()->hour, 9);
    // Only a strictly higher (or lower) mean takes over.
    load({{22 * 60, 0.5, 0.3}, {3 * 60, 0.5, 0.3}, {30, 0.7, 0.3}});
    EXPECT_EQ(service.peakHour(&Sample::cpu)->hour, 11);
    EXPECT_EQ(service.quietestHour()->hour, 9);
    load({{22 * 60, 0.5, 0.3}, {3 * 60, 0.5, 0.3}, {30, 0.2, 0.3}});
    EXPECT_EQ(service.peakHour(&Sample::cpu)->hour, 9);
    EXPECT_EQ(service.quietestHour()->hour, 11);
    // A history with nothing in the week has no peak.
    load({{8 * 24 * 60, 0.5, 0.3}});
    EXPECT_FALSE(service.peakHour(&Sample::cpu).has_value());
    EXPECT_FALSE(service.quietestHour().has_value());
}

// Runs whole histories through patternInsights and compares the full list, so the order of the
// findings counts as well as their text. The peak helpers take a category because a high mean
// turns info into warning; the other findings have a fixed one.
TEST_F(PatternInsightsTest, FindingsFromHistories) {
    const QString em = QStringLiteral(" \u2014 ");
    const auto cpuPeak = [&](const char* hour, const char* percent, Category c) {
        return Finding{QStringLiteral("cpu"),
                       QStringLiteral("Highest CPU load is typically at ") + QLatin1String(hour) +
                           em + QStringLiteral("averaging ") + QLatin1String(percent),
                       c};
    };
    const auto memoryPeak = [&](const char* hour, Category c) {
        return Finding{QStringLiteral("memorychip"),
                       QStringLiteral("Memory peaks around ") + QLatin1String(hour) + em +
                           QStringLiteral("consider restarting heavy apps beforehand"),
                       c};
    };
    const auto quiet = [&](const char* hour) {
        return Finding{QStringLiteral("moon.stars"),
                       QStringLiteral("Your device idles well around ") + QLatin1String(hour) + em +
                           QStringLiteral("great time to schedule backups"),
                       Category::good};
    };
    const Finding cpuRising{QStringLiteral("arrow.up.right"),
                            QStringLiteral("CPU usage has been climbing over the past hour"),
                            Category::warning};
    const Finding cpuFalling{
        QStringLiteral("arrow.down.right"),
        QStringLiteral("CPU load is tapering off") + em + QStringLiteral("system is winding down"),
        Category::good};
    const Finding memoryRising{QStringLiteral("memorychip"),
                               QStringLiteral("Memory pressure is increasing") + em +
                                   QStringLiteral("closing apps may help"),
                               Category::warning};
    const Finding memoryFalling{QStringLiteral("memorychip"),
                                QStringLiteral("Memory pressure is easing") + em +
                                    QStringLiteral("good time for heavy tasks"),
                                Category::good};
    const Finding calm{
        QStringLiteral("leaf"),
        QStringLiteral("Your device has been running very efficiently over the last 24 hours"),
        Category::good};
    const Finding busy{QStringLiteral("exclamationmark.triangle"),
                       QStringLiteral("Sustained high CPU over 24h") + em +
                           QStringLiteral("a background process may be misbehaving"),
                       Category::critical};

    struct Case {
        const char* what;
        std::vector<Point> history;
        std::vector<Finding> expected;
    };
    // Two gates come first: two samples in all give nothing, and neither do three that are all
    // over 24 hours (1440 minutes) old. Two samples within the day are enough once a third, older
    // one exists, as the 0.08 and 0.45 cases show. Those cases also prove the 24-hour window: with
    // the sample from 25 hours ago, the averages would be 0.22 and 0.6. In the thirteen-sample
    // cases the peak still uses every sample, 4.92 / 13 = 37%, but the trend compares six of 0.3
    // with six of 0.37.
    const std::vector<Case> cases{
        {"two recent samples", {{1, 0.9, 0.9}, {0, 0.9, 0.9}}, {}},
        {"three samples all older than a day",
         {{1441, 0.5, 0.5}, {1500, 0.5, 0.5}, {3000, 0.5, 0.5}},
         {}},
        {"peaks exactly at the thresholds",
         {{200, 0.0, 0.0}, {30, 0.6, 0.8}, {20, 0.6, 0.8}},
         {cpuPeak("11:00", "60%", Category::info), memoryPeak("11:00", Category::info),
          quiet("08:00")}},
        {"peaks just over the thresholds",
         {{30, 0.6001, 0.8001}, {20, 0.6001, 0.8001}, {10, 0.6001, 0.8001}},
         {cpuPeak("11:00", "60%", Category::warning), memoryPeak("11:00", Category::warning),
          busy}},
        {"quietest hour exactly 0.1 is not quiet",
         {{130, 0.1, 0.3}, {125, 0.1, 0.3}, {30, 0.5, 0.3}},
         {cpuPeak("11:00", "50%", Category::info), memoryPeak("09:00", Category::info)}},
        {"last day averaging exactly 0.08 says nothing",
         {{25 * 60, 0.5, 0.3}, {130, 0.08, 0.3}, {125, 0.08, 0.3}},
         {cpuPeak("11:00", "50%", Category::info), memoryPeak("09:00", Category::info),
          quiet("09:00")}},
        {"last day averaging exactly 0.45 says nothing",
         {{25 * 60, 0.9, 0.3}, {130, 0.45, 0.3}, {125, 0.45, 0.3}},
         {cpuPeak("11:00", "90%", Category::warning), memoryPeak("09:00", Category::info)}},
        {"a calm day",
         {{130, 0.05, 0.3}, {125, 0.05, 0.3}, {30, 0.075, 0.3}},
         {cpuPeak("11:00", "7%", Category::info), memoryPeak("09:00", Category::info),
          quiet("09:00"), calm}},
        {"rising processor, easing memory; the oldest of thirteen samples is left out",
         run({.9, .3, .3, .3, .3, .3, .3, .37, .37, .37, .37, .37, .37},
             {.5, .5, .5, .5, .5, .5, .5, .43, .43, .43, .43, .43, .43}),
         {cpuPeak("11:00", "37%", Category::info), memoryPeak("11:00", Category::info), cpuRising,
          memoryFalling}},
        {"falling processor, rising memory; the oldest of thirteen samples is left out",
         run({.01, .4, .4, .4, .4, .4, .4, .33, .33, .33, .33, .33, .33},
             {.9, .4, .4, .4, .4, .4, .4, .47, .47, .47, .47, .47, .47}),
         {cpuPeak("11:00", "33%", Category::info), memoryPeak("11:00", Category::info), cpuFalling,
          memoryRising}},
        {"trends moving by exactly 0.06 are steady",
         run({0, 0, 0.06, 0.06}, {0.06, 0.06, 0, 0}),
         {cpuPeak("11:00", "3%", Category::info), memoryPeak("11:00", Category::info),
          quiet("11:00"), calm}},
    };
    for (const Case& c : cases) {
        load(c.history);
        std::vector<Finding> got;
        // Copies the comparable parts in the order the service returned them.
        for (const auto& f : service.patternInsights())
            got.push_back({f.icon, f.text, f.category});
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Ids are made anew on each call even when the history has not changed, so they cannot be used to
// recognise a finding from an earlier list. A steady 0.5 crosses the 0.45 limit for the day, so
// the list holds a sustained-load finding as well as the two peaks, enough for the comparisons by
// index.
TEST_F(PatternInsightsTest, EveryListCarriesFreshIds) {
    load({{10, 0.5, 0.5}, {5, 0.5, 0.5}, {0, 0.5, 0.5}});
    const auto a = service.patternInsights();
    const auto b = service.patternInsights();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 2u);
    EXPECT_NE(a[0].id, b[0].id);
    EXPECT_NE(a[0].id, a[1].id);
}
