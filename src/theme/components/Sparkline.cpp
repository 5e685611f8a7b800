/*
 * Plots a list of numbers as a line across the widget, with a fading area between the line and
 * zero. The setters store their input and request a repaint; paintEvent() then has sparklinePath()
 * map the values into the plot rectangle, fills the area and strokes the line over it.
 * sparklineDomain() settles which values the bottom and top of the plot stand for.
 */
#include "theme/components/Sparkline.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "theme/components/KitColors.h"

namespace velnor::ui {

ValueRange sparklineDomain(const QList<double>& values, const std::optional<ValueRange>& range) {
    // A given range is used unpadded, but only if it is finite and ascending; otherwise the range
    // comes from the data.
    if (range && std::isfinite(range->first) && std::isfinite(range->second) &&
        range->first < range->second)
        return *range;
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Without finite values, or with all of them equal, there is no span to divide by, so a fixed
    // one is used.
    if (!any || lo == hi)
        return {0.0, 1.0};
    // A tenth of the span is added at both ends: values from 10 to 20 give 9 to 21.
    const double pad = (hi - lo) * 0.1;
    const ValueRange padded{lo - pad, hi + pad};
    // A span too wide for doubles overflows to infinity: draw against the plain span instead.
    if (!std::isfinite(padded.first) || !std::isfinite(padded.second))
        return {lo, hi};
    return padded;
}

QPainterPath sparklinePath(const QList<double>& values, const ValueRange& domain,
                           const QRectF& plot) {
    QPainterPath path;
    const qsizetype n = values.size();
    const double span = domain.second - domain.first;
    if (n == 0 || !(span > 0) || !std::isfinite(span))
        return path;
    // Widget coordinates grow downwards, so larger values are subtracted from the bottom: with a
    // domain of 0 to 10 and a plot 80 high ending at 100, the value 2.5 lands at 80.
    auto y = [&](double v) { return plot.bottom() - (v - domain.first) / span * plot.height(); };
    // A single value becomes a level line over the full width; the spacing below would divide by
    // zero.
    if (n == 1) {
        if (std::isfinite(values[0])) {
            path.moveTo(plot.left(), y(values[0]));
            path.lineTo(plot.right(), y(values[0]));
        }
        return path;
    }
    const double step = plot.width() / double(n - 1);
    bool open = false;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = values[i];
        // A value that is not finite breaks the line but keeps its slot, so later points stay at
        // their own positions. Five values across 100 pixels stand 25 apart, gaps included.
        if (!std::isfinite(v)) {
            open = false;
            continue;
        }
        const QPointF pt(plot.left() + step * double(i), y(v));
        if (open) {
            path.lineTo(pt);
        } else {
            path.moveTo(pt);
            open = true;
        }
    }
    return path;
}

Sparkline::Sparkline(const QList<double>& values, const theme::ColorPair& color,
                     std::optional<ValueRange> range, QWidget* parent)
    : QWidget(parent), values_(values), color_(color), range_(std::move(range)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(28);
    bindThemeToAppearance();
}

void Sparkline::setValues(const QList<double>& values) {
    values_ = values;
    update();
}

void Sparkline::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void Sparkline::setRange(std::optional<ValueRange> range) {
    range_ = std::move(range);
    update();
}

QRectF Sparkline::plotRect() const {
    // Half the line's width is kept free on each side so that a stroke along the plot's edge still
    // fits in the widget.
    const double inset = kLineWidth / 2;
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

void Sparkline::paintEvent(QPaintEvent*) {
    const QRectF plot = plotRect();
    if (values_.isEmpty() || plot.width() <= 0 || plot.height() <= 0)
        return;
    const ValueRange d = domain();
    const QPainterPath line = sparklinePath(values_, d, plot);
    if (line.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());

    // The area from the zero baseline up to the line, one closed piece per run of the line.
    const double span = d.second - d.first;
    const double baseline = plot.bottom() - (0 - d.first) / span * plot.height();
    // Zero may lie far outside the plot: for a domain of 9 to 21 it is three quarters of the
    // plot's height below the bottom. Clamping ends the area at about the widget's edge instead.
    const double baseY = std::clamp(baseline, rect().top() - 1.0, rect().bottom() + 1.0);
    QPainterPath area;
    for (const QPolygonF& run : line.toSubpathPolygons()) {
        if (run.isEmpty())
            continue;
        QPolygonF piece = run;
        piece << QPointF(run.last().x(), baseY) << QPointF(run.first().x(), baseY);
        area.addPolygon(piece);
        area.closeSubpath();
    }
    QLinearGradient fade(0, plot.top(), 0, plot.bottom());
    fade.setColorAt(0, resolveColor(color_, 0.22));
    fade.setColorAt(1, resolveColor(color_, 0));
    p.fillPath(area, fade);

    QPen pen(resolveColor(color_), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(line, pen);
}

}  // namespace velnor::ui
