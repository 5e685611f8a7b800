/*
 * Runs a private libdbus connection inside Qt's event loop. libdbus announces its sockets and
 * timeouts through callbacks, which become QSocketNotifier and QTimer objects; when one fires,
 * libdbus does its I/O and dispatch() then hands queued messages to the exported objects' handlers
 * and the name filter. The free functions build and read message arguments and answer the standard
 * introspection and property calls for such handlers. Shutdown has an order: objects and filter
 * are unregistered first, names are released within a time limit, and the connection is closed
 * before its last reference goes.
 */
#include "platform/linux/desktop/TrayBus.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

namespace velnor::platform {

namespace {

// The notifiers of one of the connection's sockets.
struct WatchNotifiers {
    // Either pointer stays null when libdbus does not ask for that direction on the watch.
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

// Stops a notifier or timer at once but deletes it later from the event loop. Stopping first
// matters: until the deletion runs, it could still fire into a watch or timeout that libdbus has
// already dropped.
void retire(QObject* object) {
    if (!object)
        return;
    if (auto* notifier = qobject_cast<QSocketNotifier*>(object))
        notifier->setEnabled(false);
    if (auto* timer = qobject_cast<QTimer*>(object))
        timer->stop();
    // It may be the one whose signal is being handled.
    object->deleteLater();
}

// libdbus calls this when it turns a watch on or off. A write watch is normally on just while
// output is waiting; a write notifier left enabled on a writable socket would fire without pause.
void toggleWatch(DBusWatch* watch, void*) {
    auto* notifiers = static_cast<WatchNotifiers*>(dbus_watch_get_data(watch));
    if (!notifiers)
        return;
    const bool enabled = dbus_watch_get_enabled(watch);
    for (QSocketNotifier* n : {notifiers->read, notifiers->write})
        if (n)
            n->setEnabled(enabled);
}

void removeWatch(DBusWatch* watch, void*) {
    auto* notifiers = static_cast<WatchNotifiers*>(dbus_watch_get_data(watch));
    if (!notifiers)
        return;
    // Cleared before the struct is freed, so a later toggle of this watch finds null and returns
    // instead of touching freed memory.
    dbus_watch_set_data(watch, nullptr, nullptr);
    retire(notifiers->read);
    retire(notifiers->write);
    delete notifiers;
}

// Starting a running QTimer restarts it with the interval libdbus now reports, so this also serves
// for a changed interval. The timer repeats until libdbus disables or removes the timeout.
void toggleTimeout(DBusTimeout* timeout, void*) {
    auto* timer = static_cast<QTimer*>(dbus_timeout_get_data(timeout));
    if (!timer)
        return;
    if (dbus_timeout_get_enabled(timeout))
        timer->start(dbus_timeout_get_interval(timeout));
    else
        timer->stop();
}

void removeTimeout(DBusTimeout* timeout, void*) {
    auto* timer = static_cast<QTimer*>(dbus_timeout_get_data(timeout));
    dbus_timeout_set_data(timeout, nullptr, nullptr);
    retire(timer);
}

}  // namespace

TrayBus::TrayBus(const QString& address, QObject* parent) : QObject(parent) {
    DBusError error;
    dbus_error_init(&error);
    if (address.isEmpty()) {
        // Private, because a connection shared through libdbus must not be closed by one user, and
        // the destructor closes this one. This call also registers with the bus, which the branch
        // for an explicit address has to do itself.
        connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    } else {
        connection_ = dbus_connection_open_private(address.toUtf8().constData(), &error);
        if (connection_ && !dbus_bus_register(connection_, &error)) {
            // A private connection has to be closed before its last reference is dropped. Setting
            // the pointer to null leaves the object in the unconnected state that the other
            // methods check for.
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
    }
    // Harmless when no error was set; the reason for a failure is not kept, and callers see it
    // through isConnected().
    dbus_error_free(&error);
    if (!connection_)
        return;
    // A bus that goes away ends the tray, not the app.
    dbus_connection_set_exit_on_disconnect(connection_, false);

    // Called by libdbus for a socket direction it wants watched, possibly at once while the watch
    // functions are being set. The notifiers are children of this object and travel with the watch
    // as its data.
    const auto addWatch = [](DBusWatch* watch, void* data) -> dbus_bool_t {
        auto* self = static_cast<TrayBus*>(data);
        const int fd = dbus_watch_get_unix_fd(watch);
        const unsigned flags = dbus_watch_get_flags(watch);
        auto* notifiers = new WatchNotifiers;
        const auto make = [&](QSocketNotifier::Type type, unsigned flag) {
            auto* n = new QSocketNotifier(fd, type, self);
            QObject::connect(n, &QSocketNotifier::activated, self, [self, watch, flag] {
                // Handling the watch moves bytes between socket and queue but runs no handlers;
                // dispatch() does that. The watch may be removed along the way, so nothing after
                // this line uses it.
                dbus_watch_handle(watch, flag);
                self->dispatch();
            });
            return n;
        };
        if (flags & DBUS_WATCH_READABLE)
            notifiers->read = make(QSocketNotifier::Read, DBUS_WATCH_READABLE);
        if (flags & DBUS_WATCH_WRITABLE)
            notifiers->write = make(QSocketNotifier::Write, DBUS_WATCH_WRITABLE);
        dbus_watch_set_data(watch, notifiers, nullptr);
        // A watch can arrive disabled while a new QSocketNotifier starts enabled, so the state is
        // aligned straight away.
        toggleWatch(watch, data);
        return true;
    };
    dbus_connection_set_watch_functions(connection_, addWatch, removeWatch, toggleWatch, this,
                                        nullptr);
    const auto addTimeout = [](DBusTimeout* timeout, void* data) -> dbus_bool_t {
        auto* self = static_cast<TrayBus*>(data);
        auto* timer = new QTimer(self);
        // libdbus uses timeouts for replies that do not come: handling one queues an error answer,
        // and dispatch() then delivers it to the waiting call.
        QObject::connect(timer, &QTimer::timeout, self, [self, timeout] {
            dbus_timeout_handle(timeout);
            self->dispatch();
        });
        dbus_timeout_set_data(timeout, timer, nullptr);
        toggleTimeout(timeout, data);
        return true;
    };
    dbus_connection_set_timeout_functions(connection_, addTimeout, removeTimeout, toggleTimeout,
                                          this, nullptr);
    // libdbus forbids dispatching from inside this callback, so it just queues a dispatch for the
    // event loop.
    dbus_connection_set_dispatch_status_function(
        connection_,
        [](DBusConnection*, DBusDispatchStatus status, void* data) {
            if (status == DBUS_DISPATCH_DATA_REMAINS)
                static_cast<TrayBus*>(data)->scheduleDispatch();
        },
        this, nullptr);
    dbus_connection_add_filter(connection_, &TrayBus::filter, this, nullptr);
    // Registering with the bus blocked and may have read messages before the notifiers existed. No
    // socket event would announce those, so one dispatch is queued by hand.
    scheduleDispatch();
}

// Tears down in dependency order. Handlers and filter go first so that nothing calls back into a
// half-destroyed object, then the names are given up while the connection still works, and the
// callbacks holding this pointer are detached before the final unref.
TrayBus::~TrayBus() {
    if (!connection_)
        return;
    for (const auto& [path, handler] : objects_)
        dbus_connection_unregister_object_path(connection_, path.toUtf8().constData());
    dbus_connection_remove_filter(connection_, &TrayBus::filter, this);
    leave();
    dbus_connection_close(connection_);
    // Replacing the functions with null makes libdbus pass any watches it still has to
    // removeWatch, which frees their notifiers. Without this, libdbus could keep calling into a
    // deleted object.
    dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(connection_, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_dispatch_status_function(connection_, nullptr, nullptr, nullptr);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
}

// False both when the connection never opened and when the bus has since gone away; in the second
// case connection_ stays set until destruction.
bool TrayBus::isConnected() const {
    return connection_ && dbus_connection_get_is_connected(connection_);
}

QString TrayBus::uniqueName() const {
    const char* name = connection_ ? dbus_bus_get_unique_name(connection_) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

// Sends a call to the bus daemon, blocks for at most kBusCallTimeoutMs and reports whether the
// numeric answer means success. It takes over the caller's reference to the call. An error, a
// timeout or an answer that is not a uint32 counts as failure.
bool TrayBus::callBus(DBusMessage* call) {
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(connection_, call, kBusCallTimeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply)
        return false;
    DBusMessageIter it;
    const bool answered = dbus_message_iter_init(reply, &it) &&
                          dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32;
    dbus_uint32_t result = 0;
    if (answered)
        dbus_message_iter_get_basic(&it, &result);
    dbus_message_unref(reply);
    // Messages that came meanwhile wait in the connection.
    scheduleDispatch();
    // The codes of both name calls overlap: 1 is primary owner for RequestName and released for
    // ReleaseName, 4 is already owner. Answers 2 and 3, such as a name owned by someone else, give
    // false.
    return answered && (result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
                        result == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER ||
                        result == DBUS_RELEASE_NAME_REPLY_RELEASED);
}

// Tries to own a well-known name and remembers it for leave(). Asking again for a name already
// held succeeds and adds no second entry.
bool TrayBus::requestName(const QString& name) {
    if (!isConnected())
        return false;
    DBusMessage* call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "RequestName");
    DBusMessageIter it;
    dbus_message_iter_init_append(call, &it);
    dbusvalue::appendString(&it, name);
    // With this flag a taken name is refused at once. Otherwise the bus would put this connection
    // in the queue and could make it owner later, unnoticed here.
    dbusvalue::appendUInt(&it, DBUS_NAME_FLAG_DO_NOT_QUEUE);
    const bool owned = callBus(call);
    if (owned && !ownedNames_.contains(name))
        ownedNames_ << name;
    return owned;
}

// Releases the owned names and flushes what is still waiting to go out. One deadline covers both
// phases, so the whole takes about kLeaveTimeoutMs at the longest, however many names there are.
void TrayBus::leave() {
    // Not libdbus's blocking calls: each first writes out everything waiting, for as long as
    // the bus reads nothing.
    const QDeadlineTimer deadline(kLeaveTimeoutMs);
    // Zero is never a valid D-Bus serial, so it can stand for "nothing was released". Each send
    // overwrites it, leaving the serial of the last release.
    dbus_uint32_t lastRelease = 0;
    for (const QString& name : std::as_const(ownedNames_)) {
        DBusMessage* call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                         DBUS_INTERFACE_DBUS, "ReleaseName");
        DBusMessageIter it;
        dbus_message_iter_init_append(call, &it);
        dbusvalue::appendString(&it, name);
        dbus_connection_send(connection_, call, &lastRelease);
        dbus_message_unref(call);
    }
    // The bus answers in order: the last answer comes after the others.
    if (lastRelease != 0 && !awaitReply(lastRelease, deadline))
        return;
    // Each turn waits for the socket for at most the time left. The loop ends when the queue is
    // empty, the deadline passes or the connection drops.
    while (dbus_connection_has_messages_to_send(connection_) && !deadline.hasExpired() &&
           dbus_connection_read_write(connection_, int(deadline.remainingTime()))) {
    }
}

// Pumps the connection by hand until the answer to the given serial arrives. An error reply counts
// too, since it carries the same reply serial. Returns false on the deadline or a disconnect.
bool TrayBus::awaitReply(dbus_uint32_t serial, const QDeadlineTimer& deadline) {
    for (;;) {
        // What else has come is let go unread: the connection is closing.
        while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
            const bool answer = dbus_message_get_reply_serial(message) == serial;
            dbus_message_unref(message);
            if (answer)
                return true;
        }
        // Reached with the incoming queue empty, so a message already received is found even when
        // the deadline has passed.
        if (deadline.hasExpired() ||
            !dbus_connection_read_write(connection_, int(deadline.remainingTime())))
            return false;
    }
}

// Registers a handler for one object path; a path already exported is refused. The handler returns
// true when it has answered the message, and false lets libdbus go on, ending in its own error for
// an unknown method.
bool TrayBus::exportObject(const QString& path, Handler answer) {
    if (!connection_ || objects_.count(path))
        return false;
    // libdbus keeps the raw pointer as user data. On the heap the handler keeps its address when
    // the unique_ptr moves into the map.
    auto handler = std::make_unique<Handler>(std::move(answer));
    static const DBusObjectPathVTable vtable{nullptr,
                                             [](DBusConnection*, DBusMessage* message, void* data) {
                                                 return (*static_cast<Handler*>(data))(message)
                                                            ? DBUS_HANDLER_RESULT_HANDLED
                                                            : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
                                             },
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr};
    if (!dbus_connection_register_object_path(connection_, path.toUtf8().constData(), &vtable,
                                              handler.get()))
        return false;
    objects_.emplace(path, std::move(handler));
    return true;
}

void TrayBus::unexportObject(const QString& path) {
    const auto found = objects_.find(path);
    if (found == objects_.end())
        return;
    // Unregistered before the erase frees the handler, as libdbus still holds a pointer to it
    // until then.
    dbus_connection_unregister_object_path(connection_, path.toUtf8().constData());
    objects_.erase(found);
}

// Queues a message and takes over the caller's reference, also when there is no connection.
// libdbus holds its own reference while the message waits. Null is accepted, so a freshly built
// message can be passed on unchecked.
void TrayBus::send(DBusMessage* message) {
    if (!message)
        return;
    if (connection_)
        dbus_connection_send(connection_, message, nullptr);
    dbus_message_unref(message);
}

// Sends a call without blocking and runs `done` from a later dispatch. It takes over the reference
// to the call. If the call cannot be sent, `done` does not run; if no answer comes in time, it
// receives an error message made by libdbus.
void TrayBus::callAsync(DBusMessage* call, int timeoutMs,
                        std::function<void(DBusMessage* answer)> done) {
    DBusPendingCall* pending = nullptr;
    const bool sent =
        connection_ && dbus_connection_send_with_reply(connection_, call, &pending, timeoutMs);
    dbus_message_unref(call);
    if (!sent || !pending)
        return;
    using Done = std::function<void(DBusMessage*)>;
    dbus_pending_call_set_notify(
        pending,
        [](DBusPendingCall* finished, void* data) {
            // Stealing passes the reply's reference to this function, which drops it after `done`
            // returns. A callback that wants to keep the message must take its own reference.
            DBusMessage* answer = dbus_pending_call_steal_reply(finished);
            (*static_cast<Done*>(data))(answer);
            if (answer)
                dbus_message_unref(answer);
        },
        new Done(std::move(done)), [](void* data) { delete static_cast<Done*>(data); });
    // The connection keeps its own reference until the call completes, so dropping this one does
    // not cancel it. The copied callback is deleted by the free function given above.
    dbus_pending_call_unref(pending);
}

// Reports later owner changes of a name, not its present owner. Several followers may share a
// name. The arg0 part makes the bus send just the signals about that name.
void TrayBus::followNameOwner(const QString& name,
                              std::function<void(const QString& owner)> changed) {
    if (!connection_)
        return;
    ownerFollowers_.emplace(name, std::move(changed));
    const QString rule =
        QStringLiteral(
            "type='signal',sender='%1',interface='%2',member='NameOwnerChanged',"
            "arg0='%3'")
            .arg(QLatin1String(DBUS_SERVICE_DBUS), QLatin1String(DBUS_INTERFACE_DBUS), name);
    // Without an error to fill it is sent without waiting for the answer.
    dbus_bus_add_match(connection_, rule.toUtf8().constData(), nullptr);
}

// Sees incoming messages before the object handlers do. The checks on sender and signature ensure
// that the bus itself speaks and that the three strings read below are there.
DBusHandlerResult TrayBus::filter(DBusConnection*, DBusMessage* message, void* data) {
    auto* self = static_cast<TrayBus*>(data);
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") ||
        !dbus_message_has_sender(message, DBUS_SERVICE_DBUS) ||
        !dbus_message_has_signature(message, "sss"))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessageIter it;
    dbus_message_iter_init(message, &it);
    const QString name = dbusvalue::readString(&it);
    // The arguments are name, old owner, new owner; two steps skip the old one. An empty new owner
    // means the name has left the bus.
    dbus_message_iter_next(&it);
    dbus_message_iter_next(&it);
    const QString owner = dbusvalue::readString(&it);
    const auto [first, last] = self->ownerFollowers_.equal_range(name);
    for (auto follower = first; follower != last; ++follower)
        follower->second(owner);
    // Returned even after a match, so that other filters and handlers still get the signal.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Queues one dispatch() for the event loop; requests made before it runs are folded into that one.
void TrayBus::scheduleDispatch() {
    if (dispatchQueued_)
        return;
    dispatchQueued_ = true;
    QMetaObject::invokeMethod(this, &TrayBus::dispatch, Qt::QueuedConnection);
}

void TrayBus::dispatch() {
    // Cleared before dispatching, so a request made by a handler during the loop queues a fresh
    // run instead of being lost.
    dispatchQueued_ = false;
    if (!connection_)
        return;
    // Each message is answered whole before the next is taken.
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

namespace dbusvalue {

void appendString(DBusMessageIter* it, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // libdbus wants the address of a char pointer, not the pointer itself. It copies the text into
    // the message, so the bytes need to live just through this call.
    const char* data = bytes.constData();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &data);
}

void appendObjectPath(DBusMessageIter* it, const QString& path) {
    const QByteArray bytes = path.toUtf8();
    const char* data = bytes.constData();
    dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &data);
}

void appendInt(DBusMessageIter* it, int value) {
    const dbus_int32_t v = value;
    dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &v);
}

void appendUInt(DBusMessageIter* it, uint value) {
    const dbus_uint32_t v = value;
    dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v);
}

