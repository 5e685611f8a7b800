/*
 * Places layout items side by side on a grid of equal slots and derives the row's height from the
 * widths those slots give them. Height queries go through one measuring routine that remembers its
 * last answer, while placement repeats the slot arithmetic with real coordinates. Items and spans
 * are matched by index, so the order of adding decides which span an item gets. Changes to items,
 * spans or spacing drop the remembered height.
 */
#include "kit/SlotRowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace velnor::dashboard {

SlotRowLayout::SlotRowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items it still holds. takeAt hands each one over, so it is deleted once, and
// the null for an empty list ends the loop.
SlotRowLayout::~SlotRowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SlotRowLayout::setSlots(const QList<int>& spans, int totalSlots) {
    slots_ = spans;
    totalSlots_ = std::max(1, totalSlots);
    invalidate();
}

void SlotRowLayout::setSlotSpacing(int spacing) {
    spacing_ = spacing;
    invalidate();
}

void SlotRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* SlotRowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* SlotRowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

void SlotRowLayout::invalidate() {
    cachedWidth_ = -1;
    QLayout::invalidate();
}

int SlotRowLayout::measure(int width) const {
    if (width == cachedWidth_)
        return cachedHeight_;
    const double slot = slotWidth(width, totalSlots_, spacing_);
    int height = 0;
    const qsizetype placed = std::min(items_.size(), slots_.size());
    for (qsizetype i = 0; i < placed; ++i) {
        QLayoutItem* item = items_[i];
        // An empty item, such as one whose widget is hidden, adds no height, yet setGeometry still
        // advances past its slots.
        if (item->isEmpty())
            continue;
        const int w = static_cast<int>(std::lround(spanWidth(slots_[i], slot, spacing_)));
        const int h =
            item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
        height = std::max(height, h);
    }
    cachedWidth_ = width;
    cachedHeight_ = height;
    return height;
}

int SlotRowLayout::heightForWidth(int width) const {
    return measure(width);
}

QSize SlotRowLayout::sizeHint() const {
    // The row takes whatever width it is given; its hint is the height at a typical width.
    int width = 0;
    const qsizetype placed = std::min(items_.size(), slots_.size());
    for (qsizetype i = 0; i < placed; ++i)
        width += items_[i]->sizeHint().width();
    width += static_cast<int>(std::max<qsizetype>(0, placed - 1)) * spacing_;
    return {width, measure(width)};
}

QSize SlotRowLayout::minimumSize() const {
    return {0, 0};
}

void SlotRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const double slot = slotWidth(rect.width(), totalSlots_, spacing_);
    double x = rect.left();
    for (qsizetype i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        if (i >= slots_.size()) {
            // Not in the row: keep it out of sight.
            if (QWidget* widget = item->widget())
                widget->setGeometry(QRect(rect.left(), rect.top(), 0, 0));
            continue;
        }
        const double w = spanWidth(slots_[i], slot, spacing_);
        // Both edges are rounded from the running position, not the width, so rounding errors do
        // not add up along the row: with w 100.4 and spacing 8, two tiles span 0 to 100 and 108 to
        // 209.
        const int left = static_cast<int>(std::lround(x));
        const int right = static_cast<int>(std::lround(x + w));
        item->setGeometry(QRect(left, rect.top(), right - left, rect.height()));
        x += w + spacing_;
    }
}

}  // namespace velnor::dashboard
