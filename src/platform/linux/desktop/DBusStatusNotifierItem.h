#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QThread>

#include "platform/TrayHost.h"

class QDBusServiceWatcher;

namespace velnor::platform {

class TrayBusObjects;

// The app's tray item on the session bus (org.kde.StatusNotifierItem): its own service name and
// the object /StatusNotifierItem, registered with the status-notifier watcher now and again
// whenever the watcher's name gets a new owner (a panel that restarts). The host's clicks come
// back as activated() and contextMenuRequested() with the point it passes; scrolls and the
// secondary (middle) click do nothing. Its menu is exported beside it (`DBusTrayMenu`), for the
// hosts that show it themselves. Both are answered on a thread of their own: a host's call,
// however large, is read and let go there, and the clicks come back to this object's thread.
// Destroying it takes the item off the bus.
class DBusStatusNotifierItem final : public StatusNotifierItem {
    Q_OBJECT
public:
    static inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

    DBusStatusNotifierItem(QDBusConnection bus, QString serviceName, QObject* parent = nullptr);
    ~DBusStatusNotifierItem() override;

    void setIcon(const QList<TrayIconPixmap>& pixmaps) override;
    void setToolTip(const QString& title) override;
    void setMenu(const QStringList& labels) override;

    // The name the item is registered under: `serviceName`, or the connection's own name when
    // that one could not be had.
    const QString& serviceName() const { return serviceName_; }
    // Registrations the watcher has accepted.
    int registrations() const { return registrations_; }

private:
    void registerWithWatcher();

    QDBusConnection bus_;
    QString serviceName_;
    bool ownName_ = false;
    bool objectExported_ = false;
    QThread busThread_;
    // What the host talks to, living on busThread_.
    TrayBusObjects* objects_;
    QDBusServiceWatcher* watcher_;
    QList<TrayIconPixmap> pixmaps_;
    QString toolTip_;
    int registrations_ = 0;
};

}  // namespace velnor::platform
