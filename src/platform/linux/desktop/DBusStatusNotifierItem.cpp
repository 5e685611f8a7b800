/*
 * Puts the app's tray item on D-Bus, split over two threads. DBusStatusNotifierItem stays on the
 * app's thread and passes icon, tooltip and menu on as queued calls; TrayBusObjects lives on the
 * bus thread, keeps its own copies and answers the host from them. Clicks travel the other way as
 * signals. Creation and destruction block until the bus thread has done its part, so the service
 * name is settled when the constructor returns and nothing on the bus outlives the item.
 */
#include "platform/linux/desktop/DBusStatusNotifierItem.h"

#include <QPoint>
#include <atomic>
#include <memory>

#include "platform/AppIdentity.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "platform/linux/desktop/DBusTrayMenu.h"
#include "platform/linux/desktop/TrayBus.h"

namespace velnor::platform {

namespace {

using namespace dbusvalue;

constexpr int kRegisterTimeoutMs = 5000;

// Must agree with the property table and the method checks in answerItem(): a member added,
// renamed or retyped in one has to change in the other as well.
const QString kItemIntrospection = objectIntrospection(
    QStringLiteral(" <interface name=\"org.kde.StatusNotifierItem\">\n"
                   "  <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                   "  <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                   "  <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                   "  <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                   "  <method name=\"Activate\">\n"
                   "   <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                   "  </method>\n"
                   "  <method name=\"SecondaryActivate\">\n"
                   "   <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                   "  </method>\n"
                   "  <method name=\"ContextMenu\">\n"
                   "   <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                   "  </method>\n"
                   "  <method name=\"Scroll\">\n"
                   "   <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
                   "  </method>\n"
                   "  <signal name=\"NewIcon\"/>\n"
                   "  <signal name=\"NewToolTip\"/>\n"
                   "  <signal name=\"NewTitle\"/>\n"
                   "  <signal name=\"NewStatus\">\n"
                   "   <arg name=\"status\" type=\"s\"/>\n"
                   "  </signal>\n"
                   " </interface>\n"));

// Served at "/" so that a tool walking the object tree from the root finds the item and the menu.
const QString kRootIntrospection = QStringLiteral(
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <node name=\"StatusNotifierItem\"/>\n"
    " <node name=\"MenuBar\"/>\n"
    "</node>\n");

// Writes an array even for an empty list, because the declared signature requires one. Each
// element is width, height and the raw bytes, in that order.
void appendPixmaps(DBusMessageIter* it, const QList<TrayIconPixmap>& pixmaps) {
    appendContainer(it, DBUS_TYPE_ARRAY, "(iiay)", [&](DBusMessageIter* a) {
        for (const TrayIconPixmap& p : pixmaps)
            appendContainer(a, DBUS_TYPE_STRUCT, nullptr, [&](DBusMessageIter* s) {
                appendInt(s, p.width);
                appendInt(s, p.height);
                appendContainer(s, DBUS_TYPE_ARRAY, "y", [&](DBusMessageIter* bytes) {
                    // libdbus wants the address of a pointer to the data, hence this local
                    // variable.
                    const char* data = p.argb.constData();
                    dbus_message_iter_append_fixed_array(bytes, DBUS_TYPE_BYTE, &data,
                                                         int(p.argb.size()));
                });
            });
    });
}

}  // namespace

// The item's object on its bus with the menu beside it, as the host reads and calls them. It
// holds the icon and the tooltip the host reads and hands on the host's clicks as signals. It
// lives on the item's bus thread, where it is made and destroyed.
class TrayBusObjects final : public QObject {
    Q_OBJECT
public:
    TrayBusObjects(QString address, QString serviceName)
        : address_(std::move(address)), serviceName_(std::move(serviceName)) {}

    // The menu goes first because it was built on a reference to *bus_.
    ~TrayBusObjects() override {
        menu_.reset();
        // Leaves the bus, its name with it, before anything its answers would reach is gone.
        bus_.reset();
    }

    // Connects, exports the item and its menu, takes the name and registers with the watcher.
    void start() {
        bus_ = std::make_unique<TrayBus>(address_);
        // The cleared name tells the owner that there is no bus. exported_ stays false and menu_
        // null, which turns the later signals, registrations and menu updates into no-ops.
        if (!bus_->isConnected()) {
            serviceName_.clear();
            return;
        }
        menu_ =
            std::make_unique<DBusTrayMenu>(*bus_, [this](int index) { emit entryChosen(index); });
        // exported_ gates both sendSignal() and registerWithWatcher(): an item that is not on the
        // bus is neither announced nor updated.
        exported_ = bus_->exportObject(DBusStatusNotifierItem::kItemPath,
                                       [this](DBusMessage* call) { return answerItem(call); });
        bus_->exportObject(QStringLiteral("/"), [this](DBusMessage* call) {
            return answerIntrospection(*bus_, call, kRootIntrospection);
        });
        // Asked for after the export, so whoever sees the name appear already finds the objects
        // behind it.
        ownName_ = bus_->requestName(serviceName_);
        // Without a name of its own the watcher knows the item by the connection's name and path.
        if (!ownName_)
            serviceName_ = bus_->uniqueName();
        // A watcher that starts anew knows no items: register again.
        bus_->followNameOwner(DBusTrayHostWatch::kWatcherService, [this](const QString& owner) {
            if (!owner.isEmpty())
                registerWithWatcher();
        });
        // Comes after the name is settled, since the argument sent depends on ownName_.
        registerWithWatcher();
    }