void appendBool(DBusMessageIter* it, bool value) {
    // dbus_bool_t is four bytes wide; passing the address of a C++ bool would make libdbus read
    // past it.
    const dbus_bool_t v = value;
    dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &v);
}

// Opens a container, lets `fill` write its contents and closes it. What `fill` appends must match
// the signature, and it must use the iterator it is given, since the outer one may not be used
// while the container is open. Dict entries take a null signature.
void appendContainer(DBusMessageIter* it, int type, const char* signature,
                     const std::function<void(DBusMessageIter*)>& fill) {
    DBusMessageIter sub;
    dbus_message_iter_open_container(it, type, signature, &sub);
    fill(&sub);
    dbus_message_iter_close_container(it, &sub);
}

void appendVariant(DBusMessageIter* it, const char* signature,
                   const std::function<void(DBusMessageIter*)>& fill) {
    appendContainer(it, DBUS_TYPE_VARIANT, signature, fill);
}

void appendStringList(DBusMessageIter* it, const QStringList& list) {
    appendContainer(it, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, [&](DBusMessageIter* a) {
        for (const QString& s : list)
            appendString(a, s);
    });
}

// Returns 0 for another type, so a caller cannot tell that from a real 0. The iterator is not
// advanced, as in the other read functions here.
int readInt(DBusMessageIter* it) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_INT32)
        return 0;
    dbus_int32_t v = 0;
    dbus_message_iter_get_basic(it, &v);
    return v;
}

