#pragma once

#include <QHash>
#include <QList>
#include <functional>

#include "engine/Stats.h"
#include "zones/DashboardModel.h"

namespace velnor::dashboard {

// Gap between neighbouring slots and between rows, in points.
inline constexpr int kSlotSpacing = 14;

// Slots in a row for the dashboard's measured width: 3 before it is measured (0 or less), 1
// below 500, 2 below 760, else 3.
int slotsPerRow(double containerWidth);

// A tile's stored width from the "tileSizes" setting: its own entry, else its zone's entry (an
// entry naming no size gives the zone default at once), else the zone default.
TileSize tileSizeFor(const DashboardTile& tile, const QString& tileSizesRaw);
// The "tileSizes" setting parsed once, for sizing many tiles in one pass; answers as
// tileSizeFor().
class TileSizeLookup {
public:
    explicit TileSizeLookup(const QString& tileSizesRaw);
    TileSize sizeFor(const DashboardTile& tile) const;

private:
    QHash<QString, QString> firstValues_;
};

// Slots covered in a row of `slotsPerRow` slots.
int spanFor(TileSize size, int slotsPerRow);

// The tiles that are drawn: all but the battery tiles while the machine has no battery.
QList<DashboardTile> visibleTiles(const QList<DashboardTile>& tiles,
                                  engine::BatteryState batteryState);

// Packs tiles into rows of `slotsPerRow` slots: each row opens with the first remaining tile
// and takes, in order, every later tile that still fits. `spans` holds each tile's span (capped at
// the row). Returns rows of indexes into the input.
QList<QList<int>> packRowIndexes(const QList<int>& spans, int slotsPerRow);
QList<QList<DashboardTile>> packRows(const QList<DashboardTile>& tiles, const QString& tileSizesRaw,
                                     int slotsPerRow);

// Slot geometry of a row `width` wide: slot width (0 when negative) and a span's width.
double slotWidth(double width, int totalSlots, double spacing = kSlotSpacing);
double spanWidth(int span, double slotWidth, double spacing = kSlotSpacing);

}  // namespace velnor::dashboard
