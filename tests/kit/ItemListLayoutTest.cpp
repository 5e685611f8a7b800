#include "kit/ItemListLayout.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

using namespace velnor;

namespace {

// Items one under another, 5 apart, each at its own height for the width.
class Column final : public ui::ItemListLayout {
public:
    using ItemListLayout::ItemListLayout;
    QSize sizeHint() const override { return {100, heightForWidth(100)}; }

private:
    int place(const QRect& rect, bool apply) const override {
        int y = rect.top();
        for (QLayoutItem* item : items()) {
            const int h = ui::layoutItemHeight(item, rect.width());
            if (apply)
                ui::placeLayoutItem(item, QRect(rect.left(), y, rect.width(), h));
            y += h + 5;
        }
        return y - rect.top() - (items().isEmpty() ? 0 : 5);
    }
};

// As tall as a fixed area needs: 6000 square pixels over the width.
class Area final : public QWidget {
public:
    Area() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width > 0 ? 6000 / width : 0; }
    QSize minimumSizeHint() const override { return {0, 20}; }
};

TEST(ItemListLayout, MeasuresWhatItLaysOutAndGivesItemsBack) {
    QWidget host;
    auto* layout = new Column(&host);
    auto* area = new Area;
    auto* plain = new QWidget;
    plain->setFixedHeight(30);
    layout->addWidget(area);
    layout->addWidget(plain);
    ASSERT_EQ(layout->count(), 2);

    // Heights for the width (never under the minimum), the same whether measured or laid out.
    struct Case {
        int width, height;
    };
    for (const Case& c :
         {Case{200, 30 + 5 + 30}, Case{100, 60 + 5 + 30}, Case{1000, 20 + 5 + 30}}) {
        EXPECT_EQ(layout->heightForWidth(c.width), c.height) << c.width;
        layout->setGeometry(QRect(10, 7, c.width, 500));
        EXPECT_EQ(area->geometry().topLeft(), QPoint(10, 7));
        EXPECT_EQ(plain->geometry().bottom() + 1 - 7, c.height) << c.width;
        EXPECT_EQ(area->width(), c.width);
    }

    // An item taken out is the caller's; the widget stays with its parent.
    QLayoutItem* taken = layout->takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->widget(), area);
    delete taken;
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->takeAt(5), nullptr);
    EXPECT_EQ(layout->itemAt(-1), nullptr);
    QPointer<QWidget> kept = plain;
    delete layout;
    EXPECT_FALSE(kept.isNull());
}

}  // namespace
