#pragma once

// What lies beneath a small widget that animates (a rolling figure, say), kept so that each
// frame of its motion repaints the widget alone instead of every widget beneath it down to the
// window. Whenever the widget is painted as a transparent widget, the window's pixels beneath it
// (painted again just before) are copied out of the window's backing store; while it moves, the
// widget counts as opaque and its frames draw the copy back under themselves. When the motion
// ends the widget is transparent again and repainted whole over what lies beneath it now, so
// anything that changed under it meanwhile (a hover highlight, a new palette) shows at the
// latest then. A widget moved in its window, resized or hidden drops its copy.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>

class QPainter;
class QPaintEvent;
class QWidget;

namespace velnor::ui {

class KeptBackdrop final : public QObject {
public:
    // Lives as a child of `owner`, which calls paintBeneath() first in its paintEvent.
    explicit KeptBackdrop(QWidget* owner);

    // Whether the owner moves: while it does, frames draw the kept backdrop.
    void setMoving(bool moving);
    // Whether the owner counts as opaque now (a backdrop is kept and drawn under its frames).
    bool isKept() const { return kept_; }

    // Call first in the owner's paintEvent, with the owner's painter (nothing drawn on it yet)
    // and the event. A full paint while moving keeps what lies beneath; a later frame draws it.
    void paintBeneath(QPainter& painter, const QPaintEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Draws the copy under the owner's frames from now on; the owner counts as opaque.
    void keep();
    // Stops drawing the copy; the owner is repainted whole over what lies beneath it now.
    void release();
    // Releases and drops the copy.
    void forget();
    // Takes the pixels of `device` (inside the copy's rectangle) from the window's image.
    void copyFrom(const QImage& store, const QRect& device);

    QWidget* owner_;
    bool moving_ = false;
    bool kept_ = false;
    // Whether the copy holds what lies beneath the whole owner now.
    bool valid_ = false;
    // The window's pixels beneath the owner, as of its last paint as a transparent widget.
    QImage image_;
    // Where the copy came from: the owner's top-left in its window, in device pixels.
    QPoint origin_;
};

}  // namespace velnor::ui
