/*
 * Pins the pure decision rules behind the detail screens: which insights show, when the layout
 * goes wide, and which colours, texts and bar sizes the CPU figures get. Small builders make
 * issues, CPU samples and process records in memory, and tables of cases feed them to the rule
 * functions, with values placed on and just beside each threshold. Expected colours come either
 * from the test palette or from fixed system colours, which shows which results follow the
 * palette. NaN, negative and zero inputs run through the same tables, because the rules must still
 * return something that can be drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/detail/model/CPURules.h"
#include "features/detail/model/DetailRules.h"
#include "theme/Formatters.h"

using namespace velnor;
using namespace velnor::ui::detail;
using engine::ThermalLevel;
using insights::Insight;

namespace {

// The three pairs differ from one another, so a rule that picks the wrong palette entry fails the
// comparison instead of matching by chance.
const DetailColors kColors{ColorPair(0x111111, 0x222222), ColorPair(0x333333, 0x444444),
                           ColorPair(0x555555, 0x666666)};

// Each issue gets a fresh id, and its detail repeats the title. A keyword in the title therefore
// also stands in the detail, so a test that must tell the two apart has to overwrite the detail
// itself.
Issue issue(const QString& title, Issue::Severity severity = Issue::Severity::info) {
    Issue i;
    i.id = QUuid::createUuid();
    i.title = title;
    i.detail = QStringLiteral("detail of ") + title;
    i.severity = severity;
    return i;
}

// The arguments are fractions of the whole machine, not percentages. Per-core values and load
// averages keep their defaults, so tests that need them set them separately.
engine::CPUStats cpuOf(double user, double system, double nice,
                       ThermalLevel thermal = ThermalLevel::nominal) {
    engine::CPUStats c;
    c.user = user;
    c.system = system;
    c.nice = nice;
    // Idle is the remainder, so the four parts add up to 1: user 0.2 and system 0.1 leave 0.7. A
    // NaN user value makes idle NaN too.
    c.idle = 1 - user - system - nice;
    c.thermalState = thermal;
    return c;
}

// Matching is a case-insensitive substring test on the title. "cpuset limited" passes because it
// merely contains "cpu", while "C P U spaced out" fails because the letters are not adjacent.
TEST(InsightRules, TitleTestsAndFilters) {
    struct Case {
        QString title;
        bool cpu;
    } cases[] = {
        {"High CPU load", true},      {"Thermal pressure", true}, {"cpuset limited", true},
        {"ThErMaL throttling", true}, {"Memory pressure", false}, {"", false},
        {"C P U spaced out", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cpuInsightFilter(issue(c.title)), c.cpu) << c.title.toStdString();
        // The general helper must agree with the CPU filter when given the same two keywords, so a
        // change to the filter's keyword list shows up here.
        EXPECT_EQ(issueTitleContains(issue(c.title), "cpu", "thermal"), c.cpu);
    }
    // The detail and the severity are never consulted.
    Issue quiet = issue("Disk nearly full", Issue::Severity::critical);
    // Both keywords now stand in the detail and the severity is critical, yet the title alone
    // decides, so the issue stays hidden.
    quiet.detail = QStringLiteral("the CPU is thermal");
    EXPECT_FALSE(cpuInsightFilter(quiet));

    // The filter is called after the braced list has gone, so it must keep its own keywords. One
    // match is enough: "WiFi dropped" passes through "wifi" whatever its case.
    const IssueFilter network = titleKeywordFilter({"network", "wifi", "internet", "connection"});
    EXPECT_TRUE(network(issue("WiFi dropped")));
    EXPECT_TRUE(network(issue("No Internet")));
    EXPECT_FALSE(network(issue("Swap in use")));
}

// The titles alternate between CPU topics and others, so a filter that reordered the issues or
// stopped at the first miss would be noticed.
TEST(InsightRules, VisibleIssuesKeepOrderAndSuggestionsStopAtThree) {
    Insight insight;
    for (const char* t : {"CPU hot", "Memory low", "Thermal high", "Swap used", "cpu again"})
        insight.issues.push_back(issue(t));
    insight.suggestions = {"one", "two", "three", "four", "five"};

    // An empty filter means no filtering, so all five issues come back in their original order.
    const auto all = visibleIssues(insight, {});
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3].title, "Swap used");
    const auto cpu = visibleIssues(insight, cpuInsightFilter);
    // The size is asserted before indexing, because a shorter result would make the element reads
    // below run past the end.
    ASSERT_EQ(cpu.size(), 3u);
    EXPECT_EQ(cpu[0].title, "CPU hot");
    EXPECT_EQ(cpu[1].title, "Thermal high");
    EXPECT_EQ(cpu[2].title, "cpu again");
    EXPECT_TRUE(visibleIssues(insight, [](const Issue&) { return false; }).empty());

    // Five suggestions are cut to the first three. A shorter list comes back as it is, without
    // padding.
    EXPECT_EQ(shownSuggestions(insight), QStringList({"one", "two", "three"}));
    insight.suggestions = {"only"};
    EXPECT_EQ(shownSuggestions(insight), QStringList({"only"}));
}

// Excellent and good share green, and only fair takes its colour from the palette; the other
// verdicts use fixed system colours.
TEST(InsightRules, VerdictAndSeverityTables) {
    using V = Insight::Verdict;
    struct Case {
        V verdict;
        ColorPair color;
        const char* label;
    } cases[] = {
        {V::excellent, green(), "Excellent"}, {V::good, green(), "Good"},
        {V::fair, kColors.load, "Fair"},      {V::poor, amber(), "Poor"},
        {V::critical, red(), "Critical"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdictStyle(c.verdict, kColors), (VerdictStyle{c.color, c.label})) << c.label;
    // The fair verdict follows the palette it is given.
    DetailColors other = kColors;
    // Changing only the load entry proves that fair reads it at call time rather than holding a
    // constant.
    other.load = ColorPair(0xABCDEF, 0xABCDEF);
    EXPECT_EQ(verdictStyle(V::fair, other).color, other.load);

    using S = Issue::Severity;
    // Info takes the palette's accent, whereas warning and critical keep amber and red under
    // whatever palette is passed.
    EXPECT_EQ(severityStyle(S::info, kColors), (SeverityStyle{"info.circle.fill", kColors.accent}));
    EXPECT_EQ(severityStyle(S::warning, kColors),
              (SeverityStyle{"exclamationmark.triangle.fill", amber()}));
    EXPECT_EQ(severityStyle(S::critical, kColors),
              (SeverityStyle{"exclamationmark.circle.fill", red()}));
}

// Width alone decides for a screen that does not look at processes. One that does also needs
// processes to exist, so 900 points without them stays narrow. A width of 699.5 must not be
// rounded up to 700.
TEST(DetailFrameRules, ColumnRuleIsInclusiveAt700AndWaitsForProcesses) {
    struct Case {
        double width;
        bool looksAtProcesses;
        bool hasProcesses;
        bool wide;
    } cases[] = {
        {700, true, true, true},   {699.5, true, true, false}, {699, true, true, false},
        {900, true, false, false}, {700, false, false, true},  {699.5, false, false, false},
        {1400, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(useWideArrangement(c.width, c.looksAtProcesses, c.hasProcesses), c.wide)
            << c.width << " " << c.looksAtProcesses << " " << c.hasProcesses;
}

// Usage is user plus system plus nice. Above 0.95 it is red, above 0.75 amber, above 0.5 the load
// colour, otherwise accent. The row 0.7 + 0.05 + 0.001 gives 0.751 and turns amber only if nice is
// counted. At a usage of 0.1, serious heat still gives amber and critical heat red. NaN fails
// every comparison and so ends at accent.
TEST(CPURules, CpuColorThresholdsAreStrictAndThermalOutranksUsage) {
    using T = ThermalLevel;
    struct Case {
        double user, system, nice;
        T thermal;
        ColorPair expected;
    } cases[] = {
        {0.95, 0, 0, T::nominal, amber()},       {0.951, 0, 0, T::fair, red()},
        {0.75, 0, 0, T::fair, kColors.load},     {0.7, 0.05, 0.001, T::nominal, amber()},
        {0.5, 0, 0, T::nominal, kColors.accent}, {0.4, 0.1, 0.01, T::nominal, kColors.load},
        {0.1, 0, 0, T::serious, amber()},        {0.1, 0, 0, T::critical, red()},
        {0, 0, 0, T::nominal, kColors.accent},   {NAN, 0, 0, T::nominal, kColors.accent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cpuColor(cpuOf(c.user, c.system, c.nice, c.thermal), kColors), c.expected)
            << c.user << "+" << c.system << "+" << c.nice;

    // The nominal level reads "Normal" on screen, so the word cannot be taken from the
    // enumerator's name.
    struct Thermal {
        T level;
        const char* word;
        ColorPair color;
    } thermals[] = {{T::nominal, "Normal", kColors.accent},
                    {T::fair, "Fair", kColors.load},
                    {T::serious, "Serious", amber()},
                    {T::critical, "Critical", red()}};
    for (const Thermal& t : thermals) {
        EXPECT_EQ(thermalWord(t.level), t.word);
        EXPECT_EQ(thermalColor(t.level, kColors), t.color) << t.word;
    }
}

// Nice is appended after idle, so the first three indexes mean the same with or without it.
TEST(CPURules, UsageRowsShowNiceOnlyAboveZeroAndIdleInTheSecondaryStyle) {
    auto rows = usageRows(cpuOf(0.2, 0.1, 0), kColors);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "User");
    // Usage is 0.3 here, below every threshold, so the user bar gets the accent; the second row
    // uses the same colour with a factor of 0.5.
    EXPECT_EQ(rows[0].bar, Tint::of(kColors.accent));
    EXPECT_EQ(rows[1].bar, Tint::of(kColors.accent, 0.5));
    EXPECT_EQ(rows[2].label, "Idle");
    EXPECT_EQ(rows[2].bar, Tint::primary(0.25));
    EXPECT_EQ(rows[2].text, Tint::secondary());

    // Even a millionth counts as above zero and adds the fourth row. Its bar is amber whatever the
    // screen colour is.
    rows = usageRows(cpuOf(0.2, 0.1, 1e-6), kColors);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].label, "Nice");
    EXPECT_EQ(rows[3].bar, Tint::of(amber()));
    // The rows take the screen colour: amber once usage passes 0.75.
    EXPECT_EQ(usageRows(cpuOf(0.8, 0, 0), kColors)[0].bar, Tint::of(amber()));

    // Bars: the value of the width, at least 4 points, never negative or past the track.
    EXPECT_DOUBLE_EQ(usageBarWidth(0.5, 200), 100);
    EXPECT_DOUBLE_EQ(usageBarWidth(0, 200), 4);
    // NaN has to be caught explicitly, since it would otherwise pass through the multiplication
    // into the layout.
    EXPECT_DOUBLE_EQ(usageBarWidth(NAN, 200), 4);
    EXPECT_DOUBLE_EQ(usageBarWidth(-3, 200), 4);
    EXPECT_DOUBLE_EQ(usageBarWidth(1.7, 200), 200);
    // A negative track gives 0, so the limit of the track wins over the 4-point minimum.
    EXPECT_DOUBLE_EQ(usageBarWidth(0.5, -10), 0);
}

// The first positive figure wins: logical cores, then physical cores, then the number of per-core
// samples, and finally 1.
TEST(CPURules, CoreCountFallsBackAndFeedsTheExplanation) {
    engine::DeviceInfo info;
    engine::CPUStats cpu;
    EXPECT_EQ(coreCount(info, cpu), 1);
    cpu.perCore = {0.1, 0.2, 0.3};
    EXPECT_EQ(coreCount(info, cpu), 3);
    info.physicalCores = 4;
    EXPECT_EQ(coreCount(info, cpu), 4);
    info.logicalCores = 8;
    EXPECT_EQ(coreCount(info, cpu), 8);
    // A negative logical count is treated as missing, so the result falls back to the 4 physical
    // cores and not to the 3 samples.
    info.logicalCores = -2;
    EXPECT_EQ(coreCount(info, cpu), 4);
    EXPECT_EQ(loadExplanation(8), QStringLiteral("Avg processes waiting to run. 8 cores total "
                                                 "\u2014 at 8 the CPU is full, above that it's "
                                                 "queuing."));
    // A count of 0 is raised to 1 in the text, matching the fallback of the core count.
    EXPECT_TRUE(loadExplanation(0).contains("1 cores total \u2014 at 1 the"));
    EXPECT_TRUE(loadExplanation(1).contains("1 cores total \u2014 at 1 the"));

    // With a default device, both counts are shown as 1 instead of 0.
    const auto facts = processorFacts(engine::DeviceInfo{});
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0], (ProcessorFact{"Physical Cores", 1}));
    EXPECT_EQ(facts[1], (ProcessorFact{"Logical Cores", 1}));
    engine::DeviceInfo silicon;
    silicon.isAppleSilicon = true;
    silicon.performanceCores = 8;
    silicon.efficiencyCores = 4;
    silicon.physicalCores = 12;
    silicon.logicalCores = 12;
    ASSERT_EQ(processorFacts(silicon).size(), 4u);
    EXPECT_EQ(processorFacts(silicon)[2], (ProcessorFact{"Efficiency", 4}));
    // The performance and efficiency counts are still set, so the flag alone decides whether those
    // two facts appear.
    silicon.isAppleSilicon = false;
    EXPECT_EQ(processorFacts(silicon).size(), 2u);
}

// The thresholds apply to load divided by cores. With 8 cores, 12 gives 1.5 and is queueing, 8
// gives 1 and is at capacity, 4 gives 0.5 and is active, and 3.92 gives 0.49 and is idle. Active
// and idle share the accent colour.
TEST(CPURules, LoadRatiosAreInclusive) {
    struct Case {
        double oneMinute;
        const char* status;
        ColorPair color;
    } cases[] = {
        {12, "Queueing", red()},       {11.99, "At capacity", amber()},
        {8, "At capacity", amber()},   {7.99, "Active", kColors.accent},
        {4, "Active", kColors.accent}, {3.92, "Idle", kColors.accent},
        {0, "Idle", kColors.accent},   {NAN, "Idle", kColors.accent},
    };
    for (const Case& c : cases) {
        engine::CPUStats cpu;
        cpu.loadAverage.oneMinute = c.oneMinute;
        EXPECT_EQ(loadStatus(cpu, 8), c.status) << c.oneMinute;
        EXPECT_EQ(loadColor(loadRatio(c.oneMinute, 8), kColors), c.color) << c.oneMinute;
    }
    // A core count of 0 divides by 1.
    EXPECT_DOUBLE_EQ(loadRatio(3, 0), 3);
    EXPECT_EQ(loadValueText(3.14159), "3.14");
    EXPECT_EQ(loadValueText(0), "0.00");

    // Bars: a ratio of 1.5 or more is full, 0 keeps 3 points.
    EXPECT_DOUBLE_EQ(loadBarWidth(2, 90), 90);
    EXPECT_DOUBLE_EQ(loadBarWidth(1.5, 90), 90);
    // The bar scales the ratio against 1.5, so 0.75 fills half of the 90 points. NaN and negative
    // ratios fall back to the 3-point minimum.
    EXPECT_DOUBLE_EQ(loadBarWidth(0.75, 90), 45);
    EXPECT_DOUBLE_EQ(loadBarWidth(0, 90), 3);
    EXPECT_DOUBLE_EQ(loadBarWidth(NAN, 90), 3);
    EXPECT_DOUBLE_EQ(loadBarWidth(-1, 90), 3);
}

// Above 0.85 is red and above 0.6 amber, both strict. The fill is the value times 40, held between
// 2 and 40: 0.86 gives 34.4, while 1.4 stops at 40.
TEST(CPURules, CoreCellsAndBars) {
    struct Case {
        double value;
        ColorPair color;
        double fill;
    } cases[] = {
        {0.86, red(), 34.4},       {0.85, amber(), 34},    {0.61, amber(), 24.4},
        {0.6, kColors.accent, 24}, {0, kColors.accent, 2}, {NAN, kColors.accent, 2},
        {-0.5, kColors.accent, 2}, {1.4, red(), 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coreColor(c.value, kColors), c.color) << c.value;
        EXPECT_NEAR(coreFillHeight(c.value), c.fill, 1e-9) << c.value;
    }
    // Labels count from 1 although the index counts from 0.
    QStringList labels;
    for (int i = 0; i < 8; ++i)
        labels << coreLabel(i);
    EXPECT_EQ(labels, QStringList({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}));
    EXPECT_EQ(perCoreCountText(1), "1 cores");  // no singular form
    EXPECT_EQ(perCoreCountText(64), "64 cores");
}

// The share is a fraction of the whole machine, so 0.125 stands for 12.5 percent. The name derives
// from the pid, which keeps records distinguishable.
engine::ProcessRecord proc(int pid, double share, uint64_t memory = 1'000'000) {
    engine::ProcessRecord p;
    p.pid = pid;
    p.name = QStringLiteral("p%1").arg(pid);
    p.cpuPercent = share;
    p.memoryBytes = memory;
    return p;
}

// All three colour limits are strict: above 0.4 is red, above 0.2 amber, above 0.05 the load
// colour. A share exactly on a limit takes the calmer colour.
TEST(CPURules, ProcessColorsAndTopConsumers) {
    struct Case {
        double share;
        ColorPair color;
    } colors[] = {{0.41, red()},       {0.4, amber()},        {0.21, amber()},
                  {0.2, kColors.load}, {0.051, kColors.load}, {0.05, kColors.accent},
                  {0, kColors.accent}};
    for (const Case& c : colors)
        EXPECT_EQ(processColor(c.share, kColors), c.color) << c.share;

    // Eight processors: a share of 0.125 reads one processor, in the load colour.
    auto rows = topCPUConsumers({proc(1, 0.125)}, 8, kColors, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 1u);
    // The text multiplies the share by the processor count, 0.125 times 8 being 1.0. The colour
    // still comes from 0.125 itself.
    EXPECT_EQ(rows[0].shareText, theme::formatPercent(1.0, 1));
    EXPECT_EQ(rows[0].color, kColors.load);
    EXPECT_FALSE(rows[0].divider);
    EXPECT_DOUBLE_EQ(rows[0].barFraction, 1);

    // A stable sort on the share: equal shares keep their list order; five rows, four dividers.
    rows = topCPUConsumers({proc(10, 0.1), proc(11, 0.3), proc(12, 0.1), proc(13, 0.6),
                            proc(14, 0.05), proc(15, 0.1), proc(16, 0.01)},
                           1, kColors, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 5u);
    // Sorting comes before the cut to five. Pids 10, 12 and 15 tie at 0.1 and keep their list
    // order, while 14 and 16 drop out.
    const std::vector<int> pids{rows[0].pid, rows[1].pid, rows[2].pid, rows[3].pid, rows[4].pid};
    EXPECT_EQ(pids, (std::vector<int>{13, 11, 10, 12, 15}));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.divider; }), 4);
    EXPECT_FALSE(rows.back().divider);
    // Bars are relative to the largest share, so 0.3 against 0.6 fills half.
    EXPECT_DOUBLE_EQ(rows[1].barFraction, 0.5);
    // The colour takes the whole-machine share, not the per-processor figure shown.
    EXPECT_EQ(
        topCPUConsumers({proc(1, 0.1)}, 16, kColors, velnor::theme::ByteUnits::decimal)[0].color,
        kColors.load);

    // Three processes: three rows, two dividers.
    rows = topCPUConsumers({proc(1, 0.3), proc(2, 0.2), proc(3, 0.1)}, 4, kColors,
                           velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.divider; }), 2);

    // A first share of 0 scales by 0.001: empty bars, nothing divided by zero.
    rows = topCPUConsumers({proc(1, 0), proc(2, 0)}, 4, kColors, velnor::theme::ByteUnits::decimal);
    EXPECT_DOUBLE_EQ(rows[0].barFraction, 0);
    // Bad figures: NaN and negative shares draw empty bars; huge memory counts still format.
    rows = topCPUConsumers({proc(1, NAN), proc(2, -1, std::numeric_limits<uint64_t>::max())}, 4,
                           kColors, velnor::theme::ByteUnits::decimal);
    // The order of these two rows is left open, so each check must hold for both of them.
    for (const auto& r : rows) {
        EXPECT_TRUE(std::isfinite(r.barFraction));
        EXPECT_GE(r.barFraction, 0);
        EXPECT_FALSE(r.memoryText.isEmpty());
    }
    EXPECT_TRUE(topCPUConsumers({}, 4, kColors, velnor::theme::ByteUnits::decimal).empty());

    // Thousands of processes.
    std::vector<engine::ProcessRecord> many;
    // Shares repeat every 97 pids and peak at 0.96, first at pid 96 and again at 193. A stable
    // sort therefore has to put 96 first.
    for (int i = 0; i < 5000; ++i)
        many.push_back(proc(i, (i % 97) / 100.0));
    rows = topCPUConsumers(many, 8, kColors, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].pid, 96);
}

}  // namespace
