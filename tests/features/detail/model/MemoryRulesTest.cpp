/*
 * Checks how a memory record becomes the colours, part rows, bar widths, swap texts and list of
 * top consumers on the memory screen. The used fraction picks the memory colour together with the
 * kernel's pressure, and that colour then tints the rows and the legend. Fractions may go past 1
 * on their way; the bar width is what keeps them inside the track. Records are built for each
 * test, so no state passes from one to another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/detail/model/MemoryRules.h"
#include "support/StaticSamplers.h"
#include "theme/Formatters.h"

using namespace velnor;
using namespace velnor::ui::detail;
using engine::MemoryPressure;
using engine::MemoryStats;
using velnor::ui::tiles::Tint;

namespace {

// Three different colours, so that taking the wrong one shows.
const DetailColors kColors{ColorPair(0x111111, 0x121212), ColorPair(0x222222, 0x232323),
                           ColorPair(0x333333, 0x343434)};

// With a total of 1,000,000 a fraction of four decimals is a whole number of bytes. llround
// matters because a product such as 0.9501 * 1e6 may land just under 950,100, and a plain cast
// would then cut it to 950,099. All used bytes are app bytes.
MemoryStats usedAt(double fraction, MemoryPressure pressure) {
    auto m =
        test::StaticSamplers::memoryOf(1'000'000, uint64_t(std::llround(fraction * 1e6)), 0, 0, 0);
    m.pressure = pressure;
    return m;
}

Issue titled(const QString& title) {
    Issue issue;
    issue.title = title;
    return issue;
}

// The rows are tried from the most alarming down, and a row matches on either the pressure or the
// fraction, so the worse of the two decides.
TEST(MemoryRules, MemoryColourTakesTheFirstMatchingRowAndPressureOutranksTheFraction) {
    struct Case {
        double used;
        MemoryPressure pressure;
        ColorPair expected;
    };
    // The fractions must be above 0.95, 0.85 or 0.65, not equal to them, to move up a colour.
    // Critical pressure is red at just 10% used; a warning gives only the load colour there, but
    // at 0.90 the fraction lifts it to amber and at 0.99 to red.
    const Case cases[] = {
        {0.95, MemoryPressure::normal, amber()},
        {0.9501, MemoryPressure::normal, red()},
        {0.85, MemoryPressure::normal, kColors.load},
        {0.8501, MemoryPressure::normal, amber()},
        {0.65, MemoryPressure::normal, kColors.memory},
        {0.6501, MemoryPressure::normal, kColors.load},
        {0, MemoryPressure::normal, kColors.memory},
        {0.10, MemoryPressure::critical, red()},
        {0.10, MemoryPressure::urgent, amber()},
        {0.10, MemoryPressure::warning, kColors.load},
        {0.99, MemoryPressure::warning, red()},
        {0.90, MemoryPressure::warning, amber()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memoryColor(usedAt(c.used, c.pressure), kColors), c.expected)
            << c.used << " " << engine::toRaw(c.pressure).toStdString();
    // Without a total nothing counts as used.
    auto empty = test::StaticSamplers::memoryOf(0, 5, 5, 5, 0);
    // The parts hold 5 bytes each over a total of 0, so a plain division would give infinity and
    // paint the card red.
    EXPECT_EQ(memoryUsedFraction(empty), 0);
    EXPECT_EQ(memoryColor(empty, kColors), kColors.memory);
}

// Here the pressure alone picks the colour, unlike memoryColor, which weighs the used fraction as
// well.
TEST(MemoryRules, PressureLevelsHaveTheirColourWordAndSentence) {
    struct Case {
        MemoryPressure pressure;
        ColorPair color;
        const char* word;
        const char* sentence;
    };
    const Case cases[] = {
        {MemoryPressure::normal, kColors.memory, "Normal", "Plenty of memory available"},
        {MemoryPressure::warning, kColors.load, "Warning", "The kernel is reclaiming pages"},
        {MemoryPressure::urgent, amber(), "Urgent", "Swap is being written to disk"},
        {MemoryPressure::critical, red(), "Critical", "System actively swapping; apps may stall"},
    };
    // The colours use the same four steps as the memory colour: memory, load, amber, red.
    for (const Case& c : cases) {
        EXPECT_EQ(pressureColor(c.pressure, kColors), c.color) << c.word;
        EXPECT_EQ(pressureWord(c.pressure), c.word);
        EXPECT_EQ(pressureSentence(c.pressure), c.sentence);
    }
}

TEST(MemoryRules, UsageRowsAndLegendShareThePartsButNotTheirOpacities) {
    // The four parts add up to the total, so their fractions add up to 1: 4,000 of 16,000 is 0.25,
    // and the free 9,000 are 0.5625.
    const auto m = test::StaticSamplers::memoryOf(16'000, 4'000, 2'000, 1'000, 9'000);
    const ColorPair color = memoryColor(m, kColors);
    const auto rows = memoryUsageRows(m, kColors);
    const auto legend = memoryLegendItems(m, kColors);
    const std::vector<MemoryPartRow> expectedRows{
        {"App", 4'000, 0.25, Tint::of(color)},
        {"Wired", 2'000, 0.125, Tint::of(color, 0.72)},
        {"Compressed", 1'000, 0.0625, Tint::of(color, 0.5)},
        {"Free", 9'000, 0.5625, Tint::primary(0.2)},
    };
    // The legend shortens one label and uses 0.45 and 0.3 where the rows use 0.5 and 0.2. A change
    // to one list must not be carried over to the other.
    const std::vector<MemoryPartRow> expectedLegend{
        {"App", 4'000, 0.25, Tint::of(color)},
        {"Wired", 2'000, 0.125, Tint::of(color, 0.72)},
        {"Compr.", 1'000, 0.0625, Tint::of(color, 0.45)},
        {"Free", 9'000, 0.5625, Tint::primary(0.3)},
    };
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(legend, expectedLegend);
    // The tint follows the memory colour: red under critical pressure.
    auto critical = m;
    critical.pressure = MemoryPressure::critical;
    // Row 1 is the wired part: its base colour turns red while its opacity stays at 0.72.
    EXPECT_EQ(memoryUsageRows(critical, kColors)[1].tint, Tint::of(red(), 0.72));
    // Without a total every fraction is 0.
    for (const auto& row : memoryUsageRows(test::StaticSamplers::memoryOf(0, 7, 7, 7, 7), kColors))
        EXPECT_EQ(row.fraction, 0) << row.label.toStdString();
}

// The width is the fraction of the track, raised to at least 4 and then cut to the track. The cut
// must come last, or a track of 3 would get a bar of 4.
TEST(MemoryRules, BarsKeepTheirMinimumAndStayInsideTheTrack) {
    struct Case {
        double fraction;
        double width;
        double expected;
    };
    // NaN and infinity both give the minimum of 4, whereas a finite 2.5 fills the track. A track
    // of zero or negative width gives 0, never a negative width.
    const Case cases[] = {
        {0, 200, 4},     {0.5, 200, 100}, {0.01, 200, 4}, {1, 200, 200},
        {2.5, 200, 200}, {NAN, 200, 4},   {-0.5, 200, 4}, {INFINITY, 200, 4},
        {0.5, 3, 3},     {0.5, 0, 0},     {0.5, -10, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(memoryBarWidth(c.fraction, c.width), c.expected)
            << c.fraction << " of " << c.width;
}

// Whether swap is shown depends on there being a total, not on any use: 2 GB with nothing used is
// shown with an empty share.
TEST(MemoryRules, SwapShowsWhatTheRecordSays) {
    MemoryStats m;
    EXPECT_FALSE(showsSwap(m));
    EXPECT_EQ(swapFraction(m), 0);
    m.swapTotalBytes = 2'000'000'000;
    EXPECT_TRUE(showsSwap(m));
    EXPECT_EQ(swapFraction(m), 0);
    m.swapUsedBytes = 500'000'000;
    EXPECT_DOUBLE_EQ(swapFraction(m), 0.25);
    // The expected text is built with the same formatter, so this checks the figures and the word
    // between them, not the way sizes are written.
    EXPECT_EQ(swapText(m, velnor::theme::ByteUnits::decimal),
              theme::formatBytes(quint64(500'000'000), velnor::theme::ByteUnits::decimal) + " of " +
                  theme::formatBytes(quint64(2'000'000'000), velnor::theme::ByteUnits::decimal));
    // More used than the total: the text keeps the figures, the bar stops at its end.
    m.swapUsedBytes = 6'000'000'000;
    // 6 of 2 GB is 3, and the fraction is deliberately left uncut.
    EXPECT_DOUBLE_EQ(swapFraction(m), 3);
    EXPECT_EQ(swapText(m, velnor::theme::ByteUnits::decimal),
              theme::formatBytes(quint64(6'000'000'000), velnor::theme::ByteUnits::decimal) +
                  " of " +
                  theme::formatBytes(quint64(2'000'000'000), velnor::theme::ByteUnits::decimal));
    // The cut takes place here: a fraction of 3 on a track of 300 gives 300, not 900.
    EXPECT_DOUBLE_EQ(memoryBarWidth(swapFraction(m), 300), 300);
}

// The breakdown's total is the one every screen shows: the installed memory where the facts know
// it (the Device Info page writes the same), the kernel's total otherwise.
TEST(MemoryRules, TotalIsTheOneMemoryTotal) {
    MemoryStats m;
    m.totalBytes = 25'270'000'000;
    engine::DeviceInfo facts;
    EXPECT_EQ(memoryTotalLine(nullptr, m, velnor::theme::ByteUnits::decimal),
              QStringLiteral("25.27 GB total"));
    // Facts that don't hold the installed memory are treated like missing facts, so the kernel's
    // total is used again.
    EXPECT_EQ(memoryTotalLine(&facts, m, velnor::theme::ByteUnits::decimal),
              QStringLiteral("25.27 GB total"));
    // 24 * 1024^3 bytes is 25,769,803,776, which decimal units write as 25.77 GB; the kernel's
    // smaller total is then ignored.
    facts.memoryBytes = 25'769'803'776;  // 24 GiB installed
    EXPECT_EQ(memoryTotalLine(&facts, m, velnor::theme::ByteUnits::decimal),
              QStringLiteral("25.77 GB total"));
    EXPECT_EQ(
        memoryTotalLine(&facts, m, velnor::theme::ByteUnits::decimal),
        theme::formatMemoryTotal(facts.memoryTotalBytes(), velnor::theme::ByteUnits::decimal) +
            QStringLiteral(" total"));
    // A total of 0 means not known and reads as a dash, not as a size of zero.
    EXPECT_EQ(memoryTotalLine(nullptr, MemoryStats{}, velnor::theme::ByteUnits::decimal),
              QStringLiteral("— total"));
}

// The parts must be added as floating-point numbers. Three halves of the 64-bit maximum, added as
// integers, would wrap round to about half of it and read as 0.5 instead of 1.5.
TEST(MemoryRules, CountsNearTheLimitDoNotWrap) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    auto m = test::StaticSamplers::memoryOf(kMax, kMax / 2, kMax / 2, kMax / 2, kMax);
    m.swapUsedBytes = kMax;
    m.swapTotalBytes = kMax;
    const double used = memoryUsedFraction(m);
    EXPECT_NEAR(used, 1.5, 1e-9);
    EXPECT_EQ(memoryColor(m, kColors), red());
    // A percentage above 100 is written as it is; neither the fraction nor the formatter cuts it.
    EXPECT_EQ(theme::formatPercent(used, 0), "150%");
    EXPECT_NEAR(swapFraction(m), 1, 1e-9);
    EXPECT_FALSE(swapText(m, velnor::theme::ByteUnits::decimal).isEmpty());
    for (const auto& row : memoryLegendItems(m, kColors))
        EXPECT_TRUE(std::isfinite(row.fraction));
}

// The largest sizes come first, and equal sizes must keep their incoming order, or rows with the
// same figure could swap places between two samples.
TEST(MemoryRules, TopConsumersAreTheFiveLargestInAStableOrder) {
    std::vector<engine::ProcessRecord> list;
    // Twelve processes in the hub's order (by processor share), sizes out of order with ties.
    const uint64_t sizes[] = {10, 700, 300, 700, 50, 900, 20, 300, 5, 1, 800, 0};
    // The pid is 100 plus the index, so a pid in the expected list points straight at its size:
    // 105 is the 900.
    for (int i = 0; i < 12; ++i)
        list.push_back(test::StaticSamplers::process(100 + i, QStringLiteral("p%1").arg(i),
                                                     0.01 * i, sizes[i]));
    const auto rows = topMemoryConsumers(list, 8, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 5u);
    std::vector<int32_t> pids;
    for (const auto& r : rows)
        pids.push_back(r.pid);
    // 900, 800, then the two 700s in the hub's order, then the first 300.
    EXPECT_EQ(pids, (std::vector<int32_t>{105, 110, 101, 103, 102}));
    EXPECT_DOUBLE_EQ(rows[0].barFraction, 1);
    // The bars are measured against the largest size, the 900 in the first row.
    EXPECT_DOUBLE_EQ(rows[2].barFraction, 700.0 / 900.0);
    // Dividers stand between rows, so five rows have four and the last one has none.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.divider; }), 4);
    EXPECT_FALSE(rows.back().divider);

    // Three processes: three rows, dividers after the first two.
    list.resize(3);
    const auto three = topMemoryConsumers(list, 8, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(three[0].divider);
    EXPECT_TRUE(three[1].divider);
    EXPECT_FALSE(three[2].divider);
    EXPECT_TRUE(topMemoryConsumers({}, 8, velnor::theme::ByteUnits::decimal).empty());
}

// The share is the load times the processor count: 0.05 on 8 processors is 40% of one, and 0.25 is
// 200%. With all sizes equal at 0 the rows stay in the order given, which the indexes below rely
// on.
TEST(MemoryRules, TopConsumerSharesAndEmptyBars) {
    auto a = test::StaticSamplers::process(1, "a", 0.05, 0);
    auto b = test::StaticSamplers::process(2, "b", 0.25, 0);
    auto c = test::StaticSamplers::process(3, "c", NAN, 0);
    c.ownedByCurrentUser = true;
    const auto rows = topMemoryConsumers({a, b, c}, 8, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].shareText, "40.0%");
    EXPECT_EQ(rows[1].shareText, "200.0%");
    // An unreadable load gives a dash, and the row is kept with its other fields, such as the
    // owner flag.
    EXPECT_EQ(rows[2].shareText, "\u2014");
    EXPECT_TRUE(rows[2].ownedByCurrentUser);
    // Every process at 0 bytes: empty bars, never a NaN.
    for (const auto& r : rows)
        EXPECT_EQ(r.barFraction, 0) << r.name.toStdString();
    // A processor count below 1 counts as 1.
    EXPECT_EQ(topMemoryConsumers({a}, 0, velnor::theme::ByteUnits::decimal)[0].shareText, "5.0%");
}

// The search ignores case and looks inside words, so "Remember" matches through its "mem". An
// empty title matches nothing.
TEST(MemoryRules, InsightFilterLooksForMemOrSwapInTheTitle) {
    const std::pair<const char*, bool> cases[] = {
        {"Memory pressure rising", true},
        {"SWAP in use", true},
        {"Low mem", true},
        {"Remember to restart", true},
        {"High CPU load", false},
        {"Disk almost full", false},
        {"", false},
    };
    for (const auto& [title, kept] : cases)
        EXPECT_EQ(memoryInsightFilter(titled(title)), kept) << title;
}

}  // namespace
