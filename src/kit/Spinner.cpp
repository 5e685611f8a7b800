/*
 * Draws a busy indicator whose whole state is one phase from 0 to 1. The looping animation runs
 * only between show and hide and feeds that phase; a changed phase asks for a repaint, and
 * painting reads it to place the spokes or the arc. Colours are resolved at each paint, so nothing
 * drawn is kept between frames.
 */
#include "kit/Spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "kit/KitColors.h"

namespace velnor::ui {

Spinner::Look Spinner::spokes(int side) {
    Look look;
    look.shape = Look::Shape::spokes;
    look.side = side;
    look.outerRadius = side / 2.0 - 1;
    look.innerRadius = look.outerRadius * 0.45;
    return look;
}

Spinner::Look Spinner::arc(int side) {
    Look look;
    look.shape = Look::Shape::arc;
    look.side = side;
    look.lineWidth = side / 8.0;
    look.inset = side / 8.0;
    look.trackOpacity = 0.25;
    return look;
}

Spinner::Spinner(const Look& look, QWidget* parent)
    : QWidget(parent), look_(look), turn_(new QVariantAnimation(this)) {
    setFixedSize(look_.side, look_.side);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(int(look_.turn.count()));
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        double phase = v.toDouble();
        // Spokes move a spoke at a time: a frame between two steps draws nothing new.
        if (look_.shape == Look::Shape::spokes)
            phase = std::floor(phase * kSpokes) / kSpokes;
        // With eight spokes the floored phase takes steps of 0.125, so 0.13 and 0.24 both give
        // 0.125 and the second one repaints nothing.
        if (phase == phase_)
            return;
        phase_ = phase;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!reduceMotion(*this))
        turn_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    // Stopping ends the timer's work while hidden; the next start begins the turn again from phase
    // 0.
    turn_->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (look_.shape == Look::Shape::spokes)
        paintSpokes(p);
    else
        paintArc(p);
}

void Spinner::paintSpokes(QPainter& p) {
    const QPointF c(width() / 2.0, height() / 2.0);
    // The phase is a multiple of 1/8 here, so rounding recovers the step; the remainder turns the
    // end value 1.0 back into spoke 0.
    const int lead = int(std::lround(phase_ * kSpokes)) % kSpokes;
    for (int i = 0; i < kSpokes; ++i) {
        // The first spoke points up; the rest follow clockwise.
        const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        // Steps behind the leading spoke. Adding kSpokes keeps the remainder from going negative:
        // lead 1 and spoke 7 give 2, drawn at 0.8 opacity with a fade of 0.1.
        const int age = (lead - i + kSpokes) % kSpokes;
        QPen pen(resolveColor(*this, secondaryLabelColor(), 1.0 - age * look_.fadePerSpoke),
                 look_.lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QPointF direction(std::cos(angle), std::sin(angle));
        p.drawLine(c + direction * look_.innerRadius, c + direction * look_.outerRadius);
    }
}

void Spinner::paintArc(QPainter& p) {
    const double in = look_.inset;
    const QRectF box = QRectF(rect()).adjusted(in, in, -in, -in);
    p.setPen(QPen(resolveColor(*this, secondaryLabelColor(), look_.trackOpacity), look_.lineWidth));
    p.drawEllipse(box);
    p.setPen(QPen(resolveColor(*this, secondaryLabelColor()), look_.lineWidth, Qt::SolidLine,
                  Qt::RoundCap));
    // Qt takes sixteenths of a degree, counter-clockwise, so subtracting the phase turns the arc
    // clockwise: from start 0, phase 0.25 gives -1440, six o'clock.
    p.drawArc(box, int((look_.startDegrees - phase_ * 360) * 16), int(look_.spanDegrees * 16));
}

}  // namespace velnor::ui
