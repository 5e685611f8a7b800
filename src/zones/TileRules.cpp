/*
 * Turns system statistics into what the tiles draw: colors, fractions, short texts and ready-made
 * rows or cells. Colors start from a TileColors set, taken from the running theme or from a fixed
 * palette. The color rules choose among these and the warning colors, and the row builders take
 * the resulting status color and vary its opacity to tell parts apart. Threshold rules return at
 * the first limit that matches, so the order of their tests matters. Where a caller reports that a
 * reading has not been taken yet, placeholder words stand in for the numbers.
 */
#include "zones/TileRules.h"

#include <cmath>
#include <cstdio>

#include "platform/NumberText.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui::tiles {

QString bytesText(uint64_t count, theme::ByteUnits units) {
    return theme::formatBytes(static_cast<quint64>(count), units);
}

using engine::BatteryState;
using engine::ConnectionType;
using engine::ThermalLevel;
using theme::formatPercent;

TileColors TileColors::from(const theme::ThemeService& theme) {
    const theme::ThemePalette palette = theme.activePalette();
    // The members are filled by position, so this list and the one in tide() must follow the
    // declaration order of TileColors.
    return {palette.accent(), palette.loadPair(), theme.color(QStringLiteral("battery")),
            theme.color(QStringLiteral("disk")), theme.color(QStringLiteral("memory"))};
}

// Needs no theme service. Disk and memory share the accent here, whereas from() asks the theme for
// a color of their own.
TileColors TileColors::tide() {
    const auto& p = theme::ThemePalette::tide();
    return {p.accent(), p.loadPair(), theme::batteryGreenColor(), p.accent(), p.accent()};
}

ColorPair amber() {
    return theme::amberColor();
}
ColorPair red() {
    return theme::redColor();
}
ColorPair systemRed() {
    // A fixed pair, separate from the theme's red. Core cells and load averages warn with this one
    // and systemOrange(), while the other rules here use red() and amber().
    return ColorPair(0xFF3B30u, 0xFF453Au);
}
ColorPair systemOrange() {
    return ColorPair(0xFF9500u, 0xFF9F0Au);
}

ColorPair systemGreen() {
    return ColorPair(0x34C759u, 0x30D158u);
}

QString fixed(double value, int decimals) {
    return platform::formatFixed(value, decimals);
}

QString coresText(qsizetype count) {
    return theme::countedText(count, u"core", u"cores");
}

// ---- Processor and thermal ----

ColorPair thermalColor(ThermalLevel level, const TileColors& colors) {
    // With no default label, a compiler can warn about a level added later; until it is handled,
    // such a level gets the accent, like nominal.
    switch (level) {
        case ThermalLevel::fair:
            return colors.load;
        case ThermalLevel::serious:
            return amber();
        case ThermalLevel::critical:
            return red();
        case ThermalLevel::nominal:
            break;
    }
    return colors.accent;
}

// Fixed steps for a level that has no number of its own. Nominal still fills a fifth of the ring,
// so the ring is not drawn empty.
double thermalRingFraction(ThermalLevel level) {
    switch (level) {
        case ThermalLevel::fair:
            return 0.5;
        case ThermalLevel::serious:
            return 0.75;
        case ThermalLevel::critical:
            return 1.0;
        case ThermalLevel::nominal:
            break;
    }
    return 0.2;
}

// Differs from cpuBarRows() in tints only: System is at 0.55 instead of 0.6, and Idle is secondary
// instead of a faint primary. A row added to one belongs in the other too.
std::vector<FractionRow> cpuLegendRows(const engine::CPUStats& cpu, const ColorPair& status) {
    return {{QStringLiteral("User"), cpu.user, Tint::of(status)},
            {QStringLiteral("System"), cpu.system, Tint::of(status, 0.55)},
            {QStringLiteral("Idle"), cpu.idle, Tint::secondary()}};
}

std::vector<FractionRow> cpuBarRows(const engine::CPUStats& cpu, const ColorPair& status) {
    return {{QStringLiteral("User"), cpu.user, Tint::of(status)},
            {QStringLiteral("System"), cpu.system, Tint::of(status, 0.6)},
            {QStringLiteral("Idle"), cpu.idle, Tint::primary(0.25)}};
}

QString coreCellLabel(qsizetype index) {
    // Indexes start at 0 but labels at 1, so the first core reads C1.
    return QStringLiteral("C%1").arg(index + 1);
}

