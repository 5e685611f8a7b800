#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

namespace velnor::test {

// A panel's status-notifier watcher on a test's bus: it owns org.kde.StatusNotifierWatcher,
// says whether a host is registered with it, and keeps the items registered with it.
class FakeStatusNotifierWatcher final : public QDBusVirtualObject {
public:
    static inline const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kPath = QStringLiteral("/StatusNotifierWatcher");

    explicit FakeStatusNotifierWatcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Every registration in order, the same item again included.
    const QStringList& items() const { return items_; }
    // The connection each registration came from.
    const QStringList& registrants() const { return registrants_; }

    // The name and object, with a host already registered or not; a new start forgets the items.
    bool start(bool withHost) {
        host_ = withHost;
        items_.clear();
        registrants_.clear();
        return bus_.registerVirtualObject(kPath, this) && bus_.registerService(kService);
    }
    void stop() {
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
    }
    // The panel's tray registers with the watcher, or leaves it.
    void setHost(bool registered) {
        host_ = registered;
        bus_.send(QDBusMessage::createSignal(
            kPath, kService,
            registered ? QStringLiteral("StatusNotifierHostRegistered")
                       : QStringLiteral("StatusNotifierHostUnregistered")));
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/>"
            "</method>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "<signal name=\"StatusNotifierHostUnregistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("RegisterStatusNotifierItem") && args.size() == 1) {
            // An object path alone names an item on the caller's own connection.
            const QString service = args.first().toString();
            const QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
            items_ << item;
            registrants_ << message.service();
            connection.send(message.createReply());
            QDBusMessage signal = QDBusMessage::createSignal(
                kPath, kService, QStringLiteral("StatusNotifierItemRegistered"));
            signal << item;
            connection.send(signal);
            return true;
        }
        const QVariantMap properties{
            {QStringLiteral("IsStatusNotifierHostRegistered"), host_},
            {QStringLiteral("RegisteredStatusNotifierItems"), items_},
            {QStringLiteral("ProtocolVersion"), 0},
        };
        if (member == QLatin1String("Get") && args.size() == 2 &&
            properties.contains(args.at(1).toString())) {
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(properties.value(args.at(1).toString())))));
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant(properties)));
            return true;
        }
        return false;
    }

private:
    QDBusConnection bus_;
    bool host_ = false;
    QStringList items_;
    QStringList registrants_;
};

}  // namespace velnor::test
