#include "platform/linux/desktop/DBusStatusNotifierItem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "platform/AppIdentity.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "platform/linux/desktop/DBusTrayMenu.h"

namespace velnor::platform {

// The tooltip as hosts take it: an icon by name, the icon's pictures, a title and a body.
struct NotifierToolTip {
    QString iconName;
    QList<TrayIconPixmap> pixmaps;
    QString title;
    QString text;
};

namespace {
constexpr int kRegisterTimeoutMs = 5000;
}

QDBusArgument& operator<<(QDBusArgument& out, const TrayIconPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayIconPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const NotifierToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotifierToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

}  // namespace velnor::platform

Q_DECLARE_METATYPE(velnor::platform::TrayIconPixmap)
Q_DECLARE_METATYPE(velnor::platform::NotifierToolTip)

namespace velnor::platform {

using TrayIconPixmapList = QList<TrayIconPixmap>;

class StatusNotifierItemAdaptor;

// The item's object on the bus with its menu beside it, as the host reads and calls them. It
// holds the icon and the tooltip the host reads and hands on the host's clicks as signals.
class TrayBusObjects final : public QObject {
    Q_OBJECT
public:
    explicit TrayBusObjects(QDBusConnection bus);

    void setIcon(const QList<TrayIconPixmap>& pixmaps);
    void setToolTip(const QString& title);

    QList<TrayIconPixmap> pixmaps;
    QString toolTip;
    StatusNotifierItemAdaptor* adaptor;
    DBusTrayMenu* menu;

signals:
    void activated(QPoint point);
    void contextMenuRequested(QPoint point);
};

// The item's interface on the bus; its properties read the item's current state.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(velnor::platform::TrayIconPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(velnor::platform::NotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    explicit StatusNotifierItemAdaptor(TrayBusObjects* item)
        : QDBusAbstractAdaptor(item), item_(item) {
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return appName(); }
    QString title() const { return QStringLiteral("Velnor"); }
    QString status() const { return QStringLiteral("Active"); }
    QString emptyName() const { return {}; }
    TrayIconPixmapList iconPixmap() const { return item_->pixmaps; }
    NotifierToolTip toolTip() const { return {QString(), {}, item_->toolTip, QString()}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const {
        return QDBusObjectPath(item_->menu->isExported() ? DBusTrayMenu::kMenuPath
                                                         : QStringLiteral("/"));
    }

public slots:
    void Activate(int x, int y) { emit item_->activated(QPoint(x, y)); }
    void SecondaryActivate(int, int) {}
    void ContextMenu(int x, int y) { emit item_->contextMenuRequested(QPoint(x, y)); }
    void Scroll(int, const QString&) {}

signals:
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);

private:
    TrayBusObjects* item_;
};

TrayBusObjects::TrayBusObjects(QDBusConnection bus)
    : adaptor(new StatusNotifierItemAdaptor(this)), menu(new DBusTrayMenu(std::move(bus), this)) {}

void TrayBusObjects::setIcon(const QList<TrayIconPixmap>& icon) {
    pixmaps = icon;
    emit adaptor->NewIcon();
}

void TrayBusObjects::setToolTip(const QString& title) {
    toolTip = title;
    emit adaptor->NewToolTip();
}

DBusStatusNotifierItem::DBusStatusNotifierItem(QDBusConnection bus, QString serviceName,
                                               QObject* parent)
    : StatusNotifierItem(parent),
      bus_(std::move(bus)),
      serviceName_(std::move(serviceName)),
      objects_(new TrayBusObjects(bus_)),
      watcher_(new QDBusServiceWatcher(DBusTrayHostWatch::kWatcherService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this)) {
    qDBusRegisterMetaType<TrayIconPixmap>();
    qDBusRegisterMetaType<TrayIconPixmapList>();
    qDBusRegisterMetaType<NotifierToolTip>();
    connect(objects_, &TrayBusObjects::activated, this, &StatusNotifierItem::activated);
    connect(objects_, &TrayBusObjects::contextMenuRequested, this,
            &StatusNotifierItem::contextMenuRequested);
    connect(objects_->menu, &DBusTrayMenu::entryChosen, this, &StatusNotifierItem::menuEntryChosen);
    if (bus_.isConnected())
        objectExported_ = bus_.registerObject(kItemPath, objects_, QDBusConnection::ExportAdaptors);
    // The bus reads a call's arguments whole before any of the app's code sees it, and they are let
    // go on the thread that answers the call.
    busThread_.setObjectName(QStringLiteral("tray-bus"));
    objects_->moveToThread(&busThread_);
    busThread_.start();
    if (!bus_.isConnected())
        return;
    ownName_ = bus_.registerService(serviceName_);
    // Without a name of its own the watcher knows the item by the connection's name and path.
    if (!ownName_)
        serviceName_ = bus_.baseService();
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // A watcher that starts anew knows no items: register again.
                if (!owner.isEmpty())
                    registerWithWatcher();
            });
    registerWithWatcher();
}

DBusStatusNotifierItem::~DBusStatusNotifierItem() {
    if (objectExported_)
        bus_.unregisterObject(kItemPath);
    if (ownName_)
        bus_.unregisterService(serviceName_);
    // Gone on its own thread, after the calls already on their way; the menu leaves the bus with
    // it.
    QMetaObject::invokeMethod(
        objects_, [objects = objects_] { delete objects; }, Qt::BlockingQueuedConnection);
    busThread_.quit();
    busThread_.wait();
}

void DBusStatusNotifierItem::registerWithWatcher() {
    if (!objectExported_)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        DBusTrayHostWatch::kWatcherService, DBusTrayHostWatch::kWatcherPath,
        DBusTrayHostWatch::kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << (ownName_ ? serviceName_ : kItemPath);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kRegisterTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (!done->isError())
                    ++registrations_;
            });
}

void DBusStatusNotifierItem::setIcon(const QList<TrayIconPixmap>& pixmaps) {
    if (pixmaps == pixmaps_)
        return;
    pixmaps_ = pixmaps;
    QMetaObject::invokeMethod(objects_,
                              [objects = objects_, pixmaps] { objects->setIcon(pixmaps); });
}

void DBusStatusNotifierItem::setMenu(const QStringList& labels) {
    QMetaObject::invokeMethod(objects_,
                              [menu = objects_->menu, labels] { menu->setEntries(labels); });
}

void DBusStatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_)
        return;
    toolTip_ = title;
    QMetaObject::invokeMethod(objects_,
                              [objects = objects_, title] { objects->setToolTip(title); });
}

}  // namespace velnor::platform

#include "DBusStatusNotifierItem.moc"
