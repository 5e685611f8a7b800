#include "platform/linux/desktop/DBusTrayMenu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <algorithm>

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

// Leaving the structure before its end is sound: the argument has already moved past all of it.
// The data and the time are stepped over undecoded, a list in the data by its length.
const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId;
    in.endStructure();
    return in;
}

namespace {

template <typename T>
void writeGroup(QDBusArgument& out, const QList<T>& items) {
    out.beginArray(QMetaType::fromType<T>());
    for (const T& item : items)
        out << item;
    out.endArray();
}

// Leaving the array before its end is sound: the argument has already moved past all of it.
template <typename T>
void readGroup(const QDBusArgument& in, QList<T>& items) {
    items.clear();
    in.beginArray();
    while (!in.atEnd() && items.size() < kTrayMenuListMostRead) {
        T item;
        in >> item;
        items << item;
    }
    in.endArray();
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuIdGroup& group) {
    writeGroup(out, group.ids);
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuIdGroup& group) {
    readGroup(in, group.ids);
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuEventGroup& group) {
    writeGroup(out, group.events);
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuEventGroup& group) {
    readGroup(in, group.events);
    return in;
}

// The menu's interface on the bus. QtDBus finds a slot's argument types by the names written
// in the signature, so the lists are spelled out as the registered types: a slot with an alias
// for a name is left off the bus.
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
    // Every entry when `ids` is empty; else each entry asked for once, in the order first
    // asked, and ids not in the menu left out.
    QList<velnor::platform::TrayMenuItemProperties> GetGroupProperties(
        const velnor::platform::TrayMenuIdGroup& group, const QStringList& propertyNames) {
        QList<TrayMenuItemProperties> out;
        for (int id :
             group.ids.isEmpty() ? menu_->ids() : menu_->splitFoundFromMissing(group.ids).found)
            out << TrayMenuItemProperties{id, menu_->layout(id, false, propertyNames).properties};
        return out;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        const QVariant value = menu_->layout(id, false, {name}).properties.value(name);
        return QDBusVariant(value.isValid() ? value : QVariant(QString()));
    }
    // The data is unused. Unlike a group's events, a call's own arguments come read by the bus
    // connection before the call is placed, whatever their size.
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        menu_->handleEvent(id, eventId);
    }
    // Only a click acts: the first on each entry the menu has, in order, and no other on it in
    // the same group. The ids not in the menu come back, the first few of them; a group of
    // which none is found is an error.
    QList<int> EventGroup(const velnor::platform::TrayMenuEventGroup& group) {
        const QList<TrayMenuEvent>& events = group.events;
        QList<int> ids, clicked;
        ids.reserve(events.size());
        for (const TrayMenuEvent& e : events) {
            ids << e.id;
            if (e.eventId == kClicked)
                clicked << e.id;
        }
        const DBusTrayMenu::FoundAndMissing split = menu_->splitFoundFromMissing(ids);
        if (!events.isEmpty() && split.found.isEmpty()) {
            menu_->sendErrorReply(QDBusError::InvalidArgs, noSuchEntries(split));
            return {};
        }
        for (int id : menu_->splitFoundFromMissing(clicked).found)
            menu_->handleEvent(id, kClicked);
        return split.missing;
    }
    // The entries are fixed labels: showing them never needs a new layout.
    bool AboutToShow(int id) {
        if (!menu_->contains(id))
            menu_->sendErrorReply(QDBusError::InvalidArgs,
                                  noSuchEntries(menu_->splitFoundFromMissing({id})));
        return false;
    }
    // The first few ids not in the menu are the errors.
    QList<int> AboutToShowGroup(const velnor::platform::TrayMenuIdGroup& group,
                                QList<int>& idErrors) {
        idErrors = menu_->splitFoundFromMissing(group.ids).missing;
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);

private:
    static inline const QString kClicked = QStringLiteral("clicked");

    static QString noSuchEntries(const DBusTrayMenu::FoundAndMissing& ids) {
        QStringList names;
        for (int id : ids.missing)
            names << QString::number(id);
        return QStringLiteral("No menu entry with the id %1%2")
            .arg(names.join(QStringLiteral(", ")),
                 ids.moreMissing ? QStringLiteral(" and others") : QString());
    }

    DBusTrayMenu* menu_;
};

DBusTrayMenu::DBusTrayMenu(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), adaptor_(new TrayMenuAdaptor(this)) {
    qDBusRegisterMetaType<TrayMenuLayout>();
    qDBusRegisterMetaType<TrayMenuItemProperties>();
    qDBusRegisterMetaType<QList<TrayMenuItemProperties>>();
    qDBusRegisterMetaType<TrayMenuEvent>();
    qDBusRegisterMetaType<QList<TrayMenuEvent>>();
    qDBusRegisterMetaType<TrayMenuIdGroup>();
    qDBusRegisterMetaType<TrayMenuEventGroup>();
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

QList<int> DBusTrayMenu::ids() const {
    QList<int> out;
    for (int id = 0; id <= entries_.size(); ++id)
        out << id;
    return out;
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
    if (!names.isEmpty()) {
        const auto namesEnd =
            names.begin() + std::min<qsizetype>(names.size(), kTrayMenuListMostRead);
        for (auto it = item.properties.begin(); it != item.properties.end();)
            it = std::find(names.begin(), namesEnd, it.key()) != namesEnd
                     ? std::next(it)
                     : item.properties.erase(it);
    }
    return item;
}

DBusTrayMenu::FoundAndMissing DBusTrayMenu::splitFoundFromMissing(const QList<int>& ids) const {
    FoundAndMissing out;
    QList<bool> found(entries_.size() + 1, false);
    for (int id : ids) {
        if (contains(id)) {
            if (!found[id])
                out.found << id;
            found[id] = true;
        } else if (!out.missing.contains(id)) {
            if (out.missing.size() < kMissingIdsNamed)
                out.missing << id;
            else
                out.moreMissing = true;
        }
    }
    return out;
}

void DBusTrayMenu::handleEvent(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked") || id < 1 || id > entries_.size())
        return;
    if (entries_.at(id - 1).isEmpty())
        return;
    emit entryChosen(id - 1);
}

}  // namespace velnor::platform

#include "DBusTrayMenu.moc"
