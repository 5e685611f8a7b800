/*
 * Draws circular gauges: a faint full track and over it a round-capped arc whose length follows a
 * fraction from 0 to 1. RingGauge keeps the target in fraction_ while its spring animation holds
 * the value on show; each animation step requests a repaint, and paintEvent() reads the animation,
 * not the target. MeterRing adds a centred child label, and CPURing and MemoryRing turn their
 * readings into a fraction and pass it to setFraction().
 */
#include "theme/components/MeterRing.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "theme/components/KitColors.h"
#include "theme/components/Spring.h"

namespace velnor::ui {

double clampFraction(double value) {
    if (!(value > 0))
        return 0;  // also NaN
    return value < 1 ? value : 1;
}

// The sum is clamped, not each share: 0.7 and 0.5 give 1, and a NaN in either gives 0.
double cpuRingFraction(double user, double system) {
    return clampFraction(user + system);
}

double memoryRingFraction(const engine::MemoryStats& memory) {
    // Dividing non-zero parts by a zero total would give infinity, which clamps to a full ring
    // instead of an empty one.
    if (memory.totalBytes == 0)
        return 0;
    // Summed in doubles: three byte counts near the 64-bit limit must not wrap.
    const double used =
        double(memory.appBytes) + double(memory.wiredBytes) + double(memory.compressedBytes);
    return clampFraction(used / double(memory.totalBytes));
}

// The pen straddles the circle, so the diameter gives up one line width: bounds of 100 by 80 with
// a line of 10 give a circle of 70 whose outer edge spans 80. A line as wide as the bounds or
// wider leaves an empty circle, which paintEvent() skips.
QRectF ringCircleRect(const QRectF& bounds, double lineWidth) {
    const double side = std::min(bounds.width(), bounds.height());
    const double lw = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0;
    const double d = std::max(0.0, side - lw);
    return QRectF(bounds.center().x() - d / 2, bounds.center().y() - d / 2, d, d);
}

RingGauge::RingGauge(double fraction, double lineWidth, const theme::ColorPair& color,
                     QWidget* parent)
    : QWidget(parent),
      fraction_(clampFraction(fraction)),
      lineWidth_(lineWidth),
      color_(color),
      animation_(new SpringAnimation(
          SpringParams{0.5, 1.0}, [this](double) { update(); }, this)) {
    animation_->jumpTo(fraction_);
    bindThemeToAppearance();
}

void RingGauge::setLineWidth(double width) {
    if (lineWidth_ == width)
        return;
    lineWidth_ = width;
    update();
}

void RingGauge::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

double RingGauge::displayedFraction() const {
    return animation_->value();
}

// Compares with the target, not with the value on show, so repeating a reading in mid-motion
// leaves the animation alone. A hidden gauge, or one under reduced motion, jumps straight to the
// new value.
void RingGauge::setFraction(double fraction) {
    const double v = clampFraction(fraction);
    if (v == fraction_)
        return;
    fraction_ = v;
    if (reduceMotion() || !isVisible())
        animation_->jumpTo(v);
    else
        animation_->animateTo(v);
    update();
}

void RingGauge::hideEvent(QHideEvent* event) {
    // Lands on the target at once, so nothing keeps animating while hidden and the gauge shows its
    // latest value when it returns.
    animation_->finishNow();
    QWidget::hideEvent(event);
}

void RingGauge::paintEvent(QPaintEvent*) {
    const double lw = std::isfinite(lineWidth_) && lineWidth_ > 0 ? lineWidth_ : 0;
    const QRectF circle = ringCircleRect(rect(), lw);
    if (lw <= 0 || circle.width() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    QPen track(resolveColor(color_, 0.12), lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    track.setMiterLimit(10);
    p.setPen(track);
    p.drawEllipse(circle);

    const double v = clampFraction(animation_->value());
    if (v <= 0)
        return;
    QPen arc(resolveColor(color_), lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(arc);
    // Qt's angles run counter-clockwise from 3 o'clock in 1/16 degree: start at 12 o'clock and
    // sweep clockwise (negative).
    const int span = -int(std::lround(v * 360 * 16));
    if (span == -360 * 16)
        p.drawEllipse(circle);
    else
        p.drawArc(circle, 90 * 16, span);
}

MeterRing::MeterRing(double value, double lineWidth, const theme::ColorPair& color, QWidget* label,
                     QWidget* parent)
    : RingGauge(value, lineWidth, color, parent), value_(value) {
    setLabel(label);
}

void MeterRing::setValue(double value) {
    value_ = value;
    setFraction(value);
}

// The ring becomes the parent of the label and disposes of the one it replaces; null just removes
// it. Deletion is deferred so that the old label outlives any of its own handlers still running.
// show() is needed because setParent() hides a widget.
void MeterRing::setLabel(QWidget* label) {
    if (label_ == label)
        return;
    if (label_)
        label_->deleteLater();
    label_ = label;
    if (label_) {
        label_->setParent(this);
        label_->show();
        placeLabel();
    }
}

bool MeterRing::event(QEvent* event) {
    // A label whose size hint changed (new text) asks its parent to lay it out again.
    if (event->type() == QEvent::LayoutRequest)
        placeLabel();
    return RingGauge::event(event);
}

void MeterRing::resizeEvent(QResizeEvent* event) {
    RingGauge::resizeEvent(event);
    placeLabel();
}

void MeterRing::placeLabel() {
    if (!label_)
        return;
    // The hint is cut to the ring's size, and an invalid hint of -1 is raised to 0. In a ring 100
    // wide, a label 40 wide lands at x 30.
    const QSize hint = label_->sizeHint().boundedTo(size()).expandedTo(QSize(0, 0));
    label_->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

CPURing::CPURing(double user, double system, const theme::ColorPair& color, double lineWidth,
                 QWidget* parent)
    : RingGauge(cpuRingFraction(user, system), lineWidth, color, parent) {}

void CPURing::setUsage(double user, double system) {
    setFraction(cpuRingFraction(user, system));
}

MemoryRing::MemoryRing(const engine::MemoryStats& memory, const theme::ColorPair& color,
                       double lineWidth, QWidget* parent)
    : RingGauge(memoryRingFraction(memory), lineWidth, color, parent) {}

void MemoryRing::setMemory(const engine::MemoryStats& memory) {
    setFraction(memoryRingFraction(memory));
}

}  // namespace velnor::ui
