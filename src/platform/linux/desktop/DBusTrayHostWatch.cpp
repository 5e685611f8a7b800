/*
 * Tracks whether a tray host is there to show an item, and makes items for it. The status-notifier
 * watcher on the bus is the source: its name coming and going, its host signals and its property
 * together drive present_. Questions to it are asynchronous except for one at start, and
 * generation_ marks which owner of the name a question was meant for. Later changes go through
 * setPresent(), which tells listeners.
 */
#include "platform/linux/desktop/DBusTrayHostWatch.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "platform/linux/desktop/DBusStatusNotifierItem.h"

namespace velnor::platform {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kHostRegisteredProperty = QStringLiteral("IsStatusNotifierHostRegistered");
// A watcher that does not answer within this time counts as having no host until it says so.
constexpr int kAnswerTimeoutMs = 2000;

}  // namespace

DBusTrayHostWatch::DBusTrayHostWatch(QDBusConnection bus, std::function<bool()> embeddedTray,
                                     QString itemBusAddress, QObject* parent)
    : TrayHostWatch(parent),
      bus_(std::move(bus)),
      watcher_(new QDBusServiceWatcher(
          kWatcherService, bus_,
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
          this)),
      embeddedTray_(std::move(embeddedTray)),
      itemBusAddress_(std::move(itemBusAddress)) {
    // Connected before the current owner is looked up below, so a watcher that starts in between
    // is not missed.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &DBusTrayHostWatch::watcherAppeared);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &DBusTrayHostWatch::watcherLeft);
    if (!bus_.isConnected())
        return;
    // The watcher's signals, from whichever connection owns its name now.
    bus_.connect(kWatcherService, kWatcherPath, kWatcherService,
                 QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    bus_.connect(kWatcherService, kWatcherPath, kWatcherService,
                 QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(hostUnregistered()));
    QDBusConnectionInterface* names = bus_.interface();
    // The service watcher reports only changes, so a watcher already running has to be looked up.
    // If there is none, watcherAppeared() does the asking later.
    if (!names || !names->isServiceRegistered(kWatcherService).value())
        return;
    owned_ = true;
    ++generation_;
    // At start the answer is waited for (events still flow meanwhile), so the first window
    // already knows about the tray.
    QDBusMessage ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kProperties,
                                                      QStringLiteral("Get"));
    ask << kWatcherService << kHostRegisteredProperty;
    const QDBusMessage answer = bus_.call(ask, QDBus::BlockWithGui, kAnswerTimeoutMs);
    // Set directly, as nobody can be connected to hostPresenceChanged() during construction. An
    // error or a time-out leaves present_ as it was.
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
        present_ = qvariant_cast<QDBusVariant>(answer.arguments().first()).variant().toBool();
}

// The embedded tray is asked anew on each call and may be unset; a change in it alone emits no
// signal here.
bool DBusTrayHostWatch::isHostPresent() const {
    return present_ || (embeddedTray_ && embeddedTray_());
}

// The process ID and a running number keep names apart between processes and between items:
// process 4242 gets "org.kde.StatusNotifierItem-4242-1", then "-2".
std::unique_ptr<StatusNotifierItem> DBusTrayHostWatch::makeNotifierItem() {
    if (!bus_.isConnected())
        return nullptr;
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++itemsMade_);
    return std::make_unique<DBusStatusNotifierItem>(itemBusAddress_, name);
}

// The new generation voids answers still due from an earlier owner: a question asked at generation
// 3 is ignored once the watcher has left (4) and another has appeared (5).
void DBusTrayHostWatch::watcherAppeared() {
    owned_ = true;
    ++generation_;
    askWhetherHostRegistered();
}

// No watcher means no host, so nothing is asked; the raised generation keeps a late answer from
// setting present_ again.
void DBusTrayHostWatch::watcherLeft() {
    owned_ = false;
    ++generation_;
    setPresent(false);
}

void DBusTrayHostWatch::hostRegistered() {
    // A signal can only come from the name's owner; it may precede the name's arrival notice.
    owned_ = true;
    setPresent(true);
}

void DBusTrayHostWatch::hostUnregistered() {
    // The watcher may still know another host: ask.
    askWhetherHostRegistered();
}

// Pointless without an owner, so it returns and leaves present_ alone.
void DBusTrayHostWatch::askWhetherHostRegistered() {
    if (!owned_)
        return;
    QDBusMessage ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kProperties,
                                                      QStringLiteral("Get"));
    ask << kWatcherService << kHostRegisteredProperty;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kAnswerTimeoutMs), this);
    ++pending_;
    const quint64 asked = generation_;
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // Counted down before the check for stale answers, so that those are counted off
                // too.
                --pending_;
                if (asked != generation_ || !owned_)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // An error or a time-out counts as no host; a later StatusNotifierHostRegistered
                // signal can still correct that.
                setPresent(!reply.isError() && reply.value().variant().toBool());
            });
}

// Emits only on a real change, and after storing it, so a slot that calls isHostPresent() sees the
// new state.
void DBusTrayHostWatch::setPresent(bool present) {
    if (present == present_)
        return;
    present_ = present;
    emit hostPresenceChanged();
}

}  // namespace velnor::platform
