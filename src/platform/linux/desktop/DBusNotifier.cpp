#include "platform/linux/desktop/DBusNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/AppIdentity.h"

namespace velnor::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;
constexpr size_t kMaxWaiting = 16;
}  // namespace

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

QVariantList DBusNotifier::notifyArguments(const Notification& n, bool bodyMarkup) {
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appIdentifier());
    hints.insert(QStringLiteral("x-velnor-identifier"), n.identifier);
    if (n.defaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    return {QStringLiteral("Velnor"),
            QVariant::fromValue(uint(0)),  // a new notification every time, never a replacement
            QString(),
            n.title,
            bodyMarkup ? n.body.toHtmlEscaped() : n.body,
            QStringList(),
            hints,
            QVariant::fromValue(int(-1))};
}

void DBusNotifier::notify(const Notification& notification) {
    if (!bus_.isConnected())
        return;
    if (bodyMarkup_) {
        send(notification);
        return;
    }
    // The first notification waits for the server's capabilities: whether the body is read as
    // markup decides how it must be escaped.
    if (waiting_.size() < kMaxWaiting)
        waiting_.push_back(notification);
    if (capabilitiesAsked_)
        return;
    capabilitiesAsked_ = true;
    const auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                     QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        QDBusPendingReply<QStringList> reply = *watcher;
        // Unknown capabilities: escape, which at worst shows an entity on a plain-text server.
        bodyMarkup_ = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
        const auto pending = std::move(waiting_);
        waiting_.clear();
        for (const auto& n : pending)
            send(n);
    });
}

void DBusNotifier::send(const Notification& notification) {
    auto call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call.setArguments(notifyArguments(notification, bodyMarkup_.value_or(true)));
    // Fire and forget: the reply (the server's id) and any error are of no use here.
    bus_.asyncCall(call, kCallTimeoutMs);
}

}  // namespace velnor::platform
