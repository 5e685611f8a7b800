/*
 * Paints the activity bars and the trend curve and fills the cards around them. Data comes in
 * through setKPI() and setActivity(), which pass series and theme colours on to the painted
 * widgets; those keep a copy, drop an unchanged update and otherwise ask for a repaint. Bars, axis
 * values and curve points are worked out afresh from the stored data and the current size, so a
 * resize needs no extra step. In the chart, setBuckets() derives categories, positions, peak and
 * axis top together, and the geometry methods rely on these matching the stored buckets.
 */
#include "features/insights/view/ActivityCards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

constexpr double kSparkHeight = 32;
constexpr double kSparkGap = 8;

// The lighter end of a tone's gradient.
QColor lighter(const QColor& c) {
    // Each channel moves a quarter of the way to full, so 0.4 becomes 0.4 + 0.6 * 0.25 = 0.55;
    // alpha stays as it is.
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * 0.25),
                            float(c.greenF() + (1 - c.greenF()) * 0.25),
                            float(c.blueF() + (1 - c.blueF()) * 0.25), c.alphaF());
}

// One cubic segment of a centripetal Catmull-Rom spline (alpha 0.5) from p1 to p2.
void catmullRomSegment(QPainterPath& path, QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    // Gives the square root of the distance, which is where the alpha of 0.5 comes in, so d1 * d1
    // below is the plain distance again.
    auto dist = [](QPointF a, QPointF b) {
        return std::sqrt(std::hypot(a.x() - b.x(), a.y() - b.y()));
    };
    const double d1 = dist(p0, p1);
    const double d2 = dist(p1, p2);
    const double d3 = dist(p2, p3);
    // With p1 and p2 in the same place there is no curve to shape; a plain line still ends the
    // segment at p2.
    if (d2 < 1e-9) {
        path.lineTo(p2);
        return;
    }
    // Each control point starts on its end of the segment and stays there when the outer neighbour
    // coincides with that end, where the formula would divide by zero. With equal spacing the
    // first formula reduces to p1 + (p2 - p0) / 6.
    QPointF b1 = p1;
    QPointF b2 = p2;
    if (d1 > 1e-9)
        b1 = (d1 * d1 * p2 - d2 * d2 * p0 + (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2) * p1) /
             (3 * d1 * (d1 + d2));
    if (d3 > 1e-9)
        b2 = (d3 * d3 * p1 - d2 * d2 * p3 + (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2) * p2) /
             (3 * d3 * (d3 + d2));
    path.cubicTo(b1, b2, p2);
}

// Joins the points with one spline segment per pair. The first and last points stand in for the
// neighbours they lack. No points give an empty path, and a single point gives a start without a
// segment.
QPainterPath smoothPath(const std::vector<QPointF>& pts) {
    QPainterPath path;
    if (pts.empty())
        return path;
    path.moveTo(pts.front());
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF p0 = i == 0 ? pts[i] : pts[i - 1];
        const QPointF p3 = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1];
        catmullRomSegment(path, p0, pts[i], pts[i + 1], p3);
    }
    return path;
}

// About three round values from 0 to `top`.
double axisStep(double top) {
    // Takes the first step that fits at most 3.5 times into `top`. For 0.12, 0.02 fits 6 times and
    // 0.05 fits 2.4 times, so the axis shows 0, 0.05 and 0.1. For 1.0 the step is 0.5, since 0.25
    // still fits 4 times.
    for (double step : {0.02, 0.05, 0.1, 0.2, 0.25, 0.5})
        if (top / step <= 3.5)
            return step;
    return 0.5;
}

}  // namespace

// --- KPISparkline --------------------------------------------------------------------------------

KPISparkline::KPISparkline(QWidget* parent) : QWidget(parent) {
    setFixedHeight(int(kSparkHeight));
}

void KPISparkline::setSeries(const std::vector<double>& values, const theme::ColorPair& tone) {
    // A NaN never equals itself, so a series holding one counts as new and is repainted.
    if (values_ == values && tone_ == tone)
        return;
    values_ = values;
    tone_ = tone;
    update();
}

