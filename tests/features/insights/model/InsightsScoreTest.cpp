/*
 * Pins down the edges of the health score: which samples a time range selects, how many points a
 * measurement earns, and what grade, text and change chip come out. Small helpers build samples
 * around one fixed instant and pass them on as pointers, so a sample vector has to outlive any
 * list made from it. The score joins that history with a live reading of disk, uptime and battery.
 * The last test follows the whole path from selection to the finished hero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/insights/model/InsightsScore.h"

using namespace velnor::screens;

namespace {

constexpr double kNow = 800'000'000;  // seconds since 2001
constexpr double kDay = 86400;

Sample sample(double date, double cpu = 0.2, double memory = 0.4) {
    Sample s;
    s.date = date;
    s.cpu = cpu;
    s.memory = memory;
    return s;
}

// Keeps addresses into `samples`, so growing or destroying the vector afterwards leaves the list
// dangling.
SampleRefs refs(const std::vector<Sample>& samples) {
    SampleRefs out;
    for (const Sample& s : samples)
        out.push_back(&s);
    return out;
}

// n samples with the first `hot` of them above the given test and the rest at a calm value.
std::vector<Sample> samplesWith(size_t n, size_t hotCPU, size_t hotMemory, double peak = 0.5) {
    std::vector<Sample> out;
    // The hot samples come first: (20, 2, 0) gives two at 0.95 CPU and eighteen at 0.2, a hot
    // share of 10 %.
    for (size_t i = 0; i < n; ++i)
        out.push_back(sample(kNow - double(i) * 300, i < hotCPU ? 0.95 : 0.2,
                             i < hotMemory ? 0.9 : std::min(peak, 0.85)));
    if (!out.empty() && peak > 0.85 && hotMemory == 0)
        out.back().memory = peak;
    return out;
}

// A baseline that costs no points: 100 of 1000 used and one hour up. The battery stays unset.
LiveHealth healthyLive() {
    LiveHealth live;
    live.firstVolume = LiveHealth::VolumeUse{1000, 100};
    live.uptimeSeconds = 3600;
    return live;
}

// Matching is exact, so a capital letter or a leading space makes a text unknown and it falls back
// to today.
TEST(TimeRange, RawValuesLabelsAndUnknownTexts) {
    EXPECT_EQ(rawValue(TimeRange::month), "month");
    EXPECT_EQ(label(TimeRange::year), "Year");
    EXPECT_EQ(timeRangeFromRaw("week"), TimeRange::week);
    for (const char* raw : {"", "quarter", "Week", " week"})
        EXPECT_EQ(timeRangeFromRaw(QString::fromLatin1(raw)), TimeRange::today) << raw;
}

TEST(SampleSelection, BoundariesOfEachRange) {
    struct Case {
        TimeRange range;
        double length;
    };
    for (const Case c : {Case{TimeRange::today, kDay}, Case{TimeRange::week, 7 * kDay},
                         Case{TimeRange::month, 30 * kDay}}) {
        const std::vector<Sample> samples = {
            sample(kNow - 2 * c.length - 1),  // before the previous window
            sample(kNow - 2 * c.length),      // the previous window's first instant
            sample(kNow - c.length),          // on the boundary: in neither
            sample(kNow - c.length + 1),      // the range's first second
            sample(kNow + 60),                // in the future: still in the range
        };
        // For today the previous window starts 172'800 s ago, that instant included, and the range
        // starts just after 86'400 s ago.
        const SampleSelection s = selectSamples(samples, c.range, kNow);
        ASSERT_EQ(s.range.size(), 2u) << rawValue(c.range).toStdString();
        // Comparing addresses shows that the selection points at the caller's own samples.
        EXPECT_EQ(s.range[0], &samples[3]);
        EXPECT_EQ(s.range[1], &samples[4]);
        ASSERT_EQ(s.previous.size(), 1u);
        EXPECT_EQ(s.previous[0], &samples[1]);
    }
    // The year is the whole history; its previous window lies two to one years back.
    const std::vector<Sample> samples = {sample(kNow - 730 * kDay), sample(kNow - 365 * kDay),
                                         sample(kNow - 40 * kDay), sample(kNow)};
    const SampleSelection year = selectSamples(samples, TimeRange::year, kNow);
    // The sample 730 days old is in both lists. The one at 365 days sits on the boundary and
    // misses the previous window.
    EXPECT_EQ(year.range.size(), 4u);
    ASSERT_EQ(year.previous.size(), 1u);
    EXPECT_EQ(year.previous[0], &samples[0]);
}

TEST(HealthScore, ComponentsOnBothSidesOfEachStep) {
    // Processor: all exactly 0.9 is full; 10 % above gives 12.
    std::vector<Sample> at = samplesWith(20, 0, 0);
    for (Sample& s : at)
        s.cpu = 0.9;
    EXPECT_DOUBLE_EQ(scoreComponents(refs(at), healthyLive()).processor, 15);
    // Two hot samples of 20 cost 3 of the 15 points; one of 20 costs nothing.
    auto tenPercent = samplesWith(20, 2, 0);
    EXPECT_DOUBLE_EQ(scoreComponents(refs(tenPercent), healthyLive()).processor, 12);
    auto fivePercent = samplesWith(20, 1, 0);
    EXPECT_DOUBLE_EQ(scoreComponents(refs(fivePercent), healthyLive()).processor, 15);
    auto allHot = samplesWith(4, 4, 0);
    EXPECT_DOUBLE_EQ(scoreComponents(refs(allHot), healthyLive()).processor, 0);

    // Memory strain: 30 % above 0.85 gives 0; 10 % gives 15.
    auto strained = samplesWith(10, 0, 3);
    EXPECT_DOUBLE_EQ(scoreComponents(refs(strained), healthyLive()).memoryStrain, 0);
    auto someStrain = samplesWith(20, 0, 2);
    EXPECT_DOUBLE_EQ(scoreComponents(refs(someStrain), healthyLive()).memoryStrain, 15);

    // Memory peak steps.
    struct Peak {
        double memory;
        double points;
    };
    // One high sample decides, whatever the other one is. A value on an edge takes the worse step:
    // 0.8 already costs half a point.
    for (const Peak p : {Peak{0.79, 10}, Peak{0.8, 9.5}, Peak{0.89, 9.5}, Peak{0.9, 7},
                         Peak{0.949, 7}, Peak{0.95, 4}}) {
        std::vector<Sample> s = {sample(kNow, 0.1, 0.3), sample(kNow, 0.1, p.memory)};
        EXPECT_DOUBLE_EQ(scoreComponents(refs(s), healthyLive()).memoryPeak, p.points) << p.memory;
    }

    // Disk: none, empty, and the fullness steps.
    const auto one = samplesWith(1, 0, 0);
    struct Disk {
        std::optional<LiveHealth::VolumeUse> volume;
        double points;
    };
    // The second figure is the used part, so 69 of 100 keeps all 15 points and 70 loses 0.75. With
    // no volume or a size of 0 there is no fullness to work out, and nothing is lost.
    for (const Disk d :
         {Disk{std::nullopt, 15}, Disk{LiveHealth::VolumeUse{0, 0}, 15},
          Disk{LiveHealth::VolumeUse{100, 69}, 15}, Disk{LiveHealth::VolumeUse{100, 70}, 14.25},
          Disk{LiveHealth::VolumeUse{100, 85}, 9.75}, Disk{LiveHealth::VolumeUse{100, 95}, 3.75}}) {
        LiveHealth live = healthyLive();
        live.firstVolume = d.volume;
        EXPECT_DOUBLE_EQ(scoreComponents(refs(one), live).disk, d.points);
    }

    // Uptime at the moment of reading.
    struct Uptime {
        double days;
        double points;
    };
    // Negative and NaN uptimes keep all 10 points. A step starts on its day: 6.99 costs nothing, 7
    // costs half a point.
    for (const Uptime u :
         {Uptime{-1, 10}, Uptime{std::nan(""), 10}, Uptime{6.99, 10}, Uptime{7, 9.5},
          Uptime{13.99, 9.5}, Uptime{14, 8.5}, Uptime{29.9, 8.5}, Uptime{30, 7}}) {
        LiveHealth live = healthyLive();
        live.uptimeSeconds = u.days * kDay;
        EXPECT_DOUBLE_EQ(scoreComponents(refs(one), live).uptime, u.points) << u.days;
    }
}

TEST(HealthScore, BatteryWeightsClampAndBadInput) {
    const auto calm = samplesWith(12, 0, 0);
    // Without a battery reading the score is out of 70, with one out of 90.
    LiveHealth live = healthyLive();
    // The 70 is processor 15, memory strain 20, memory peak 10, disk 15 and uptime 10.
    EXPECT_DOUBLE_EQ(healthScore(refs(calm), live), 1.0);
    live.batteryHealth = 0.5;
    // 70 points plus half of the battery's 20 is 80.
    EXPECT_DOUBLE_EQ(healthScore(refs(calm), live), 80.0 / 90.0);
    // 1.05 adds 21 points, but the score stops at 1.
    live.batteryHealth = 1.05;
    EXPECT_DOUBLE_EQ(scoreComponents(refs(calm), live).battery.value(), 21);
    EXPECT_DOUBLE_EQ(healthScore(refs(calm), live), 1.0);
    // A reading that is not a number gives 0, never NaN.
    live.batteryHealth = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(healthScore(refs(calm), live), 0.0);
    // An empty list scores 1.
    EXPECT_EQ(healthScore({}, live), 1.0);
    // NaN figures in samples never count as strain, so the score stays finite.
    std::vector<Sample> nan = {sample(kNow, std::nan(""), std::nan("")), sample(kNow, 0.1, 0.2)};
    const double s = healthScore(refs(nan), healthyLive());
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 1);
}

TEST(HealthScore, GradeLabelToneAndNarrativeAtEachEdge) {
    struct Case {
        double score;
        const char* grade;
        const char* label;
        ScoreTone tone;
    };
    // Grade and label change at different scores: 0.79 is already a B but still Good, 0.49 an F
    // but still Poor. The tone moves with the label. NaN gets the worst of the three.
    for (const Case c : {
             Case{1.0, "A", "Excellent", ScoreTone::green},
             Case{0.9, "A", "Excellent", ScoreTone::green},
             Case{0.85, "A-", "Good", ScoreTone::green},
             Case{0.8, "A-", "Good", ScoreTone::green},
             Case{0.79, "B", "Good", ScoreTone::green},
             Case{0.7, "B", "Fair", ScoreTone::load},
             Case{0.6, "C", "Fair", ScoreTone::load},
             Case{0.5, "D", "Poor", ScoreTone::amber},
             Case{0.49, "F", "Poor", ScoreTone::amber},
             Case{0.3, "F", "Critical", ScoreTone::red},
             Case{std::nan(""), "F", "Critical", ScoreTone::red},
         }) {
        EXPECT_EQ(grade(c.score), c.grade) << c.score;
        EXPECT_EQ(scoreLabel(c.score), c.label) << c.score;
        EXPECT_EQ(scoreTone(c.score), c.tone) << c.score;
    }

    // The heavy list averages 0.68 and the light one exactly 0.65, which must not count as heavy.
    // The CPU lists do the same around 0.5, with 0.505 and 0.5.
    const std::vector<Sample> heavyMemory = {sample(kNow, 0.2, 0.7), sample(kNow, 0.2, 0.66)};
    const std::vector<Sample> lightMemory = {sample(kNow, 0.2, 0.65), sample(kNow, 0.2, 0.65)};
    const std::vector<Sample> busy = {sample(kNow, 0.6), sample(kNow, 0.41)};
    const std::vector<Sample> halfBusy = {sample(kNow, 0.5), sample(kNow, 0.5)};
    struct Text {
        double score;
        const std::vector<Sample>* samples;
        const char* start;
    };
    // The score picks the band, then between 0.4 and 0.7 the samples choose the text. At 0.399 the
    // busy CPU no longer matters.
    for (const Text t : {
             Text{0.85, &lightMemory, "Sustained light load"},
             Text{0.8499, &lightMemory, "Steady performance"},
             Text{0.7, &lightMemory, "Steady performance"},
             Text{0.69, &heavyMemory, "Memory has been working harder"},
             Text{0.69, &lightMemory, "Periods of elevated load"},
             Text{0.55, &heavyMemory, "Memory has been working harder"},
             Text{0.549, &busy, "CPU has been heavily loaded"},
             Text{0.4, &halfBusy, "Multiple subsystems"},
             Text{0.399, &busy, "Critical readings"},
             Text{std::nan(""), &busy, "Critical readings"},
         }) {
        EXPECT_TRUE(narrative(t.score, refs(*t.samples)).startsWith(QLatin1String(t.start)))
            << t.score << " " << narrative(t.score, refs(*t.samples)).toStdString();
    }
    // No samples in the 0.55–0.7 band: the general text.
    EXPECT_TRUE(narrative(0.6, {}).startsWith(QLatin1String("Periods of elevated load")));
    // Without samples the average is 0, not the NaN of 0 / 0.
    EXPECT_EQ(averageCPU({}), 0.0);
    EXPECT_DOUBLE_EQ(averageCPU(refs(busy)), 0.505);
}

TEST(ScoreCard, NumbersAndChip) {
    // Whole points, without the double's drift below exact decimals.
    struct Whole {
        double x;
        long long shown;
    };
    // Digits are cut, not rounded, so 0.999 shows 99. A bare cut would fail for 0.29, as 0.29 *
    // 100 is just under 29 in a double.
    for (const Whole w : {Whole{0.999, 99}, Whole{1, 100}, Whole{0.004, 0}, Whole{0.129, 12},
                          Whole{0.29, 29}, Whole{0.57, 57}, Whole{0, 0}, Whole{std::nan(""), 0}})
        EXPECT_EQ(wholePercent(w.x), w.shown) << w.x;

    // The change needs previous samples and at least half as many as the range.
    EXPECT_EQ(scoreChange(0.6, 0.5, 3, 10), 0);
    // 0 is half of 0, so the half rule alone would let this pass.
    EXPECT_EQ(scoreChange(0.6, 0.5, 0, 0), 0);
    // Relative to the previous score: (0.6 - 0.5) / 0.5 = 0.2, and five of ten just meets the
    // half.
    EXPECT_DOUBLE_EQ(scoreChange(0.6, 0.5, 5, 10), 0.2);
    EXPECT_DOUBLE_EQ(scoreChange(0.5, 0, 5, 10), 50);  // divided by 0.01
    // Visibility is its own rule.
    EXPECT_FALSE(isDeltaChipVisible(2));
    EXPECT_TRUE(isDeltaChipVisible(3));

    struct Chip {
        double change;
        const char* text;
        ChipTone tone;
    };
    // The arrow follows the sign, with 0 pointing up, and the number is the cut magnitude. Colour
    // starts at 0.02, so 0.019 stays secondary.
    for (const Chip c :
         {Chip{0, "↑ 0%", ChipTone::secondary}, Chip{0.2, "↑ 20%", ChipTone::green},
          Chip{0.129, "↑ 12%", ChipTone::green}, Chip{0.02, "↑ 2%", ChipTone::green},
          Chip{0.019, "↑ 1%", ChipTone::secondary}, Chip{-0.015, "↓ 1%", ChipTone::secondary},
          Chip{-0.29, "↓ 29%", ChipTone::amber}}) {
        EXPECT_EQ(deltaChipText(c.change), QString::fromUtf8(c.text)) << c.change;
        EXPECT_EQ(deltaChipTone(c.change), c.tone) << c.change;
    }
}

TEST(ScoreCard, HeroFromSelections) {
    // Three previous samples against ten in the range: the chip shows, the change stays 0.
    std::vector<Sample> samples;
    // A day and a half back is inside today's previous window, and the heavy figures there pull
    // the previous score down.
    for (int i = 0; i < 3; ++i)
        samples.push_back(sample(kNow - 1.5 * kDay + i, 0.95, 0.9));
    for (int i = 0; i < 10; ++i)
        samples.push_back(sample(kNow - 1000 + i, 0.1, 0.3));
    // Selected after the last push_back, as a growing vector would invalidate the pointers held
    // here.
    const SampleSelection selection = selectSamples(samples, TimeRange::today, kNow);
    const ScoreHero hero = scoreHero(selection, healthyLive());
    EXPECT_EQ(hero.score, 1.0);
    EXPECT_EQ(hero.number, "100");
    EXPECT_EQ(hero.grade, "A");
    EXPECT_EQ(hero.label, "Excellent");
    EXPECT_TRUE(hero.chipVisible);
    // Three is less than half of ten, so the chip reads 0 % although the previous score is lower.
    EXPECT_EQ(hero.chipText, QString::fromUtf8("↑ 0%"));
    EXPECT_EQ(hero.chipTone, ChipTone::secondary);
    EXPECT_LT(hero.previousScore, 1.0);

    // An empty history: score 1, grade A, no chip, the first narrative.
    const ScoreHero empty = scoreHero(selectSamples({}, TimeRange::year, kNow), LiveHealth{});
    EXPECT_EQ(empty.score, 1.0);
    EXPECT_EQ(empty.grade, "A");
    EXPECT_FALSE(empty.chipVisible);
    EXPECT_EQ(empty.change, 0.0);
    EXPECT_TRUE(empty.narrative.startsWith(QLatin1String("Sustained light load")));
}

}  // namespace
