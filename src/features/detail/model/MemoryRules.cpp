/*
 * Turns the memory record, its pressure level and the process list into the figures, colours and
 * texts of the memory screen. The used share (app, wired and compressed over the total) gives the
 * hero its percentage and, together with the pressure, its colour; the badge and the sentence
 * follow the pressure alone. Functions that take a `read` flag give placeholders until the record
 * is read, so an unread zero is not shown as a measurement. The consumer list is separate: it
 * ranks processes by memory and scales its bars to the largest.
 */
#include "features/detail/model/MemoryRules.h"

#include <algorithm>
#include <limits>

#include "features/detail/model/CPURules.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail {

using engine::MemoryPressure;
using tiles::Tint;

bool memoryInsightFilter(const Issue& issue) {
    return issueTitleContains(issue, QStringLiteral("mem"), QStringLiteral("swap"));
}

// Each part is converted before adding, so the sum cannot wrap around in 64 bits. With 6, 2 and 2
// GB of 16 GB the result is 0.625. A total of 0 gives 0, and the result is not capped at 1.
double memoryUsedFraction(const engine::MemoryStats& m) {
    if (m.totalBytes == 0)
        return 0;
    const double used = double(m.appBytes) + double(m.wiredBytes) + double(m.compressedBytes);
    return used / double(m.totalBytes);
}

double memoryPartFraction(uint64_t bytes, const engine::MemoryStats& m) {
    return m.totalBytes == 0 ? 0.0 : double(bytes) / double(m.totalBytes);
}

// The worse of the two signals wins, because the tests run from the most severe down and either
// one is enough. Normal pressure with 0.9 used is amber; warning pressure with 0.96 used is red.
// Exactly 0.65 at normal pressure stays calm.
ColorPair memoryColor(const engine::MemoryStats& m, const DetailColors& colors) {
    const double used = memoryUsedFraction(m);
    if (m.pressure == MemoryPressure::critical || used > 0.95)
        return red();
    if (m.pressure == MemoryPressure::urgent || used > 0.85)
        return amber();
    if (m.pressure == MemoryPressure::warning || used > 0.65)
        return colors.load;
    return colors.memory;
}

// Looks at the pressure only, so the badge can be calmer than the hero colour when much memory is
// used without pressure.
ColorPair pressureColor(MemoryPressure pressure, const DetailColors& colors) {
    switch (pressure) {
        case MemoryPressure::warning:
            return colors.load;
        case MemoryPressure::urgent:
            return amber();
        case MemoryPressure::critical:
            return red();
        case MemoryPressure::normal:
            break;
    }
    return colors.memory;
}

QString pressureWord(MemoryPressure pressure) {
    QString raw = engine::toRaw(pressure);
    // The test guards `raw[0]`, which must not be touched on an empty string.
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

QString pressureSentence(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::warning:
            return QStringLiteral("The kernel is reclaiming pages");
        case MemoryPressure::urgent:
            return QStringLiteral("Swap is being written to disk");
        case MemoryPressure::critical:
            return QStringLiteral("System actively swapping; apps may stall");
        case MemoryPressure::normal:
            break;
    }
    return QStringLiteral("Plenty of memory available");
}

namespace {

// The usage rows and the legend share this builder, so their order, bytes and fractions cannot
// drift apart; just the compressed label and two opacities differ. App, wired and compressed are
// shades of one state colour, while free uses the primary tint and so does not turn amber or red
// with them.
std::vector<MemoryPartRow> parts(const engine::MemoryStats& m, const DetailColors& colors,
                                 const QString& compressedLabel, double compressedOpacity,
                                 double freeOpacity) {
    const ColorPair color = memoryColor(m, colors);
    auto row = [&](const QString& label, uint64_t bytes, Tint tint) {
        return MemoryPartRow{label, bytes, memoryPartFraction(bytes, m), tint};
    };
    return {row(QStringLiteral("App"), m.appBytes, Tint::of(color)),
            row(QStringLiteral("Wired"), m.wiredBytes, Tint::of(color, 0.72)),
            row(compressedLabel, m.compressedBytes, Tint::of(color, compressedOpacity)),
            row(QStringLiteral("Free"), m.freeBytes, Tint::primary(freeOpacity))};
}

}  // namespace

std::vector<MemoryPartRow> memoryUsageRows(const engine::MemoryStats& m,
                                           const DetailColors& colors) {
    return parts(m, colors, QStringLiteral("Compressed"), 0.5, 0.2);
}

std::vector<MemoryPartRow> memoryLegendItems(const engine::MemoryStats& m,
                                             const DetailColors& colors) {
    return parts(m, colors, QStringLiteral("Compr."), 0.45, 0.3);
}

std::vector<MemoryPartRow> memoryLegendItems(const engine::MemoryStats& m, bool read,
                                             const DetailColors& colors) {
    auto items = memoryLegendItems(shownRecord(m, read), colors);
    // The flag lets the view tell a placeholder zero from a measured one.
    for (MemoryPartRow& item : items)
        item.read = read;
    return items;
}