    // Stores before signalling: NewIcon carries no data, and the host reads the icon properties
    // back in answer to it. Without an export the icon is merely kept.
    void setIcon(const TrayIcon& icon) {
        icon_ = icon;
        sendSignal("NewIcon");
    }
    void setToolTip(const QString& title) {
        toolTip_ = title;
        sendSignal("NewToolTip");
    }
    // Without a bus there is no menu object, and the labels are dropped.
    void setMenu(const QStringList& labels) {
        if (menu_)
            menu_->setEntries(labels);
    }

    const QString& serviceName() const { return serviceName_; }
    int registrations() const { return registrations_; }

signals:
    void activated(QPoint point);
    void contextMenuRequested(QPoint point);
    void entryChosen(int index);

private:
    void sendSignal(const char* name) {
        if (!exported_)
            return;
        const QByteArray path = DBusStatusNotifierItem::kItemPath.toUtf8(),
                         interface = DBusStatusNotifierItem::kItemInterface.toUtf8();
        bus_->send(dbus_message_new_signal(path.constData(), interface.constData(), name));
    }

    void registerWithWatcher() {
        if (!exported_)
            return;
        const QByteArray watcher = DBusTrayHostWatch::kWatcherService.toUtf8(),
                         watcherPath = DBusTrayHostWatch::kWatcherPath.toUtf8();
        DBusMessage* call =
            dbus_message_new_method_call(watcher.constData(), watcherPath.constData(),
                                         watcher.constData(), "RegisterStatusNotifierItem");
        DBusMessageIter it;
        dbus_message_iter_init_append(call, &it);
        // Sent from the connection that serves the item, so the watcher finds it there.
        appendString(&it, ownName_ ? serviceName_ : DBusStatusNotifierItem::kItemPath);
        // The answer may be null. Only a method return counts as accepted; after an error or a
        // time-out nothing is retried here, and the next attempt comes with a new owner of the
        // watcher's name.
        bus_->callAsync(call, kRegisterTimeoutMs, [this](DBusMessage* answer) {
            if (answer && dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_METHOD_RETURN)
                ++registrations_;
        });
    }

    // Tries introspection, then properties, then the item's methods. Returns true once the call
    // has been answered and false for one it does not know. Runs on the bus thread, so it may read
    // icon_ and toolTip_ without a lock.
    bool answerItem(DBusMessage* call) {
        if (answerIntrospection(*bus_, call, kItemIntrospection))
            return true;
        // Built anew for each call; the writers read the members as they are at that moment. Each
        // writer must append exactly the type its signature names.
        const QList<BusProperty> properties{
            {"Category", "s",
             [](DBusMessageIter* it) { appendString(it, QStringLiteral("ApplicationStatus")); }},
            {"Id", "s", [](DBusMessageIter* it) { appendString(it, appName()); }},
            {"Title", "s", [](DBusMessageIter* it) { appendString(it, QStringLiteral("Velnor")); }},
            {"Status", "s",
             [](DBusMessageIter* it) { appendString(it, QStringLiteral("Active")); }},
            {"IconName", "s", [this](DBusMessageIter* it) { appendString(it, icon_.name); }},
            {"IconThemePath", "s",
             [this](DBusMessageIter* it) { appendString(it, icon_.themePath); }},
            {"IconPixmap", "a(iiay)",
             [this](DBusMessageIter* it) { appendPixmaps(it, icon_.pixmaps); }},
            {"OverlayIconName", "s", [](DBusMessageIter* it) { appendString(it, {}); }},
            {"AttentionIconName", "s", [](DBusMessageIter* it) { appendString(it, {}); }},
            {"ToolTip", "(sa(iiay)ss)",
             [this](DBusMessageIter* it) {
                 // The struct is icon name, icon pixmaps, title and text. Only the title is used,
                 // but the other fields must still be written, empty, to match the signature.
                 appendContainer(it, DBUS_TYPE_STRUCT, nullptr, [&](DBusMessageIter* s) {
                     appendString(s, {});
                     appendPixmaps(s, {});
                     appendString(s, toolTip_);
                     appendString(s, {});
                 });
             }},
            {"ItemIsMenu", "b", [](DBusMessageIter* it) { appendBool(it, false); }},
            {"Menu", "o",
             [this](DBusMessageIter* it) {
                 // An object path may not be empty, so "/" stands for "no menu" when the menu
                 // could not be exported.
                 appendObjectPath(it, menu_ && menu_->isExported() ? DBusTrayMenu::kMenuPath
                                                                   : QStringLiteral("/"));
             }},
        };
        if (answerPropertyCall(*bus_, call, DBusStatusNotifierItem::kItemInterface, properties))
            return true;
        const QByteArray interface = DBusStatusNotifierItem::kItemInterface.toUtf8();
        // Kept as a lambda so that the arguments are read only after the signature check below has
        // proved them to be two integers.
        const auto point = [&] {
            DBusMessageIter args;
            dbus_message_iter_init(call, &args);
            const int x = readInt(&args);
            dbus_message_iter_next(&args);
            return QPoint(x, readInt(&args));
        };
        const auto is = [&](const char* member, const char* signature) {
            return isCall(call, interface.constData(), member, signature);
        };
        // SecondaryActivate and Scroll get the same empty reply but emit nothing, so the host sees
        // a success rather than an error. Any other call is left unanswered here.
        if (is("Activate", "ii"))
            emit activated(point());
        else if (is("ContextMenu", "ii"))
            emit contextMenuRequested(point());
        else if (!is("SecondaryActivate", "ii") && !is("Scroll", "is"))
            return false;
        // The app's slots run later on their own thread, so the host's reply does not wait for
        // what a click sets off.
        bus_->send(dbus_message_new_method_return(call));
        return true;
    }

