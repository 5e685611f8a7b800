/*
 * Stores the items and sends both measuring and placing through the subclass's place(), told apart
 * by its apply flag.
 */
#include "kit/ItemListLayout.h"

#include <QWidget>
#include <algorithm>

namespace velnor::ui {

int layoutItemHeight(const QLayoutItem* item, int width) {
    const int h =
        item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // A preferred height of 20 with a minimum of 24 gives 24.
    return std::max(h, item->minimumSize().height());
}

void placeLayoutItem(QLayoutItem* item, const QRect& frame) {
    if (QWidget* w = item->widget())
        w->setGeometry(frame);
    else
        item->setGeometry(frame);
}

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout() {
    qDeleteAll(items_);
}

void ItemListLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    // A null result for a bad index ends the usual loop that takes items until none is left.
    if (index < 0 || index >= items_.size())
        return nullptr;
    invalidate();
    // Ownership passes to the caller, so the destructor no longer deletes this item.
    return items_.takeAt(index);
}

int ItemListLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

void ItemListLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

}  // namespace velnor::ui
