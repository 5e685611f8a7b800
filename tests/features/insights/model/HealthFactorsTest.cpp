/*
 * Drives healthFactors with synthetic samples and a live snapshot, and pins the fraction, text and
 * tone of each row on both sides of its band edges. The samples decide the CPU Stress and Memory
 * rows, while LiveHealth supplies the volume, battery and uptime behind the others. Tests find a
 * row by its label through rowNamed, because the optional Battery row shifts the position of
 * Uptime. The last test covers factorFillWidth, which turns a fraction into a bar width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/insights/model/HealthFactors.h"
#include "theme/Formatters.h"

using namespace velnor::screens;
using velnor::theme::formatPercent;

namespace {

// `n` samples, the first `hot` above the processor threshold and the first `strained` above the
// memory threshold; the others quiet at `base` memory, the last one at `last`.
std::vector<Sample> samplesOf(int n, int hot, int strained, double base = 0.4, double last = -1) {
    // A negative count becomes an empty vector; cast directly to size_t it would ask for a huge
    // one.
    std::vector<Sample> out(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // Hot and strained samples both start at index 0, so they overlap when both counts are
        // set; each count stays exact on its own.
        out[size_t(i)].cpu = i < hot ? 0.95 : 0.2;
        out[size_t(i)].memory = i < strained ? 0.9 : base;
    }
    // A negative `last` leaves the samples as they are. The n check matters because back() on an
    // empty vector is undefined.
    if (last >= 0 && n > 0)
        out.back().memory = last;
    return out;
}

// Holds pointers into `samples`, so callers keep the vector in a named variable until
// healthFactors has returned.
SampleRefs refsOf(const std::vector<Sample>& samples) {
    SampleRefs refs;
    for (const Sample& s : samples)
        refs.push_back(&s);
    return refs;
}

// A volume 10% full scores best, and the battery stays unset, so tests change just the field they
// are about.
LiveHealth quietLive() {
    LiveHealth live;
    live.firstVolume = LiveHealth::VolumeUse{100, 10};
    return live;
}

// Returns a copy, so it can be called on the temporary that healthFactors returns. A missing label
// throws, which GoogleTest reports as a failure of the calling test.
HealthFactor rowNamed(const std::vector<HealthFactor>& rows, const char* label) {
    for (const HealthFactor& f : rows)
        if (f.label == QLatin1String(label))
            return f;
    throw std::runtime_error(label);
}

TEST(HealthFactors, RowsInOrderWithBatteryOnlyWhenKnown) {
    const auto samples = samplesOf(10, 0, 0);
    LiveHealth live = quietLive();
    auto rows = healthFactors(refsOf(samples), live);
    ASSERT_EQ(rows.size(), 4u);
    QStringList labels, icons;
    for (const HealthFactor& f : rows) {
        labels << f.label;
        icons << f.icon;
    }
    EXPECT_EQ(labels, QStringList({"CPU Stress", "Memory", "Disk", "Uptime"}));
    EXPECT_EQ(icons, QStringList({"cpu", "memorychip", "internaldrive", "power"}));

    // A known battery health inserts its row at index 3 and pushes Uptime to index 4.
    live.batteryHealth = 0.9;
    rows = healthFactors(refsOf(samples), live);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].label, "Battery");
    EXPECT_EQ(rows[3].icon, "battery.100");
}

TEST(HealthFactors, NoSamplesGiveTheBestScores) {
    // Neither samples nor live readings: each row has to cope with having nothing to divide by.
    const auto rows = healthFactors({}, LiveHealth{});
    const HealthFactor cpu = rowNamed(rows, "CPU Stress");
    EXPECT_EQ(cpu.fraction, 1);
    EXPECT_EQ(cpu.valueLabel, "None");
    EXPECT_EQ(cpu.tone, ScoreTone::green);
    const HealthFactor memory = rowNamed(rows, "Memory");
    EXPECT_EQ(memory.fraction, 1);
    EXPECT_EQ(memory.valueLabel, "Peak 0%");
    EXPECT_EQ(memory.tone, ScoreTone::green);
    // No volume: nothing used.
    const HealthFactor disk = rowNamed(rows, "Disk");
    EXPECT_EQ(disk.fraction, 1);
    EXPECT_EQ(disk.valueLabel, formatPercent(1, 0) + " free");
}

TEST(HealthFactors, CpuStressBandsAndText) {
    struct Case {
        int n;
        int hot;
        double fraction;
        const char* text;
        ScoreTone tone;
    };
    // With share = hot / n, the fraction is 1 - 4 × (share - 0.05), held between 0 and 1: 10%
    // gives 0.8 and 30% reaches 0. The text cuts to whole percents, so 129 of 1000 reads 12%, and
    // below 1% it reads "None" (9 of 1000). The tone follows the fraction, not the printed
    // percent.
    const Case cases[] = {
        {100, 0, 1, "None", ScoreTone::green},
        {100, 5, 1, "5% of range", ScoreTone::green},
        {100, 10, 0.8, "10% of range", ScoreTone::green},
        {100, 15, 0.6, "15% of range", ScoreTone::load},
        {100, 20, 0.4, "20% of range", ScoreTone::amber},
        {100, 25, 0.2, "25% of range", ScoreTone::red},
        {100, 30, 0, "30% of range", ScoreTone::red},
        {100, 60, 0, "60% of range", ScoreTone::red},
        {1000, 9, 1, "None", ScoreTone::green},
        {1000, 10, 1, "1% of range", ScoreTone::green},
        {1000, 129, 1 - 4 * (0.129 - 0.05), "12% of range", ScoreTone::load},
        // 0.29 × 100 is just below 29 in doubles; the count is divided on integers.
        {100, 29, 1 - 4 * (0.29 - 0.05), "29% of range", ScoreTone::red},
        {3, 1, 0, "33% of range", ScoreTone::red},
    };
    for (const Case& c : cases) {
        const auto samples = samplesOf(c.n, c.hot, 0);
        const HealthFactor f = rowNamed(healthFactors(refsOf(samples), quietLive()), "CPU Stress");
        // The fraction comes from floating-point arithmetic, so it is compared with a tolerance;
        // the text and tone must match exactly.
        EXPECT_NEAR(f.fraction, c.fraction, 1e-12) << c.hot << "/" << c.n;
        EXPECT_EQ(f.valueLabel, c.text) << c.hot << "/" << c.n;
        EXPECT_EQ(f.tone, c.tone) << c.hot << "/" << c.n;
    }
}

TEST(HealthFactors, MemoryStrainOrPeak) {
    struct Case {
        int n;
        int strained;
        double last;
        double fraction;
        const char* text;
        ScoreTone tone;
    };
    // From 1% of strained samples the text gives their share, below that the highest memory
    // reading. The fraction is 1 - 5 × (share - 0.05), held between 0 and 1: 10% gives 0.75, 16%
    // gives 0.45 and 25% gives 0. This is steeper than the CPU row, which still has 0.2 left at
    // 25%.
    const Case cases[] = {
        // One sample of a thousand near the limit is below 1 %: the peak shows, truncated.
        {1000, 0, 0.876, 1, "Peak 87%", ScoreTone::green},
        // 0.29 × 100 is just below 29 in doubles.
        {100, 0, 0.29, 1, "Peak 29%", ScoreTone::green},
        {100, 0, 0.57, 1, "Peak 57%", ScoreTone::green},
        {1000, 9, 0.4, 1, "Peak 90%", ScoreTone::green},
        {1000, 10, 0.4, 1, "1% near limit", ScoreTone::green},
        {100, 5, 0.4, 1, "5% near limit", ScoreTone::green},
        {100, 10, 0.4, 0.75, "10% near limit", ScoreTone::green},
        {100, 16, 0.4, 0.45, "16% near limit", ScoreTone::amber},
        {100, 25, 0.4, 0, "25% near limit", ScoreTone::red},
        {100, 29, 0.4, 0, "29% near limit", ScoreTone::red},
    };
    for (const Case& c : cases) {
        // The base of 0.2 lies below each `last` value, so with no strained samples the final one
        // is the peak: 0.876 shows as "Peak 87%".
        const auto samples = samplesOf(c.n, 0, c.strained, 0.2, c.last);
        const HealthFactor f = rowNamed(healthFactors(refsOf(samples), quietLive()), "Memory");
        EXPECT_NEAR(f.fraction, c.fraction, 1e-12) << c.strained << "/" << c.n;
        EXPECT_EQ(f.valueLabel, c.text) << c.strained << "/" << c.n;
        EXPECT_EQ(f.tone, c.tone) << c.strained << "/" << c.n;
    }
}

TEST(HealthFactors, DiskBands) {
    struct Case {
        uint64_t total;
        uint64_t used;
        double fraction;
        double free;
        ScoreTone tone;
    };
    // Disk scores move in steps, not along a line: 69% used gives 1, 70% drops to 0.95, 84% still
    // has it and 85% falls to 0.65. A volume of total 0 counts as entirely free.
    const Case cases[] = {
        {100, 69, 1, 0.31, ScoreTone::green},    {100, 70, 0.95, 0.3, ScoreTone::green},
        {100, 84, 0.95, 0.16, ScoreTone::green}, {100, 85, 0.65, 0.15, ScoreTone::load},
        {100, 90, 0.65, 0.1, ScoreTone::load},   {100, 95, 0.25, 0.05, ScoreTone::red},
        {100, 100, 0.25, 0, ScoreTone::red},     {0, 0, 1, 1, ScoreTone::green},
    };
    for (const Case& c : cases) {
        LiveHealth live;
        live.firstVolume = LiveHealth::VolumeUse{c.total, c.used};
        const HealthFactor f = rowNamed(healthFactors({}, live), "Disk");
        // Each band returns a fixed number, so exact comparison works here.
        EXPECT_EQ(f.fraction, c.fraction) << c.used;
        // The expected text guards against a total of 0 itself, as 0 / 0 would make it NaN.
        EXPECT_EQ(f.valueLabel,
                  formatPercent(c.total ? 1 - double(c.used) / double(c.total) : 1, 0) + " free")
            << c.used;
        EXPECT_EQ(f.tone, c.tone) << c.used;
    }
}

TEST(HealthFactors, BatteryHealthIsTheFraction) {
    struct Case {
        double health;
        ScoreTone tone;
    };
    // The tone edges belong to the lower band: 0.7 is already load, 0.5 amber and 0.3 red, while
    // 0.71 is green. A health of 1.1 passes through unclamped, so the row can hold a fraction
    // above 1; factorFillWidth is what keeps the bar within its track.
    for (const Case c :
         {Case{0.71, ScoreTone::green}, Case{0.7, ScoreTone::load}, Case{0.5, ScoreTone::amber},
          Case{0.3, ScoreTone::red}, Case{1.1, ScoreTone::green}, Case{0.876, ScoreTone::green}}) {
        LiveHealth live = quietLive();
        live.batteryHealth = c.health;
        const HealthFactor f = rowNamed(healthFactors({}, live), "Battery");
        EXPECT_EQ(f.fraction, c.health);
        EXPECT_EQ(f.tone, c.tone) << c.health;
        EXPECT_EQ(f.valueLabel, formatPercent(c.health, 0) + " capacity");
    }
}

TEST(HealthFactors, UptimeDaysAndTwoTones) {
    constexpr double day = 86'400;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double seconds;
        double fraction;
        const char* text;
        ScoreTone tone;
    };
    // Days are cut, not rounded: 1.99 days reads "1 day" and 29.9 reads "29 days", keeping the
    // 0.85 score until day 30. NaN, negative and under-a-day readings all count as a fresh start.
    // However long the uptime, the score stays at 0.7, so this row turns load but not amber or
    // red.
    const Case cases[] = {
        {nan, 1, "Just rebooted", ScoreTone::green},
        {-5, 1, "Just rebooted", ScoreTone::green},
        {0, 1, "Just rebooted", ScoreTone::green},
        {0.5 * day, 1, "Just rebooted", ScoreTone::green},
        {1 * day, 1, "1 day", ScoreTone::green},
        {1.99 * day, 1, "1 day", ScoreTone::green},
        {2 * day, 1, "2 days", ScoreTone::green},
        {7 * day, 0.95, "7 days", ScoreTone::green},
        {14 * day, 0.85, "14 days", ScoreTone::green},
        {29.9 * day, 0.85, "29 days", ScoreTone::green},
        {30 * day, 0.7, "30 days", ScoreTone::load},
        {400 * day, 0.7, "400 days", ScoreTone::load},
    };
    for (const Case& c : cases) {
        LiveHealth live = quietLive();
        live.uptimeSeconds = c.seconds;
        const HealthFactor f = rowNamed(healthFactors({}, live), "Uptime");
        EXPECT_EQ(f.fraction, c.fraction) << c.seconds;
        EXPECT_EQ(f.valueLabel, c.text) << c.seconds;
        EXPECT_EQ(f.tone, c.tone) << c.seconds;
    }
    // An absurd reading still gives a text.
    LiveHealth live = quietLive();
    // Converting infinity to an integer is undefined in C++, so the day count can't come from a
    // plain cast. Only the presence of a text is required here, not its wording.
    live.uptimeSeconds = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(rowNamed(healthFactors({}, live), "Uptime").valueLabel.isEmpty());
}

TEST(HealthFactors, BarFillStaysOnItsTrack) {
    struct Case {
        double track;
        double fraction;
        double fill;
    };
    // The fill is track × fraction with a minimum of 2, which keeps a sliver visible: 200 × 0.005
    // = 1 becomes 2, and NaN gives 2 as well. The track width is the final limit, so 1.2 stops at
    // 200 and a track of 1 yields 1 despite the minimum.
    for (const Case c :
         {Case{200, 1, 200}, Case{200, 0.5, 100}, Case{200, 0, 2}, Case{200, 0.005, 2},
          Case{200, 1.2, 200}, Case{200, std::nan(""), 2}, Case{1, 0.5, 1}})
        EXPECT_DOUBLE_EQ(factorFillWidth(c.track, c.fraction), c.fill) << c.fraction;
}

}  // namespace
