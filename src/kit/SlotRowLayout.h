#pragma once

#include <QLayout>
#include <QList>

#include "zones/RowPacking.h"

namespace velnor::dashboard {

// Lays one row of tiles out in equal slots: item i covers slots[i] slots (at least 1), tiles are
// flush left, all as tall as the row, the row as tall as its tallest tile at its width. Items
// beyond the slots list are neither measured nor shown.
class SlotRowLayout final : public QLayout {
    Q_OBJECT
public:
    explicit SlotRowLayout(QWidget* parent = nullptr);
    ~SlotRowLayout() override;

    void setSlots(const QList<int>& spans, int totalSlots);
    const QList<int>& spans() const { return slots_; }
    int totalSlots() const { return totalSlots_; }
    void setSlotSpacing(int spacing);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void invalidate() override;

private:
    int measure(int width) const;

    QList<QLayoutItem*> items_;
    QList<int> slots_;
    int totalSlots_ = 3;
    int spacing_ = kSlotSpacing;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

}  // namespace velnor::dashboard
