#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVarLengthArray>

class QWidget;
class QWindow;

namespace velnor::ui {

// Whether the user can see any part of `widget` now: it is visible, its window is neither
// minimised nor unexposed (unmapped, on another workspace, fully covered where the platform
// reports that), and some of it lies inside every ancestor (a card scrolled out of a scroll
// area's viewport is off screen). Where the platform cannot say (windows kept off the display
// with WA_DontShowOnScreen, say), a visible window counts as shown.
bool isOnScreen(const QWidget* widget);

// isOnScreen() for many widgets at one moment (one frame of the live gauges): each window's
// state, and the part of each ancestor left inside its own ancestors, is worked out once however
// many widgets beneath it are asked about. Only valid while nothing moves, shows or hides.
class OnScreenProbe {
public:
    bool isOnScreen(const QWidget* widget);

private:
    struct Seen {
        QRect visible;  // the part inside every ancestor, in the widget's own coordinates
        bool windowShown;
    };
    Seen visit(const QWidget* widget);

    // The ancestors seen this frame: a few dozen at most, searched from the newest (siblings
    // ask one after the other), cheaper than a hash that allocates on every frame.
    struct Entry {
        const QWidget* widget;
        Seen seen;
    };
    QVarLengthArray<Entry, 48> seen_;
};

// Watches one widget and tells when isOnScreen() turns. It listens to the widget, each of its
// ancestors (shown, hidden, moved, resized, reparented, window state) and the window's exposure,
// so a scroll, a minimise or an unmap is noticed at once. Lives as a child of the widget.
class OnScreenWatch final : public QObject {
    Q_OBJECT
public:
    explicit OnScreenWatch(QWidget* widget);

    bool isOnScreen() const { return onScreen_; }

signals:
    void onScreenChanged(bool onScreen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rewire();
    void recheck();

    QWidget* widget_;
    QList<QPointer<QObject>> watched_;
    bool onScreen_ = false;
};

}  // namespace velnor::ui
