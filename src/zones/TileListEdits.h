#pragma once

// The list operations behind editing the dashboard: reordering by drag and drop, removing,
// adding and bringing back tiles. The store variants write every change at once.

#include <QList>
#include <QString>
#include <functional>

#include "engine/Stats.h"
#include "zones/DashboardLayout.h"
#include "zones/DashboardModel.h"

namespace velnor::dashboard {

// Moves the one tile at `from` so that it ends at index `to`; the tiles between shift by one
// towards `from`. Out-of-range or equal indexes change nothing. Returns whether the list changed.
bool moveTile(QList<DashboardTile>& tiles, qsizetype from, qsizetype to);

// What entering the drop target of `target` does while the tile with id `draggingId` is dragged
// (an empty id: nothing is dragged): the first tile with that id takes the place of the first
// tile equal to `target`. Nothing changes when either is missing or they are the same tile.
bool applyDropEntered(QList<DashboardTile>& tiles, const QString& draggingId,
                      const DashboardTile& target);

// The list without every tile whose id is `id` (ids may repeat), the others in order.
QList<DashboardTile> withoutTile(const QList<DashboardTile>& tiles, const QString& id);

// The zones the add-widget grid offers: all zones in their natural order, without the battery
// while the machine has none.
QList<DashboardZone> offeredZones(engine::BatteryState batteryState);

// The zones the "hiddenZones" setting lists, in the natural zone order, each once; names that are
// no zone are left out.
QList<DashboardZone> listedHiddenZones(const QString& hiddenZonesRaw);

// Store operations. Each writes what it changes at once.

// Removes every tile with the tile's id and hides each zone that has no tile left. The tile's
// width and style entries stay.
void removeTile(DashboardLayoutStore& store, const DashboardTile& tile);
// Appends a tile of `zone` with a fresh id, first bringing the zone back when it is hidden.
// Returns the new tile.
DashboardTile addTile(DashboardLayoutStore& store, DashboardZone zone,
                      const std::function<QString()>& newId = randomTileId);
// The hidden-tiles strip's action: drops the zone from the hidden zones, then adds a tile.
DashboardTile unhideZone(DashboardLayoutStore& store, DashboardZone zone,
                         const std::function<QString()>& newId = randomTileId);
// The drop rule on the stored list; returns whether the order changed (and was saved).
bool dropEntered(DashboardLayoutStore& store, const QString& draggingId,
                 const DashboardTile& target);

}  // namespace velnor::dashboard
