/*
 * Checks the figures behind a snapshot of the machine: the two process lists with their share
 * bars, battery wear, uptime wording and the device line. Both lists are built from records
 * ordered busiest first; one keeps that order and the other ranks by memory. A row carries a
 * fraction of its list's scale, and a separate step turns it into a bar width, so zero and NaN are
 * followed through both. The battery and uptime tests walk along the band edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/insights/model/SnapshotFigures.h"
#include "theme/Formatters.h"

using namespace velnor::screens;
using velnor::engine::ProcessRecord;

namespace {

// `cpu` is a share of the whole machine: 0.25 is a quarter of its processors together.
ProcessRecord record(int pid, const char* name, double cpu, uint64_t memory, bool own = true) {
    ProcessRecord r;
    r.pid = pid;
    r.name = QString::fromUtf8(name);
    r.cpuPercent = cpu;
    r.memoryBytes = memory;
    r.ownedByCurrentUser = own;
    return r;
}

std::vector<int32_t> pidsOf(const std::vector<SnapshotProcessRow>& rows) {
    std::vector<int32_t> out;
    for (const auto& r : rows)
        out.push_back(r.pid);
    return out;
}

TEST(SnapshotProcesses, MostActiveKeepsTheSampleOrderAndScalesToTheFirst) {
    // Busiest first, as the hub hands it over; seven records show five.
    std::vector<ProcessRecord> list;
    // CPU falls while memory rises, so ranking by the wrong figure would change the pids.
    for (int i = 0; i < 7; ++i)
        list.push_back(record(100 + i, "p", 0.4 / (i + 1), uint64_t(i) * 1000, i % 2 == 0));
    const auto rows = mostActiveRows(list, 4);
    EXPECT_EQ(pidsOf(rows), (std::vector<int32_t>{100, 101, 102, 103, 104}));
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1);
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.5);
    EXPECT_TRUE(rows[0].ownedByCurrentUser);
    EXPECT_FALSE(rows[1].ownedByCurrentUser);
    // The text counts processors, unlike the fraction: 0.4 * 4 = 1.6.
    EXPECT_EQ(rows[0].value, velnor::theme::formatPercent(1.6, 1));

    // Fewer than five show all; none show none.
    EXPECT_EQ(mostActiveRows({list[0], list[1], list[2]}, 4).size(), 3u);
    EXPECT_TRUE(mostActiveRows({}, 4).empty());
}

TEST(SnapshotProcesses, MostActiveScaleFloorAndPerProcessorValue) {
    struct Case {
        double first;
        double second;
        double scale;
        double secondFraction;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The scale never goes below 0.001, so tiny shares do not fill the bar: 0.0005 / 0.001 is
    // half. A NaN in front falls back to that floor and leaves the second row usable, 0.0002 /
    // 0.001 = 0.2.
    for (const Case c :
         {Case{0, 0, 0.001, 0}, Case{0.0005, 0.0005, 0.001, 0.5}, Case{0.001, 0.0001, 0.001, 0.1},
          Case{0.5, 0.25, 0.5, 0.5}, Case{nan, 0.0002, 0.001, 0.2}}) {
        const std::vector<ProcessRecord> list{record(1, "a", c.first, 0),
                                              record(2, "b", c.second, 0)};
        EXPECT_DOUBLE_EQ(mostActiveScale(list), c.scale) << c.first;
        EXPECT_DOUBLE_EQ(mostActiveRows(list, 8)[1].fraction, c.secondFraction) << c.first;
    }
    // A share of the whole machine shown per processor.
    struct Share {
        double cpu;
        int processors;
        double shown;
    };
    // One fully used processor reads as 100 %, so 0.25 of twelve is 3.0, and totals above 100 %
    // are not capped.
    for (const Share s : {Share{0.25, 4, 1.0}, Share{0.25, 12, 3.0}, Share{0.1875, 8, 1.5}}) {
        const auto rows = mostActiveRows({record(1, "a", s.cpu, 0)}, s.processors);
        EXPECT_EQ(rows[0].value, velnor::theme::formatPercent(s.shown, 1));
    }
    EXPECT_EQ(velnor::theme::formatPercent(3.0, 1), QString::fromUtf8("300.0%"));
    // A share that is not a number reads as absent and fills its bar.
    const auto odd = mostActiveRows({record(1, "a", nan, 0)}, 4);
    EXPECT_EQ(odd[0].value, QString::fromUtf8("—"));
    EXPECT_DOUBLE_EQ(shareFillWidth(60, odd[0].fraction), 60);
}

TEST(SnapshotProcesses, MemoryHogsAreTheLargestWithTiesInProcessorOrder) {
    const std::vector<ProcessRecord> list{record(1, "busy", 0.5, 300), record(2, "tie-a", 0.4, 900),
                                          record(3, "small", 0.3, 10), record(4, "tie-b", 0.2, 900),
                                          record(5, "mid", 0.1, 500),  record(6, "big", 0.05, 2000),
                                          record(7, "tiny", 0.01, 1)};
    const auto rows = memoryHogRows(list, velnor::theme::ByteUnits::decimal);
    // Pids 2 and 4 both hold 900 bytes and must keep the input order, which an unstable sort could
    // swap. Five rows are kept, so pids 3 and 7 drop out.
    EXPECT_EQ(pidsOf(rows), (std::vector<int32_t>{6, 2, 4, 5, 1}));
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1);
    // The largest process sets the scale: 900 / 2000.
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.45);
    EXPECT_EQ(rows[0].value,
              velnor::theme::formatBytes(quint64(2000), velnor::theme::ByteUnits::decimal));
    // The list itself is untouched: most active still reads it busiest first.
    EXPECT_EQ(pidsOf(mostActiveRows(list, 1)), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // A process among the busiest and the largest is in both.
    EXPECT_EQ(pidsOf(memoryHogRows({list[0], list[2]}, velnor::theme::ByteUnits::decimal)),
              (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(memoryHogRows({}, velnor::theme::ByteUnits::decimal).empty());

    // All sizes 0: the scale is 1 byte and every bar shows its minimum.
    const auto zeros = memoryHogRows({record(1, "a", 0.2, 0), record(2, "b", 0.1, 0)},
                                     velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(pidsOf(zeros), (std::vector<int32_t>{1, 2}));
    for (const auto& r : zeros) {
        // Without the 1-byte scale this would be 0 / 0, and a NaN fraction fills the whole track.
        EXPECT_EQ(r.fraction, 0);
        EXPECT_DOUBLE_EQ(shareFillWidth(56, r.fraction), 3);
    }
}

TEST(SnapshotProcesses, ShareBarFill) {
    struct Case {
        double track;
        double fraction;
        double fill;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are held to 0 to 1 and the fill to at least 3: 0.01 of 60 is 0.6, drawn as 3.
    for (const Case c : {Case{60, 1, 60}, Case{60, 0.5, 30}, Case{60, 0, 3}, Case{60, -2, 3},
                         Case{60, 4, 60}, Case{60, nan, 60}, Case{60, 0.01, 3}})
        EXPECT_DOUBLE_EQ(shareFillWidth(c.track, c.fraction), c.fill) << c.fraction;
}

TEST(BatteryLifecycle, NarrativeAtEachBandEdge) {
    struct Case {
        long long cycles;
        const char* text;
    };
    // A count on an edge opens the next band, so 199 is excellent and 200 healthy. The number in a
    // text is what remains of the design count: 1000 - 499 = 501. Negative counts read like 0.
    const Case cases[] = {
        {-5, "Excellent — well within design life."},
        {0, "Excellent — well within design life."},
        {199, "Excellent — well within design life."},
        {200, "Healthy — about 800 cycles before recommended service."},
        {499, "Healthy — about 501 cycles before recommended service."},
        {500, "Showing wear — battery is past the midpoint of its design life."},
        {799, "Showing wear — battery is past the midpoint of its design life."},
        {800, "Approaching service threshold (200 cycles left)."},
        {999, "Approaching service threshold (1 cycles left)."},
        {1000, "Past the design cycle count — runtime and peak power may be reduced."},
        {1200, "Past the design cycle count — runtime and peak power may be reduced."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cycleNarrative(c.cycles, designCycleCount), QString::fromUtf8(c.text))
            << c.cycles;
    // Remaining cycles never go below 0.
    EXPECT_EQ(cycleNarrative(900, 850),
              QString::fromUtf8("Past the design cycle count — runtime and peak power may be "
                                "reduced."));
}

TEST(BatteryLifecycle, WearTintAndBar) {
    struct Case {
        long long cycles;
        ScoreTone tint;
        double fill;  // of a 200-point bar
    };
    // Wear is a share of 1000 cycles, and here an edge stays in the milder tint: 600 is green, 601
    // is not. The bar stops at its ends, so -5 gives 0 and 1200 gives 200.
    for (const Case c : {Case{-5, ScoreTone::green, 0}, Case{0, ScoreTone::green, 0},
                         Case{600, ScoreTone::green, 120}, Case{601, ScoreTone::load, 120.2},
                         Case{850, ScoreTone::load, 170}, Case{851, ScoreTone::amber, 170.2},
                         Case{1000, ScoreTone::amber, 200}, Case{1200, ScoreTone::amber, 200}}) {
        const double wear = cycleWear(c.cycles);
        EXPECT_EQ(cycleTint(wear), c.tint) << c.cycles;
        // 200 * 0.601 need not be exact in a double, hence the tolerance.
        EXPECT_NEAR(cycleFillWidth(200, wear), c.fill, 1e-9) << c.cycles;
    }
}

TEST(SystemContinuity, UptimePartsTruncate) {
    struct Case {
        double seconds;
        UptimeParts parts;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Whole days and whole hours, with the rest dropped: 2820 s is 47 minutes, so 0 hours, and
    // 90'000 s is a day and an hour. NaN and negative uptimes give zero.
    for (const Case c : {Case{nan, {0, 0}}, Case{-1, {0, 0}}, Case{0, {0, 0}}, Case{2820, {0, 0}},
                         Case{86'399, {0, 23}}, Case{86'400, {1, 0}}, Case{90'000, {1, 1}},
                         Case{3 * 86'400 + 5 * 3600 + 3599.9, {3, 5}}})
        EXPECT_EQ(uptimeParts(c.seconds), c.parts) << c.seconds;
    // Converting infinity to an integer is undefined in C++, so it needs a limit first; just a
    // positive day count is asked for.
    EXPECT_GT(uptimeParts(std::numeric_limits<double>::infinity()).days, 0);
}

TEST(SystemContinuity, ValueAdviceAndTint) {
    // Number, unit and tail. Hours sit in the tail beside days and vanish at 0; with no days they
    // become the number. Only 1 takes the singular.
    EXPECT_EQ(uptimeValue(3, 5), (UptimeValue{"3", "days", ", 5h"}));
    EXPECT_EQ(uptimeValue(1, 0), (UptimeValue{"1", "day", ""}));
    EXPECT_EQ(uptimeValue(1, 1), (UptimeValue{"1", "day", ", 1h"}));
    EXPECT_EQ(uptimeValue(0, 23), (UptimeValue{"23", "hours", ""}));
    EXPECT_EQ(uptimeValue(0, 1), (UptimeValue{"1", "hour", ""}));
    EXPECT_EQ(uptimeValue(0, 0), (UptimeValue{"0", "hours", ""}));

    const char* fresh = "Fresh start — system caches are clean.";
    const char* healthy = "Healthy uptime range.";
    const char* sweet = "Approaching the sweet spot for a periodic reboot.";
    const char* soon = "Consider a reboot soon — kernel memory tends to fragment past two weeks.";
    const char* longer =
        "Long uptime — a reboot will likely free measurable memory and improve responsiveness.";
    struct Case {
        long long days;
        const char* advice;
        ScoreTone tint;
    };
    // A band includes its last day: 7 is still healthy, 14 still sweet, 30 still soon. The tint is
    // coarser, so the first three texts share green.
    for (const Case c : {Case{0, fresh, ScoreTone::green}, Case{1, fresh, ScoreTone::green},
                         Case{2, healthy, ScoreTone::green}, Case{7, healthy, ScoreTone::green},
                         Case{8, sweet, ScoreTone::green}, Case{14, sweet, ScoreTone::green},
                         Case{15, soon, ScoreTone::load}, Case{30, soon, ScoreTone::load},
                         Case{31, longer, ScoreTone::amber}, Case{400, longer, ScoreTone::amber}}) {
        EXPECT_EQ(uptimeAdvice(c.days), QString::fromUtf8(c.advice)) << c.days;
        EXPECT_EQ(uptimeTint(c.days), c.tint) << c.days;
    }
}

// The device name decides whether there is a line at all: a system name alone gives an empty one,
// while a device alone goes without the separator.
TEST(SystemContinuity, DeviceLine) {
    EXPECT_EQ(deviceLine("ThinkPad X1", "Debian GNU/Linux 12 (bookworm)"),
              QString::fromUtf8("ThinkPad X1 · Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(deviceLine("ThinkPad X1", ""), "ThinkPad X1");
    EXPECT_EQ(deviceLine("", "Debian GNU/Linux 12 (bookworm)"), "");
    EXPECT_EQ(deviceLine("", ""), "");
}

}  // namespace
