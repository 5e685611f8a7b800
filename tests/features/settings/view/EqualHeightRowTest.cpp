/*
 * Checks the geometry of the two settings layouts with plain numbers. The row's static size and
 * placement functions are fed children that are only height functions, so no widgets are needed,
 * and one test then runs the same arithmetic through the real layout with two widgets. The column
 * test passes outer rectangles straight to columnRect and compares what is left for content.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "kit/SettingsKit.h"

using namespace velnor::settings;

namespace {

EqualHeightRow::HeightAt fixed(double h) {
    return [h](double) { return h; };
}

TEST(EqualHeightRow, SizeAndPlacementFollowTheTwoOperations) {
    struct Case {
        const char* what;
        std::optional<double> width;
        std::vector<double> heights;
        QSizeF size;
        double column;
    };
    // A column is the width less the gaps, shared equally and never below 0: (516 - 16) / 2 = 250,
    // (532 - 32) / 3 = 166.67, while 10 is less than one gap and gives 0.
    const Case cases[] = {
        {"no children", 500, {}, {0, 0}, 0},
        {"open width", std::nullopt, {30, 50}, {0, 50}, 0},
        {"narrower than its spacing", 10, {30, 50}, {10, 50}, 0},
        {"two columns", 516, {30, 80}, {516, 80}, 250},
        {"three columns", 532, {10, 20, 5}, {532, 20}, 500.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EqualHeightRow::HeightAt> children;
        for (double h : c.heights)
            children.push_back(fixed(h));
        EXPECT_EQ(EqualHeightRow::sizeThatFits(c.width, 16, children), c.size);
        const auto places =
            EqualHeightRow::placements(QRectF(5, 7, c.width.value_or(0), 100), 16, children);
        ASSERT_EQ(places.size(), c.heights.size());
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_DOUBLE_EQ(places[i].x(), 5 + double(i) * (c.column + 16));
            EXPECT_EQ(places[i].y(), 7);
            EXPECT_DOUBLE_EQ(places[i].width(), c.column);
            EXPECT_GE(places[i].width(), 0);
            EXPECT_EQ(places[i].height(), c.size.height());
        }
    }
}

TEST(EqualHeightRow, ColumnWidthDecidesTheHeights) {
    // A child whose height grows as its column narrows (wrapping text).
    std::vector<EqualHeightRow::HeightAt> children{[](double w) { return 6000 / std::max(w, 1.0); },
                                                   fixed(20)};
    // (216 - 16) / 2 = 100, so the wrapping child needs 6000 / 100 = 60. At 616 the column is 300
    // and both children need 20.
    EXPECT_EQ(EqualHeightRow::sizeThatFits(216, 16, children).height(), 60);
    EXPECT_EQ(EqualHeightRow::sizeThatFits(616, 16, children).height(), 20);
}

// A widget that wants a fixed height.
class Box final : public QWidget {
public:
    explicit Box(int h, QWidget* parent) : QWidget(parent), h_(h) {}
    QSize sizeHint() const override { return QSize(100, h_); }

private:
    int h_;
};

// Widgets of unequal heights in the layout: equal widths, both as tall as the tallest.
TEST(EqualHeightRow, LaysOutUnequalWidgetsEquallyTall) {
    QWidget host;
    auto* row = new EqualHeightRow(16, &host);
    auto* a = new Box(40, &host);
    auto* b = new Box(90, &host);
    row->addWidget(a);
    row->addWidget(b);
    EXPECT_EQ(row->heightForWidth(416), 90);
    row->setGeometry(QRect(10, 0, 416, 200));
    EXPECT_EQ(a->geometry(), QRect(10, 0, 200, 90));
    // The second widget starts at 10 + 200 + 16 = 226, and the spare height stays unused.
    EXPECT_EQ(b->geometry(), QRect(226, 0, 200, 90));
}

TEST(SettingsColumn, PaddedColumnIsAtMostItsWidthAndCentred) {
    SettingsColumn column(16, 24, 920);
    EXPECT_EQ(column.columnRect(QRect(0, 0, 600, 400)), QRect(24, 24, 552, 352));
    // (1200 - 920) / 2 = 140 centres the column, and padding leaves 920 - 48 = 872.
    EXPECT_EQ(column.columnRect(QRect(0, 0, 1200, 400)), QRect(140 + 24, 24, 872, 352));
    EXPECT_EQ(column.columnRect(QRect(0, 0, 30, 400)).width(), 0);
}

}  // namespace
