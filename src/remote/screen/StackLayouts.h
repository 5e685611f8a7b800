#pragma once

#include <QLayout>
#include <QList>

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

// A column of items stretched to its full width, `gap` apart between the visible edges of
// neighbours (cards line up with plain rows though their shadows reach further). Hidden items
// take no room and no gap.
class StackLayout final : public QLayout {
public:
    explicit StackLayout(int gap, QWidget* parent = nullptr);
    ~StackLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
};

// The adaptive grid of square device tiles: as many columns as fit, each 170 to 200 points wide,
// 12 points apart both ways, filled row by row from the top-leading corner.
class TileGridLayout final : public QLayout {
public:
    explicit TileGridLayout(QWidget* parent = nullptr);
    ~TileGridLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
};

}  // namespace velnor::remote
