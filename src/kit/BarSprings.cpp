/*
 * Shared steps for bars moved by springs: moveBarSprings sets the targets, stepBarSpring decides
 * on each step whether a repaint is due and whether the spring can stop, and BarPiece hands its
 * painting to a callback.
 */
#include "kit/BarSprings.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "kit/Spring.h"

namespace velnor::ui {

BarPiece::BarPiece(QWidget* row, Paint paint) : QWidget(row), paint_(std::move(paint)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarPiece::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (paint_)
        paint_(p, *this);
}

// With a ratio of 2 there are 8 steps to a unit, so 7.3 becomes 58 / 8 = 7.25. `full` must not be
// negative, or the clamp's bounds would cross.
double quarterPixelHeight(double height, double full, double devicePixelRatio) {
    const double steps = 4 * devicePixelRatio;
    return std::round(std::clamp(height, 0.0, full) * steps) / steps;
}

void stepBarSpring(SpringAnimation& spring, double painted, QWidget* bar,
                   const std::function<double(double)>& drawn) {
    const double height = drawn(spring.value());
    if (height != painted && spring.isOwnerOnScreen() && bar)
        bar->update();
    if (spring.isMoving() && height == drawn(spring.target()))
        spring.finishNow();
}

void moveBarSprings(const std::vector<SpringAnimation*>& springs,
                    const std::vector<double>& targets, bool jump, double devicePixelRatio) {
    // Springs or targets beyond the end of the shorter list are left alone.
    for (size_t i = 0; i < springs.size() && i < targets.size(); ++i) {
        if (jump) {
            springs[i]->jumpTo(targets[i]);
        } else {
            springs[i]->setPixelsPerUnit(devicePixelRatio);
            springs[i]->animateTo(targets[i]);
        }
    }
}

}  // namespace velnor::ui
