/*
 * Turns menu bar items into stored text and back, using one table that gives each item its raw
 * name and its section. Reading splits a comma-separated string and looks each piece up in the
 * table, skipping unknown names. Writing joins the raw names with commas, so the output can be
 * read back by the same lookup.
 */
#include "features/tray/model/MenuBarItem.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <array>

namespace velnor::ui {

namespace {

// A raw name must contain no comma, since stored lists are split there. Renaming one makes strings
// already stored under the old name unrecognized.
struct ItemFacts {
    const char* raw;
    Section::Value section;
};

// Indexed by MenuBarItem::Value.
constexpr std::array<ItemFacts, 9> kItems{{
    {"wellness", Section::dashboard},
    {"cpu", Section::cpu},
    {"memory", Section::memory},
    {"gpu", Section::gpu},
    {"disk", Section::disk},
    {"network", Section::network},
    {"battery", Section::battery},
    {"energy", Section::energy},
    {"thermal", Section::cpu},
}};

// The match is exact and case-sensitive: "cpu" is found, while "CPU" and " cpu" give nullopt.
std::optional<MenuBarItem> itemOf(QStringView piece) {
    for (int i = 0; i < int(kItems.size()); ++i)
        if (piece == QLatin1String(kItems[i].raw))
            return MenuBarItem(static_cast<MenuBarItem::Value>(i));
    return std::nullopt;
}

// Calls `take` with every item named in `stored`; only empty pieces are dropped, nothing is
// trimmed.
template <typename Take>
void forEachNamed(const QString& stored, Take take) {
    for (QStringView piece : QStringView(stored).split(u',', Qt::SkipEmptyParts))
        if (const std::optional<MenuBarItem> item = itemOf(piece))
            take(*item);
}

}  // namespace

std::optional<MenuBarItem> MenuBarItem::fromRawValue(const QString& text) {
    return itemOf(text);
}

const QList<MenuBarItem>& MenuBarItem::allCases() {
    static const QList<MenuBarItem> cases = [] {
        QList<MenuBarItem> list;
        for (int i = 0; i < int(kItems.size()); ++i)
            list.append(MenuBarItem(static_cast<Value>(i)));
        return list;
    }();
    return cases;
}

QString MenuBarItem::rawValue() const {
    return QString::fromLatin1(kItems[value_].raw);
}

Section MenuBarItem::section() const {
    return Section(kItems[value_].section);
}

QList<MenuBarItem> MenuBarItem::orderedItems(const QString& stored) {
    QList<MenuBarItem> order;
    order.reserve(int(kItems.size()));
    // Marks what the stored text named, so the loop below adds just the rest in table order:
    // "gpu,cpu" gives gpu, cpu, wellness, memory, disk and so on to thermal. An empty string gives
    // the plain table order.
    std::array<bool, kItems.size()> named{};
    forEachNamed(stored, [&](MenuBarItem item) {
        order.append(item);
        named[item.value()] = true;
    });
    for (MenuBarItem item : allCases())
        if (!named[item.value()])
            order.append(item);
    return order;
}

QSet<MenuBarItem> MenuBarItem::hiddenItems(const QString& stored) {
    QSet<MenuBarItem> hidden;
    forEachNamed(stored, [&](MenuBarItem item) { hidden.insert(item); });
    return hidden;
}

QString MenuBarItem::orderString(const QList<MenuBarItem>& items) {
    QStringList raw;
    raw.reserve(items.size());
    for (MenuBarItem item : items)
        raw.append(item.rawValue());
    return raw.join(u',');
}

QString MenuBarItem::hiddenString(const QSet<MenuBarItem>& items) {
    QStringList raw;
    raw.reserve(items.size());
    for (MenuBarItem item : items)
        raw.append(item.rawValue());
    // QSet iterates in no defined order; sorting makes equal sets give the same string.
    std::sort(raw.begin(), raw.end());
    return raw.join(u',');
}

size_t qHash(MenuBarItem item, size_t seed) {
    return qHash(item.rawValue(), seed);
}

}  // namespace velnor::ui
