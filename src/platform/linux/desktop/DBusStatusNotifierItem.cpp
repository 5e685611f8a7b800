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
    explicit StatusNotifierItemAdaptor(DBusStatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), item_(item) {
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return appName(); }
    QString title() const { return QStringLiteral("Velnor"); }
    QString status() const { return QStringLiteral("Active"); }
    QString emptyName() const { return {}; }
    TrayIconPixmapList iconPixmap() const { return item_->pixmaps_; }
    NotifierToolTip toolTip() const { return {QString(), {}, item_->toolTip_, QString()}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const {
        return QDBusObjectPath(item_->menu_->isExported() ? DBusTrayMenu::kMenuPath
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
    DBusStatusNotifierItem* item_;
};

DBusStatusNotifierItem::DBusStatusNotifierItem(QDBusConnection bus, QString serviceName,
                                               QObject* parent)
    : StatusNotifierItem(parent),
      bus_(std::move(bus)),
      serviceName_(std::move(serviceName)),
      adaptor_(new StatusNotifierItemAdaptor(this)),
      menu_(new DBusTrayMenu(bus_, this)),
      watcher_(new QDBusServiceWatcher(DBusTrayHostWatch::kWatcherService, bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this)) {
    qDBusRegisterMetaType<TrayIconPixmap>();
    qDBusRegisterMetaType<TrayIconPixmapList>();
    qDBusRegisterMetaType<NotifierToolTip>();
    connect(menu_, &DBusTrayMenu::entryChosen, this, &StatusNotifierItem::menuEntryChosen);
    if (!bus_.isConnected())
        return;
    objectExported_ = bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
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
    emit adaptor_->NewIcon();
}

void DBusStatusNotifierItem::setMenu(const QStringList& labels) {
    menu_->setEntries(labels);
}

void DBusStatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_)
        return;
    toolTip_ = title;
    emit adaptor_->NewToolTip();
}

}  // namespace velnor::platform

#include "DBusStatusNotifierItem.moc"
