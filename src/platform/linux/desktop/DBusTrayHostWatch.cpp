#include "platform/linux/desktop/DBusTrayHostWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace velnor::platform {

DBusTrayHostWatch::DBusTrayHostWatch(QDBusConnection bus, QObject* parent)
    : TrayHostWatch(parent),
      bus_(std::move(bus)),
      watcher_(new QDBusServiceWatcher(
          kWatcherService, bus_,
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
          this)) {
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { setPresent(true); });
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setPresent(false); });
    if (bus_.isConnected())
        if (QDBusConnectionInterface* names = bus_.interface())
            present_ = names->isServiceRegistered(kWatcherService).value();
}

void DBusTrayHostWatch::setPresent(bool present) {
    if (present == present_)
        return;
    present_ = present;
    emit hostPresenceChanged();
}

}  // namespace velnor::platform
