#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velnor::dashboard {

// What a dashboard tile shows. The declaration order is the zones' natural order: every zone
// list that is not the user's own follows it.
enum class DashboardZone { cpu, memory, network, disk, battery, thermal, energy, gpu, processes };

inline constexpr std::array<DashboardZone, 9> kAllZones{
    DashboardZone::cpu,    DashboardZone::memory,  DashboardZone::network,
    DashboardZone::disk,   DashboardZone::battery, DashboardZone::thermal,
    DashboardZone::energy, DashboardZone::gpu,     DashboardZone::processes};

// The visual styles a tile can take. Raw values are stored and shared with the remote monitor
// screen: never change them.
enum class TileStyleVariant {
    ring,
    bar,
    spark,
    minimal,
    dual,
    stats,
    state,
    cores,
    load,
    breakdown,
    workload,
    health,
    interface,
    ports
};

inline constexpr std::array<TileStyleVariant, 14> kAllStyleVariants{
    TileStyleVariant::ring,      TileStyleVariant::bar,      TileStyleVariant::spark,
    TileStyleVariant::minimal,   TileStyleVariant::dual,     TileStyleVariant::stats,
    TileStyleVariant::state,     TileStyleVariant::cores,    TileStyleVariant::load,
    TileStyleVariant::breakdown, TileStyleVariant::workload, TileStyleVariant::health,
    TileStyleVariant::interface, TileStyleVariant::ports};

// Stored tile widths. The width picker writes third, twoThirds and full; the other three come
// from older layouts and count the same slots.
enum class TileSize { third, twoThirds, full, single, half, fiveSixths };

inline constexpr std::array<TileSize, 6> kAllTileSizes{TileSize::third, TileSize::twoThirds,
                                                       TileSize::full,  TileSize::single,
                                                       TileSize::half,  TileSize::fiveSixths};

// Raw values: the case name. The readers match exactly (case-sensitive, nothing trimmed).
QString toRaw(DashboardZone zone);
QString toRaw(TileStyleVariant style);
QString toRaw(TileSize size);
std::optional<DashboardZone> zoneFromRaw(const QString& raw);
std::optional<TileStyleVariant> styleFromRaw(const QString& raw);
std::optional<TileSize> sizeFromRaw(const QString& raw);

// Per-zone tables.
QString zoneTitle(DashboardZone zone);       // "CPU", "Memory", ...
QString zoneCardTitle(DashboardZone zone);   // "CPU", "MEMORY", ..., "TOP PROCESSES"
QString zoneSymbolName(DashboardZone zone);  // symbol name, see platform/gui/Symbols.h
// The styles the zone offers, in menu order.
const QList<TileStyleVariant>& zoneStyleVariants(DashboardZone zone);
TileStyleVariant defaultStyleVariant(DashboardZone zone);
TileSize defaultTileSize(DashboardZone zone);

QString styleSymbolName(TileStyleVariant style);
// The style menu's title for a style ("Ring + Stats", "Bar Chart", ...).
QString styleMenuTitle(TileStyleVariant style);

// Row slots a width covers: 1, 2 or 3.
int slotCount(TileSize size);

// One placed tile. Ids are not guaranteed unique: an imported layout may repeat them.
struct DashboardTile {
    QString id;
    DashboardZone zone = DashboardZone::cpu;

    bool operator==(const DashboardTile&) const = default;
};

size_t qHash(const DashboardTile& tile, size_t seed = 0) noexcept;

// The width picker's options, in order: 1 "1/3", 2 "2/3", 3 "Full".
struct WidthOption {
    int slotCount;
    QString label;
    QString icon;
    TileSize size;
};
const std::array<WidthOption, 3>& widthOptions();

}  // namespace velnor::dashboard