MemoryHeroFigures memoryHero(const engine::MemoryStats& m, bool read, const DetailColors& colors,
                             theme::ByteUnits units) {
    const engine::MemoryStats& shown = shownRecord(m, read);
    // Starts in the unread state, and the block under `read` below replaces the badge, share and
    // percentage. The share begins as NaN rather than 0, because 0 would pass for a real reading.
    MemoryHeroFigures f{
        .color = memoryColor(shown, colors),
        .badge = samplingBadge(),
        .used = std::numeric_limits<double>::quiet_NaN(),
        .percentText = kNotRead,
        .rows = memoryUsageRows(shown, colors),
    };
    // The shared builder leaves the byte text unset, so it is filled in here for each row.
    for (MemoryPartRow& row : f.rows) {
        row.read = read;
        row.bytesText = read ? memoryText(row.bytes, units) : kNotRead;
    }
    if (read) {
        f.badge = {pressureWord(m.pressure), tiles::Tint::of(pressureColor(m.pressure, colors))};
        f.used = memoryUsedFraction(m);
        f.percentText = theme::formatPercent(f.used, 0);
    }
    return f;
}

PressureFigures pressureFigures(const engine::MemoryStats& m, bool read, const DetailColors& colors,
                                theme::ByteUnits units) {
    // Swap stays hidden until the record is read, as an unread total cannot tell whether the
    // machine has any.
    if (!read)
        return {
            .badge = samplingBadge(),
            .sentence = kNotRead,
            .showsSwap = false,
            .swapText = {},
            .swapFraction = 0,
            .swapColor = colors.memory,
        };
    // The swap bar takes the overall memory colour, not one based on its own fill: nearly full
    // swap stays calm while pressure is normal and the used share is at most 0.65.
    return {
        .badge = {pressureWord(m.pressure), tiles::Tint::of(pressureColor(m.pressure, colors))},
        .sentence = pressureSentence(m.pressure),
        .showsSwap = showsSwap(m),
        .swapText = swapText(m, units),
        .swapFraction = swapFraction(m),
        .swapColor = memoryColor(m, colors),
    };
}

bool showsSwap(const engine::MemoryStats& m) {
    return m.swapTotalBytes != 0;
}

// The divisor is at least 1, so a machine without swap gives 0 / 1 = 0 instead of NaN.
double swapFraction(const engine::MemoryStats& m) {
    return double(m.swapUsedBytes) / double(std::max<uint64_t>(m.swapTotalBytes, 1));
}

QString memoryTotalLine(const engine::DeviceInfo* facts, const engine::MemoryStats& memory,
                        theme::ByteUnits units) {
    // Without device facts the sampled total is shown as it is; with them, they decide the figure
    // from that same total.
    const uint64_t total = facts ? facts->memoryTotalBytes(memory.totalBytes) : memory.totalBytes;
    return theme::formatMemoryTotal(total, units) + QStringLiteral(" total");
}

QString swapText(const engine::MemoryStats& m, theme::ByteUnits units) {
    return memoryText(m.swapUsedBytes, units) + QStringLiteral(" of ") +
           memoryText(m.swapTotalBytes, units);
}

double memoryBarWidth(double fraction, double width) {
    // The same fill as the processor's usage rows.
    return usageBarWidth(fraction, width);
}

double memoryBarWidth(double fraction, bool read, double width) {
    // An unread bar is 0 wide and skips the usual fill rule, whose minimum width would draw a
    // sliver for a value nobody has measured.
    return read ? memoryBarWidth(fraction, width) : 0.0;
}

std::vector<MemoryConsumerRow> topMemoryConsumers(
    const std::vector<engine::ProcessRecord>& processes, int processorCount,
    theme::ByteUnits units) {
    // Sorting pointers leaves the caller's list in its order and avoids copying records. They
    // point into `processes` and are used only within this call.
    std::vector<const engine::ProcessRecord*> sorted;
    sorted.reserve(processes.size());
    for (const auto& p : processes)
        sorted.push_back(&p);
    // A stable sort keeps processes of equal size in the hub's order, so ties are not reshuffled
    // between samples.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto* a, auto* b) { return a->memoryBytes > b->memoryBytes; });
    // Taking the smaller count means this can only shorten the list; growing it would add null
    // pointers that the loop would dereference.
    sorted.resize(std::min(sorted.size(), kTopConsumerCount));
    std::vector<MemoryConsumerRow> rows;
    if (sorted.empty())
        return rows;
    // A largest size of 0 bytes leaves every bar empty rather than dividing by it.
    const double largest = double(sorted.front()->memoryBytes);
    // Must be taken after the list is cut, so that it names the last row shown. The divider test
    // below compares pids, so it relies on them being distinct.
    const int32_t lastPid = sorted.back()->pid;
    const double processors = double(std::max(1, processorCount));
    rows.reserve(sorted.size());
    for (const auto* p : sorted) {
        MemoryConsumerRow row;
        row.pid = p->pid;
        row.name = p->name;
        row.ownedByCurrentUser = p->ownedByCurrentUser;
        row.memoryText = memoryText(p->memoryBytes, units);
        // Scales the share so that 1.0 means one whole processor: 0.25 on 8 processors gives 2.0,
        // shown as 200 percent. A processor count below 1 is taken as 1 and leaves the share
        // unchanged.
        row.shareText = theme::formatPercent(p->cpuPercent * processors, 1);
        // The first row fills its bar and the others are relative to it: 2 GB beside a largest of
        // 8 GB gives 0.25.
        row.barFraction = largest > 0 ? double(p->memoryBytes) / largest : 0.0;
        row.divider = p->pid != lastPid;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace velnor::ui::detail
