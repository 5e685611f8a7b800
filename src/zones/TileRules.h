#pragma once

// What the dashboard's zone tiles show: their texts, number formats, colours and thresholds, as
// plain functions of the hub's records. The tile widgets only lay these values out, so every
// rule here is testable without painting.

#include <QString>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "theme/Color.h"
#include "theme/Formatters.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui::tiles {

using theme::ColorPair;

// The theme colours the tiles read besides their zone's status colour.
struct TileColors {
    ColorPair accent;   // the active palette's accent
    ColorPair load;     // the active palette's load colour
    ColorPair battery;  // the theme colour of the key "battery"
    ColorPair disk;     // the theme colour of the key "disk"
    ColorPair memory;   // the theme colour of the key "memory"

    static TileColors from(const theme::ThemeService& theme);
    // The built-in "tide" palette, for tests and previews.
    static TileColors tide();
};

// The fixed warning colours and the desktop's standard red, orange and green.
ColorPair amber();
ColorPair red();
ColorPair systemRed();
ColorPair systemOrange();
ColorPair systemGreen();

// A colour as a tile paints it: a fixed colour, or one of the text roles of the desktop style,
// each at an opacity.
struct Tint {
    enum class Role { fixed, primary, secondary, tertiary };
    Role role = Role::fixed;
    ColorPair color;
    double opacity = 1;

    static Tint of(const ColorPair& c, double opacity = 1) { return {Role::fixed, c, opacity}; }
    static Tint primary(double opacity = 1) { return {Role::primary, {}, opacity}; }
    static Tint secondary(double opacity = 1) { return {Role::secondary, {}, opacity}; }
    static Tint tertiary(double opacity = 1) { return {Role::tertiary, {}, opacity}; }
    bool operator==(const Tint&) const = default;
};

// A labelled fraction row (legend rows, bar rows, cells) with its colour.
struct FractionRow {
    QString label;
    double value = 0;
    Tint tint;
    bool operator==(const FractionRow&) const = default;
};

// formatBytes of an unsigned 64-bit count.
QString bytesText(uint64_t count, theme::ByteUnits units);
// "%.2f" and friends in the C locale, whatever the user's locale (platform::formatFixed).
QString fixed(double value, int decimals);
// "<n> cores".
QString coresText(qsizetype count);

// ---- Processor and thermal --------------------------------------------------------------

using theme::thermalWord;
ColorPair thermalColor(engine::ThermalLevel level, const TileColors& colors);
// The filled part of the thermal ring: never empty.
double thermalRingFraction(engine::ThermalLevel level);

// Legend rows of the ring style and bar rows of the bar style.
std::vector<FractionRow> cpuLegendRows(const engine::CPUStats& cpu, const ColorPair& status);
std::vector<FractionRow> cpuBarRows(const engine::CPUStats& cpu, const ColorPair& status);

// Per-core cells.
QString coreCellLabel(qsizetype index);
ColorPair coreCellColor(double load, const ColorPair& status);
// The fill height of a core bar of the given track height: at least 2 points, no ceiling.
double coreBarHeight(double load, double trackHeight = 28);
inline const QString kPerCoreUnavailable =
    QStringLiteral("Per-core load unavailable on this platform.");

// The load style divides by the number of processors, 1 when the per-core reading is empty.
qsizetype loadCoreCount(const engine::CPUStats& cpu);
ColorPair loadAverageColor(double load, qsizetype cores, const ColorPair& status);

// Lines of the thermal tile.
QString thermalRingLoadText(double oneMinute);                    // "Load 3.14"
QString thermalMinimalLoadText(double oneMinute);                 // "Load  3.14"
QString thermalStateLoadText(const QString& label, double load);  // "1m  3.14"

// ---- Graphics ---------------------------------------------------------------------------

ColorPair gpuValueColor(double value, const ColorPair& status, const TileColors& colors);
QString gpuDisplayLabel(const QString& deviceLabel);  // "GPU" when empty
std::vector<FractionRow> gpuLegendRows(const engine::GPUStats& gpu, const ColorPair& status);
std::vector<FractionRow> gpuBarRows(const engine::GPUStats& gpu, const ColorPair& status);
std::vector<FractionRow> gpuWorkloadCells(const engine::GPUStats& gpu, const ColorPair& status);
inline const QString kGpuUtilizationUnavailable = QStringLiteral("Utilization unavailable");
inline const QString kGpuSplitUnavailable =
    QStringLiteral("Renderer/Tiler split unavailable on this GPU.");

// ---- Processes --------------------------------------------------------------------------

