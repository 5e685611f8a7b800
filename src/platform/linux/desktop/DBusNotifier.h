#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>
#include <optional>
#include <vector>

#include "platform/Notifier.h"

namespace velnor::platform {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Calls are
// asynchronous and their replies ignored; without a bus or a notification server nothing is
// shown and nothing fails.
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);

    void notify(const Notification& notification) override;
    // The freedesktop protocol has no permission request: nothing to ask.
    void requestAuthorization() override {}

    // The arguments of one Notify call. The body is escaped when the server reads markup in it,
    // so a process name such as "<b>x</b>" shows as typed.
    static QVariantList notifyArguments(const Notification& notification, bool bodyMarkup);

private:
    void send(const Notification& notification);

    QDBusConnection bus_;
    std::optional<bool> bodyMarkup_;  // known after the server's capabilities came back
    bool capabilitiesAsked_ = false;
    std::vector<Notification> waiting_;
};

}  // namespace velnor::platform
