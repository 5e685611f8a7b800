#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "zones/Section.h"

namespace velnor::ui {

// Stored keys of the tray panel's rows: the user's row order and the hidden rows, each a list of
// raw values joined with ",".
namespace menubarkeys {
inline const QString itemOrder = QStringLiteral("menuBarItemOrder");
inline const QString hiddenItems = QStringLiteral("menuBarHiddenItems");
inline const QString defaultItemOrder = QString();
inline const QString defaultHiddenItems = QStringLiteral("battery");
}  // namespace menubarkeys

// One kind of row of the tray panel. The raw value is the case name, letter for letter; the
// declaration order is the default row order.
class MenuBarItem {
public:
    enum Value : quint8 { wellness, cpu, memory, gpu, disk, network, battery, energy, thermal };

    constexpr MenuBarItem(Value value) : value_(value) {}

    // The case whose raw value equals `text` exactly (no trimming, same letter case).
    static std::optional<MenuBarItem> fromRawValue(const QString& text);
    // The nine cases in declaration order.
    static const QList<MenuBarItem>& allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The main-window section the row opens: the wellness card opens the dashboard, the thermal
    // row the processor section, every other row the section of its own name.
    Section section() const;

    // The full row order from a stored order: the named items in stored order (repeats kept,
    // unknown and empty pieces skipped), then every item not named, in declaration order.
    static QList<MenuBarItem> orderedItems(const QString& stored);
    // The hidden items named in a stored string (unknown and empty pieces skipped).
    static QSet<MenuBarItem> hiddenItems(const QString& stored);
    // The order to store: raw values joined with ",".
    static QString orderString(const QList<MenuBarItem>& items);
    // The hidden set to store: raw values sorted ascending, joined with ",".
    static QString hiddenString(const QSet<MenuBarItem>& items);

    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

private:
    Value value_;
};

// An item hashes like its raw-value text.
size_t qHash(MenuBarItem item, size_t seed = 0);

}  // namespace velnor::ui