struct ProcessRow {
    int32_t pid = 0;
    QString name;
    double barFraction = 0;  // of the busiest listed process; the bar clamps it
    QString perCoreText;     // the share of one processor, one fraction digit
    QString memoryText;
    ColorPair loadColor;
    Tint ownerDot;
    bool divider = false;  // a divider follows the row
};

// The first four processes in the sampler's order.
std::vector<ProcessRow> processRows(const std::vector<engine::ProcessRecord>& processes,
                                    qsizetype processorCount, const TileColors& colors,
                                    theme::ByteUnits units);
ColorPair processLoadColor(double cpuPercent, const TileColors& colors);
// What a figure or list shows before its record has been read.
inline const QString kSampling = QStringLiteral("Sampling…");
inline const QString kNotRead = QStringLiteral("\u2014");

// ---- Memory -----------------------------------------------------------------------------

enum class MemoryStyle { ring, bar, breakdown };
struct MemoryPart {
    QString label;
    uint64_t bytes = 0;
    double fraction = 0;  // of the total; 0 without a total
    Tint tint;
};
// App, Wired, Compr and Free in the colours of the style.
std::vector<MemoryPart> memoryParts(const engine::MemoryStats& memory, MemoryStyle style,
                                    const ColorPair& status);
QString memoryUsedPercent(const engine::MemoryStats& memory);
QString memoryUsedOfTotal(const engine::MemoryStats& memory,
                          theme::ByteUnits units);  // "12 GB of 16 GB"
QString memoryTotalText(const engine::MemoryStats& memory,
                        theme::ByteUnits units);  // "16 GB total"

// ---- Disk -------------------------------------------------------------------------------

double diskUsedFraction(const engine::DiskStats& disk);
ColorPair diskColor(double usedFraction, const TileColors& colors);
struct DiskTexts {
    QString percent;
    QString used;         // ring style, first line
    QString ofTotal;      // "of 500 GB"
    QString free;         // "100 GB free"
    QString freeOfTotal;  // "100 GB free of 500 GB"
};
DiskTexts diskTexts(const engine::DiskVolume& volume, theme::ByteUnits units);
inline const QString kNoVolume = QStringLiteral("No volume");

// ---- Network ----------------------------------------------------------------------------

double networkBarScale(const engine::NetworkStats& network);
QString connectionWord(engine::ConnectionType type);
QString connectionSymbol(engine::ConnectionType type);
// The connection line: "<interface> · <Type>" and, offline, a red "· Offline".
struct ConnectionLine {
    std::optional<QString> interfaceName;
    QString typeWord;
    bool offline = false;
};
// Before the network has been read (`read` false): no interface, "Sampling…" and not offline.
ConnectionLine connectionLine(const engine::NetworkStats& network, bool read = true);

// ---- Battery ----------------------------------------------------------------------------

ColorPair batteryColor(const engine::BatteryStats& battery, const TileColors& colors);
QString batteryStatusLine(const engine::BatteryStats& battery);
ColorPair batteryHealthColor(double health, const TileColors& colors);
inline const QString kNoBattery = QStringLiteral("No battery");
inline const QString kHealthUnavailable = QStringLiteral("Maximum capacity unavailable");

// ---- Energy -----------------------------------------------------------------------------

QString powerSourceLabel(engine::BatteryState state);
QString wattNumber(double watts);  // "%.1f"; the "W" is a separate text
struct StatCell {
    QString label;
    QString value;
    Tint tint;
    bool operator==(const StatCell&) const = default;
};
// The figures of a record not read yet (`cpuRead`: power, thermal state and load;
// `batteryRead`: the battery's) read "—", the thermal state "Sampling…", in the grey of a tint
// that tells nothing.
std::vector<StatCell> energyStatCells(double watts, const engine::BatteryStats& battery,
                                      const engine::CPUStats& cpu, const ColorPair& status,
                                      const TileColors& colors, bool cpuRead = true,
                                      bool batteryRead = true);

struct PortRow {
    QString id;
    QString name;
    bool allocated = false;
    QString valueText;  // "4.50 W", or "PD" without an allocation
};
struct PortsView {
    QString totalWatts;  // "%.1f" of the external devices' allocations, "—" before the first read
    std::optional<QString> capacityLine;     // "Port supplies up to 60 W"
    std::optional<QString> message;          // "Reading ports…" or "No external devices"
    std::vector<PortRow> rows;               // at most three
    std::optional<QString> moreLine;         // "+2 more"
    std::optional<QString> unallocatedLine;  // "2 PD devices — charging draw not exposed"
};
PortsView portsView(const engine::PortPowerStats& ports);

}  // namespace velnor::ui::tiles
