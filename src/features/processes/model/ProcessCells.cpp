/*
 * Works out how the cells of the process table look: text, colour, font and badge. cellContent()
 * chooses by column and leaves the details to the helpers: formatters make the text, while
 * cpuLevel() and memoryLevel() sort a value into a level that cpuBarColor() and memoryColor() turn
 * into a light and dark colour pair. The CPU cell is the exception, with only its colour set
 * there; cpuBarWidth() and cpuPercentText() supply the figures for drawing it. No results are kept
 * between calls, so a changed theme or unit shows as soon as the cell is asked for again.
 */
#include "features/processes/model/ProcessCells.h"

#include <QtGui/QTextDocument>
#include <cmath>

#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

const QString kDash = QStringLiteral("\u2014");

// Multiplies the alpha instead of replacing it, so a colour that is already translucent gets
// fainter still.
theme::ColorPair scaled(const theme::ColorPair& pair, double opacity) {
    return theme::ColorPair(pair.light.withAlpha(pair.light.alpha * opacity),
                            pair.dark.withAlpha(pair.dark.alpha * opacity));
}

}  // namespace

theme::ColorPair tablePrimaryColor() {
    return theme::ColorPair(theme::kBlack.withAlpha(0.85), theme::kWhite.withAlpha(0.85));
}

theme::ColorPair tableSecondaryColor() {
    return theme::ColorPair(theme::kBlack.withAlpha(0.5), theme::kWhite.withAlpha(0.55));
}

// Alpha 0.5 becomes 0.3 in light and 0.55 becomes 0.33 in dark, so a change to the secondary
// colour carries over.
theme::ColorPair tableTertiaryColor() {
    return scaled(tableSecondaryColor(), 0.6);
}

theme::ColorPair kindOrangeColor() {
    const theme::Color orange = theme::Color::fromRgb255(224, 132, 62);
    return theme::ColorPair(orange, orange);
}

theme::ColorPair processWindowColor() {
    return theme::ColorPair(0xFFFFFF, 0x161518);
}

// The bounds are exclusive and tested from the top down: exactly 0.4 is amber, 0.2 is load and
// 0.05 is primary. NaN fails each comparison and ends as primary.
CpuLevel cpuLevel(double x) {
    if (x > 0.4)
        return CpuLevel::red;
    if (x > 0.2)
        return CpuLevel::amber;
    if (x > 0.05)
        return CpuLevel::load;
    return CpuLevel::primary;
}

theme::ColorPair cpuBarColor(double share, const theme::ThemeService& theme) {
    switch (cpuLevel(share)) {
        case CpuLevel::red:
            return theme::redColor();
        case CpuLevel::amber:
            return theme::amberColor();
        case CpuLevel::load:
            return theme.levelColor(theme::ColorLevel::elevated);
        case CpuLevel::primary:
            break;
    }
    return tablePrimaryColor();
}

// Scales the bar against the busiest process: 0.1 with a busiest of 0.4 fills a quarter of
// kCpuBarWidth. The floor of 0.01 prevents division by zero and keeps bars short when little is
// running: 0.002 fills a fifth even if it is the busiest.
double cpuBarWidth(double cpuPercent, double busiest) {
    if (std::isnan(cpuPercent))
        return 0;
    const double scale = busiest > 0.01 ? busiest : 0.01;  // NaN counts as none
    const double w = kCpuBarWidth * (cpuPercent / scale);
    // Infinity divided by infinity gives NaN here although neither input was NaN.
    if (std::isnan(w) || w < 0)
        return 0;
    return w < kCpuBarWidth ? w : kCpuBarWidth;
}

// A processor count below one is treated as one. A value of 0.25 with 8 processors is formatted as
// 2, so this text can exceed what the bar's levels are judged on.
QString cpuPercentText(double cpuPercent, int processorCount) {
    return theme::formatPercent(cpuPercent * std::max(processorCount, 1), 1);
}

// Below ten minutes the text is minutes, seconds and hundredths, from there on hours, minutes and
// seconds: 75.5 gives 1:15.50 and 3725 gives 1:02:05.
QString formatCPUTime(double t) {
    // 2^63: the first value a 64-bit integer cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    // Must come before the conversions below, since casting a double outside the integer's range
    // is undefined.
    if (!std::isfinite(t) || t < 0 || t >= kLimit)
        return kDash;
    // Hundredths while they fit exactly in a double; beyond that a fraction cannot show anyway.
    const bool exact = t < 1e13;
    // Rounding comes before the format is chosen, so 599.996 becomes 60000 hundredths and shows as
    // 0:10:00, not as 9:60.00.
    const int64_t hundredths = exact ? std::llround(t * 100) : 0;
    if (exact && hundredths < 60'000) {
        return QString::asprintf("%lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                                 static_cast<long long>(hundredths / 100 % 60),
                                 static_cast<long long>(hundredths % 100));
    }
    const int64_t s = exact ? hundredths / 100 : static_cast<int64_t>(t);
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
}

