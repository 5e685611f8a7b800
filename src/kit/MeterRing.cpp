#include "kit/MeterRing.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <numbers>

#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/SoftRaster.h"
#include "kit/Spring.h"

namespace velnor::ui {

double clampFraction(double value) {
    if (!(value > 0))
        return 0;  // also NaN
    return value < 1 ? value : 1;
}

double cpuRingFraction(double user, double system) {
    return clampFraction(user + system);
}

double memoryRingFraction(const engine::MemoryStats& memory) {
    if (memory.totalBytes == 0)
        return 0;
    // Summed in doubles: three byte counts near the 64-bit limit must not wrap.
    const double used =
        double(memory.appBytes) + double(memory.wiredBytes) + double(memory.compressedBytes);
    return clampFraction(used / double(memory.totalBytes));
}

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
      given_(fraction),
      lineWidth_(lineWidth),
      color_(color),
      animation_(new SpringAnimation(
          SpringParams{0.5, 1.0},
          [this](double) {
              // Frames that would move the arc's end by less than a quarter pixel draw nothing
              // new: the tail of every animation is skipped this way.
              const double drawn = drawnFraction(animation_->value());
              // Off screen nothing is drawn; whoever shows the ring again repaints it.
              if (drawn != cacheKey_.fraction && animation_->isOwnerOnScreen()) {
                  if (cache_.isNull())
                      update();
                  else
                      update(arcChangeRect(cacheKey_.fraction, drawn));
              }
              // Once the arc is drawn where it settles, the rest of the way would draw the same
              // picture: the spring ends there instead of waking the app for nothing.
              if (animation_->isMoving() && drawn == drawnFraction(animation_->target()))
                  animation_->finishNow();
          },
          this)) {
    animation_->jumpTo(fraction_);
    animation_->setLiveFrames(true);
}

void RingGauge::setLineWidth(double width) {
    if (lineWidth_ == width)
        return;
    lineWidth_ = width;
    forgetGeometry();
    update();
}

void RingGauge::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    // A step of a colour fade that draws the same pixels (arc and track) repaints nothing.
    const bool differs =
        resolveColor(*this, color_).rgba() != resolveColor(*this, color).rgba() ||
        resolveColor(*this, color_, 0.12).rgba() != resolveColor(*this, color, 0.12).rgba();
    color_ = color;
    if (differs)
        update();
}

void RingGauge::setSpring(SpringParams spring) {
    animation_->setSpring(spring);
}