QString readString(DBusMessageIter* it) {
    const int type = dbus_message_iter_get_arg_type(it);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return {};
    // The pointer refers to memory inside the message; fromUtf8() copies it, so the result
    // outlives the message.
    const char* v = nullptr;
    dbus_message_iter_get_basic(it, &v);
    return QString::fromUtf8(v);
}

// Reads at most `most` strings from the front of an array, which bounds the work on a long list.
// Anything but an array of strings gives an empty list.
QStringList readStringHead(DBusMessageIter* it, int most) {
    QStringList out;
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(it) != DBUS_TYPE_STRING)
        return out;
    DBusMessageIter element;
    dbus_message_iter_recurse(it, &element);
    while (out.size() < most && dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_STRING) {
        out << readString(&element);
        dbus_message_iter_next(&element);
    }
    return out;
}

QList<int> readIntHead(DBusMessageIter* it, int most) {
    QList<int> out;
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(it) != DBUS_TYPE_INT32)
        return out;
    DBusMessageIter element;
    dbus_message_iter_recurse(it, &element);
    const dbus_int32_t* values = nullptr;
    int count = 0;
    // The array as it lies in the message, not copied.
    dbus_message_iter_get_fixed_array(&element, &values, &count);
    // The smaller number wins: of 10 values with `most` 4 the first 4 are copied, and of 3 values
    // all 3.
    out.reserve(std::min(count, most));
    for (int i = 0; i < std::min(count, most); ++i)
        out << values[i];
    return out;
}

}  // namespace dbusvalue