ColorPair coreCellColor(double load, const ColorPair& status) {
    // The limits are exclusive: a load of exactly 0.85 is still orange and exactly 0.6 keeps the
    // status color.
    if (load > 0.85)
        return systemRed();
    if (load > 0.6)
        return systemOrange();
    return status;
}

double coreBarHeight(double load, double trackHeight) {
    const double h = trackHeight * load;
    // A track of 40 gives 20 at load 0.5 and the minimum of 2 at load 0, so an idle core keeps a
    // visible bar. NaN and infinity also give 2. The bar stays within the track for loads up to 1.
    return std::isfinite(h) ? std::max(h, 2.0) : 2.0;
}

qsizetype loadCoreCount(const engine::CPUStats& cpu) {
    // Falls back to 1 before any per-core figures exist, so the count can be used as a divisor.
    return cpu.perCore.empty() ? 1 : static_cast<qsizetype>(cpu.perCore.size());
}

ColorPair loadAverageColor(double load, qsizetype cores, const ColorPair& status) {
    // Judges the load per core: on 8 cores a load of 12 is 1.5 and red, and 8 is 1.0 and orange.
    // Unlike the core cells, these limits are inclusive. The max guards against dividing by zero.
    const double perCore = load / static_cast<double>(std::max<qsizetype>(cores, 1));
    if (perCore >= 1.5)
        return systemRed();
    if (perCore >= 1.0)
        return systemOrange();
    return status;
}

QString thermalRingLoadText(double oneMinute) {
    return QStringLiteral("Load ") + fixed(oneMinute, 2);
}
QString thermalMinimalLoadText(double oneMinute) {
    return QStringLiteral("Load  ") + fixed(oneMinute, 2);
}
QString thermalStateLoadText(const QString& label, double load) {
    return label + QStringLiteral("  ") + fixed(load, 2);
}

// ---- Graphics ----

ColorPair gpuValueColor(double value, const ColorPair& status, const TileColors& colors) {
    // Tested from the highest limit down; with the lowest first, a value of 0.95 would stop at the
    // load color. Exactly 0.4 keeps the status color.
    if (value > 0.9)
        return red();
    if (value > 0.7)
        return amber();
    if (value > 0.4)
        return colors.load;
    return status;
}

QString gpuDisplayLabel(const QString& deviceLabel) {
    return deviceLabel.isEmpty() ? QStringLiteral("GPU") : deviceLabel;
}

namespace {
// A figure the device does not report gets no row instead of a zero one, so the result holds
// between zero and three rows, in a fixed order.
std::vector<FractionRow> gpuRows(const engine::GPUStats& gpu, const ColorPair& status,
                                 double rendererOpacity, double tilerOpacity) {
    std::vector<FractionRow> rows;
    if (gpu.utilization)
        rows.push_back({QStringLiteral("GPU"), *gpu.utilization, Tint::of(status)});
    if (gpu.rendererUtilization)
        rows.push_back({QStringLiteral("Renderer"), *gpu.rendererUtilization,
                        Tint::of(status, rendererOpacity)});
    if (gpu.tilerUtilization)
        rows.push_back(
            {QStringLiteral("Tiler"), *gpu.tilerUtilization, Tint::of(status, tilerOpacity)});
    return rows;
}
}  // namespace

std::vector<FractionRow> gpuLegendRows(const engine::GPUStats& gpu, const ColorPair& status) {
    return gpuRows(gpu, status, 0.7, 0.5);
}
std::vector<FractionRow> gpuBarRows(const engine::GPUStats& gpu, const ColorPair& status) {
    return gpuRows(gpu, status, 0.65, 0.45);
}
std::vector<FractionRow> gpuWorkloadCells(const engine::GPUStats& gpu, const ColorPair& status) {
    // Works on a copy because the input is const. Clearing the overall figure drops the GPU row
    // and leaves the renderer and tiler cells.
    engine::GPUStats split = gpu;
    split.utilization.reset();
    return gpuRows(split, status, 1.0, 0.65);
}

// ---- Processes ----

ColorPair processLoadColor(double c, const TileColors& colors) {
    // The value is a share of the whole machine, not of one core, which is why 0.4 already counts
    // as red.
    if (c > 0.4)
        return red();
    if (c > 0.2)
        return amber();
    if (c > 0.05)
        return colors.load;
    return colors.accent;
}

