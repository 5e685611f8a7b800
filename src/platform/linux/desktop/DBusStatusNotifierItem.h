#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include "platform/TrayHost.h"

namespace velnor::platform {

class TrayBusObjects;

// The app's tray item on the session bus (org.kde.StatusNotifierItem): its own service name and
// the object /StatusNotifierItem, registered with the status-notifier watcher now and again
// whenever the watcher's name gets a new owner (a panel that restarts). The host's clicks come
// back as activated() and contextMenuRequested() with the point it passes; scrolls and the
// secondary (middle) click do nothing. Its menu is exported beside it (`DBusTrayMenu`), for the
// hosts that show it themselves. Item, menu and registration have a bus connection of their own
// (`TrayBus`), read and answered on a thread of their own: a host's call, however large, is read
// and let go there and holds up neither the app's thread nor its other bus services; the clicks
// come back to this object's thread. Destroying it takes the item off the bus.
class DBusStatusNotifierItem final : public StatusNotifierItem {
    Q_OBJECT
public:
    static inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

    // On the bus at `busAddress` (the session bus when empty), as `serviceName`.
    DBusStatusNotifierItem(const QString& busAddress, const QString& serviceName,
                           QObject* parent = nullptr);
    ~DBusStatusNotifierItem() override;

    void setIcon(const TrayIcon& icon) override;
    void setToolTip(const QString& title) override;
    void setMenu(const QStringList& labels) override;

    // The name the item is registered under: `serviceName`, or the connection's own name when
    // that one could not be had; empty without a bus.
    const QString& serviceName() const { return serviceName_; }
    // Registrations the watcher has accepted.
    int registrations() const;

private:
    QString serviceName_;
    QThread busThread_;
    // What the host talks to, living on busThread_.
    TrayBusObjects* objects_;
    TrayIcon icon_;
    QString toolTip_;
};

}  // namespace velnor::platform
