/*
 * Builds the content widget for one dashboard tile from its zone and stored style. The processes
 * list has a class of its own, while the other zones share ZoneContent, whose column the zone's
 * builder fills. The stored style is first narrowed to one the zone offers, because both the
 * card's geometry and the builder depend on it.
 */
#include "features/dashboard/view/tiles/ZoneTiles.h"

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/tiles/ZoneContent.h"

namespace velnor::ui {

using dashboard::DashboardZone;
using dashboard::TileStyleVariant;

TileStyleVariant effectiveTileStyle(DashboardZone zone, TileStyleVariant s) {
    using S = TileStyleVariant;
    // Holds the requested style by value and tests it against a zone's list. A ring stored for the
    // network, for example, is not in that zone's list, so dual is drawn.
    auto offered = [s](std::initializer_list<S> styles) {
        return std::find(styles.begin(), styles.end(), s) != styles.end();
    };
    switch (zone) {
        case DashboardZone::cpu:
            return offered({S::ring, S::bar, S::spark, S::cores, S::load, S::minimal}) ? s
                                                                                       : S::ring;
        case DashboardZone::thermal:
            return offered({S::ring, S::state, S::minimal}) ? s : S::ring;
        case DashboardZone::gpu:
            return offered({S::ring, S::bar, S::spark, S::workload, S::minimal}) ? s : S::ring;
        case DashboardZone::memory:
            return offered({S::ring, S::bar, S::breakdown, S::minimal}) ? s : S::ring;
        case DashboardZone::disk:
            return offered({S::ring, S::bar, S::minimal}) ? s : S::ring;
        case DashboardZone::network:
            return offered({S::dual, S::bar, S::interface, S::minimal}) ? s : S::dual;
        case DashboardZone::battery:
            return offered({S::ring, S::bar, S::health, S::minimal}) ? s : S::ring;
        case DashboardZone::energy:
            return offered({S::spark, S::stats, S::ports, S::minimal}) ? s : S::spark;
        case DashboardZone::processes:
            break;
    }
    // Reached by the processes zone, whose content ignores the style.
    return S::minimal;
}

TileContent* makeZoneTileContent(const dashboard::DashboardTile& tile, TileStyleVariant stored,
                                 dashboard::TileSize, const TileEnvironment& env) {
    if (tile.zone == DashboardZone::processes)
        return new ProcessesTileContent(env);
    const TileStyleVariant style = effectiveTileStyle(tile.zone, stored);
    // The geometry is passed to the constructor, so it is settled before the content exists. The
    // network test must read the effective style, since that is the one its builder draws.
    const bool compact =
        tile.zone == DashboardZone::disk || tile.zone == DashboardZone::battery ||
        tile.zone == DashboardZone::thermal ||
        (tile.zone == DashboardZone::network && style == TileStyleVariant::interface);
    // No parent is given here, so the caller receives an object it has to place or delete.
    auto* content =
        new ZoneContent(tile.zone, compact ? CardGeometry::compact : CardGeometry::standard, env);
    switch (tile.zone) {
        case DashboardZone::cpu:
            buildCpuTile(content, style);
            break;
        case DashboardZone::thermal:
            buildThermalTile(content, style);
            break;
        case DashboardZone::gpu:
            buildGpuTile(content, style);
            break;
        case DashboardZone::memory:
            buildMemoryTile(content, style);
            break;
        case DashboardZone::disk:
            buildDiskTile(content, style);
            break;
        case DashboardZone::network:
            buildNetworkTile(content, style);
            break;
        case DashboardZone::battery:
            buildBatteryTile(content, style);
            break;
        case DashboardZone::energy:
            buildEnergyTile(content, style);
            break;
        case DashboardZone::processes:
            break;
    }
    // Has to follow the builder, which registers the steps that refresh() runs. Called earlier, it
    // would find none.
    content->refresh();
    return content;
}

}  // namespace velnor::ui
