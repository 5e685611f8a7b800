#pragma once

// What lies beneath a small widget that animates (a rolling figure, say), kept so that each
// frame of its motion repaints the widget alone instead of every widget beneath it down to the
// window. Whenever the widget is painted as a transparent widget, the window's pixels beneath it
// (painted again just before) are copied out of the window's backing store; while it moves, the
// widget counts as opaque and its frames draw the copy back under themselves. While it moves, the
// widgets it lies on are watched: when the motion ends and none of them was painted at or next
// to it, its last frame is drawn over the copy and it is transparent again, keeping the copy for
// its next motion; when one was (a hover highlight, a new palette), it is transparent again and
// repainted whole over what lies beneath it now, so the change shows at the latest then. A widget
// moved in its window, resized or hidden drops its copy.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>

class QPainter;
class QPaintEvent;
class QWidget;

namespace velnor::ui {

class KeptBackdrop final : public QObject {
public:
    // Lives as a child of `owner`, which calls paintBeneath() first in its paintEvent. `area`,
    // when given, is the part of the owner its motion draws in (the end of a row, say): the
    // frame that ends a motion repaints that part alone.
    explicit KeptBackdrop(QWidget* owner, std::function<QRect()> area = {});

    // Whether the owner moves: while it does, frames draw the kept backdrop. `lastFrame`, when
    // the motion ends, is what its last frame changes (else the area, or the whole owner).
    void setMoving(bool moving, const QRect& lastFrame = {});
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
    // Stops drawing the copy: after one more frame over it when nothing beneath was painted
    // meanwhile, else at once with the owner repainted whole over what lies beneath it now.
    void release(const QRect& lastFrame);
    // After the motion's last frame: transparent again, repainted whole when something beneath
    // was painted at or next to the owner meanwhile.
    void finishRelease();
    // Transparent again, and what lies beneath painted again under the whole owner.
    void releaseAndRepaint();
    // Starts or stops hearing the paints of the widgets beneath the owner, up to its window.
    void watchBeneath(bool watch);
    // Releases and drops the copy.
    void forget();
    // Whether the copy was taken where the owner lies in its window now.
    bool copyFits() const;
    // Takes the pixels of `device` (inside the copy's rectangle) from the window's image.
    void copyFrom(const QImage& store, const QRect& device);

    QWidget* owner_;
    std::function<QRect()> area_;
    bool moving_ = false;
    bool kept_ = false;
    // Whether the copy holds what lies beneath the whole owner now.
    bool valid_ = false;
    // Whether a widget beneath was painted at or next to the owner while it was kept.
    bool beneathChanged_ = false;
    // The motion ended with nothing changed beneath: the next paint is the last over the copy.
    bool releasing_ = false;
    QList<QPointer<QWidget>> watched_;
    // The window's pixels beneath the owner, as of its last paint as a transparent widget.
    QImage image_;
    // Where the copy came from: the owner's top-left in its window, in device pixels.
    QPoint origin_;
};

}  // namespace velnor::ui
