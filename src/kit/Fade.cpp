#include "kit/Fade.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "kit/KitColors.h"
#include "kit/OnScreen.h"

namespace velnor::ui {

namespace {

// Whether a change to `widget` may be animated: motion is allowed and the place it is drawn in
// (its parent, when it is hidden itself) can be seen.
bool mayAnimate(const QWidget* widget) {
    if (reduceMotion(*widget))
        return false;
    const QWidget* place = widget->isVisibleTo(widget->parentWidget()) || !widget->parentWidget()
                               ? widget
                               : widget->parentWidget();
    return isOnScreen(place);
}

QGraphicsOpacityEffect* opacityEffect(QWidget* target, QPointer<QGraphicsOpacityEffect>& effect) {
    if (!effect) {
        effect = new QGraphicsOpacityEffect(target);
        target->setGraphicsEffect(effect);
    }
    return effect;
}

void dropEffect(QWidget* target, QPointer<QGraphicsOpacityEffect>& effect) {
    if (effect && target->graphicsEffect() == effect)
        target->setGraphicsEffect(nullptr);  // deletes it
    effect = nullptr;
}

}  // namespace

// ---- FadeTransition ---------------------------------------------------------------------------

FadeTransition::FadeTransition(QWidget* target, SpringParams spring)
    : QObject(target),
      target_(target),
      spring_(new SpringAnimation(
          spring, [this](double v) { apply(v); }, this)),
      shown_(!target->isHidden()) {
    spring_->jumpTo(shown_ ? 1 : 0);
}

void FadeTransition::setShown(bool shown) {
    if (shown == shown_ && !spring_->isMoving())
        return;
    shown_ = shown;
    const double to = shown ? 1 : 0;
    // Nothing to fade when motion is not for this place, or when a fade turned back before its
    // first frame stands at rest where it is going: no step of that would change the opacity,
    // so none would end it and the widget would keep its place.
    if (!mayAnimate(target_) || (spring_->value() == to && spring_->velocity() == 0)) {
        spring_->jumpTo(to);
        rest();
        return;
    }
    if (shown && target_->isHidden()) {
        spring_->jumpTo(0);
        opacityEffect(target_, effect_)->setOpacity(0);
        target_->show();
    }
    spring_->animateTo(to);
    if (!spring_->isMoving())
        rest();
}

void FadeTransition::apply(double value) {
    if (value == spring_->target() && !(value > 0 && value < 1)) {
        rest();
        return;
    }
    opacityEffect(target_, effect_)->setOpacity(std::clamp(value, 0.0, 1.0));
}

void FadeTransition::rest() {
    dropEffect(target_, effect_);
    target_->setVisible(shown_);
}

// ---- CrossFade --------------------------------------------------------------------------------

// The picture of the widget before the change, drawn over it at a falling opacity.
class CrossFade::Overlay final : public QWidget {
public:
    explicit Overlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(QPixmap picture, double opacity) {
        picture_ = std::move(picture);
        opacity_ = opacity;
        update();
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(std::clamp(opacity_, 0.0, 1.0));
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

CrossFade::CrossFade(QWidget* target, SpringParams spring)
    : QObject(target),
      target_(target),
      spring_(new SpringAnimation(
          spring, [this](double v) { apply(v); }, this)) {
    spring_->jumpTo(1);
}

CrossFade::~CrossFade() {
    delete overlay_.data();
}

void CrossFade::begin() {
    if (!target_->parentWidget() || target_->isHidden() || target_->size().isEmpty() ||
        !mayAnimate(target_)) {
        spring_->jumpTo(1);
        rest();
        return;
    }
    // The picture of what is there now, mid-fade or not.
    QPixmap before = target_->grab();
    if (overlay_)
        overlay_->hide();
    else
        overlay_ = new Overlay(target_->parentWidget());
    overlay_->setGeometry(target_->geometry());
    overlay_->set(std::move(before), 1);
    overlay_->raise();
    overlay_->show();
    opacityEffect(target_, effect_)->setOpacity(0);
    spring_->jumpTo(0);
    spring_->animateTo(1);
}

void CrossFade::apply(double value) {
    if (value >= 1) {
        rest();
        return;
    }
    if (overlay_)
        overlay_->setOpacity(1 - value);
    opacityEffect(target_, effect_)->setOpacity(std::clamp(value, 0.0, 1.0));
}

void CrossFade::rest() {
    dropEffect(target_, effect_);
    if (overlay_)
        overlay_->hide();
}

}  // namespace velnor::ui
