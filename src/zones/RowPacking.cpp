/*
 * Lays dashboard tiles out in rows of one to three slots. The container width gives the slot
 * count, stored settings give each tile a size, the size becomes a span capped at the row, and
 * packRowIndexes() groups the spans into rows of input indexes. packRows() runs the steps from
 * sizes to rows and maps the indexes back to tiles. The width functions at the end turn slots and
 * spans into lengths. Nothing is kept between calls, so a changed width or setting means packing
 * again.
 */
#include "zones/RowPacking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "zones/DashboardLayout.h"

namespace velnor::dashboard {

int slotsPerRow(double containerWidth) {
    // Written as a negated test so that NaN, which fails every comparison, also counts as not
    // measured.
    if (!(containerWidth > 0))
        return 3;
    if (containerWidth < 500)
        return 1;
    if (containerWidth < 760)
        return 2;
    return 3;
}

TileSize tileSizeFor(const DashboardTile& tile, const QString& tileSizesRaw) {
    std::optional<QString> value = firstValueFor(tileSizesRaw, tile.id);
    if (!value)
        value = firstValueFor(tileSizesRaw, toRaw(tile.zone));
    if (value) {
        if (auto size = sizeFromRaw(*value))
            return *size;
    }
    return defaultTileSize(tile.zone);
}

TileSizeLookup::TileSizeLookup(const QString& tileSizesRaw) {
    for (auto& [key, value] : parseKeyValuePieces(tileSizesRaw)) {
        // The first of several entries with the same key must win; a plain insert would let the
        // last one replace it.
        if (!firstValues_.contains(key))
            firstValues_.insert(key, value);
    }
}

TileSize TileSizeLookup::sizeFor(const DashboardTile& tile) const {
    auto it = firstValues_.constFind(tile.id);
    if (it == firstValues_.cend())
        it = firstValues_.constFind(toRaw(tile.zone));
    if (it != firstValues_.cend()) {
        if (auto size = sizeFromRaw(*it))
            return *size;
    }
    return defaultTileSize(tile.zone);
}

int spanFor(TileSize size, int slotsPerRow) {
    // The inner max keeps the upper bound at 1 or more, because std::clamp needs its low bound not
    // to exceed its high one. A full tile of 3 slots in a 2-slot row gets span 2.
    return std::clamp(slotCount(size), 1, std::max(1, slotsPerRow));
}

QList<DashboardTile> visibleTiles(const QList<DashboardTile>& tiles,
                                  engine::BatteryState batteryState) {
    if (batteryState != engine::BatteryState::notInstalled)
        return tiles;
    QList<DashboardTile> visible;
    visible.reserve(tiles.size());
    for (const DashboardTile& tile : tiles) {
        if (tile.zone != DashboardZone::battery)
            visible.append(tile);
    }
    return visible;
}

QList<QList<int>> packRowIndexes(const QList<int>& spans, int slotsPerRow) {
    // The cap of 3 matches the three queues in bySpan; a larger row would index past them.
    const int n = std::clamp(slotsPerRow, 1, 3);
    // One queue of remaining tiles per span. A tile skipped during a row's scan did not fit a
    // larger remainder, so it cannot fit a smaller one: the next tile a row takes is always the
    // earliest remaining tile among the spans that still fit, i.e. a queue front.
    std::array<std::deque<int>, 3> bySpan;
    for (int i = 0; i < spans.size(); ++i)
        bySpan[static_cast<size_t>(std::clamp(spans[i], 1, n) - 1)].push_back(i);

    // Takes the tile with the lowest index among the fronts of the queues up to maxSpan and
    // removes it from its queue, or returns -1 when those queues are empty.
    auto earliest = [&](int maxSpan) -> int {
        int best = -1;
        int bestSpan = 0;
        for (int s = 1; s <= maxSpan; ++s) {
            const auto& queue = bySpan[static_cast<size_t>(s - 1)];
            if (!queue.empty() && (best < 0 || queue.front() < best)) {
                best = queue.front();
                bestSpan = s;
            }
        }
        if (best >= 0)
            bySpan[static_cast<size_t>(bestSpan - 1)].pop_front();
        return best;
    };

    QList<QList<int>> rows;
    // Spans 2, 2, 1, 1 in 3 slots: tile 0 opens a row and leaves 1 slot, tile 1 does not fit, tile
    // 2 does. Tile 1 then opens the next row and takes tile 3, giving {0, 2} and {1, 3}.
    for (int first = earliest(n); first >= 0; first = earliest(n)) {
        QList<int> row{first};
        int used = std::clamp(spans[first], 1, n);
        while (used < n) {
            const int next = earliest(n - used);
            if (next < 0)
                break;
            row.append(next);
            used += std::clamp(spans[next], 1, n);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<QList<DashboardTile>> packRows(const QList<DashboardTile>& tiles, const QString& tileSizesRaw,
                                     int slotsPerRow) {
    QList<int> spans;
    spans.reserve(tiles.size());
    const TileSizeLookup lookup(tileSizesRaw);
    for (const DashboardTile& tile : tiles)
        spans.append(spanFor(lookup.sizeFor(tile), slotsPerRow));
    QList<QList<DashboardTile>> rows;
    for (const QList<int>& indexes : packRowIndexes(spans, slotsPerRow)) {
        QList<DashboardTile> row;
        row.reserve(indexes.size());
        for (int i : indexes)
            row.append(tiles[i]);
        rows.append(std::move(row));
    }
    return rows;
}

double slotWidth(double width, int totalSlots, double spacing) {
    const int t = std::max(1, totalSlots);
    // There is one gap fewer than slots: a width of 400 with 3 slots and spacing 14 gives (400 -
    // 28) / 3 = 124.
    const double w = (width - (t - 1) * spacing) / t;
    return std::isnan(w) || w < 0 ? 0 : w;
}

double spanWidth(int span, double slotWidth, double spacing) {
    const int s = std::max(1, span);
    // A span also covers the gaps inside it, so 2 slots of 124 with spacing 14 are 262 wide.
    return s * slotWidth + (s - 1) * spacing;
}

}  // namespace velnor::dashboard
