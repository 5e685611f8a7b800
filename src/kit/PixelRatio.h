#pragma once

#include <QEvent>
#include <QWidget>

namespace velnor::ui {

// A widget's device pixel ratio, remembered: gauges ask for it on every frame of a moving value,
// and the answer walks up to the window's screen. Forget it on the events mayChange() names; a
// paint, which asks the widget itself, hands in what it found.
class RememberedPixelRatio {
public:
    qreal of(const QWidget& widget) const {
        if (!(dpr_ > 0))
            dpr_ = widget.devicePixelRatioF();
        return dpr_;
    }
    // Takes the ratio a paint found; true when it differs from the one remembered, so that what
    // was worked out from the old one is stale.
    bool take(qreal dpr) {
        if (dpr == dpr_)
            return false;
        dpr_ = dpr;
        return true;
    }
    void forget() { dpr_ = 0; }
    // Whether `event` may bring another ratio: the window went to another screen (or its scale
    // changed), or the widget to another parent.
    static bool mayChange(const QEvent* event) {
        return event->type() == QEvent::ScreenChangeInternal ||
               event->type() == QEvent::ParentChange;
    }

private:
    mutable qreal dpr_ = 0;
};

}  // namespace velnor::ui
