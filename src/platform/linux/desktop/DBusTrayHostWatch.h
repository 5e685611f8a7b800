#pragma once

#include <QDBusConnection>
#include <functional>

#include "platform/TrayHost.h"

class QDBusServiceWatcher;

namespace velnor::platform {

// A tray host on the session bus: the status-notifier watcher's name has an owner and the
// watcher says a host (a panel's tray) is registered with it. Both are followed as they come
// and go, so an item can appear when a panel starts after the app and go when it leaves.
// `embeddedTray`, when given, says whether an X11 system tray (XEmbed) runs: asked whenever
// the presence is read, it counts as a host too. The items it makes connect to the same bus on
// their own: `itemBusAddress` is the address of the bus `bus` is on, empty for the session bus.
class DBusTrayHostWatch final : public TrayHostWatch {
    Q_OBJECT
public:
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

    explicit DBusTrayHostWatch(QDBusConnection bus = QDBusConnection::sessionBus(),
                               std::function<bool()> embeddedTray = {}, QString itemBusAddress = {},
                               QObject* parent = nullptr);

    bool isHostPresent() const override;
    // Only the status-notifier host, without the X11 tray.
    bool isNotifierHostPresent() const override { return present_; }
    // A `DBusStatusNotifierItem` named org.kde.StatusNotifierItem-<pid>-<n>, n counting the
    // items this watch made, on a connection of its own; null without a bus.
    std::unique_ptr<StatusNotifierItem> makeNotifierItem() override;
    // Whether the status-notifier watcher's name has an owner, as last heard.
    bool isWatcherPresent() const { return owned_; }
    // Questions to the watcher still unanswered (a watcher that comes and goes leaves none).
    int pendingQuestions() const { return pending_; }

private slots:
    void hostRegistered();
    void hostUnregistered();

private:
    void watcherAppeared();
    void watcherLeft();
    void askWhetherHostRegistered();
    void setPresent(bool present);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    std::function<bool()> embeddedTray_;
    QString itemBusAddress_;
    bool owned_ = false;
    bool present_ = false;
    // Counts the watcher's arrivals, so an answer from an owner that has since left is dropped.
    quint64 generation_ = 0;
    int pending_ = 0;
    int itemsMade_ = 0;
};

// Whether an X11 system tray holds the _NET_SYSTEM_TRAY_S<n> selection of the app's screen
// (false off X11). GUI thread only.
bool x11SystemTrayRunning();

}  // namespace velnor::platform
