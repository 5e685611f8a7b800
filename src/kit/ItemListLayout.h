#pragma once

#include <QLayout>
#include <QList>

namespace velnor::ui {

// The height an item takes at `width`: its height for that width where it has one, else its
// preferred height, never below its minimum.
int layoutItemHeight(const QLayoutItem* item, int width);

// Puts an item at `frame`, straight on its widget where it has one (the item would hold the
// widget to its own size rules inside the frame).
void placeLayoutItem(QLayoutItem* item, const QRect& frame);

// A layout that keeps its items in a list, owns them, and places them with one function that
// both measures (the height for a width) and lays out, so the two never disagree. Its items
// take the full width they are given.
class ItemListLayout : public QLayout {
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

protected:
    // Lays the items out in `rect` (only measures when `apply` is false) and returns the height
    // they take from its top.
    virtual int place(const QRect& rect, bool apply) const = 0;
    const QList<QLayoutItem*>& items() const { return items_; }

private:
    QList<QLayoutItem*> items_;
};

}  // namespace velnor::ui
