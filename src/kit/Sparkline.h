#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QWidget>
#include <optional>
#include <utility>

#include "theme/Color.h"

namespace velnor::ui {

// A closed range of values, low to high.
using ValueRange = std::pair<double, double>;

// The sparkline's vertical range: the given range; else 0...1 for no values or equal values;
// else the values' span padded by a tenth on each side. Values that are not finite numbers are
// left out, and a given range that is not finite or has no extent counts as not given.
ValueRange sparklineDomain(const QList<double>& values, const std::optional<ValueRange>& range);

// The line through the values in a plot rectangle: index i at the i-th of n evenly spaced x
// positions across the width (one value spans the width), the range's low end at the bottom.
// Non-finite values break the line into pieces.
QPainterPath sparklinePath(const QList<double>& values, const ValueRange& domain,
                           const QRectF& plot);

// A small line chart of a history (oldest first) with a fading area below the line. Takes no
// pointer input: clicks reach whatever lies behind it. Widgets laid over it as its children (a
// figure in a corner) keep the chart clear: the line and area are not drawn under them.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    Sparkline(const QList<double>& values, const theme::ColorPair& color,
              std::optional<ValueRange> range = std::nullopt, QWidget* parent = nullptr);

    const QList<double>& values() const { return values_; }
    void setValues(const QList<double>& values);
    void setColor(const theme::ColorPair& color);
    void setRange(std::optional<ValueRange> range);
    ValueRange domain() const { return sparklineDomain(values_, range_); }

    // The area the values are plotted in (inset so the line is not cut at the edges).
    QRectF plotRect() const;
    static constexpr double kLineWidth = 2;
    // Room kept free around a child widget laid over the chart.
    static constexpr int kClearPad = 2;

    QSize sizeHint() const override { return QSize(120, 28); }
    QSize minimumSizeHint() const override { return QSize(0, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render(QSize pixels, qreal dpr, bool dark);

    QList<double> values_;
    theme::ColorPair color_;
    std::optional<ValueRange> range_;
    // The last picture; drawn again only when an input, the size or the appearance changed.
    QImage cache_;
    bool dirty_ = true;
    bool cacheDark_ = false;
};

}  // namespace velnor::ui