    QString address_;
    QString serviceName_;
    std::unique_ptr<TrayBus> bus_;
    std::unique_ptr<DBusTrayMenu> menu_;
    bool exported_ = false;
    bool ownName_ = false;
    // Counted on the bus thread and read directly from the app's thread, hence atomic.
    std::atomic<int> registrations_{0};
    TrayIcon icon_;
    QString toolTip_;
};

// The helper gets no parent, because Qt does not move an object with a parent to another thread;
// the destructor deletes it instead.
DBusStatusNotifierItem::DBusStatusNotifierItem(const QString& busAddress,
                                               const QString& serviceName, QObject* parent)
    : StatusNotifierItem(parent), objects_(new TrayBusObjects(busAddress, serviceName)) {
    // The default connection type looks at the threads when a signal is emitted: the helper emits
    // on the bus thread, so the clicks are queued to this object's thread.
    connect(objects_, &TrayBusObjects::activated, this, &StatusNotifierItem::activated);
    connect(objects_, &TrayBusObjects::contextMenuRequested, this,
            &StatusNotifierItem::contextMenuRequested);
    connect(objects_, &TrayBusObjects::entryChosen, this, &StatusNotifierItem::menuEntryChosen);
    busThread_.setObjectName(QStringLiteral("tray-bus"));
    // Has to precede the blocking call below, which would deadlock if the helper still lived on
    // the calling thread.
    objects_->moveToThread(&busThread_);
    busThread_.start();
    // The connection is made on the thread that serves it; its name is known once this returns.
    QMetaObject::invokeMethod(
        objects_, [objects = objects_] { objects->start(); }, Qt::BlockingQueuedConnection);
    // Safe to read across threads: start() has finished, and nothing changes the name after it.
    // The copy serves later callers.
    serviceName_ = objects_->serviceName();
}

// Must not run on the bus thread, where the blocking call would wait for itself.
DBusStatusNotifierItem::~DBusStatusNotifierItem() {
    // Gone on its own thread, after the calls already on their way; the name and the menu leave
    // the bus with it.
    QMetaObject::invokeMethod(
        objects_, [objects = objects_] { delete objects; }, Qt::BlockingQueuedConnection);
    // Stopped only after the helper is gone, as its deletion needs the running event loop. The
    // wait matters because a QThread must not be destroyed while it runs.
    busThread_.quit();
    busThread_.wait();
}

int DBusStatusNotifierItem::registrations() const {
    return objects_->registrations();
}

// Compares with the copy on this side, so setting the same icon again causes no NewIcon signal and
// no re-read by the host. The lambda takes the icon by value, as it runs later on the bus thread.
void DBusStatusNotifierItem::setIcon(const TrayIcon& icon) {
    if (icon == icon_)
        return;
    icon_ = icon;
    QMetaObject::invokeMethod(objects_, [objects = objects_, icon] { objects->setIcon(icon); });
}

// Unlike the icon and the tooltip, labels are passed on each time, even when unchanged.
void DBusStatusNotifierItem::setMenu(const QStringList& labels) {
    QMetaObject::invokeMethod(objects_, [objects = objects_, labels] { objects->setMenu(labels); });
}

// Skips an unchanged title for the same reason as setIcon().
void DBusStatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_)
        return;
    toolTip_ = title;
    QMetaObject::invokeMethod(objects_,
                              [objects = objects_, title] { objects->setToolTip(title); });
}

}  // namespace velnor::platform

#include "DBusStatusNotifierItem.moc"