// D-Bus lets a caller leave out the interface, so a call without one matches on member and
// signature alone. The signature must match exactly, which lets handlers read the arguments
// without checking further.
bool isCall(DBusMessage* call, const char* interface, const char* member, const char* signature) {
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return false;
    const char* named = dbus_message_get_interface(call);
    return (!named || qstrcmp(named, interface) == 0) && dbus_message_has_member(call, member) &&
           dbus_message_has_signature(call, signature);
}

void replyError(TrayBus& bus, DBusMessage* call, const char* name, const QString& text) {
    bus.send(dbus_message_new_error(call, name, text.toUtf8().constData()));
}

// Wraps the given interface elements in a node and adds the two standard interfaces answered
// below. Set is not listed, in keeping with read-only properties.
QString objectIntrospection(const QString& interfaces) {
    return QStringLiteral(
               "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
               "<node>\n") +
           interfaces +
           QStringLiteral(
               " <interface name=\"org.freedesktop.DBus.Properties\">\n"
               "  <method name=\"Get\">\n"
               "   <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "   <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
               "   <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
               "  </method>\n"
               "  <method name=\"GetAll\">\n"
               "   <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "   <arg name=\"values\" type=\"a{sv}\" direction=\"out\"/>\n"
               "  </method>\n"
               " </interface>\n"
               " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
               "  <method name=\"Introspect\">\n"
               "   <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
               "  </method>\n"
               " </interface>\n"
               "</node>\n");
}

