#pragma once

#include <QDBusConnection>

#include "platform/TrayHost.h"

class QDBusServiceWatcher;

namespace velnor::platform {

// The status-notifier watcher's name on the session bus: present while a tray host runs.
class DBusTrayHostWatch final : public TrayHostWatch {
    Q_OBJECT
public:
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    explicit DBusTrayHostWatch(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    bool isHostPresent() const override { return present_; }

private:
    void setPresent(bool present);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    bool present_ = false;
};

}  // namespace velnor::platform
