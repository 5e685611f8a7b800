#pragma once

#include <QString>
#include <cstdint>

#include "engine/Stats.h"
#include "features/processes/model/ProcessColumns.h"
#include "theme/Color.h"
#include "theme/Formatters.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

// What the process table's cells show, free of painting: texts, colours and fonts.

// Label colours of the table besides the theme's.
theme::ColorPair tablePrimaryColor();
theme::ColorPair tableSecondaryColor();
theme::ColorPair tableTertiaryColor();
// The orange of the x86-64 kind badge.
theme::ColorPair kindOrangeColor();
// The background of the screen, its header strip, status line and bulk bar.
theme::ColorPair processWindowColor();

// The four steps of the CPU bar's colour.
enum class CpuLevel { primary, load, amber, red };
// x is a share of the whole machine; every step is "strictly above": 0.05, 0.2, 0.4.
CpuLevel cpuLevel(double share);
theme::ColorPair cpuBarColor(double share, const theme::ThemeService& theme);

inline constexpr double kCpuBarWidth = 32;
// The width of the CPU bar, scaled against the busiest process of the whole sample (its first
// record): 0 to 32 points; a figure that is not a number draws no bar.
double cpuBarWidth(double cpuPercent, double busiest);
// The percentage of one processor: the share times the processor count, one fraction digit.
QString cpuPercentText(double cpuPercent, int processorCount);

// Processor time as "M:SS.ss" below ten minutes, else "H:MM:SS"; rounded to hundredths first, so
// 59.996 reads 1:00.00 and 599.996 reads 0:10:00. "—" for a value that is not finite, negative or
// too large for a 64-bit integer.
QString formatCPUTime(double seconds);

// Resident or footprint bytes: red above 2,000,000,000, amber above 500,000,000.
enum class MemoryLevel { normal, amber, red };
MemoryLevel memoryLevel(uint64_t bytes);
theme::ColorPair memoryColor(uint64_t bytes);

// The fill behind a row: the selection wins over the hover, the hover over the stripe; a fully
// transparent colour when none applies.
theme::ColorPair rowBackground(bool isSelected, bool isHovered, bool isOdd,
                               const theme::ThemeService& theme);

// The kind badge's text: "x86-64", "ARM", or "—".
QString kindText(engine::ProcessKind kind);

enum class CellFont { value, badge, path };

// One cell of an optional column (the CPU cell has its own drawing: bar and percentage).
struct CellContent {
    QString text;
    theme::ColorPair color;
    CellFont font = CellFont::value;
    // A badge draws the text on a capsule of its colour at `badgeOpacity`, `badgePadding` points
    // left and right.
    bool badge = false;
    double badgeOpacity = 0;
    int badgePadding = 0;
};
CellContent cellContent(ProcessColumn column, const engine::ProcessRecord& record,
                        const theme::ThemeService& theme, theme::ByteUnits units);

// Text from outside (process names, paths) on one line: line breaks and other control characters
// become U+FFFD so a name cannot spill over its row.
QString singleLine(const QString& text);

// A tooltip that shows `text` as written, never as markup.
QString plainToolTip(const QString& text);

// The quit button's help text: "Quit NAME" for the user's own processes.
QString quitHelpText(const engine::ProcessRecord& record);

}  // namespace velnor::screens
