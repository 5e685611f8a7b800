#include "kit/ToggleSwitch.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

#include "kit/ControlAccent.h"
#include "kit/KitColors.h"

namespace velnor::ui {

namespace {

constexpr int kFocusRing = 3;  // room around the track for the focus ring
constexpr int kSlideMs = 200;

}  // namespace

ToggleSwitch::ToggleSwitch(const QString& accessibleName, std::optional<theme::ColorPair> tint,
                           QWidget* parent)
    : QAbstractButton(parent), tint_(std::move(tint)) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!accessibleName.isEmpty())
        setAccessibleName(accessibleName);
    slide_.setDuration(kSlideMs);
    slide_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        knob_ = v.toDouble();
        update();
    });
    // A click, a key or setChecked: the knob follows.
    connect(this, &QAbstractButton::toggled, this, [this] { followCheckedState(true); });
}

void ToggleSwitch::setTint(std::optional<theme::ColorPair> tint) {
    if (tint_ == tint)
        return;
    tint_ = std::move(tint);
    update();
}

void ToggleSwitch::setControlSize(ControlSize size) {
    if (size_ == size)
        return;
    size_ = size;
    updateGeometry();
    update();
}

QSize ToggleSwitch::sizeHint() const {
    return track() + QSize(2 * kFocusRing, 2 * kFocusRing);
}

QRectF ToggleSwitch::trackRect() const {
    const QSizeF track(this->track());
    return QRectF((width() - track.width()) / 2, (height() - track.height()) / 2, track.width(),
                  track.height());
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void ToggleSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    followCheckedState(true);
}

void ToggleSwitch::hideEvent(QHideEvent* event) {
    // A hidden switch does not keep sliding: the knob lands where it is going.
    if (slide_.state() == QAbstractAnimation::Running) {
        slide_.stop();
        knob_ = isChecked() ? 1.0 : 0.0;
    }
    QAbstractButton::hideEvent(event);
}

void ToggleSwitch::followCheckedState(bool animate) {
    const double target = isChecked() ? 1.0 : 0.0;
    if (slide_.state() == QAbstractAnimation::Running && slide_.endValue().toDouble() == target)
        return;
    slide_.stop();
    // Nothing slides where nobody sees it, or for a user who asked for less motion.
    if (!animate || reduceMotion(*this) || !isVisible() || knob_ == target) {
        knob_ = target;
        update();
        return;
    }
    slide_.setStartValue(knob_);
    slide_.setEndValue(target);
    slide_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = trackRect();
    const double radius = track.height() / 2;

    // The track: grey while off, the accent while on, blended while the knob slides.
    const QColor off =
        resolveColor(*this, theme::ColorPair(theme::Color{0.471, 0.471, 0.502, 0.16},
                                             theme::Color{0.471, 0.471, 0.502, 0.36}));
    // Without a tint of its own the switch takes the accent its window follows.
    const QColor on = tint_ ? resolveColor(*this, *tint_) : controlAccent(*this);
    auto mix = [](const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t),
                                float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    p.setPen(Qt::NoPen);
    p.setBrush(mix(off, on, knob_));
    p.drawRoundedRect(track, radius, radius);

    if (hasFocus()) {
        QColor ring = on;
        ring.setAlphaF(0.5f);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ring, 3));
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
        p.setPen(Qt::NoPen);
    }

    // The knob with a soft shadow below it.
    const double inset = 2;
    const double d = track.height() - 2 * inset;
    const double x = track.left() + inset + (track.width() - 2 * inset - d) * knob_;
    const QRectF knob(x, track.top() + inset, d, d);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(knob.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}

}  // namespace velnor::ui
