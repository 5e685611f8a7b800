#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/IdleTime.h"

namespace velnor::platform {

// Idle time from the desktop over D-Bus: GNOME's Mutter idle monitor first, then the
// freedesktop screen-saver interface (KDE and others). Both answer in milliseconds. Calls are
// asynchronous with a short time-out; when neither answers the idle time is unknown.
class DBusIdleTime final : public QObject, public IdleTime {
    Q_OBJECT
public:
    explicit DBusIdleTime(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 500,
                          QObject* parent = nullptr);

    void query(QObject* context, Answer done) override;

    // Seconds from a reply holding milliseconds; nothing for a value that is not a count.
    static std::optional<double> secondsFromMilliseconds(const QVariant& value);

private:
    void ask(size_t source, QObject* context, Answer done);

    QDBusConnection bus_;
    int timeoutMs_;
};

}  // namespace velnor::platform
