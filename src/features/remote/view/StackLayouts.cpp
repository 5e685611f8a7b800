/*
 * Computes where the columns and the tile grid of the remote page put their items, lining up
 * visible edges instead of widget rectangles. visualOverhang() tells how far a widget draws past
 * its visible edge; StackLayout takes that room off when it measures and adds it back to the frame
 * it hands out, so shadows spill into gaps and margins. Both layouts do their arithmetic in
 * place(), which returns the total height with margins and moves widgets only when apply is true.
 */
#include "features/remote/view/StackLayouts.h"

#include <QWidget>
#include <cmath>

#include "kit/SoftTile.h"
#include "remote/RemoteScreenRules.h"

namespace velnor::remote {

QMargins visualOverhang(const QWidget* widget) {
    // A null widget, as from an item that holds no widget, fails both casts and gets zero margins.
    if (qobject_cast<const ui::SoftTile*>(widget))
        return ui::SoftTile::shadowMargins();
    if (const auto* overhang = dynamic_cast<const VisualOverhang*>(widget))
        return overhang->visualOverhang();
    return {};
}

ShadowRoomBox::ShadowRoomBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

QMargins ShadowRoomBox::visualOverhang() const {
    return ui::SoftTile::shadowMargins();
}

namespace {

QMargins overhangOf(const QLayoutItem* item) {
    return visualOverhang(item->widget());
}

}  // namespace

// --- StackLayout ---------------------------------------------------------------------------------

StackLayout::StackLayout(int gap, QWidget* parent) : ItemListLayout(parent), gap_(gap) {}

QSize StackLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : items())
        if (!item->isEmpty()) {
            const QMargins o = overhangOf(item);
            // Counts the visible width only; otherwise a card would ask for more than a plain row
            // of the same look.
            width = std::max(width, item->sizeHint().width() - o.left() - o.right());
        }
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize StackLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem* item : items())
        if (!item->isEmpty()) {
            const QMargins o = overhangOf(item);
            width = std::max(width, item->minimumSize().width() - o.left() - o.right());
        }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), 0};
}

int StackLayout::place(const QRect& rect, bool apply) const {
    const QRect inner = rect.marginsRemoved(contentsMargins());
    int y = inner.top();
    bool first = true;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        if (!first)
            y += gap_;
        first = false;
        const QMargins o = overhangOf(item);
        const int outerWidth = inner.width() + o.left() + o.right();
        // The item is measured at its outer width, then its shadow room comes off. With 10 of
        // overhang on each side and 300 inside, it is asked at 320; an answer of 70 leaves 50
        // visible, and y moves on by 50, not 70.
        const int height = ui::layoutItemHeight(item, outerWidth) - o.top() - o.bottom();
        if (apply) {
            const QRect frame(inner.left() - o.left(), y - o.top(), outerWidth,
                              height + o.top() + o.bottom());
            // Straight to the widget: the item would hold a card's frame inside the column.
            ui::placeLayoutItem(item, frame);
        }
        // An overhang taller than the item gives a negative height, which must not pull the next
        // item upwards.
        y += std::max(0, height);
    }
    const QMargins m = contentsMargins();
    return y - rect.top() + m.bottom();
}

// --- TileGridLayout ------------------------------------------------------------------------------

TileGridLayout::TileGridLayout(QWidget* parent) : ItemListLayout(parent) {}

QSize TileGridLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const int width = int(monitorscreen::kTileMaxWidth) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize TileGridLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return {int(monitorscreen::kTileMinWidth) + m.left() + m.right(), 0};
}

int TileGridLayout::place(const QRect& outer, bool apply) const {
    const QRect rect = outer.marginsRemoved(contentsMargins());
    const monitorscreen::GridColumns columns = monitorscreen::gridColumns(rect.width());
    // Rounded down so that the columns together never exceed the computed width; a negative width
    // gives side 0.
    const int side = std::max(0, int(std::floor(columns.width)));
    const int spacing = int(monitorscreen::kTileSpacing);
    int shown = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        // Hidden items are skipped before counting, so they leave no hole. With 3 columns, side
        // 180 and spacing 12, the fifth shown tile (index 4) lands in column 1, row 1, 192 right
        // of and below the corner.
        const int column = shown % columns.count;
        const int row = shown / columns.count;
        ++shown;
        if (!apply)
            continue;
        const QRect cell(rect.left() + column * (side + spacing),
                         rect.top() + row * (side + spacing), side, side);
        // Straight to the widget: a tile is square at the cell's size even where its content
        // would ask for more height.
        ui::placeLayoutItem(item, cell.marginsAdded(overhangOf(item)));
    }
    // Rounds up: 5 tiles in 3 columns make 2 rows, 2 * 180 + 12 = 372 high. Without tiles only the
    // margins remain, as rows - 1 would otherwise subtract a spacing.
    const int rows = (shown + columns.count - 1) / columns.count;
    const QMargins m = contentsMargins();
    return m.top() + (rows == 0 ? 0 : rows * side + (rows - 1) * spacing) + m.bottom();
}

}  // namespace velnor::remote
