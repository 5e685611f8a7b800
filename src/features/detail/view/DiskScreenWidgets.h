#pragma once

// The painted pieces of the disk screen: its cards, the analyser's icon, the tinted plates and
// the cache rows' paths.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <optional>

#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "theme/Color.h"

namespace velnor::ui::detail::diskscreen {

// A card: the soft tile of radius 16, with a border stroked inside its edge and, for the
// analyser card, a strip across its top.
class DiskCard final : public SoftTile {
public:
    DiskCard(double borderWidth, double borderOpacity)
        : SoftTile(16), borderWidth_(borderWidth), borderOpacity_(borderOpacity) {}
    void setColors(const theme::ColorPair& border, std::optional<theme::ColorPair> strip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double borderWidth_, borderOpacity_;
    theme::ColorPair border_;
    std::optional<theme::ColorPair> strip_;
};

// The analyser's icon: a 60-point tile in a gradient of the disk colour with its soft shadow,
// a magnifying glass on it. The widget keeps room around the tile for the shadow.
class IconTile final : public QWidget {
public:
    static constexpr QMargins kRoom{10, 8, 10, 16};
    IconTile();
    void setColor(const theme::ColorPair& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ColorPair color_;
    QImage shadow_;
    QColor shadowColor_;
};

// A rounded plate of one colour at an opacity behind its content.
class Plate final : public QWidget {
public:
    Plate(double radius, double opacity) : radius_(radius), opacity_(opacity) {}
    void setColor(const theme::ColorPair& color);
    // The colour the plate makes of `under` (what text on it lies on).
    theme::ColorPair surfaceOn(const theme::ColorPair& under) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_, opacity_;
    theme::ColorPair color_ = primaryLabelColor();
};

// One line of plain text cut in the middle when it does not fit.
class MiddleCutText final : public QWidget {
public:
    MiddleCutText(const QString& text, const QFont& f, const theme::ColorPair& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    theme::ColorPair color_;
};

}  // namespace velnor::ui::detail::diskscreen
