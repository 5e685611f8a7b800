/*
 * Turns a list of numbers into a small line chart with a fading area beneath it, drawn into a
 * cached image. Setters only store their input, mark the cache dirty and ask for a repaint. The
 * next paint event rebuilds the image if it is dirty or if the pixel size or appearance has
 * changed, and otherwise copies it. A rebuild scales the values to a domain, makes a path in
 * device pixels and hands its runs to the rasteriser.
 */
#include "kit/Sparkline.h"

#include <QPainter>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/SoftRaster.h"

namespace velnor::ui {

// A given range counts only when both ends are finite and ascending; otherwise the finite values
// decide.
ValueRange sparklineDomain(const QList<double>& values, const std::optional<ValueRange>& range) {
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
    if (!any || lo == hi)
        return {0.0, 1.0};
    // A tenth of the span is added at each end: values from 10 to 20 give 9 to 21.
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
    // The negated comparison also turns away a NaN span, which `span <= 0` would let through.
    if (n == 0 || !(span > 0) || !std::isfinite(span))
        return path;
    auto y = [&](double v) { return plot.bottom() - (v - domain.first) / span * plot.height(); };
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
        // A non-finite value ends the run but keeps its slot. With five values over a width of 100
        // the step is 25, so a NaN at index 2 leaves a gap from x = 25 to x = 75.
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
    // Children laid on the chart get no mouse events either.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumHeight(28);
}

void Sparkline::setValues(const QList<double>& values) {
    values_ = values;
    dirty_ = true;
    update();
}

void Sparkline::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    dirty_ = true;
    update();
}

void Sparkline::setRange(std::optional<ValueRange> range) {
    range_ = std::move(range);
    dirty_ = true;
    update();
}

// Inset by half the line width, so a stroke along the plot's edge is not cut off by the widget's.
QRectF Sparkline::plotRect() const {
    const double inset = kLineWidth / 2;
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

void Sparkline::paintEvent(QPaintEvent*) {
    const QRectF plot = plotRect();
    if (values_.isEmpty() || plot.width() <= 0 || plot.height() <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const bool dark = darkAppearance(*this);
    if (dirty_ || cache_.size() != pixels || cacheDark_ != dark) {
        render(pixels, dpr, dark);
        dirty_ = false;
        cacheDark_ = dark;
    }
    QPainter p(this);
    // Visible children are cut out of the clip on each paint, outside the cache, so moving one
    // needs no new render.
    QRegion clear;
    for (const QObject* child : children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && w->isVisible())
            clear += w->geometry().adjusted(-kClearPad, -kClearPad, kClearPad, kClearPad);
    }
    if (!clear.isEmpty())
        p.setClipRegion(QRegion(rect()) - clear);
    p.drawImage(QPointF(0, 0), cache_);
}

void Sparkline::render(QSize pixels, qreal dpr, bool dark) {
    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cache_.fill(Qt::transparent);
    const QRectF plot = plotRect();
    const QRectF devicePlot(plot.topLeft() * dpr, plot.size() * dpr);
    const ValueRange d = domain();
    const QPainterPath line = sparklinePath(values_, d, devicePlot);
    if (!line.isEmpty()) {
        // The area runs from the zero baseline up to the line.
        const double span = d.second - d.first;
        const double baseline = devicePlot.bottom() - (0 - d.first) / span * devicePlot.height();
        // Zero may lie far outside the plot. For a domain of 9 to 21 it falls three quarters of
        // the plot's height below the bottom, and the clamp stops it one pixel past the image.
        const double baseY = std::clamp(baseline, -1.0, double(pixels.height()) + 1);
        raster::SparklineStyle style;
        style.line = color_.toQColor(dark);
        style.lineWidth = kLineWidth * dpr;
        style.area = color_.toQColor(dark);
        style.topOpacity = 0.22;
        style.bottomOpacity = 0;
        style.gradientTop = devicePlot.top();
        style.gradientBottom = devicePlot.bottom();
        raster::drawSparkline(cache_, line.toSubpathPolygons(), baseY, style);
    }
    // Set last, because the rasteriser works in the image's own pixels; from here on the image
    // draws at the widget's logical size.
    cache_.setDevicePixelRatio(dpr);
}

}  // namespace velnor::ui