std::vector<QRectF> KPISparkline::barRects() const {
    std::vector<QRectF> out;
    if (values_.empty())
        return out;
    double largest = 0;
    for (double v : values_)
        if (std::isfinite(v))
            largest = std::max(largest, v);
    // The floor of 0.1 keeps a quiet series low instead of stretching it to full height, and keeps
    // the divisor above zero. Values 0 and 0.05 in a height of 32 give bars 0.02 / 0.1 * 32 = 6.4
    // and 16 high.
    const double top = std::max(largest, 0.1);
    const double n = double(values_.size());
    const double slot = width() / n;
    // The gap is 30 percent of a slot but at most 2: 24 bars over a width of 120 have slots of 5,
    // gaps of 1.5 and bars 3.5 wide.
    const double gap = std::min(2.0, slot * 0.3);
    for (size_t i = 0; i < values_.size(); ++i) {
        const double v = std::isfinite(values_[i]) ? values_[i] : 0;
        const double h = std::min(1.0, std::max(v, 0.02) / top) * height();
        out.emplace_back(double(i) * slot + gap / 2, height() - h, slot - gap, h);
    }
    return out;
}

void KPISparkline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = resolveColor(*this, tone_);
    // The gradient spans the whole widget rather than each bar, so a low bar shows just the base
    // end of it.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, lighter(base));
    g.setColorAt(1, base);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    for (const QRectF& r : barRects())
        p.drawRoundedRect(r, 1.5, 1.5);
}

// --- KPITile -------------------------------------------------------------------------------------

KPITile::KPITile(QWidget* parent) : InsightsCard(14, 14, 8, parent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    icon_ = symbolGlyph(QString(), 11, secondaryLabelColor(), this);
    header->addWidget(icon_);
    label_ = new WrappingText({}, insightsFont(12, QFont::Medium), secondaryLabelColor(), this);
    label_->setMaxLines(1);
    header->addWidget(label_, 1);
    body()->addLayout(header);
    value_ = new WrappingText({}, figureFont(insightsFont(26, QFont::Bold, true)),
                              primaryLabelColor(), this);
    value_->setMaxLines(1);
    body()->addWidget(value_);
    change_ = new WrappingText({}, figureFont(insightsFont(11, QFont::Medium)),
                               tertiaryLabelColor(), this);
    change_->setMaxLines(1);
    body()->addWidget(change_);
    // The sparkline sits in its own container, so setLayoutState() can change the margin above it
    // and hide both together.
    sparkRoom_ = new QWidget(this);
    auto* room = new QVBoxLayout(sparkRoom_);
    room->setContentsMargins(0, 0, 0, 0);
    spark_ = new KPISparkline(sparkRoom_);
    room->addWidget(spark_);
    body()->addWidget(sparkRoom_);
    body()->addStretch(1);
}

void KPITile::setKPI(const screens::KPI& kpi, const theme::ThemeService& theme) {
    icon_->setSymbol(kpi.icon);
    label_->setText(kpi.label);
    value_->setText(kpi.value);
    if (kpi.delta) {
        change_->setText(screens::deltaLabel(kpi.delta->percent));
        switch (screens::deltaTone(*kpi.delta)) {
            case screens::DeltaTone::secondary:
                changeColor_ = secondaryLabelColor();
                break;
            case screens::DeltaTone::green:
                changeColor_ = theme::batteryGreenColor();
                break;
            case screens::DeltaTone::elevated:
                changeColor_ = kpi.delta->elevatedTone == screens::KPIDelta::Tone::amber
                                   ? theme::amberColor()
                                   : theme.levelColor(theme::ColorLevel::elevated);
                break;
        }
    } else {
        // With neither a change nor a subtitle the line gets a space, not an empty text.
        change_->setText(kpi.subtitle.value_or(QStringLiteral(" ")));
        changeColor_ = tertiaryLabelColor();
    }
    change_->setColor(changeColor_);
    spark_->setSeries(kpi.sparkline, kpi.sparkTone == screens::KPI::SparkTone::accent
                                         ? theme.color(QStringLiteral("cpu"))
                                         : theme.levelColor(theme::ColorLevel::elevated));
    setAccessibleName(kpi.label + QStringLiteral(": ") + kpi.value);
}

