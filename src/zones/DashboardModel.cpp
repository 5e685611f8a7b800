/*
 * Holds the fixed facts about zones, styles and sizes in tables indexed by enum value, and
 * converts between those enums and the names used in stored text. Going from enum to text is an
 * array access through row(); going back is a linear search whose index becomes the enum value.
 * Both directions therefore rest on each table having the same order as its enum.
 */
#include "zones/DashboardModel.h"

namespace velnor::dashboard {

namespace {

// The raw name is what stored layouts hold, so changing one makes existing entries for that zone
// unreadable; the other fields affect only display and defaults.
struct ZoneRow {
    const char* raw;
    const char* title;
    const char* cardTitle;
    const char* symbol;
    TileStyleVariant defaultStyle;
    TileSize defaultSize;
};

using S = TileStyleVariant;
using Z = TileSize;

// Rows must stand in the order of DashboardZone's values. Swapping two would give both zones each
// other's names and defaults without any compile error. This is not the order of tiles in the
// default layout.
constexpr std::array<ZoneRow, 9> kZoneRows{{
    {"cpu", "CPU", "CPU", "cpu", S::ring, Z::third},
    {"memory", "Memory", "MEMORY", "memorychip", S::bar, Z::third},
    {"network", "Network", "NETWORK", "wifi", S::bar, Z::twoThirds},
    {"disk", "Disk", "DISK", "internaldrive", S::minimal, Z::third},
    {"battery", "Battery", "BATTERY", "battery.75", S::ring, Z::third},
    {"thermal", "Thermal", "THERMAL", "thermometer.medium", S::ring, Z::third},
    {"energy", "Energy", "ENERGY", "bolt.fill", S::spark, Z::third},
    {"gpu", "GPU", "GPU", "display", S::ring, Z::third},
    {"processes", "Processes", "TOP PROCESSES", "list.bullet.rectangle", S::minimal, Z::full},
}};

struct StyleRow {
    const char* raw;
    const char* symbol;
    const char* menuTitle;
};

// The same rule holds here for TileStyleVariant: a new style needs its row at the position of its
// enum value.
constexpr std::array<StyleRow, 14> kStyleRows{{
    {"ring", "circle.dotted", "Ring + Stats"},
    {"bar", "chart.bar.xaxis", "Bar Chart"},
    {"spark", "waveform.path.ecg", "Sparkline"},
    {"minimal", "textformat.123", "Minimal"},
    {"dual", "rectangle.split.2x1", "Dual Column"},
    {"stats", "tablecells", "Stats Grid"},
    {"state", "info.circle", "Status"},
    {"cores", "square.grid.3x3.fill", "Per-Core Load"},
    {"load", "speedometer", "Load Averages"},
    {"breakdown", "chart.pie.fill", "Breakdown"},
    {"workload", "rectangle.split.2x1.fill", "Workload Split"},
    {"health", "heart.text.square", "Health"},
    {"interface", "antenna.radiowaves.left.and.right", "Interface"},
    {"ports", "powerplug.fill", "Allocated Ports"},
}};

// Ordered by TileSize's values, not by width: "single" comes after "full".
constexpr std::array<const char*, 6> kSizeRaw{"third",  "twoThirds", "full",
                                              "single", "half",      "fiveSixths"};

// No range check is made, so the value must be a real enumerator; one cast from an arbitrary
// number could read past the table.
const ZoneRow& row(DashboardZone zone) {
    return kZoneRows[static_cast<size_t>(zone)];
}
const StyleRow& row(TileStyleVariant style) {
    return kStyleRows[static_cast<size_t>(style)];
}

}  // namespace

QString toRaw(DashboardZone zone) {
    return QString::fromLatin1(row(zone).raw);
}
QString toRaw(TileStyleVariant style) {
    return QString::fromLatin1(row(style).raw);
}
QString toRaw(TileSize size) {
    return QString::fromLatin1(kSizeRaw[static_cast<size_t>(size)]);
}

// The match is exact, including case and blanks: "cpu" is found, "CPU" and " cpu" are not.
std::optional<DashboardZone> zoneFromRaw(const QString& raw) {
    for (size_t i = 0; i < kZoneRows.size(); ++i) {
        if (raw == QLatin1String(kZoneRows[i].raw))
            return static_cast<DashboardZone>(i);
    }
    return std::nullopt;
}

std::optional<TileStyleVariant> styleFromRaw(const QString& raw) {
    for (size_t i = 0; i < kStyleRows.size(); ++i) {
        if (raw == QLatin1String(kStyleRows[i].raw))
            return static_cast<TileStyleVariant>(i);
    }
    return std::nullopt;
}

std::optional<TileSize> sizeFromRaw(const QString& raw) {
    for (size_t i = 0; i < kSizeRaw.size(); ++i) {
        if (raw == QLatin1String(kSizeRaw[i]))
            return static_cast<TileSize>(i);
    }
    return std::nullopt;
}

QString zoneTitle(DashboardZone zone) {
    return QString::fromLatin1(row(zone).title);
}
QString zoneCardTitle(DashboardZone zone) {
    return QString::fromLatin1(row(zone).cardTitle);
}
QString zoneSymbolName(DashboardZone zone) {
    return QString::fromLatin1(row(zone).symbol);
}

// Indexed like kZoneRows, so both must change together. Each list contains its zone's default
// style, though not always first: Memory defaults to bar, listed second. Reading a stored style
// does not consult this list, so a style not offered for a zone is still accepted there.
const QList<TileStyleVariant>& zoneStyleVariants(DashboardZone zone) {
    static const std::array<QList<TileStyleVariant>, 9> offered{{
        {S::ring, S::bar, S::spark, S::cores, S::load, S::minimal},
        {S::ring, S::bar, S::breakdown, S::minimal},
        {S::dual, S::bar, S::interface, S::minimal},
        {S::ring, S::bar, S::minimal},
        {S::ring, S::bar, S::health, S::minimal},
        {S::ring, S::state, S::minimal},
        {S::spark, S::stats, S::ports, S::minimal},
        {S::ring, S::bar, S::spark, S::workload, S::minimal},
        {S::minimal},
    }};
    return offered[static_cast<size_t>(zone)];
}

TileStyleVariant defaultStyleVariant(DashboardZone zone) {
    return row(zone).defaultStyle;
}
TileSize defaultTileSize(DashboardZone zone) {
    return row(zone).defaultSize;
}

QString styleSymbolName(TileStyleVariant style) {
    return QString::fromLatin1(row(style).symbol);
}
QString styleMenuTitle(TileStyleVariant style) {
    return QString::fromLatin1(row(style).menuTitle);
}

// Six sizes share three widths: single counts like third, half like twoThirds and fiveSixths like
// full.
int slotCount(TileSize size) {
    switch (size) {
        case TileSize::third:
        case TileSize::single:
            return 1;
        case TileSize::twoThirds:
        case TileSize::half:
            return 2;
        case TileSize::full:
        case TileSize::fiveSixths:
            return 3;
    }
    // Reached only for a value outside the enum. Having no default label lets compilers warn when
    // a new size is not handled above.
    return 1;
}

// Mixes id and zone, so tiles that agree in both get the same hash for the same seed.
size_t qHash(const DashboardTile& tile, size_t seed) noexcept {
    return qHashMulti(seed, tile.id, toRaw(tile.zone));
}

// Each option's number equals slotCount of its size. A stored "half" has no option of its own but
// shares the 2 of "2/3".
const std::array<WidthOption, 3>& widthOptions() {
    static const std::array<WidthOption, 3> options{{
        {1, QStringLiteral("1/3"), QStringLiteral("rectangle.split.3x1.fill"), TileSize::third},
        {2, QStringLiteral("2/3"), QStringLiteral("rectangle.split.2x1.fill"), TileSize::twoThirds},
        {3, QStringLiteral("Full"), QStringLiteral("rectangle.fill"), TileSize::full},
    }};
    return options;
}

}  // namespace velnor::dashboard
