/*
 * Checks a slot row's height and tile geometry at a fixed width, first with single-slot tiles,
 * then with one spanning two slots.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "kit/SlotRowLayout.h"

using namespace velnor::dashboard;

namespace {

// A box whose height depends on its width: area 20,000.
class Box : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {100, 100}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w > 0 ? 20000 / w : 0; }
};

}  // namespace

TEST(SlotRowLayout, PlacesTilesInSlotsAndTakesTheTallestHeight) {
    QWidget row;
    // The layout and the boxes are children of the stack-allocated row, which deletes them.
    auto* layout = new SlotRowLayout(&row);
    QList<Box*> boxes;
    for (int i = 0; i < 4; ++i) {
        boxes.append(new Box(&row));
        layout->addWidget(boxes.back());
    }
    layout->setSlots({1, 1, 1}, 3);  // the fourth has no entry
    // Three slots and two 14-pixel gaps fill the width: 3 * 124 + 2 * 14 = 400.
    EXPECT_EQ(layout->heightForWidth(400), 20000 / 124);
    layout->setGeometry(QRect(0, 0, 400, 200));
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 124, 200));
    EXPECT_EQ(boxes[1]->geometry(), QRect(138, 0, 124, 200));
    EXPECT_EQ(boxes[2]->geometry(), QRect(276, 0, 124, 200));
    EXPECT_EQ(boxes[3]->geometry().size(), QSize(0, 0));

    layout->setSlots({2}, 3);
    // A two-slot tile also covers the gap between its slots: 2 * 124 + 14 = 262.
    EXPECT_EQ(layout->heightForWidth(400), 20000 / 262);
    layout->setGeometry(QRect(10, 5, 400, 100));
    EXPECT_EQ(boxes[0]->geometry(), QRect(10, 5, 262, 100));
}
