#include "platform/linux/desktop/DBusTrayMenu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace velnor::platform {

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuLayout& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const TrayMenuLayout& child : item.children)
        out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuLayout& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    item.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        item.children << qdbus_cast<TrayMenuLayout>(child.variant());
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuItemProperties& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

using TrayMenuItemPropertiesList = QList<TrayMenuItemProperties>;
using TrayMenuEventList = QList<TrayMenuEvent>;

// The menu's interface on the bus.
class TrayMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit TrayMenuAdaptor(DBusTrayMenu* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
        setAutoRelaySignals(false);
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   velnor::platform::TrayMenuLayout& layout) {
        layout = menu_->layout(parentId, recursionDepth != 0, propertyNames);
        return menu_->revision_;
    }
    velnor::platform::TrayMenuItemPropertiesList GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames) {
        TrayMenuItemPropertiesList out;
        for (int id : ids) {
            const TrayMenuLayout item = menu_->layout(id, false, propertyNames);
            if (item.id == id)
                out << TrayMenuItemProperties{id, item.properties};
        }
        return out;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        const QVariant value = menu_->layout(id, false, {name}).properties.value(name);
        return QDBusVariant(value.isValid() ? value : QVariant(QString()));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        menu_->event(id, eventId);
    }
    QList<int> EventGroup(const velnor::platform::TrayMenuEventList& events) {
        QList<int> unknown;
        for (const TrayMenuEvent& e : events) {
            if (menu_->layout(e.id, false, {}).id != e.id)
                unknown << e.id;
            else
                menu_->event(e.id, e.eventId);
        }
        return unknown;
    }
    bool AboutToShow(int) { return false; }
    QList<int> AboutToShowGroup(const QList<int>&, QList<int>& idErrors) {
        idErrors.clear();
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);

private:
    DBusTrayMenu* menu_;
};

DBusTrayMenu::DBusTrayMenu(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), adaptor_(new TrayMenuAdaptor(this)) {
    qDBusRegisterMetaType<TrayMenuLayout>();
    qDBusRegisterMetaType<TrayMenuItemProperties>();
    qDBusRegisterMetaType<TrayMenuItemPropertiesList>();
    qDBusRegisterMetaType<TrayMenuEvent>();
    qDBusRegisterMetaType<TrayMenuEventList>();
    if (bus_.isConnected())
        exported_ = bus_.registerObject(kMenuPath, this, QDBusConnection::ExportAdaptors);
}

DBusTrayMenu::~DBusTrayMenu() {
    if (exported_)
        bus_.unregisterObject(kMenuPath);
}

void DBusTrayMenu::setEntries(const QStringList& labels) {
    if (labels == entries_)
        return;
    entries_ = labels;
    ++revision_;
    emit adaptor_->LayoutUpdated(revision_, 0);
}

TrayMenuLayout DBusTrayMenu::layout(int id, bool withChildren, const QStringList& names) const {
    TrayMenuLayout item;
    if (id == 0) {
        item.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        if (withChildren)
            for (int i = 0; i < entries_.size(); ++i)
                item.children << layout(i + 1, false, names);
    } else if (id > 0 && id <= entries_.size()) {
        item.id = id;
        const QString& label = entries_.at(id - 1);
        if (label.isEmpty())
            item.properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        else
            item.properties.insert(QStringLiteral("label"), label);
    } else {
        item.id = -1;
        return item;
    }
    if (!names.isEmpty())
        for (auto it = item.properties.begin(); it != item.properties.end();)
            it = names.contains(it.key()) ? std::next(it) : item.properties.erase(it);
    return item;
}

void DBusTrayMenu::event(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked") || id < 1 || id > entries_.size())
        return;
    if (entries_.at(id - 1).isEmpty())
        return;
    emit entryChosen(id - 1);
}

}  // namespace velnor::platform

#include "DBusTrayMenu.moc"
