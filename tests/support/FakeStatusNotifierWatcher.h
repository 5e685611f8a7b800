#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace velnor::test {

// A panel's status-notifier watcher on a test's bus: it owns org.kde.StatusNotifierWatcher,
// says whether a host is registered with it, and keeps the items registered with it.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    static inline const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kPath = QStringLiteral("/StatusNotifierWatcher");

    explicit FakeStatusNotifierWatcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool hostRegistered() const { return host_; }
    // Every registration in order, the same item again included: service names as sent.
    QStringList items() const { return items_; }
    int protocolVersion() const { return 0; }

    // The name and object, with a host already registered or not; a new start forgets the items.
    bool start(bool withHost) {
        host_ = withHost;
        items_.clear();
        return bus_.registerObject(kPath, this,
                                   QDBusConnection::ExportAllProperties |
                                       QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllSignals) &&
               bus_.registerService(kService);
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

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        // An object path alone names an item on the caller's own connection.
        const QString item = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        items_ << item;
        emit StatusNotifierItemRegistered(item);
    }

signals:
    void StatusNotifierItemRegistered(const QString& service);

private:
    QDBusConnection bus_;
    bool host_ = false;
    QStringList items_;
};

}  // namespace velnor::test
