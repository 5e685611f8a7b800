#include "kit/OnScreen.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace velnor::ui {

namespace {

// The widget's window when some of the widget lies inside every ancestor, null when it is
// clipped away. One walk up serves both: the widget's rectangle clipped by each ancestor in
// turn, in the ancestor's coordinates.
const QWidget* windowIfUnclipped(const QWidget* widget) {
    QRect r = widget->rect();
    const QWidget* w = widget;
    while (!w->isWindow()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        r = r.translated(w->pos()) & parent->rect();
        if (r.isEmpty())
            return nullptr;
        w = parent;
    }
    return r.isEmpty() ? nullptr : w;
}

// Whether the window `top` is shown: not minimised, and exposed where the platform says.
bool isWindowShown(const QWidget* top) {
    if (top->isMinimized())
        return false;
    if (!top->testAttribute(Qt::WA_DontShowOnScreen)) {
        if (const QWindow* handle = top->windowHandle()) {
            if (!handle->isExposed())
                return false;
            const QWindow::Visibility visibility = handle->visibility();
            if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
                return false;
        }
    }
    return true;
}

}  // namespace

bool isOnScreen(const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    const QWidget* top = windowIfUnclipped(widget);
    return top && isWindowShown(top);
}

bool OnScreenProbe::isOnScreen(const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    // The widget itself is not remembered: asked about once a frame, it would only lengthen the
    // list every later question searches.
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    if (!parent)
        return !widget->rect().isEmpty() && isWindowShown(widget);
    const Seen above = visit(parent);
    return above.windowShown && !above.visible.isEmpty() &&
           !(above.visible.translated(-widget->pos()) & widget->rect()).isEmpty();
}

OnScreenProbe::Seen OnScreenProbe::visit(const QWidget* widget) {
    for (qsizetype i = seen_.size() - 1; i >= 0; --i)
        if (seen_[i].widget == widget)
            return seen_[i].seen;
    Seen seen{widget->rect(), false};
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    if (!parent) {
        seen.windowShown = isWindowShown(widget);
    } else {
        const Seen above = visit(parent);
        seen.windowShown = above.windowShown;
        seen.visible = above.visible.isEmpty()
                           ? QRect()
                           : above.visible.translated(-widget->pos()) & widget->rect();
    }
    seen_.append({widget, seen});
    return seen;
}

OnScreenWatch::OnScreenWatch(QWidget* widget) : QObject(widget), widget_(widget) {
    rewire();
    onScreen_ = ui::isOnScreen(widget_);
}

void OnScreenWatch::rewire() {
    for (const QPointer<QObject>& o : std::as_const(watched_))
        if (o)
            o->removeEventFilter(this);
    watched_.clear();
    for (QWidget* w = widget_; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
        if (w->isWindow()) {
            if (QWindow* handle = w->windowHandle()) {
                handle->installEventFilter(this);
                watched_.append(handle);
            }
            break;
        }
    }
}

void OnScreenWatch::recheck() {
    const bool now = ui::isOnScreen(widget_);
    if (now == onScreen_)
        return;
    onScreen_ = now;
    emit onScreenChanged(now);
}

bool OnScreenWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::WinIdChange:
        case QEvent::Show:
            // A new ancestor or a window handle made on first show: listen to the new chain.
            if (watched->isWidgetType())
                rewire();
            recheck();
            break;
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            recheck();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace velnor::ui
