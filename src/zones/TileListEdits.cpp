/*
 * Edits the dashboard's tile list in two layers: plain list functions that compute a result, and
 * store functions that read the stored list, apply an edit and write it back. Hidden zones are
 * stored apart from the tiles, so removing or adding a tile has to update both. Ids may repeat,
 * which is why removal works on all matches while a drag moves the first one.
 */
#include "zones/TileListEdits.h"

namespace velnor::dashboard {

bool moveTile(QList<DashboardTile>& tiles, qsizetype from, qsizetype to) {
    if (from == to || from < 0 || to < 0 || from >= tiles.size() || to >= tiles.size())
        return false;
    // Moving index 0 to 2 in A, B, C, D gives B, C, A, D.
    tiles.move(from, to);
    return true;
}

bool applyDropEntered(QList<DashboardTile>& tiles, const QString& draggingId,
                      const DashboardTile& target) {
    if (draggingId.isEmpty())
        return false;
    qsizetype from = -1;
    qsizetype to = -1;
    // One pass finds both positions and stops once both are set. The dragged tile is matched by id
    // alone, the target by id and zone.
    for (qsizetype i = 0; i < tiles.size() && (from < 0 || to < 0); ++i) {
        const DashboardTile& tile = tiles.at(i);
        if (from < 0 && tile.id == draggingId)
            from = i;
        if (to < 0 && tile == target)
            to = i;
    }
    if (from < 0 || to < 0)
        return false;
    // When both searches end on the same tile, moveTile() sees equal indexes and returns false.
    return moveTile(tiles, from, to);
}

QList<DashboardTile> withoutTile(const QList<DashboardTile>& tiles, const QString& id) {
    QList<DashboardTile> kept;
    kept.reserve(tiles.size());
    for (const DashboardTile& tile : tiles) {
        if (tile.id != id)
            kept.append(tile);
    }
    return kept;
}

QList<DashboardZone> offeredZones(engine::BatteryState batteryState) {
    QList<DashboardZone> zones;
    for (DashboardZone zone : kAllZones) {
        if (zone == DashboardZone::battery && batteryState == engine::BatteryState::notInstalled)
            continue;
        zones.append(zone);
    }
    return zones;
}

QList<DashboardZone> listedHiddenZones(const QString& hiddenZonesRaw) {
    const QSet<DashboardZone> hidden = parseHiddenZones(hiddenZonesRaw);
    QList<DashboardZone> zones;
    // Walking the fixed zone list rather than the set gives a stable order, since a QSet has none.
    for (DashboardZone zone : kAllZones) {
        if (hidden.contains(zone))
            zones.append(zone);
    }
    return zones;
}

void removeTile(DashboardLayoutStore& store, const DashboardTile& tile) {
    // The old list is still needed after the write, to learn the zones of the removed tiles.
    const QList<DashboardTile> before = store.tiles();
    const QList<DashboardTile> kept = withoutTile(before, tile.id);
    store.setTiles(kept);
    // Every zone left without a tile is hidden; with a repeated id that may be more than the
    // tile's own zone, which would otherwise come back on the next load.
    QSet<DashboardZone> emptied{tile.zone};
    for (const DashboardTile& removed : before) {
        if (removed.id == tile.id)
            emptied.insert(removed.zone);
    }
    // A zone that still has a tile stays visible. If id x is used by a cpu and a gpu tile and y is
    // another cpu tile, removing x hides gpu only.
    for (const DashboardTile& other : kept)
        emptied.remove(other.zone);
    if (emptied.isEmpty())
        return;
    // United with the stored set so that zones hidden earlier stay hidden.
    store.setHiddenZones(store.hiddenZones().unite(emptied));
}

DashboardTile addTile(DashboardLayoutStore& store, DashboardZone zone,
                      const std::function<QString()>& newId) {
    QSet<DashboardZone> hidden = store.hiddenZones();
    // remove() reports whether the zone was in the set, so the setting is written only when it
    // changes.
    if (hidden.remove(zone))
        store.setHiddenZones(hidden);
    // An empty newId function falls back to the random id, as calling it would throw.
    const DashboardTile tile{newId ? newId() : randomTileId(), zone};
    QList<DashboardTile> tiles = store.tiles();
    tiles.append(tile);
    store.setTiles(tiles);
    return tile;
}

DashboardTile unhideZone(DashboardLayoutStore& store, DashboardZone zone,
                         const std::function<QString()>& newId) {
    QSet<DashboardZone> hidden = store.hiddenZones();
    hidden.remove(zone);
    store.setHiddenZones(hidden);
    return addTile(store, zone, newId);
}

bool dropEntered(DashboardLayoutStore& store, const QString& draggingId,
                 const DashboardTile& target) {
    QList<DashboardTile> tiles = store.tiles();
    // applyDropEntered() works on a local copy, so a drop without effect leaves the store
    // unwritten.
    if (!applyDropEntered(tiles, draggingId, target))
        return false;
    store.setTiles(tiles);
    return true;
}

}  // namespace velnor::dashboard
