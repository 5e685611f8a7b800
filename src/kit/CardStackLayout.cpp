/*
 * Sizes and places a list of layout items in a column or a row. Both measuring and placing start
 * from shown(), so empty items count neither for height nor for spacing. Heights come from
 * layoutItemHeight at the width an item will get, and setGeometry repeats the width arithmetic of
 * heightForWidth: a change to one needs the same change in the other. Changes to the list call
 * invalidate(), so that the layout is measured again.
 */
#include "kit/CardStackLayout.h"

#include <QWidget>
#include <algorithm>

#include "kit/ItemListLayout.h"

namespace velnor::ui {

CardStackLayout::CardStackLayout(Qt::Orientation orientation, int spacing, QMargins margins,
                                 QWidget* parent)
    : QLayout(parent), orientation_(orientation), spacing_(spacing), margins_(margins) {
    // The margins are applied by hand from margins_, so the base class must add none of its own.
    QLayout::setContentsMargins(0, 0, 0, 0);
}

CardStackLayout::~CardStackLayout() {
    clear();
}

void CardStackLayout::addCard(QWidget* card, bool stretch) {
    // Parents the card to the widget this layout serves; the layout itself owns only the
    // QWidgetItem.
    addChildWidget(card);
    items_.append({new QWidgetItem(card), stretch});
    invalidate();
}

void CardStackLayout::setOwnHeightsAcross(bool own) {
    if (ownHeights_ == own)
        return;
    ownHeights_ = own;
    invalidate();
}

void CardStackLayout::clear() {
    for (const Entry& e : items_)
        delete e.item;
    items_.clear();
    invalidate();
}

void CardStackLayout::addItem(QLayoutItem* item) {
    items_.append({item, false});
    invalidate();
}

QLayoutItem* CardStackLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* CardStackLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    invalidate();
    // Ownership of the item passes to the caller, so clear() will no longer delete it.
    return items_.takeAt(index).item;
}

QList<CardStackLayout::Entry> CardStackLayout::shown() const {
    QList<Entry> list;
    for (const Entry& e : items_)
        if (!e.item->isEmpty())
            list.append(e);
    return list;
}

int CardStackLayout::heightForWidth(int width) const {
    const QList<Entry> list = shown();
    if (list.isEmpty())
        return 0;
    const int inner = std::max(0, width - margins_.left() - margins_.right());
    int height = 0;
    if (orientation_ == Qt::Vertical) {
        for (const Entry& e : list)
            height += layoutItemHeight(e.item, inner);
        height += spacing_ * int(list.size() - 1);
    } else {
        const int n = int(list.size());
        // Three cards in 320 with spacing 10 get (320 - 20) / 3 = 100 each; the row is as high as
        // the tallest of them at that width.
        const int each = std::max(0, (inner - spacing_ * (n - 1)) / n);
        for (const Entry& e : list)
            height = std::max(height, layoutItemHeight(e.item, each));
    }
    return std::max(0, height + margins_.top() + margins_.bottom());
}

QSize CardStackLayout::sizeHint() const {
    int width = 0;
    for (const Entry& e : shown())
        width = std::max(width, e.item->sizeHint().width());
    width += margins_.left() + margins_.right();
    return QSize(width, heightForWidth(width));
}

QSize CardStackLayout::minimumSize() const {
    return QSize(0, 0);
}

void CardStackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<Entry> list = shown();
    if (list.isEmpty())
        return;
    const QRect inner = rect.marginsRemoved(
        QMargins(margins_.left(), margins_.top(), margins_.right(), margins_.bottom()));
    if (orientation_ == Qt::Horizontal) {
        const int n = int(list.size());
        const int each = std::max(0, (inner.width() - spacing_ * (n - 1)) / n);
        int x = inner.left();
        for (const Entry& e : list) {
            const int h = ownHeights_ ? layoutItemHeight(e.item, each) : inner.height();
            e.item->setGeometry(QRect(x, inner.top(), each, std::max(0, h)));
            x += each + spacing_;
        }
        return;
    }
    int natural = spacing_ * int(list.size() - 1);
    QList<int> heights;
    for (const Entry& e : list) {
        heights.append(layoutItemHeight(e.item, inner.width()));
        natural += heights.last();
    }
    const int stretchers =
        int(std::count_if(list.begin(), list.end(), [](const Entry& e) { return e.stretch; }));
    // When the cards need more than the rectangle has, spare is 0 and they keep their natural
    // heights, running past the bottom.
    const int spare = std::max(0, inner.height() - natural);
    int y = inner.top();
    int given = 0;
    int seen = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        int h = heights[i];
        if (list[i].stretch && stretchers > 0) {
            ++seen;
            // The last stretching card takes what the division left over: a spare 10 among three
            // gives 3, 3 and 4.
            const int share = seen == stretchers ? spare - given : spare / stretchers;
            h += share;
            given += share;
        }
        list[i].item->setGeometry(QRect(inner.left(), y, inner.width(), h));
        y += h + spacing_;
    }
}

}  // namespace velnor::ui
