/*
 * Keeps a pointer to an environment on a window and lets the widgets beneath look it up.
 * setEnvironment() stores the pointer in a child object of the window, then sends a private event
 * through the whole widget tree. AppearanceWatch catches that event on its own widget, looks the
 * environment up again and moves its signal connections over. The readers search afresh on each
 * call and fall back to a default when a part is null.
 */
#include "kit/Environment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "platform/UserDefaults.h"

namespace velnor::ui {

namespace {

// What a window was handed, kept as a child of the window: found among the window's few direct
// children, which every colour a widget paints with asks for.
class HandedEnvironment final : public QObject {
public:
    HandedEnvironment(const Environment* environment, QObject* window)
        : QObject(window), environment(environment) {}
    const Environment* environment;
};

// Sent to a window and everything in it when it is handed another environment.
QEvent::Type environmentChangeEvent() {
    // Each registration yields a new number, so it is done once and kept; sender and filter must
    // compare the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

HandedEnvironment* holderOf(const QWidget& window) {
    // The holder class has no Q_OBJECT, so qobject_cast cannot pick it out.
    for (QObject* child : window.children())
        if (auto* holder = dynamic_cast<HandedEnvironment*>(child))
            return holder;
    return nullptr;
}

}  // namespace

const Environment* handedEnvironment(const QWidget& window) {
    const HandedEnvironment* holder = holderOf(window);
    return holder ? holder->environment : nullptr;
}

void setEnvironment(QWidget& window, const Environment* environment) {
    // An existing holder is reused even for null, which keeps one per window; a holder with null
    // counts as none, and lookups go on to the opener.
    if (HandedEnvironment* holder = holderOf(window))
        holder->environment = environment;
    else if (environment)
        new HandedEnvironment(environment, &window);
    QEvent changed(environmentChangeEvent());
    QCoreApplication::sendEvent(&window, &changed);
    for (QWidget* widget : window.findChildren<QWidget*>())
        QCoreApplication::sendEvent(widget, &changed);
    window.update();
}

const Environment* environmentOf(const QWidget& widget) {
    // For a pop-up without an environment whose parent is a button, the next step is the button's
    // window; the walk ends at a window with no parent.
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
    widget_->installEventFilter(this);
    // Only connects, without calling changed_: an owner that needs the starting state applies it
    // itself, as AccentFollower does.
    follow(environmentOf(*widget_));
}

bool AppearanceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ &&
        (event->type() == QEvent::Show || event->type() == environmentChangeEvent())) {
        const Environment* environment = environmentOf(*widget_);
        // Pointers are compared, so showing the widget again under the same environment neither
        // reconnects nor calls changed_.
        if (environment != environment_) {
            follow(environment);
            changed_();
        }
    }
    return false;
}

void AppearanceWatch::follow(const Environment* environment) {
    environment_ = environment;
    // The old appearance is let go first, or its signals would still reach changed_. The QPointer
    // reads null if that appearance has been destroyed, and there is then nothing to disconnect.
    if (appearance_)
        disconnect(appearance_, nullptr, this, nullptr);
    appearance_ = environment ? environment->appearance : nullptr;
    if (!appearance_)
        return;
    connect(appearance_, &platform::Appearance::isDarkChanged, this, [this] { changed_(); });
    connect(appearance_, &platform::Appearance::reduceMotionChanged, this, [this] { changed_(); });
}

}  // namespace velnor::ui
