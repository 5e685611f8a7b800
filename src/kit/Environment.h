#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/gui/Appearance.h"
#include "theme/Formatters.h"

class QWidget;

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::ui {

class LiveFrameClock;

// What the widgets of a window are drawn and moved with: the desktop's appearance (light or dark,
// reduce motion), the user's settings (the byte units they prefer) and the frame clock the live
// gauges move on. The app makes one and hands it to each of its top-level windows; a widget reads
// the one of its window when it paints or starts to move (a pop-up without one reads its parent's
// window's). Missing parts read as: light, with motion, decimal units, no frame clock (a live
// gauge then moves on the animation timer, as other animations do). It must outlive the windows it
// is handed to.
struct Environment {
    const platform::Appearance* appearance = nullptr;
    const platform::UserDefaults* defaults = nullptr;
    LiveFrameClock* frameClock = nullptr;
};

// Hands `environment` (null: none) to `window` and everything drawn in it, and repaints it.
void setEnvironment(QWidget& window, const Environment* environment);
// The environment handed to `window` itself, or null.
const Environment* handedEnvironment(const QWidget& window);
// The environment `widget` is drawn with: its window's, else that of the window its window was
// opened from, and so on; null when none of them has one.
const Environment* environmentOf(const QWidget& widget);

// Whether `widget` is drawn in the dark appearance now.
bool darkAppearance(const QWidget& widget);
// Whether `widget` should drop its animations (the desktop's reduce-motion preference).
bool reduceMotion(const QWidget& widget);
// The units `widget` writes byte counts and rates in.
theme::ByteUnits byteUnits(const QWidget& widget);
// The frame clock of the live gauges in `widget`, or null.
LiveFrameClock* frameClock(const QWidget& widget);

// Calls `changed` when the appearance `widget` is drawn in may have changed: on every change of
// the appearance (light or dark, reduce motion) of its environment, and when the widget is shown
// with another environment than before or its window is handed another one. Lives as a child of
// the widget.
class AppearanceWatch final : public QObject {
    Q_OBJECT
public:
    AppearanceWatch(QWidget* widget, std::function<void()> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const Environment* environment);

    QWidget* widget_;
    std::function<void()> changed_;
    QPointer<const platform::Appearance> appearance_;
    const Environment* environment_ = nullptr;
};

}  // namespace velnor::ui