void KPITile::setLayoutState(bool compactHeight, bool compactWidth) {
    // The spacing and the container's top margin add up to 8: 4 + 4 in the compact height, 8 + 0
    // otherwise. Change both lines together.
    setSpacing(compactHeight ? 4 : 8);
    // 8 points above the sparkline whatever the spacing.
    sparkRoom_->layout()->setContentsMargins(0, int(kSparkGap) - (compactHeight ? 4 : 8), 0, 0);
    value_->setTextFont(figureFont(insightsFont(compactHeight ? 20 : 26, QFont::Bold, true)));
    sparkRoom_->setVisible(!compactWidth);
}

// --- ActivityChart -------------------------------------------------------------------------------

ActivityChart::ActivityChart(QWidget* parent) : QWidget(parent) {
    // The chart's height at least; a card given a taller row grows the chart, not a blank band.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setChartHeight(150);
}

void ActivityChart::setChartHeight(int height) {
    if (chartHeight_ == height && minimumHeight() == height)
        return;
    // sizeHint() reads this field, so it is set before updateGeometry() has the layout ask again.
    chartHeight_ = height;
    setMinimumHeight(height);
    updateGeometry();
}

QSize ActivityChart::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), chartHeight_);
}

void ActivityChart::setBuckets(const std::vector<screens::ActivityBucket>& buckets,
                               const theme::ColorPair& color) {
    if (buckets_ == buckets && color_ == color)
        return;
    buckets_ = buckets;
    color_ = color;
    // Each label is one place on the category axis, at its first appearance.
    categories_.clear();
    positions_.clear();
    for (const auto& b : buckets_) {
        // positions_ runs parallel to buckets_, and a repeated label reuses its first index:
        // labels A, B, A give positions 0, 1, 0.
        int index = int(categories_.indexOf(b.label));
        if (index < 0) {
            index = int(categories_.size());
            categories_.append(b.label);
        }
        positions_.push_back(index);
    }
    // peak_ is an index into buckets_ and top_ divides the values when they are placed, so both
    // are renewed with the buckets; axisTop() has to give a value above zero.
    peak_ = screens::peakBucket(buckets_);
    top_ = screens::axisTop(buckets_);
    update();
}

QRectF ActivityChart::plotRect() const {
    // Leaves 30 on the left for the value labels, 4 on the right, and 16 above and below. A 300 by
    // 150 widget has a plot of 266 by 118; a widget smaller than the margins gets a size of zero,
    // not a negative one.
    return QRectF(30, 16, std::max(0, width() - 34), std::max(0, height() - 16 - 16));
}

std::vector<double> ActivityChart::axisValues() const {
    std::vector<double> out;
    const double step = axisStep(top_);
    // The tolerance keeps the last value when rounding builds up: 0.1 added three times comes out
    // slightly above 0.3.
    for (double v = 0; v <= top_ + 1e-9; v += step)
        out.push_back(v);
    return out;
}

std::vector<QPointF> ActivityChart::points() const {
    std::vector<QPointF> out;
    const QRectF plot = plotRect();
    const int count = int(categories_.size());
    for (size_t i = 0; i < buckets_.size(); ++i) {
        // The first and last categories lie on the plot's edges; a lone one sits in the centre, as
        // count - 1 would be zero. With 8 categories in a width of 266 the places are 38 apart.
        const double x = count <= 1 ? plot.center().x()
                                    : plot.left() + plot.width() * positions_[i] / (count - 1);
        const double v = std::isfinite(buckets_[i].avg) ? buckets_[i].avg : 0;
        out.emplace_back(x, plot.bottom() - plot.height() * v / top_);
    }
    return out;
}

std::vector<QPointF> ActivityChart::peakPoints() const {
    std::vector<QPointF> out;
    if (!peak_)
        return out;
    // points() gives one entry per bucket in the same order, so one index serves both. A label
    // that repeats the peak's is marked too.
    const auto pts = points();
    for (size_t i = 0; i < buckets_.size(); ++i)
        if (buckets_[i].label == buckets_[*peak_].label)
            out.push_back(pts[i]);
    return out;
}

QPainterPath ActivityChart::linePath() const {
    return smoothPath(points());
}

void ActivityChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF plot = plotRect();
    const QColor color = resolveColor(*this, color_);
    QFont small = insightsFont(9);
    p.setFont(small);
    const QColor secondary = textColor(*this, secondaryLabelColor(), small);

    // Value axis: grid lines and labels on the leading side.
    for (double v : axisValues()) {
        const double y = plot.bottom() - plot.height() * v / top_;
        p.setPen(QPen(resolveColor(*this, primaryLabelColor(), 0.25), 0.3));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(secondary);
        p.drawText(QRectF(0, y - 7, plot.left() - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                   theme::formatPercent(v, 0));
    }
    // Category axis: about seven labels, no grid.
    const int count = int(categories_.size());
    // 24 categories give a stride of 4, so numbers 0, 4, 8, 12, 16 and 20 are labelled; up to 7
    // are all labelled.
    const int stride = std::max(1, int(std::ceil(count / 7.0)));
    p.setPen(secondary);
    for (int i = 0; i < count; i += stride) {
        const double x =
            count <= 1 ? plot.center().x() : plot.left() + plot.width() * i / (count - 1);
        // Kept clear of the value labels and inside the chart.
        const double left = std::clamp(x - 20, plot.left() - 6, width() - 40.0);
        p.drawText(QRectF(left, plot.bottom() + 2, 40, 14), Qt::AlignHCenter | Qt::AlignTop,
                   categories_[i]);
    }
    // The axes are drawn even without data, but front() and back() below need at least one point.
    if (buckets_.empty())
        return;

    const QPainterPath line = linePath();
    // The spline can swing beyond its points, so line and area are clipped to the plot. restore()
    // lifts the clip before the peak is drawn, whose dot and label may reach outside.
    p.save();
    p.setClipRect(plot);
    QPainterPath area = line;
    // Drops from the last point to the baseline, runs back to below the first and closes, which
    // turns the open curve into a shape to fill. `line` itself stays open for the stroke.
    area.lineTo(points().back().x(), plot.bottom());
    area.lineTo(points().front().x(), plot.bottom());
    area.closeSubpath();
    QLinearGradient g(0, plot.top(), 0, plot.bottom());
    g.setColorAt(0, resolveColor(*this, color_, 0.35));
    g.setColorAt(1, resolveColor(*this, color_, 0.02));
    p.fillPath(area, g);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(line, pen);
    p.restore();

    // The peak: a point and its percentage above it.
    const QFont bold = figureFont(insightsFont(11, QFont::Bold));
    p.setFont(bold);
    // The radius of a circle with an area of 60, about 4.37.
    const double radius = std::sqrt(60.0 / M_PI);
    for (const QPointF& c : peakPoints()) {
        // Reset for each point, because the label sets a pen that would outline the next dot.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, radius, radius);
        p.setPen(textColor(*this, color_, bold));
        const double left = std::clamp(c.x() - 30, 0.0, width() - 60.0);
        drawFigureText(p, QRectF(left, c.y() - radius - 4 - 14, 60, 14),
                       Qt::AlignHCenter | Qt::AlignBottom,
                       theme::formatPercent(buckets_[*peak_].avg, 0));
    }
}

// --- ActivityTrendCard ---------------------------------------------------------------------------

ActivityTrendCard::ActivityTrendCard(QWidget* parent) : InsightsCard(14, 14, 10, parent) {
    auto* header = new QHBoxLayout;
    auto* title =
        new WrappingText({}, insightsFont(13, QFont::DemiBold), primaryLabelColor(), this);
    title->setText(QStringLiteral("Activity Trend"));
    header->addWidget(title, 1);
    average_ = new WrappingText({}, figureFont(insightsFont(12)), secondaryLabelColor(), this);
    average_->setAlignment(Qt::AlignRight);
    header->addWidget(average_);
    body()->addLayout(header);
    chart_ = new ActivityChart(this);
    // The stretch hands the chart the spare height of a taller card.
    body()->addWidget(chart_, 1);
    setAccessibleName(QStringLiteral("Activity Trend"));
}

void ActivityTrendCard::setActivity(const std::vector<screens::ActivityBucket>& buckets,
                                    double rangeMean, const theme::ThemeService& theme) {
    average_->setText(QStringLiteral("avg ") +
                      theme::formatPercent(std::isfinite(rangeMean) ? rangeMean : 0, 0));
    chart_->setBuckets(buckets, theme.color(QStringLiteral("cpu")));
}

void ActivityTrendCard::setLayoutState(bool compactHeight, bool compactWidth) {
    setPadding(compactHeight ? 10 : 14);
    // Either compact direction lowers the chart, while the padding follows the height alone.
    chart_->setChartHeight(compactHeight || compactWidth ? 120 : 150);
}

}  // namespace velnor::ui