void RingGauge::setBackdrop(std::optional<theme::ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

double RingGauge::displayedFraction() const {
    return animation_->value();
}

void RingGauge::setFraction(double fraction) {
    const double v = clampFraction(fraction);
    const bool wasDefined = std::isfinite(given_);
    given_ = fraction;
    if (v == fraction_)
        return;
    fraction_ = v;
    // The arc's end moves along the circle; under a pixel of travel is not worth a spring, and
    // from an undefined figure there is no start to move from.
    const double travel = std::abs(v - animation_->value()) * circumference();
    if (reduceMotion(*this) || !wasDefined || !std::isfinite(fraction) || travel < 1 ||
        !isOnScreen(this))
        animation_->jumpTo(v);
    else {
        animation_->setPixelsPerUnit(circumference());
        animation_->animateTo(v);
    }
}

void RingGauge::hideEvent(QHideEvent* event) {
    animation_->finishNow();
    QWidget::hideEvent(event);
}

double RingGauge::circumference() const {
    // Asked twice on every frame; the pixel ratio behind it walks up to the window's screen.
    // (A hidden widget's resize event waits for its show: the size itself is the key.)
    if (!(circumference_ >= 0) || circleSize_ != size()) {
        circleSize_ = size();
        const double lw = std::isfinite(lineWidth_) && lineWidth_ > 0 ? lineWidth_ : 0;
        circumference_ =
            std::numbers::pi * ringCircleRect(rect(), lw).width() * pixelRatio_.of(*this);
    }
    return circumference_;
}

void RingGauge::forgetGeometry() {
    circumference_ = -1;
    pixelRatio_.forget();
}

bool RingGauge::event(QEvent* event) {
    if (RememberedPixelRatio::mayChange(event))
        forgetGeometry();
    return QWidget::event(event);
}

double RingGauge::drawnFraction(double fraction) const {
    const double f = clampFraction(fraction);
    const double length = circumference();
    if (!(length > 1))
        return f;
    const double steps = std::ceil(length * 4);
    return std::round(f * steps) / steps;
}

QRect ringArcChangeRect(const QRectF& bounds, double lineWidth, double a, double b) {
    const double lw = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0;
    const QRectF circle = ringCircleRect(bounds, lw);
    const double radius = circle.width() / 2;
    const QPointF c = circle.center();
    // Angles clockwise from 12 o'clock; the box holds the centre line between them (with the
    // quarter turns it passes) grown by half the line, a pixel of edge shading and rounding.
    const double from = std::min(clampFraction(a), clampFraction(b)) * 2 * std::numbers::pi;
    const double to = std::max(clampFraction(a), clampFraction(b)) * 2 * std::numbers::pi;
    auto at = [&](double angle) {
        return QPointF(c.x() + radius * std::sin(angle), c.y() - radius * std::cos(angle));
    };
    QRectF box(at(from), at(from));
    auto take = [&box](const QPointF& p) {
        box.setLeft(std::min(box.left(), p.x()));
        box.setRight(std::max(box.right(), p.x()));
        box.setTop(std::min(box.top(), p.y()));
        box.setBottom(std::max(box.bottom(), p.y()));
    };
    take(at(to));
    for (int quarter = 1; quarter < 4; ++quarter) {
        const double angle = quarter * std::numbers::pi / 2;
        if (angle > from && angle < to)
            take(at(angle));
    }
    const double grow = lw / 2 + 2;
    return box.adjusted(-grow, -grow, grow, grow).toAlignedRect();
}

QRect RingGauge::arcChangeRect(double a, double b) const {
    return ringArcChangeRect(rect(), lineWidth_, a, b) & rect();
}

void RingGauge::paintEvent(QPaintEvent* event) {
    // One painter for the backdrop and the picture: opening a painter on a widget costs more
    // than the few pixels a frame draws.
    QPainter p(this);
    if (backdrop_)
        p.fillRect(event->rect(), resolveColor(*this, *backdrop_));
    const double lw = std::isfinite(lineWidth_) && lineWidth_ > 0 ? lineWidth_ : 0;
    if (lw <= 0 || ringCircleRect(rect(), lw).width() <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    if (pixelRatio_.take(dpr))
        circumference_ = -1;
    const CacheKey key{(QSizeF(size()) * dpr).toSize(), lw,
                       resolveColor(*this, color_, 0.12).rgba(), resolveColor(*this, color_).rgba(),
                       drawnFraction(animation_->value())};
    if (key != cacheKey_ || cache_.isNull()) {
        const QRectF circle = ringCircleRect(QRectF(QPointF(0, 0), QSizeF(key.pixels)), lw * dpr);
        if (track_.size() != key.pixels || key.pixels != cacheKey_.pixels ||
            key.lineWidth != cacheKey_.lineWidth || key.track != cacheKey_.track) {
            track_ = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
            track_.fill(Qt::transparent);
            raster::drawRing(track_, circle.center(), circle.width() / 2, lw * dpr,
                             QColor::fromRgba(key.track), Qt::transparent, 0);
        }
        const bool onlyMoved = !cache_.isNull() && cache_.devicePixelRatio() == dpr &&
                               key.pixels == cacheKey_.pixels &&
                               key.lineWidth == cacheKey_.lineWidth &&
                               key.track == cacheKey_.track && key.arc == cacheKey_.arc;
        const QRect box = onlyMoved
                              ? ringArcChangeRect(QRectF(QPointF(0, 0), QSizeF(key.pixels)),
                                                  lw * dpr, cacheKey_.fraction, key.fraction) &
                                    cache_.rect()
                              : QRect();
        if (onlyMoved) {
            // Only the arc's end moved: the box between the old and the new end is drawn again
            // over the track, the rest of the picture stands.
            const size_t rowBytes = size_t(box.width()) * sizeof(QRgb);
            uchar* const to = cache_.bits();
            const qsizetype stride = cache_.bytesPerLine();
            for (int y = box.top(); y <= box.bottom(); ++y)
                std::memcpy(to + y * stride + box.left() * qsizetype(sizeof(QRgb)),
                            track_.constScanLine(y) + box.left() * qsizetype(sizeof(QRgb)),
                            rowBytes);
            // (An empty box draws nothing: a null clip would mean the whole ring.)
            if (!box.isEmpty())
                raster::drawRing(cache_, circle.center(), circle.width() / 2, lw * dpr,
                                 Qt::transparent, QColor::fromRgba(key.arc), key.fraction, box);
        } else {
            // The previous picture's memory is reused: a frame allocates nothing.
            if (cache_.size() != key.pixels || cache_.format() != track_.format())
                cache_ = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
            std::memcpy(cache_.bits(), track_.constBits(), size_t(track_.sizeInBytes()));
            raster::drawRing(cache_, circle.center(), circle.width() / 2, lw * dpr, Qt::transparent,
                             QColor::fromRgba(key.arc), key.fraction);
        }
        cache_.setDevicePixelRatio(dpr);
        cacheKey_ = key;
    }
    p.drawImage(QPointF(0, 0), cache_);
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
