/*
 * Hands an Environment to a window as a dynamic property and lets widgets find it by climbing from
 * their own window through the windows that opened it. setEnvironment announces a change with a
 * private event, which AppearanceWatch catches to move its connections to the new appearance. Only
 * the pointer is stored, so the Environment must outlive its use by the window. The lookups fall
 * back to light, full motion, decimal units and no clock when nothing is found.
 */
#include "theme/components/Environment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include "platform/UserDefaults.h"

namespace velnor::ui {

namespace {

constexpr const char* kProperty = "velnorEnvironment";

// Sent to a window and everything in it when it is handed another environment.
QEvent::Type environmentChangeEvent() {
    // Registered once, since another registration would return a different number and the
    // comparison in eventFilter would fail.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace

const Environment* handedEnvironment(const QWidget& window) {
    const QVariant v = window.property(kProperty);
    return v.isValid() ? static_cast<const Environment*>(v.value<void*>()) : nullptr;
}

void setEnvironment(QWidget& window, const Environment* environment) {
    // An invalid QVariant removes the property, so a null environment makes the window inherit
    // from its opener again.
    window.setProperty(
        kProperty,
        environment ? QVariant::fromValue(const_cast<void*>(static_cast<const void*>(environment)))
                    : QVariant());
    // Sent after the property is set, so receivers already look up the new value. Delivery is
    // synchronous, which lets one event on the stack serve all receivers.
    QEvent changed(environmentChangeEvent());
    QCoreApplication::sendEvent(&window, &changed);
    // The search is recursive and reaches widgets inside child windows too, since those may
    // inherit this environment.
    for (QWidget* widget : window.findChildren<QWidget*>())
        QCoreApplication::sendEvent(widget, &changed);
    window.update();
}

const Environment* environmentOf(const QWidget& widget) {
    // For a dialog without its own environment whose parent is a button in the main window, the
    // climb goes dialog, button, main window. It ends with null at a window that has no parent.
    for (const QWidget* w = widget.window(); w;) {
        if (const Environment* environment = handedEnvironment(*w))
            return environment;
        const QWidget* opener = w->parentWidget();
        w = opener ? opener->window() : nullptr;
    }
    return nullptr;
}

bool darkAppearance(const QWidget& widget) {
    const Environment* environment = environmentOf(widget);
    return environment && environment->appearance && environment->appearance->isDark();
}

bool reduceMotion(const QWidget& widget) {
    const Environment* environment = environmentOf(widget);
    return environment && environment->appearance && environment->appearance->reduceMotion();
}

theme::ByteUnits byteUnits(const QWidget& widget) {
    const Environment* environment = environmentOf(widget);
    return environment && environment->defaults ? theme::byteUnits(*environment->defaults)
                                                : theme::ByteUnits::decimal;
}

LiveFrameClock* frameClock(const QWidget& widget) {
    const Environment* environment = environmentOf(widget);
    return environment ? environment->frameClock : nullptr;
}

AppearanceWatch::AppearanceWatch(QWidget* widget, std::function<void()> changed)
    : QObject(widget), widget_(widget), changed_(std::move(changed)) {
    // A widget may be placed in its window after the watch is built, so the environment is looked
    // up again on show.
    widget_->installEventFilter(this);
    follow(environmentOf(*widget_));
}

bool AppearanceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ &&
        (event->type() == QEvent::Show || event->type() == environmentChangeEvent())) {
        const Environment* environment = environmentOf(*widget_);
        // Showing the widget again under the same environment does not run the callback.
        if (environment != environment_) {
            follow(environment);
            changed_();
        }
    }
    // The event is only observed; the widget still handles it.
    return false;
}

void AppearanceWatch::follow(const Environment* environment) {
    environment_ = environment;
    // Must precede the reassignment below, or the old appearance would go on triggering the
    // callback.
    if (appearance_)
        disconnect(appearance_, nullptr, this, nullptr);
    appearance_ = environment ? environment->appearance : nullptr;
    if (!appearance_)
        return;
    connect(appearance_, &platform::Appearance::isDarkChanged, this, [this] { changed_(); });
    connect(appearance_, &platform::Appearance::reduceMotionChanged, this, [this] { changed_(); });
}

}  // namespace velnor::ui
