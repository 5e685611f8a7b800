/*
 * Works out whether a widget can currently be seen and signals when the answer changes.
 * isOnScreen() checks visibility, the window's state and clipping by the ancestors; it does not
 * consider siblings or other widgets lying on top. OnScreenWatch filters the events of the widget,
 * its ancestors up to the window and the window's handle, and asks again whenever one of them may
 * have changed the answer.
 */
#include "theme/components/OnScreen.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace velnor::ui {

bool isOnScreen(const QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    const QWidget* top = widget->window();
    if (top->isMinimized())
        return false;
    // A window with this attribute is not put on the screen by the platform, so its handle's
    // exposure would say nothing useful here.
    if (!top->testAttribute(Qt::WA_DontShowOnScreen)) {
        if (const QWindow* handle = top->windowHandle()) {
            if (!handle->isExposed())
                return false;
            const QWindow::Visibility visibility = handle->visibility();
            if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
                return false;
        }
    }
    // The widget's rectangle clipped by each ancestor in turn, in the ancestor's coordinates.
    QRect r = widget->rect();
    for (const QWidget* w = widget; w != top; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        // A widget 20 wide at x 90 in a parent 100 wide keeps 10 pixels; at x 100 nothing is left
        // and it counts as off screen.
        r = r.translated(w->pos()) & parent->rect();
        if (r.isEmpty())
            return false;
    }
    return !r.isEmpty();
}

OnScreenWatch::OnScreenWatch(QWidget* widget) : QObject(widget), widget_(widget) {
    rewire();
    onScreen_ = ui::isOnScreen(widget_);
}

void OnScreenWatch::rewire() {
    // Ancestors may have been destroyed since the last wiring, hence the null check. Filters come
    // off the old chain first so that a former ancestor no longer triggers checks.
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
    // Only observes: the event always goes on to its receiver.
    return false;
}

}  // namespace velnor::ui
