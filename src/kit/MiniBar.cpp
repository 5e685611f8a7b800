/*
 * Draws a fraction as a filled capsule over a faint one of full width. The fraction is stored as
 * given and clamped only when compared or painted, so fraction() can return a value outside 0 to
 * 1.
 */
#include "kit/MiniBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

#include "kit/KitColors.h"
#include "kit/MeterRing.h"

namespace velnor::ui {

MiniBar::MiniBar(double fraction, const theme::ColorPair& color, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MiniBar::setFraction(double fraction) {
    // NaN never equals itself: compare the clamped values.
    if (clampFraction(fraction_) == clampFraction(fraction)) {
        // The raw value is kept even when the picture stays the same: going from 1.2 to 1.5 draws
        // a full bar both times, yet fraction() must report 1.5.
        fraction_ = fraction;
        return;
    }
    fraction_ = fraction;
    update();
}

void MiniBar::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void MiniBar::setBackdrop(std::optional<theme::ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

void MiniBar::paintEvent(QPaintEvent* event) {
    const QRectF bounds = rect();
    if (bounds.isEmpty())
        return;
    QPainter p(this);
    if (backdrop_)
        p.fillRect(event->rect(), resolveColor(*this, *backdrop_));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    auto capsule = [&](const QRectF& r, const QColor& c) {
        // Half the shorter side keeps short fills rounded: in a 60 by 6 bar, 0.5 gives a radius of
        // 3, and 0.05 gives a fill 3 wide with radius 1.5.
        const double radius = std::min(r.width(), r.height()) / 2;
        p.setBrush(c);
        p.drawRoundedRect(r, radius, radius);
    };
    capsule(bounds, resolveColor(*this, primaryLabelColor(), 0.06));
    const double w = bounds.width() * clampFraction(fraction_);
    if (w > 0)
        capsule(QRectF(bounds.left(), bounds.top(), w, bounds.height()),
                resolveColor(*this, color_));
}

}  // namespace velnor::ui
