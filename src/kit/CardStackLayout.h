#pragma once

#include <QLayout>
#include <QList>

namespace velnor::ui {

// Lays cards out one after another, down (each across the full width) or across (equal widths,
// each the full height, or each its own height at the top with setOwnHeightsAcross). Cards on a
// SoftTile keep room for their shadows inside their edges, so the space between two cards and
// the margins around them may be negative: they count from the tiles themselves. Hidden cards
// take no room. Down, spare height goes to the cards added with a stretch.
class CardStackLayout final : public QLayout {
public:
    CardStackLayout(Qt::Orientation orientation, int spacing, QMargins margins,
                    QWidget* parent = nullptr);
    ~CardStackLayout() override;

    void addCard(QWidget* card, bool stretch = false);
    // Across: each card as tall as its content at the row's top, instead of the row's height.
    void setOwnHeightsAcross(bool own);
    // Takes every item out (the widgets stay with their parent).
    void clear();

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Entry {
        QLayoutItem* item;
        bool stretch;
    };
    QList<Entry> shown() const;

    Qt::Orientation orientation_;
    int spacing_;
    QMargins margins_;
    bool ownHeights_ = false;
    QList<Entry> items_;
};

}  // namespace velnor::ui
