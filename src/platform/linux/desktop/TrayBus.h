#pragma once

#include <dbus/dbus.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace velnor::platform {

// A connection of its own to a bus for the tray item and its menu, read, answered and written
// by the event loop of the thread it lives on. Qt's D-Bus reads every connection of the process
// on one thread and decodes each call whole there before anything sees it, so a host's huge call
// on a Qt connection, of whatever name, holds up every other bus message of the app meanwhile;
// here it holds up only this thread. Everything is called on that thread. Without a bus it stays
// unconnected and does nothing.
class TrayBus final : public QObject {
    Q_OBJECT
public:
    // How long asking the bus for a name may take.
    static constexpr int kBusCallTimeoutMs = 5000;
    // How long leaving may wait on the bus: a moment, so that a bus that does not answer (or
    // reads nothing) holds up no quit.
    static constexpr int kLeaveTimeoutMs = 250;

    // Connects to the bus at `address`, or to the session bus when it is empty.
    explicit TrayBus(const QString& address, QObject* parent = nullptr);
    // Leaves the bus. It gives up the names it owns and writes out what waits to go, for at most
    // kLeaveTimeoutMs: on a bus that answers the names are gone once this returns; from one
    // that does not, the rest is dropped and the names go with the connection.
    ~TrayBus() override;

    bool isConnected() const;
    // The connection's own name on the bus (":1.42").
    QString uniqueName() const;

    // Owns `name` unless another connection does; waits for the bus's answer.
    bool requestName(const QString& name);

    // Method calls to the object at `path` go to `answer`, which replies to those it knows and
    // returns false for the rest (the bus connection then replies that there is no such method).
    using Handler = std::function<bool(DBusMessage* call)>;
    bool exportObject(const QString& path, Handler answer);
    void unexportObject(const QString& path);

    // Sends `message` and lets go of it.
    void send(DBusMessage* message);
    // Sends `call`, lets go of it and hands its answer (a reply, or an error, also when no
    // answer came within `timeoutMs`) to `done`, on this thread.
    void callAsync(DBusMessage* call, int timeoutMs, std::function<void(DBusMessage* answer)> done);
    // Calls `changed` with the new owner ("" for none) whenever `name` changes hands.
    void followNameOwner(const QString& name, std::function<void(const QString& owner)> changed);

private:
    void dispatch();
    void scheduleDispatch();
    bool callBus(DBusMessage* call);
    void leave();
    bool awaitReply(dbus_uint32_t serial, const QDeadlineTimer& deadline);
    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data);

    DBusConnection* connection_ = nullptr;
    std::map<QString, std::unique_ptr<Handler>> objects_;
    std::multimap<QString, std::function<void(const QString&)>> ownerFollowers_;
    QStringList ownedNames_;
    bool dispatchQueued_ = false;
};

// Writing and reading the values of a message.
namespace dbusvalue {

void appendString(DBusMessageIter* it, const QString& text);
void appendObjectPath(DBusMessageIter* it, const QString& path);
void appendInt(DBusMessageIter* it, int value);
void appendUInt(DBusMessageIter* it, uint value);
void appendBool(DBusMessageIter* it, bool value);
// A container of `type` ('a', '(', 'v', '{'); `signature` is its contents' (none for a
// structure or a dictionary entry) and `fill` writes them.
void appendContainer(DBusMessageIter* it, int type, const char* signature,
                     const std::function<void(DBusMessageIter*)>& fill);
void appendVariant(DBusMessageIter* it, const char* signature,
                   const std::function<void(DBusMessageIter*)>& fill);
void appendStringList(DBusMessageIter* it, const QStringList& list);

// The value at `it` when it has that type; else the default.
int readInt(DBusMessageIter* it);
QString readString(DBusMessageIter* it);
// The first `most` strings of the string array at `it`; the rest is not read.
QStringList readStringHead(DBusMessageIter* it, int most);
// The first `most` integers of the integer array at `it`, without reading the rest.
QList<int> readIntHead(DBusMessageIter* it, int most);

}  // namespace dbusvalue

// One read-only property of an object: its name, its type's signature and how its value is
// written.
struct BusProperty {
    const char* name;
    const char* signature;
    std::function<void(DBusMessageIter*)> write;
};

// Answers org.freedesktop.DBus.Properties for an object with `properties` of `interface`: Get
// and GetAll (nothing for another interface), Set refused. False when `call` is none of these.
bool answerPropertyCall(TrayBus& bus, DBusMessage* call, const QString& interface,
                        const QList<BusProperty>& properties);
// The introspection document of an object with the interfaces `interfaces` describes, followed
// by the properties and introspection interfaces every such object answers.
QString objectIntrospection(const QString& interfaces);
// Answers org.freedesktop.DBus.Introspectable.Introspect with `xml`; false for another call.
bool answerIntrospection(TrayBus& bus, DBusMessage* call, const QString& xml);
// Whether `call` is the method `member` of `interface` (or of none named) with arguments of
// exactly `signature`.
bool isCall(DBusMessage* call, const char* interface, const char* member, const char* signature);
// The error `name` with `text` in answer to `call`.
void replyError(TrayBus& bus, DBusMessage* call, const char* name, const QString& text);

}  // namespace velnor::platform
