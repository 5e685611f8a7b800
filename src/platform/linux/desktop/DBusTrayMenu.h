#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "platform/linux/desktop/TrayBus.h"

namespace velnor::platform {

// Of a host's ids, events or property names in one call, only the first kTrayMenuListMostRead
// are read and the rest is left unread in the message: a menu has a few entries and the protocol
// about a dozen property names, and a list of millions then costs no more to take in than one of
// a thousand.
constexpr int kTrayMenuListMostRead = 1024;

// A flat menu of plain entries exported on the tray's bus (com.canonical.dbusmenu at /MenuBar),
// the menu a status-notifier host shows for the item. Entry n has the id n + 1; the root is 0. A
// host's click on an entry calls `chosen` with its index n. It lives on the bus's thread.
class DBusTrayMenu final {
public:
    static inline const QString kMenuPath = QStringLiteral("/MenuBar");
    static inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
    // The most ids not in the menu that one answer names, however many a host sent.
    static constexpr int kMissingIdsNamed = 16;

    DBusTrayMenu(TrayBus& bus, std::function<void(int index)> chosen);
    ~DBusTrayMenu();
    DBusTrayMenu(const DBusTrayMenu&) = delete;
    DBusTrayMenu& operator=(const DBusTrayMenu&) = delete;

    // The entries' labels, an empty one standing for a separator. Hosts are told of a change.
    void setEntries(const QStringList& labels);
    const QStringList& entries() const { return entries_; }
    bool isExported() const { return exported_; }

private:
    // One entry with its properties (all strings) and the entries under it.
    struct Layout {
        int id = 0;
        QList<std::pair<QString, QString>> properties;
        QList<Layout> children;
    };

    bool answer(DBusMessage* call);
    void answerEventGroup(DBusMessage* call);
    // The entry with `id` (0: the root with its entries), its properties cut to `names` when
    // any are given; id -1 when there is no such entry.
    Layout layout(int id, bool withChildren, const QStringList& names) const;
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
    static QString noSuchEntries(const FoundAndMissing& ids);
    void handleEvent(int id, const QString& eventId);

    TrayBus& bus_;
    std::function<void(int)> chosen_;
    QStringList entries_;
    uint revision_ = 1;
    bool exported_ = false;
};

}  // namespace velnor::platform
