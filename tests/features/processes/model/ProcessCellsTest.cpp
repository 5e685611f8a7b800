/*
 * Checks the functions that turn a process record into what a table cell shows: text, colours, bar
 * width and row background. They are called directly, without a table, and those that need colours
 * from the palette get a theme service built on in-memory stores. Most cases sit on a limit or use
 * NaN, negative, zero or very large input, since these must end in a dash, an empty bar or a plain
 * colour and not in garbage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/processes/model/ProcessCells.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

using namespace velnor::screens;
using velnor::engine::ProcessKind;
using velnor::engine::ProcessRecord;

namespace {

// The service is declared last because it is built from the other members; they exist before it
// and are destroyed after it.
struct Theme {
    velnor::test::VirtualTime time;
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme{defaults, shared, time, time};
};

TEST(ProcessCells, CpuColourStepsAreStrictlyAbove) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A share equal to a limit stays in the lower step: 0.2 is still load and 0.2001 is amber. NaN
    // and negative shares take the lowest step.
    const std::pair<double, CpuLevel> cases[] = {
        {0.0, CpuLevel::primary},  {0.05, CpuLevel::primary}, {0.0501, CpuLevel::load},
        {0.2, CpuLevel::load},     {0.2001, CpuLevel::amber}, {0.4, CpuLevel::amber},
        {0.4001, CpuLevel::red},   {1.0, CpuLevel::red},      {nan, CpuLevel::primary},
        {-0.3, CpuLevel::primary},
    };
    for (const auto& [share, level] : cases)
        EXPECT_EQ(cpuLevel(share), level) << share;

    Theme t;
    EXPECT_EQ(cpuBarColor(0.125, t.theme), t.theme.activePalette().loadPair());
    EXPECT_EQ(cpuBarColor(0.3, t.theme), velnor::theme::amberColor());
    EXPECT_EQ(cpuBarColor(0.5, t.theme), velnor::theme::redColor());
    EXPECT_EQ(cpuBarColor(0.01, t.theme), tablePrimaryColor());
}

TEST(ProcessCells, BarScalesAgainstTheBusiestRecordAndNeverGoesNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double cpu, busiest, width;
    };
    // The width is the share divided by the busiest share, times 32, kept within 0 and 32. The
    // divisor does not fall below 0.01, which keeps an idle machine from showing full bars: 0.004
    // of 0.005 gives 0.004 / 0.01 * 32 = 12.8, not 25.6. A busiest value of zero, below zero or
    // NaN also ends at that floor, so 0.2 of -1 fills the bar. A NaN share gives 0.
    const Case cases[] = {
        {0.25, 0.5, 16}, {0.5, 0.5, 32},  {0.004, 0.005, 12.8}, {0.9, 0.5, 32}, {-0.1, 0.5, 0},
        {nan, 0.5, 0},   {0.25, nan, 32}, {0.005, 0, 16},       {0.0, 0.0, 0},  {0.2, -1, 32},
    };
    for (const auto& c : cases) {
        const double w = cpuBarWidth(c.cpu, c.busiest);
        EXPECT_FALSE(std::isnan(w));
        EXPECT_NEAR(w, c.width, 1e-9) << c.cpu << " of " << c.busiest;
    }
    // One full core on eight processors reads 100 %, with one decimal.
    EXPECT_EQ(cpuPercentText(0.125, 8), QStringLiteral("100.0%"));
    // The share is of the whole machine and the text is in cores, so half of four processors reads
    // 200 %.
    EXPECT_EQ(cpuPercentText(0.5, 4), QStringLiteral("200.0%"));
    EXPECT_EQ(cpuPercentText(0.25, 0), QStringLiteral("25.0%")) << "a count below 1 counts as 1";
    EXPECT_EQ(cpuPercentText(nan, 8), QStringLiteral("\u2014"));
}

TEST(ProcessCells, CpuTimeRoundsToHundredthsBeforeSplitting) {
    const double inf = std::numeric_limits<double>::infinity();
    // Below ten minutes the form is minutes, seconds and hundredths; from ten minutes on it is
    // hours, minutes and seconds, with the fraction cut off, so 3725.9 ends in 05. Rounding comes
    // first: 599.996 becomes 60000 hundredths, which is ten minutes and takes the longer form, and
    // 59.996 carries into the minute instead of showing 60 seconds. Hours are not wrapped into
    // days. Negative, infinite and NaN times give a dash, as does 1e19, which is too large for a
    // signed 64-bit integer.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00.00"},
        {59.5, "0:59.50"},
        {125.25, "2:05.25"},
        {599.99, "9:59.99"},
        {600, "0:10:00"},
        {3725.9, "1:02:05"},
        {86'399, "23:59:59"},
        {90'000, "25:00:00"},
        {59.996, "1:00.00"},
        {599.996, "0:10:00"},
        {119.999, "2:00.00"},
        {0.004, "0:00.00"},
        {-1, "\u2014"},
        {inf, "\u2014"},
        {std::nan(""), "\u2014"},
        {1e19, "\u2014"},
        {1e15, "277777777777:46:40"},
    };
    for (const auto& [t, text] : cases)
        EXPECT_EQ(formatCPUTime(t), QString::fromUtf8(text)) << t;
}

TEST(ProcessCells, MemoryColourAndRowBackground) {
    // The limits are decimal bytes, 500 million and 2 billion, and each belongs to the level below
    // it.
    EXPECT_EQ(memoryLevel(500'000'000), MemoryLevel::normal);
    EXPECT_EQ(memoryLevel(500'000'001), MemoryLevel::amber);
    EXPECT_EQ(memoryLevel(2'000'000'000), MemoryLevel::amber);
    EXPECT_EQ(memoryLevel(2'000'000'001), MemoryLevel::red);
    EXPECT_EQ(memoryColor(1), tableSecondaryColor());

    Theme t;
    const auto accent = t.theme.accent();
    // Selection wins over hover, hover over the stripe.
    EXPECT_DOUBLE_EQ(rowBackground(true, true, true, t.theme).light.alpha, 0.18);
    EXPECT_EQ(rowBackground(true, true, true, t.theme).light.red, accent.light.red);
    EXPECT_DOUBLE_EQ(rowBackground(false, true, true, t.theme).light.alpha, 0.1);
    EXPECT_DOUBLE_EQ(rowBackground(false, false, true, t.theme).dark.alpha, 0.025);
    EXPECT_DOUBLE_EQ(rowBackground(false, false, false, t.theme).light.alpha, 0);
}

TEST(ProcessCells, ZerosAndAbsentValuesShowDashes) {
    Theme t;
    ProcessRecord r;
    r.pid = 42;
    r.ownedByCurrentUser = false;
    r.diskBytesReadPerSec = -5;
    r.diskBytesWrittenPerSec = std::nan("");
    const QString dash = QStringLiteral("\u2014");
    struct Case {
        ProcessColumn column;
        QString text;
        velnor::theme::ColorPair color;
    };
    // The colours differ although the text is the same dash: missing totals and an unset kind keep
    // the secondary colour, while sockets, rates and the path fade to the tertiary one. The pid
    // and the user have text for this record too.
    const Case cases[] = {
        {ProcessColumn::sockets, dash, tableTertiaryColor()},
        {ProcessColumn::diskReadRate, dash, tableTertiaryColor()},
        {ProcessColumn::diskWriteRate, dash, tableTertiaryColor()},
        {ProcessColumn::diskReadTotal, dash, tableSecondaryColor()},
        {ProcessColumn::diskWriteTotal, dash, tableSecondaryColor()},
        {ProcessColumn::path, dash, tableTertiaryColor()},
        {ProcessColumn::pid, QStringLiteral("42"), tableSecondaryColor()},
        {ProcessColumn::user, QStringLiteral("System"), tableSecondaryColor()},
        {ProcessColumn::kind, dash, tableSecondaryColor()},
    };
    for (const auto& c : cases) {
        const CellContent cell =
            cellContent(c.column, r, t.theme, velnor::theme::ByteUnits::decimal);
        EXPECT_EQ(cell.text, c.text) << rawValue(c.column).toStdString();
        EXPECT_EQ(cell.color, c.color) << rawValue(c.column).toStdString();
    }

    // The same record is now filled in, so the cells below leave their dash and take the colours
    // meant for real values.
    r.ownedByCurrentUser = true;
    r.kind = ProcessKind::intel;
    r.openSockets = 3;
    r.executablePath = QStringLiteral("/opt/a b/x\ny (deleted)");
    EXPECT_EQ(cellContent(ProcessColumn::user, r, t.theme, velnor::theme::ByteUnits::decimal).text,
              QStringLiteral("Me"));
    EXPECT_EQ(cellContent(ProcessColumn::user, r, t.theme, velnor::theme::ByteUnits::decimal).color,
              t.theme.accent());
    const CellContent kind =
        cellContent(ProcessColumn::kind, r, t.theme, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(kind.text, QStringLiteral("x86-64"));
    EXPECT_EQ(kind.color, kindOrangeColor());
    EXPECT_DOUBLE_EQ(kind.badgeOpacity, 0.14);
    EXPECT_EQ(kindText(ProcessKind::appleSilicon), QStringLiteral("ARM"));
    EXPECT_EQ(
        cellContent(ProcessColumn::sockets, r, t.theme, velnor::theme::ByteUnits::decimal).color,
        t.theme.color(QStringLiteral("network")));
    // A line break in a path stays on one line.
    EXPECT_EQ(cellContent(ProcessColumn::path, r, t.theme, velnor::theme::ByteUnits::decimal).text,
              QStringLiteral("/opt/a b/x\uFFFDy (deleted)"));
}

TEST(ProcessCells, QuitHelpIsPlainText) {
    ProcessRecord r;
    r.name = QStringLiteral("<b>evil</b>");
    r.ownedByCurrentUser = true;
    EXPECT_EQ(quitHelpText(r), QStringLiteral("Quit <b>evil</b>"));
    // Qt tool tips treat text that looks like markup as rich text, so a process name could change
    // how the tip is drawn. Such text is escaped and wrapped, which makes Qt show the characters
    // as they are; text without markup passes through unchanged.
    EXPECT_EQ(plainToolTip(quitHelpText(r)),
              QStringLiteral("<qt>Quit &lt;b&gt;evil&lt;/b&gt;</qt>"));
    EXPECT_EQ(plainToolTip(QStringLiteral("Quit Safari")), QStringLiteral("Quit Safari"));
    r.ownedByCurrentUser = false;
    EXPECT_EQ(quitHelpText(r), QStringLiteral("Cannot quit system process"));
}

}  // namespace