// Decimal bytes with exclusive bounds: exactly 2'000'000'000 is still amber, and exactly
// 500'000'000 is normal.
MemoryLevel memoryLevel(uint64_t bytes) {
    if (bytes > 2'000'000'000ull)
        return MemoryLevel::red;
    if (bytes > 500'000'000ull)
        return MemoryLevel::amber;
    return MemoryLevel::normal;
}

theme::ColorPair memoryColor(uint64_t bytes) {
    switch (memoryLevel(bytes)) {
        case MemoryLevel::red:
            return theme::redColor();
        case MemoryLevel::amber:
            return theme::amberColor();
        case MemoryLevel::normal:
            break;
    }
    return tableSecondaryColor();
}

// Selection wins over hover, and hover over the odd-row stripe. A plain even row gets a fully
// transparent pair, so callers can paint the result without a special case.
theme::ColorPair rowBackground(bool isSelected, bool isHovered, bool isOdd,
                               const theme::ThemeService& theme) {
    if (isSelected)
        return scaled(theme.color(QStringLiteral("cpu")), 0.18);
    if (isHovered)
        return scaled(theme.color(QStringLiteral("cpu")), 0.1);
    if (isOdd)
        return scaled(theme::ColorPair(theme::kBlack, theme::kWhite), 0.025);
    return scaled(theme::ColorPair(theme::kBlack, theme::kWhite), 0);
}

QString kindText(engine::ProcessKind kind) {
    switch (kind) {
        case engine::ProcessKind::intel:
            return QStringLiteral("x86-64");
        case engine::ProcessKind::appleSilicon:
            return QStringLiteral("ARM");
        case engine::ProcessKind::unknown:
            break;
    }
    return kDash;
}

CellContent cellContent(ProcessColumn column, const engine::ProcessRecord& r,
                        const theme::ThemeService& theme, theme::ByteUnits units) {
    const theme::ColorPair secondary = tableSecondaryColor();
    const theme::ColorPair tertiary = tableTertiaryColor();
    CellContent c;
    // The starting colour for the columns below; those that set none, such as the pid and the disk
    // totals, keep it even when they show a dash.
    c.color = secondary;
    switch (column) {
        case ProcessColumn::pid:
            c.text = QString::number(r.pid);
            break;
        case ProcessColumn::cpu:
            c.text = QString();  // drawn as bar and percentage
            c.color = cpuBarColor(r.cpuPercent, theme);
            break;
        case ProcessColumn::cpuTime:
            c.text = formatCPUTime(r.cpuTimeSeconds);
            break;
        case ProcessColumn::threads:
            c.text = QString::number(r.threadCount);
            break;
        case ProcessColumn::user:
            c.text = r.ownedByCurrentUser ? QStringLiteral("Me") : QStringLiteral("System");
            c.color = r.ownedByCurrentUser ? theme.accent() : secondary;
            c.font = CellFont::badge;
            c.badge = true;
            c.badgeOpacity = 0.15;
            c.badgePadding = 7;
            break;
        case ProcessColumn::memory:
            c.text = theme::formatBytes(quint64(r.memoryBytes), units);
            c.color = memoryColor(r.memoryBytes);
            break;
        case ProcessColumn::physFootprint:
            c.text = theme::formatBytes(quint64(r.physFootprintBytes), units);
            c.color = memoryColor(r.physFootprintBytes);
            break;
        case ProcessColumn::sockets:
            // Text and colour use the same test, so a dash is drawn in the tertiary colour; the
            // two disk rates follow this pattern.
            c.text = r.openSockets > 0 ? QString::number(r.openSockets) : kDash;
            c.color = r.openSockets > 0 ? theme.color(QStringLiteral("network")) : tertiary;
            break;
        case ProcessColumn::diskReadRate:
            c.text =
                r.diskBytesReadPerSec > 0 ? theme::formatRate(r.diskBytesReadPerSec, units) : kDash;
            c.color = r.diskBytesReadPerSec > 0 ? theme.color(QStringLiteral("disk")) : tertiary;
            break;
        case ProcessColumn::diskWriteRate:
            c.text = r.diskBytesWrittenPerSec > 0
                         ? theme::formatRate(r.diskBytesWrittenPerSec, units)
                         : kDash;
            // The disk colour at 0.8 sets writes apart from reads, which use it at full strength.
            c.color = r.diskBytesWrittenPerSec > 0
                          ? scaled(theme.color(QStringLiteral("disk")), 0.8)
                          : tertiary;
            break;
        case ProcessColumn::diskReadTotal:
            c.text = r.totalDiskBytesRead != 0
                         ? theme::formatBytes(quint64(r.totalDiskBytesRead), units)
                         : kDash;
            break;
        case ProcessColumn::diskWriteTotal:
            c.text = r.totalDiskBytesWritten != 0
                         ? theme::formatBytes(quint64(r.totalDiskBytesWritten), units)
                         : kDash;
            break;
        case ProcessColumn::kind:
            c.text = kindText(r.kind);
            c.color = r.kind == engine::ProcessKind::intel          ? kindOrangeColor()
                      : r.kind == engine::ProcessKind::appleSilicon ? theme.accent()
                                                                    : secondary;
            c.font = CellFont::badge;
            c.badge = true;
            c.badgeOpacity = 0.14;
            c.badgePadding = 6;
            break;
        case ProcessColumn::path:
            // File names may contain line breaks, which singleLine() keeps from splitting the row.
            c.text = r.executablePath ? singleLine(*r.executablePath) : kDash;
            c.color = tertiary;
            c.font = CellFont::path;
            break;
    }
    return c;
}

// Replaces one character for one, so the length stays the same and the spot stays visible. The
// line and paragraph separators need their own tests because Unicode does not class them as
// control characters.
QString singleLine(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QChar::ReplacementCharacter;
    return out;
}

// Qt tooltips render text that looks like markup, so a name such as <b>x</b> would lose its tags.
// Such text is escaped and wrapped in a tag that makes Qt decode the escapes again; other text
// passes unchanged, as escapes in it would show literally.
QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// Follows the same ownership flag that quitSelected() filters by, so the hint matches what a quit
// would do.
QString quitHelpText(const engine::ProcessRecord& record) {
    if (record.ownedByCurrentUser)
        return QStringLiteral("Quit ") + record.name;
    return QStringLiteral("Cannot quit system process");
}

}  // namespace velnor::screens
