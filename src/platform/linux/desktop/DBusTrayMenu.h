#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusArgument;

namespace velnor::platform {

// One entry of a menu as com.canonical.dbusmenu hands it out, with the entries under it.
struct TrayMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<TrayMenuLayout> children;
};

// One entry's properties, for the group questions.
struct TrayMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// A host's event on an entry, as a group sends them. Read from a host, only `id` and `eventId`
// are taken: the rest of the event is left unread, however large its data.
struct TrayMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

// A host's ids or events as a group call sends them. Only the first kTrayMenuListMostRead are
// read and the rest left unread: a menu has a few entries, and a group of millions then costs no
// more to take in than one of a thousand. Of a host's property names, too, only the first
// kTrayMenuListMostRead count: the protocol has about a dozen.
constexpr int kTrayMenuListMostRead = 1024;
struct TrayMenuIdGroup {
    QList<int> ids;
};
struct TrayMenuEventGroup {
    QList<TrayMenuEvent> events;
};

QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuLayout& item);
const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuLayout& item);
QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuEvent& event);
QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuIdGroup& group);
const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuIdGroup& group);
QDBusArgument& operator<<(QDBusArgument& out, const TrayMenuEventGroup& group);
const QDBusArgument& operator>>(const QDBusArgument& in, TrayMenuEventGroup& group);

class TrayMenuAdaptor;

// A flat menu of plain entries exported on the bus (com.canonical.dbusmenu at /MenuBar), the
// menu a status-notifier host shows for the item. Entry n has the id n + 1; the root is 0. A
// host's click on an entry comes back as entryChosen(n). The calls its interface answers run
// with this object's bus context, through which an error goes back.
class DBusTrayMenu final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static inline const QString kMenuPath = QStringLiteral("/MenuBar");
    static inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
    // The most ids not in the menu that one answer names, however many a host sent.
    static constexpr int kMissingIdsNamed = 16;

    explicit DBusTrayMenu(QDBusConnection bus, QObject* parent = nullptr);
    ~DBusTrayMenu() override;

    // The entries' labels, an empty one standing for a separator. Hosts are told of a change.
    void setEntries(const QStringList& labels);
    const QStringList& entries() const { return entries_; }
    bool isExported() const { return exported_; }

signals:
    void entryChosen(int index);

private:
    friend class TrayMenuAdaptor;

    // The entry with `id` (0: the root with its entries), its properties cut to `names` when
    // any are given (the first kTrayMenuListMostRead of them); null id when there is no such
    // entry.
    TrayMenuLayout layout(int id, bool withChildren, const QStringList& names) const;
    // The root (0) and the entries.
    bool contains(int id) const { return id >= 0 && id <= entries_.size(); }
    QList<int> ids() const;
    // A host's ids split into those the menu has and those it lacks: its entries among them, each
    // once, in the order first met; the first kMissingIdsNamed ids it lacks, each once, and whether
    // there are more. The result is no larger than the menu and those few ids, however long the
    // list.
    struct FoundAndMissing {
        QList<int> found;
        QList<int> missing;
        bool moreMissing = false;
    };
    FoundAndMissing splitFoundFromMissing(const QList<int>& ids) const;
    void handleEvent(int id, const QString& eventId);

    QDBusConnection bus_;
    TrayMenuAdaptor* adaptor_;
    QStringList entries_;
    uint revision_ = 1;
    bool exported_ = false;
};

}  // namespace velnor::platform

Q_DECLARE_METATYPE(velnor::platform::TrayMenuLayout)
Q_DECLARE_METATYPE(velnor::platform::TrayMenuItemProperties)
Q_DECLARE_METATYPE(velnor::platform::TrayMenuEvent)
Q_DECLARE_METATYPE(velnor::platform::TrayMenuIdGroup)
Q_DECLARE_METATYPE(velnor::platform::TrayMenuEventGroup)