std::vector<ProcessRow> processRows(const std::vector<engine::ProcessRecord>& processes,
                                    qsizetype processorCount, const TileColors& colors,
                                    theme::ByteUnits units) {
    // Shows at most four processes in the order given and takes the first as the busiest. The list
    // must therefore come sorted by falling CPU use, or a bar fraction could exceed 1.
    const size_t count = std::min<size_t>(processes.size(), 4);
    // front() must not be called on an empty list; the 0.01 used then has no effect, as the loop
    // does not run.
    const double busiest = count == 0 ? 0.01 : processes.front().cpuPercent;
    // The floor prevents division by zero when the busiest process is idle, and NaN fails the
    // comparison and gets the floor too. With a busiest share of 0.2, a process at 0.05 gets a bar
    // of 0.25.
    const double divisor = busiest >= 0.001 ? busiest : 0.001;
    std::vector<ProcessRow> rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& p = processes[i];
        // Rescales the machine share to single cores: 0.25 on 8 processors becomes 2.0, two full
        // cores.
        double perCore = p.cpuPercent * static_cast<double>(processorCount);
        if (!(perCore >= 0))  // negative or not a number
            perCore = 0;
        ProcessRow row;
        row.pid = p.pid;
        row.name = p.name;
        row.barFraction = p.cpuPercent / divisor;
        row.perCoreText = formatPercent(perCore, 1);
        row.memoryText = bytesText(p.physFootprintBytes, units);
        row.loadColor = processLoadColor(p.cpuPercent, colors);
        row.ownerDot = p.ownedByCurrentUser ? Tint::of(colors.accent, 0.75) : Tint::secondary(0.3);
        // A divider follows each row but the last one shown. The comparison uses the last shown
        // process, not the last of the whole input.
        row.divider = p.pid != processes[count - 1].pid;
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Memory ----

std::vector<MemoryPart> memoryParts(const engine::MemoryStats& m, MemoryStyle style,
                                    const ColorPair& status) {
    // An unread total of 0 gives 0 for each part instead of a division by zero.
    const auto fraction = [&](uint64_t bytes) {
        return m.totalBytes == 0 ? 0.0
                                 : static_cast<double>(bytes) / static_cast<double>(m.totalBytes);
    };
    // These opacities serve the styles not named below. The bar style changes the compressed and
    // free tints, the breakdown style the wired and compressed ones.
    double wired = 0.75, compr = 0.55;
    Tint free = Tint::secondary();
    if (style == MemoryStyle::bar) {
        compr = 0.6;
        free = Tint::primary(0.2);
    } else if (style == MemoryStyle::breakdown) {
        wired = 0.7;
        compr = 0.5;
    }
    return {
        {QStringLiteral("App"), m.appBytes, fraction(m.appBytes), Tint::of(status)},
        {QStringLiteral("Wired"), m.wiredBytes, fraction(m.wiredBytes), Tint::of(status, wired)},
        {QStringLiteral("Compr"), m.compressedBytes, fraction(m.compressedBytes),
         Tint::of(status, compr)},
        {QStringLiteral("Free"), m.freeBytes, fraction(m.freeBytes), free}};
}

QString memoryUsedPercent(const engine::MemoryStats& m) {
    return formatPercent(m.usedFraction(), 0);
}
QString memoryUsedOfTotal(const engine::MemoryStats& m, theme::ByteUnits units) {
    return bytesText(m.usedBytes(), units) + QStringLiteral(" of ") +
           bytesText(m.totalBytes, units);
}
QString memoryTotalText(const engine::MemoryStats& m, theme::ByteUnits units) {
    return bytesText(m.totalBytes, units) + QStringLiteral(" total");
}

// ---- Disk ----

double diskUsedFraction(const engine::DiskStats& disk) {
    const auto* v = disk.primary();
    // There may be no primary volume, and the pointer has to be tested before its total is read.
    if (!v || v->totalBytes == 0)
        return 0;
    return static_cast<double>(v->usedBytes) / static_cast<double>(v->totalBytes);
}

ColorPair diskColor(double usedFraction, const TileColors& colors) {
    // Exactly 0.9 is still amber, and exactly 0.75 keeps the disk color.
    if (usedFraction > 0.9)
        return red();
    if (usedFraction > 0.75)
        return amber();
    return colors.disk;
}

DiskTexts diskTexts(const engine::DiskVolume& v, theme::ByteUnits units) {
    const double fraction =
        v.totalBytes == 0 ? 0.0
                          : static_cast<double>(v.usedBytes) / static_cast<double>(v.totalBytes);
    // Filled by position: the percentage, the used size, the total, the free size and the combined
    // line. Two neighbouring texts swapped here would still compile.
    return {formatPercent(fraction, 0), bytesText(v.usedBytes, units),
            QStringLiteral("of ") + bytesText(v.totalBytes, units),
            bytesText(v.freeBytes, units) + QStringLiteral(" free"),
            bytesText(v.freeBytes, units) + QStringLiteral(" free of ") +
                bytesText(v.totalBytes, units)};
}

// ---- Network ----

double networkBarScale(const engine::NetworkStats& n) {
    // The larger rate becomes the common scale, so the bars stay comparable: with 300 down and 100
    // up, dividing by it gives 1 and a third.
    const double scale = std::max(n.downloadBytesPerSec, n.uploadBytesPerSec);
    // Rates below 1 byte per second, and scales that are not finite, become 1, which makes the
    // result usable as a divisor.
    return scale < 1 || !std::isfinite(scale) ? 1.0 : scale;
}

QString connectionWord(ConnectionType type) {
    // The raw value with its first letter upper case.
    QString raw = engine::toRaw(type);
    // An empty text has no first character to change.
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

QString connectionSymbol(ConnectionType type) {
    switch (type) {
        case ConnectionType::wifi:
            return QStringLiteral("wifi");
        case ConnectionType::ethernet:
            return QStringLiteral("cable.connector");
        case ConnectionType::cellular:
            return QStringLiteral("antenna.radiowaves.left.and.right");
        // Unknown and offline share the slashed symbol after the switch, so the symbol alone does
        // not tell them apart.
        case ConnectionType::unknown:
        case ConnectionType::offline:
            break;
    }
    return QStringLiteral("wifi.slash");
}

ConnectionLine connectionLine(const engine::NetworkStats& n, bool read) {
    // Before the first reading the disconnected flag stays false, so default figures are not
    // presented as a lost connection.
    if (!read)
        return {std::nullopt, kSampling, false};
    return {n.primaryInterface, connectionWord(n.connectionType), !n.isConnected};
}

// ---- Battery ----

ColorPair batteryColor(const engine::BatteryStats& b, const TileColors& colors) {
    // Charging is tested before the level, so a battery at 5 percent on the charger shows the
    // accent, not red.
    if (b.state == BatteryState::charging)
        return colors.accent;
    // The levels are tested from the lowest up with exclusive limits: 0.05 is red, exactly 0.1 is
    // amber and exactly 0.4 has the normal battery color.
    if (b.level < 0.1)
        return red();
    if (b.level < 0.2)
        return amber();
    if (b.level < 0.4)
        return colors.load;
    return colors.battery;
}

QString batteryStatusLine(const engine::BatteryStats& b) {
    // A time estimate says more than the state word and goes first. If both estimates are present,
    // the time to empty wins.
    if (b.timeToEmptyMinutes)
        return theme::formatMinutes(*b.timeToEmptyMinutes) + QStringLiteral(" left");
    if (b.timeToFullMinutes)
        return theme::formatMinutes(*b.timeToFullMinutes) + QStringLiteral(" to full");
    switch (b.state) {
        case BatteryState::charging:
            return QStringLiteral("Charging");
        case BatteryState::discharging:
            return QStringLiteral("Discharging");
        case BatteryState::full:
            return QStringLiteral("Full");
        case BatteryState::notInstalled:
            return QStringLiteral("Notinstalled");
        case BatteryState::unknown:
            break;
    }
    return QStringLiteral("Unknown");
}

ColorPair batteryHealthColor(double health, const TileColors& colors) {
    // Here high values are good, the reverse of the usage rules. Exactly 0.8 is already amber and
    // exactly 0.6 is red.
    if (health > 0.8)
        return colors.accent;
    if (health > 0.6)
        return amber();
    return red();
}

// ---- Energy ----

QString powerSourceLabel(BatteryState state) {
    // Names where the power comes from, so a full battery reads "Plugged In" here but "Full" in
    // batteryStatusLine().
    switch (state) {
        case BatteryState::charging:
            return QStringLiteral("Charging");
        case BatteryState::discharging:
            return QStringLiteral("Discharging");
        case BatteryState::full:
            return QStringLiteral("Plugged In");
        case BatteryState::notInstalled:
            return QStringLiteral("No Battery");
        case BatteryState::unknown:
            break;
    }
    return QStringLiteral("—");
}

QString wattNumber(double watts) {
    return fixed(watts, 1);
}

// Builds the cells in a fixed order. Power, Battery, Thermal and Load are present in each case,
// with placeholders until read, while Health and Cycles appear when their figure exists. The
// result therefore has four to six cells.
std::vector<StatCell> energyStatCells(double watts, const engine::BatteryStats& battery,
                                      const engine::CPUStats& cpu, const ColorPair& status,
                                      const TileColors& colors, bool cpuRead, bool batteryRead) {
    std::vector<StatCell> cells;
    // The watts hang on the processor reading; until it has been taken, the passed value is not
    // shown.
    if (cpuRead)
        cells.push_back(
            {QStringLiteral("Power"), fixed(watts, 1) + QStringLiteral(" W"), Tint::of(status)});
    else
        cells.push_back({QStringLiteral("Power"), kNotRead, Tint::secondary()});
    // Must be tested before the plain batteryRead case, which would otherwise catch a machine
    // without a battery.
    if (batteryRead && battery.state == BatteryState::notInstalled)
        // A machine without a battery has no charge to show, least of all an empty one in red.
        cells.push_back(
            {QStringLiteral("Battery"), powerSourceLabel(battery.state), Tint::secondary()});
    else if (batteryRead)
        cells.push_back({QStringLiteral("Battery"), formatPercent(battery.level, 0),
                         Tint::of(batteryColor(battery, colors))});
    else
        cells.push_back({QStringLiteral("Battery"), kNotRead, Tint::secondary()});
    if (cpuRead)
        cells.push_back({QStringLiteral("Thermal"), thermalWord(cpu.thermalState),
                         Tint::of(thermalColor(cpu.thermalState, colors))});
    else
        cells.push_back({QStringLiteral("Thermal"), kSampling, Tint::secondary()});
    // Depends on the value being present, not on batteryRead, since an absent optional already
    // means there is nothing to show.
    if (battery.healthPercent)
        cells.push_back({QStringLiteral("Health"), formatPercent(*battery.healthPercent, 0),
                         Tint::of(colors.accent)});
    if (battery.cycleCount)
        cells.push_back(
            {QStringLiteral("Cycles"), QString::number(*battery.cycleCount), Tint::secondary()});
    cells.push_back({QStringLiteral("Load"),
                     cpuRead ? fixed(cpu.loadAverage.oneMinute, 2) : kNotRead, Tint::secondary()});
    return cells;
}

PortsView portsView(const engine::PortPowerStats& ports) {
    PortsView view;
    view.totalWatts = ports.hasSampled ? fixed(ports.totalAllocatedWatts(), 1) : kNotRead;
    // Set before the early returns below, so a known capacity is shown even while the ports are
    // being read or when no device is attached.
    if (ports.portCapacityWatts)
        view.capacityLine =
            QStringLiteral("Port supplies up to %1 W").arg(fixed(*ports.portCapacityWatts, 0));
    // Must come before the empty check: a list that has not been sampled yet would otherwise read
    // as no devices.
    if (!ports.hasSampled) {
        view.message = QStringLiteral("Reading ports…");
        return view;
    }
    const auto external = ports.externalDevices();
    if (external.empty()) {
        view.message = QStringLiteral("No external devices");
        return view;
    }
    // Shows up to three devices; the rest are covered by moreLine.
    for (size_t i = 0; i < external.size() && i < 3; ++i) {
        const auto& d = external[i];
        // Milliamps divided by 1000 and multiplied by volts give watts: 500 mA at 5 V reads "2.50
        // W". A device without a positive allocation shows "PD" in place of a number.
        const bool allocated = d.allocatedMilliamps > 0;
        view.rows.push_back(
            {d.id, d.name, allocated,
             allocated ? fixed(static_cast<double>(d.allocatedMilliamps) / 1000.0 * d.voltage, 2) +
                             QStringLiteral(" W")
                       : QStringLiteral("PD")});
    }
    // The size is unsigned, so the subtraction needs this test to avoid wrapping around. Five
    // devices give "+2 more".
    if (external.size() > 3)
        view.moreLine = QStringLiteral("+%1 more").arg(external.size() - 3);
    // Counts over the whole external list, including devices beyond the three rows, so the number
    // can be larger than the "PD" rows on screen.
    qsizetype unallocated = 0;
    for (const auto& d : external)
        unallocated += d.allocatedMilliamps <= 0 ? 1 : 0;
    // The line stays unset when each device has an allocation. The second argument adds the plural
    // s for counts other than 1.
    if (unallocated > 0)
        view.unallocatedLine = QStringLiteral("%1 PD device%2 — charging draw not exposed")
                                   .arg(unallocated)
                                   .arg(unallocated == 1 ? QString() : QStringLiteral("s"));
    return view;
}

}  // namespace velnor::ui::tiles
