#pragma once

// Opacity transitions on the shared spring: a widget that fades in and out as it is shown and
// hidden, and a cross-fade from how a widget looked to how it looks after a change. Both jump at
// once under reduce motion or while the widget is off screen, and leave the widget drawn plainly
// (no effect installed) whenever they rest. Tests step them through time with animation().

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include "kit/Spring.h"

class QGraphicsOpacityEffect;
class QWidget;

namespace velnor::ui {

// The spring of the default ease of a state change: a little over a third of a second.
inline constexpr SpringParams kDefaultTransition{0.35, 1.0};

// Shows a widget by fading it in from clear; hides it by fading it out first, so that it keeps
// its place in the layout until it is gone.
class FadeTransition final : public QObject {
    Q_OBJECT
public:
    explicit FadeTransition(QWidget* target, SpringParams spring = kDefaultTransition);

    void setShown(bool shown);
    // What was asked for last (the widget may still be fading).
    bool isShown() const { return shown_; }
    bool isMoving() const { return spring_->isMoving(); }
    // The widget's opacity now (1 when it rests shown).
    double opacity() const { return spring_->value(); }
    SpringAnimation* animation() const { return spring_; }
    QWidget* target() const { return target_; }

private:
    void apply(double value);
    void rest();

    QWidget* target_;
    SpringAnimation* spring_;
    QPointer<QGraphicsOpacityEffect> effect_;
    bool shown_;
};

// Call begin() just before changing the widget: the picture of it taken then fades out over the
// changed widget fading in.
class CrossFade final : public QObject {
    Q_OBJECT
public:
    explicit CrossFade(QWidget* target, SpringParams spring = kDefaultTransition);
    ~CrossFade() override;

    void begin();
    bool isMoving() const { return spring_->isMoving(); }
    SpringAnimation* animation() const { return spring_; }

private:
    class Overlay;
    void apply(double value);
    void rest();

    QWidget* target_;
    SpringAnimation* spring_;
    QPointer<Overlay> overlay_;
    QPointer<QGraphicsOpacityEffect> effect_;
};

}  // namespace velnor::ui
