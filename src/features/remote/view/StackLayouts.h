#pragma once

#include <QWidget>

#include "kit/ItemListLayout.h"

namespace velnor::remote {

// A widget whose drawing reaches beyond its visible edge (cards it holds cast shadows).
class VisualOverhang {
public:
    virtual ~VisualOverhang() = default;
    virtual QMargins visualOverhang() const = 0;
};

// The room a widget's drawing takes beyond what it shows as its edge: a card background's shadow
// margins, what a VisualOverhang widget tells, nothing for other widgets. The layouts below line
// up the visible edges.
QMargins visualOverhang(const QWidget* widget);

// A plain container of cards whose shadows must not be cut at its edges: it reaches a card's
// shadow room beyond its visible edge on every side, and its layout (given with
// setContentsMargins of that room) keeps the content inside.
class ShadowRoomBox final : public QWidget, public VisualOverhang {
public:
    explicit ShadowRoomBox(QWidget* parent = nullptr);
    QMargins visualOverhang() const override;
};

// A column of items stretched to its full width, `gap` apart between the visible edges of
// neighbours (cards line up with plain rows though their shadows reach further). Hidden items
// take no room and no gap.
class StackLayout final : public ui::ItemListLayout {
public:
    explicit StackLayout(int gap, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int place(const QRect& rect, bool apply) const override;

    int gap_;
};

// The adaptive grid of square device tiles: as many columns as fit, each 170 to 200 points wide,
// 12 points apart both ways, filled row by row from the top-leading corner.
class TileGridLayout final : public ui::ItemListLayout {
public:
    explicit TileGridLayout(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int place(const QRect& rect, bool apply) const override;
};

}  // namespace velnor::remote
