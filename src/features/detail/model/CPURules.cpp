/*
 * Turns processor and process records into the colours, words, texts, bar lengths and rows of the
 * CPU screen. The hero and load card functions take a read flag and answer with placeholders until
 * it is set, then combine the smaller rules. Colours are chosen from the figures as given, whereas
 * bar lengths pass through drawableFraction, which makes negative and non-finite values 0. Thermal
 * and process colours are left to the tile rules.
 */
#include "features/detail/model/CPURules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/NumberText.h"
#include "theme/Formatters.h"

namespace velnor::ui::detail {

using engine::ThermalLevel;

namespace {

// Marks a figure as unknown, which a plain 0 could not be told apart from.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Carries the screen's colours over to the type the tile rules take, so their thermal and process
// colours can be used here.
tiles::TileColors tileColors(const DetailColors& colors) {
    tiles::TileColors c;
    c.accent = colors.accent;
    c.load = colors.load;
    c.memory = colors.memory;
    return c;
}

}  // namespace

// The title is lowered before the search, so both keywords must stay in lower case.
bool cpuInsightFilter(const Issue& issue) {
    return issueTitleContains(issue, QStringLiteral("cpu"), QStringLiteral("thermal"));
}

double cpuUsage(const engine::CPUStats& cpu) {
    return cpu.user + cpu.system + cpu.nice;
}

ColorPair cpuColor(const engine::CPUStats& cpu, const DetailColors& colors) {
    const double usage = cpuUsage(cpu);
    // Heat and usage are weighed together, worst first: a serious thermal state gives amber even
    // at 0.2 usage. A NaN usage fails each comparison, which leaves the thermal state to decide.
    if (cpu.thermalState == ThermalLevel::critical || usage > 0.95)
        return red();
    if (cpu.thermalState == ThermalLevel::serious || usage > 0.75)
        return amber();
    if (usage > 0.5)
        return colors.load;
    return colors.accent;
}

QString thermalWord(ThermalLevel level) {
    return tiles::thermalWord(level);
}

ColorPair thermalColor(ThermalLevel level, const DetailColors& colors) {
    return tiles::thermalColor(level, tileColors(colors));
}

StateBadge thermalBadge(ThermalLevel level, bool read, const DetailColors& colors) {
    if (!read)
        return samplingBadge();
    return {thermalWord(level), Tint::of(thermalColor(level, colors))};
}

int coreCount(const engine::DeviceInfo& info, const engine::CPUStats& cpu) {
    // The 64-bit count is capped at 1 << 20 before the cast, so it cannot overflow an int.
    if (info.logicalCores > 0)
        return int(std::min<int64_t>(info.logicalCores, 1 << 20));
    if (info.physicalCores > 0)
        return int(std::min<int64_t>(info.physicalCores, 1 << 20));
    return std::max(1, int(std::min<size_t>(cpu.perCore.size(), 1 << 20)));
}

double loadRatio(double load, int cores) {
    return load / double(std::max(1, cores));
}

QString loadStatus(const engine::CPUStats& cpu, int cores) {
    const double ratio = loadRatio(cpu.loadAverage.oneMinute, cores);
    // The bounds are inclusive and tested from the top. On 8 cores a load of 8 gives exactly 1,
    // "At capacity", and a load of 12 gives 1.5, "Queueing".
    if (ratio >= 1.5)
        return QStringLiteral("Queueing");
    if (ratio >= 1)
        return QStringLiteral("At capacity");
    if (ratio >= 0.5)
        return QStringLiteral("Active");
    return QStringLiteral("Idle");
}

// Uses the same 1.5 and 1 as loadStatus, so the capsule's word and colour change together;
// "Active" and "Idle" share the accent. Keep the two functions in step.
ColorPair loadColor(double ratio, const DetailColors& colors) {
    if (ratio >= 1.5)
        return red();
    if (ratio >= 1)
        return amber();
    return colors.accent;
}

QString loadValueText(double load) {
    return platform::formatFixed(load, 2);
}

double loadBarWidth(double ratio, double width) {
    const double w = std::max(0.0, width);
    // With a width of 120, a ratio of 0.75 gives 60 and a ratio of 3 fills all 120. A ratio of 0
    // still gives 3 points, unless the width itself is smaller, so the bar never outgrows its
    // track.
    return std::max(w * std::min(drawableFraction(ratio), 1.5) / 1.5, std::min(3.0, w));
}

QString loadExplanation(int cores) {
    // Both placeholders show this number: the core count is also the load at which the processor
    // is full.
    const QString n = QString::number(std::max(1, cores));
    return QStringLiteral(
               "Avg processes waiting to run. %1 cores total \u2014 at %2 the CPU is "
               "full, above that it's queuing.")
        .arg(n, n);
}

LoadFigures loadFigures(const engine::CPUStats& cpu, bool read, int cores,
                        const DetailColors& colors) {
    const double loads[3] = {cpu.loadAverage.oneMinute, cpu.loadAverage.fiveMinute,
                             cpu.loadAverage.fifteenMinute};
    LoadFigures f;
    if (!read) {
        f.status = samplingBadge();
        // The tiles share one placeholder. Its read flag, not its ratio of 0, is what keeps the
        // bar empty.
        f.tiles.fill(
            {.load = kNaN, .text = kNotRead, .tint = Tint::secondary(), .ratio = 0, .read = false});
        return f;
    }
    const double ratio = loadRatio(cpu.loadAverage.oneMinute, cores);
    f.status = {loadStatus(cpu, cores), Tint::of(loadColor(ratio, colors))};
    // The loads stand in the order of the tiles: 1, 5 and 15 minutes. Each tile is coloured by its
    // own ratio, so a past peak can stay red while the status is calm again.
    for (size_t i = 0; i < f.tiles.size(); ++i) {
        const double r = loadRatio(loads[i], cores);
        f.tiles[i] = {loads[i], loadValueText(loads[i]), Tint::of(loadColor(r, colors)), r, true};
    }
    return f;
}

double loadBarWidth(double ratio, bool read, double width) {
    // Without this test an unread tile would show the 3-point minimum and look like a measured
    // load.
    return read ? loadBarWidth(ratio, width) : 0.0;
}

std::vector<UsageRow> usageRows(const engine::CPUStats& cpu, const DetailColors& colors) {
    // User and System share the processor's overall colour and are told apart by opacity, so both
    // change when the state worsens.
    const ColorPair color = cpuColor(cpu, colors);
    std::vector<UsageRow> rows{
        {QStringLiteral("User"), cpu.user, Tint::of(color), Tint::of(color)},
        {QStringLiteral("System"), cpu.system, Tint::of(color, 0.5), Tint::of(color, 0.5)},
        {QStringLiteral("Idle"), cpu.idle, Tint::primary(0.25), Tint::secondary()},
    };
    // Added last and only above 0, so the list has three or four rows.
    if (cpu.nice > 0)
        rows.push_back({QStringLiteral("Nice"), cpu.nice, Tint::of(amber()), Tint::of(amber())});
    // Runs after the optional row is added so that it gets a text too. A negative or non-finite
    // value is written as 0.
    for (UsageRow& row : rows)
        row.valueText = theme::formatPercent(drawableFraction(row.value), 1);
    return rows;
}

double usageBarWidth(double value, double width) {
    const double w = std::max(0.0, width);
    // With a width of 100, a value of 0.25 gives 25 and 0.01 gives the minimum of 4. A width of 3
    // limits that minimum to 3.
    return std::max(w * std::min(drawableFraction(value), 1.0), std::min(4.0, w));
}

double usageBarWidth(double value, bool read, double width) {
    return read ? usageBarWidth(value, width) : 0.0;
}

CPUHeroFigures cpuHero(const engine::CPUStats& cpu, bool read, const DetailColors& colors) {
    if (!read) {
        CPUHeroFigures f{
            .color = colors.accent,
            .badge = samplingBadge(),
            .user = 0,
            .system = 0,
            .usage = kNaN,
            .percentText = kNotRead,
            .rows = {},
        };
        // The labels and their order repeat the first three of usageRows, so the rows keep their
        // places once figures arrive. Nice is absent because its row depends on a measured value.
        for (const char* label : {"User", "System", "Idle"})
            f.rows.push_back({.label = QString::fromLatin1(label),
                              .bar = Tint::primary(0.25),
                              .text = Tint::secondary(),
                              .valueText = kNotRead,
                              .read = false});
        return f;
    }
    // The percentage uses the cleaned sum, so a NaN in one part reads as 0 here and cannot be
    // mistaken for the unread state.
    const double usage = drawableFraction(cpuUsage(cpu));
    return {
        .color = cpuColor(cpu, colors),
        .badge = thermalBadge(cpu.thermalState, true, colors),
        .user = cpu.user,
        .system = cpu.system,
        .usage = usage,
        .percentText = theme::formatPercent(usage, 0),
        .rows = usageRows(cpu, colors),
    };
}

ColorPair coreColor(double value, const DetailColors& colors) {
    // Strict bounds: exactly 0.85 is amber and exactly 0.6 is the accent.
    if (value > 0.85)
        return red();
    if (value > 0.6)
        return amber();
    return colors.accent;
}

QString coreLabel(qsizetype index) {
    return QStringLiteral("C%1").arg(index + 1);
}

double coreFillHeight(double value) {
    // A value of 0.5 gives 20 points, 0.01 gives 0.4 and is raised to 2, and 1.3 gives 52 and is
    // cut to 40.
    return std::clamp(kCoreBarHeight * drawableFraction(value), 2.0, kCoreBarHeight);
}

QString perCoreCountText(qsizetype count) {
    return QString::number(count) + QStringLiteral(" cores");
}

bool showsPerCore(const engine::CPUStats& cpu, bool read) {
    // An empty list means that no per-core figures exist only once the record is read.
    return !read || !cpu.perCore.empty();
}

QString perCoreCountText(const engine::CPUStats& cpu, bool read) {
    return read ? perCoreCountText(qsizetype(cpu.perCore.size())) : kNotRead;
}

std::vector<ProcessorFact> processorFacts(const engine::DeviceInfo& info) {
    std::vector<ProcessorFact> facts;
    facts.push_back({QStringLiteral("Physical Cores"), std::max<int64_t>(1, info.physicalCores)});
    // The two kinds of core are listed as a pair, between the physical and logical counts, and
    // only on Apple silicon with a known performance count.
    if (info.performanceCores > 0 && info.isAppleSilicon) {
        facts.push_back({QStringLiteral("Performance"), info.performanceCores});
        facts.push_back({QStringLiteral("Efficiency"), info.efficiencyCores});
    }
    facts.push_back({QStringLiteral("Logical Cores"), std::max<int64_t>(1, info.logicalCores)});
    return facts;
}

ColorPair processColor(double share, const DetailColors& colors) {
    return tiles::processLoadColor(share, tileColors(colors));
}

std::vector<CPUConsumerRow> topCPUConsumers(const std::vector<engine::ProcessRecord>& processes,
                                            int processorCount, const DetailColors& colors,
                                            theme::ByteUnits units) {
    // Sorting pointers avoids copying whole records. They point into the caller's list, which must
    // stay unchanged during the call.
    std::vector<const engine::ProcessRecord*> sorted;
    sorted.reserve(processes.size());
    for (const auto& p : processes)
        sorted.push_back(&p);
    const size_t count = std::min(sorted.size(), kTopConsumerCount);
    // NaN shares sort as 0 so the order stays a strict weak ordering.
    auto share = [](const engine::ProcessRecord* p) { return drawableFraction(p->cpuPercent); };
    // Equal shares keep the order of the input, so the choice among ties at the cut-off follows
    // the caller's list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](auto* a, auto* b) { return share(a) > share(b); });
    sorted.resize(count);
    std::vector<CPUConsumerRow> rows;
    // Must come before front() and back() below, which need at least one element.
    if (sorted.empty())
        return rows;
    // The busiest process sets the full bar: shares of 0.4 and 0.1 give 1 and 0.25. The floor of
    // 0.001 avoids dividing by 0 when nothing runs, and a top share of 0.0005 then fills half.
    const double scale = std::max(share(sorted.front()), 0.001);
    const int32_t lastPid = sorted.back()->pid;
    const double processors = double(std::max(1, processorCount));
    rows.reserve(count);
    for (const auto* p : sorted) {
        CPUConsumerRow row;
        row.pid = p->pid;
        row.name = p->name;
        row.ownedByCurrentUser = p->ownedByCurrentUser;
        // The text counts in processors: a whole-machine share of 0.25 on 8 processors becomes 2,
        // or 200 percent. The bar and the colour stay on the whole-machine share.
        row.shareText = theme::formatPercent(p->cpuPercent * processors, 1);
        row.memoryText = memoryText(p->memoryBytes, units);
        row.barFraction = share(p) / scale;
        row.color = processColor(p->cpuPercent, colors);
        row.divider = p->pid != lastPid;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace velnor::ui::detail