// Returns false without replying when the call is something else, so a handler can try its answer
// functions in turn.
bool answerIntrospection(TrayBus& bus, DBusMessage* call, const QString& xml) {
    if (!isCall(call, DBUS_INTERFACE_INTROSPECTABLE, "Introspect", ""))
        return false;
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    dbusvalue::appendString(&it, xml);
    bus.send(reply);
    return true;
}

// Answers Get, GetAll and Set from a property table. True means that a reply, possibly an error,
// was sent; false leaves the call to the next candidate.
bool answerPropertyCall(TrayBus& bus, DBusMessage* call, const QString& interface,
                        const QList<BusProperty>& properties) {
    using namespace dbusvalue;
    const bool get = isCall(call, DBUS_INTERFACE_PROPERTIES, "Get", "ss");
    const bool getAll = isCall(call, DBUS_INTERFACE_PROPERTIES, "GetAll", "s");
    const bool set = isCall(call, DBUS_INTERFACE_PROPERTIES, "Set", "ssv");
    if (!get && !getAll && !set)
        return false;
    DBusMessageIter args;
    dbus_message_iter_init(call, &args);
    const QString asked = readString(&args);
    // An empty interface name counts as a match, as the D-Bus specification allows it in property
    // calls.
    const bool ours = asked.isEmpty() || asked == interface;
    if (set) {
        replyError(bus, call, DBUS_ERROR_PROPERTY_READ_ONLY,
                   QStringLiteral("The properties are read-only"));
        return true;
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    if (getAll) {
        appendContainer(&it, DBUS_TYPE_ARRAY, "{sv}", [&](DBusMessageIter* dict) {
            // GetAll for a foreign interface yields an empty dictionary, not an error; the
            // container still has to be written so that the reply keeps its type.
            if (!ours)
                return;
            for (const BusProperty& p : properties)
                appendContainer(dict, DBUS_TYPE_DICT_ENTRY, nullptr, [&](DBusMessageIter* entry) {
                    appendString(entry, QString::fromLatin1(p.name));
                    appendVariant(entry, p.signature, p.write);
                });
        });
        bus.send(reply);
        return true;
    }
    dbus_message_iter_next(&args);
    const QString name = readString(&args);
    const auto found =
        std::find_if(properties.begin(), properties.end(),
                     [&](const BusProperty& p) { return name == QLatin1String(p.name); });
    if (!ours || found == properties.end()) {
        // The prepared reply is dropped unsent, because a call gets a single answer and here that
        // is the error.
        dbus_message_unref(reply);
        replyError(bus, call, DBUS_ERROR_UNKNOWN_PROPERTY,
                   QStringLiteral("No property %1 on %2").arg(name, asked));
        return true;
    }
    appendVariant(&it, found->signature, found->write);
    bus.send(reply);
    return true;
}

}  // namespace velnor::platform
