// The tray row choices: moves, drops, the hidden set and the reset, each checked on what it
// writes to the store (and that it writes nothing where nothing changes).

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/tray/model/MenuBarItemChoices.h"
#include "platform/UserDefaults.h"

using velnor::platform::MemoryUserDefaults;
using velnor::ui::MenuBarItem;
using velnor::ui::MenuBarItemChoices;
namespace keys = velnor::ui::menubarkeys;

namespace {

// A store holding the given texts (none: the key is absent) that records every write.
struct Store {
    explicit Store(std::optional<QString> order, std::optional<QString> hidden = std::nullopt) {
        if (order)
            defaults.setValue(keys::itemOrder, *order);
        if (hidden)
            defaults.setValue(keys::hiddenItems, *hidden);
        // Connected after the seeds are written, so the list holds only what the code under test
        // writes. The lambda keeps this, so a Store has to stay where it was made.
        QObject::connect(&defaults, &MemoryUserDefaults::valueChanged,
                         [this](const QString& key) { writes.append(key); });
    }
    QString order() const {
        // The fallback text tells an absent key from a stored empty one, which a plain empty
        // default would mix up.
        return defaults.stringValue(keys::itemOrder, QStringLiteral("<absent>"));
    }
    QString hidden() const {
        return defaults.stringValue(keys::hiddenItems, QStringLiteral("<absent>"));
    }
    MemoryUserDefaults defaults;
    QStringList writes;
};

// Shows the rows as the choices read them, which can be more than the stored text names:
// "thermal,cpu" still gives nine rows.
QString shown(const MenuBarItemChoices& choices) {
    return MenuBarItem::orderString(choices.items());
}

}  // namespace

// The written text is the full row list, not just the names that were stored, so one move fixes
// the place of every row.
TEST(MenuBarItemChoices, MovePutsTheDraggedItemInFrontOfTheTarget) {
    struct Case {
        const char* stored;  // nullptr: never stored
        MenuBarItem::Value dragged;
        MenuBarItem::Value target;
        const char* written;  // nullptr: nothing written
    };
    // A move takes the first occurrence of the dragged item out and puts it in front of the first
    // occurrence of the target. With "cpu,memory,cpu" the full list starts
    // cpu,memory,cpu,wellness,gpu; taking out the first cpu leaves memory,cpu,wellness,gpu, and
    // putting it before gpu gives memory,cpu,wellness,cpu,gpu.
    const Case cases[] = {
        {nullptr, MenuBarItem::wellness, MenuBarItem::memory,
         "cpu,wellness,memory,gpu,disk,network,battery,energy,thermal"},
        {"", MenuBarItem::thermal, MenuBarItem::cpu,
         "wellness,thermal,cpu,memory,gpu,disk,network,battery,energy"},
        {"", MenuBarItem::cpu, MenuBarItem::cpu, nullptr},
        // A partial order is completed by the first move.
        {"thermal,cpu", MenuBarItem::memory, MenuBarItem::thermal,
         "memory,thermal,cpu,wellness,gpu,disk,network,battery,energy"},
        // Already in front: the order stays, but the text is completed all the same.
        {"thermal,cpu", MenuBarItem::thermal, MenuBarItem::cpu,
         "thermal,cpu,wellness,memory,gpu,disk,network,battery,energy"},
        // Unknown, padded and empty names are dropped from the rewritten text.
        {" cpu,bogus,,disk", MenuBarItem::wellness, MenuBarItem::disk,
         "wellness,disk,cpu,memory,gpu,network,battery,energy,thermal"},
        // Repeats: the first occurrences move, the repeat is written back.
        {"cpu,memory,cpu", MenuBarItem::cpu, MenuBarItem::gpu,
         "memory,cpu,wellness,cpu,gpu,disk,network,battery,energy,thermal"},
        {"cpu,memory,cpu", MenuBarItem::thermal, MenuBarItem::cpu,
         "thermal,cpu,memory,cpu,wellness,gpu,disk,network,battery,energy"},
    };
    for (const Case& c : cases) {
        // A null text leaves the key out of the store, while "" stores an empty value. Both are
        // read as the default order, and both are tried.
        Store store(c.stored ? std::optional(QString::fromLatin1(c.stored)) : std::nullopt);
        const QString before = store.order();
        // The choices object is gone at the end of this line, so the result can only be found in
        // the store.
        MenuBarItemChoices(store.defaults).move(c.dragged, c.target);
        const QString label =
            QStringLiteral("%1: %2 onto %3")
                .arg(QString::fromLatin1(c.stored ? c.stored : "(absent)"),
                     MenuBarItem(c.dragged).rawValue(), MenuBarItem(c.target).rawValue());
        if (c.written) {
            EXPECT_EQ(store.order(), QString::fromLatin1(c.written)) << label.toStdString();
            // Exactly one write, and to the order key alone: a move does not store steps in
            // between and leaves the hidden set untouched.
            EXPECT_EQ(store.writes, QStringList{keys::itemOrder}) << label.toStdString();
        } else {
            EXPECT_TRUE(store.writes.isEmpty()) << label.toStdString();
            EXPECT_EQ(store.order(), before) << label.toStdString();
        }
    }
}

// The two stored names come first and the other seven follow in their default order, so a row
// missing from the stored text is still listed.
TEST(MenuBarItemChoices, ItemsListEveryRowInStoredThenDefaultOrder) {
    Store store(QStringLiteral("thermal,cpu"));
    EXPECT_EQ(shown(MenuBarItemChoices(store.defaults)),
              "thermal,cpu,wellness,memory,gpu,disk,network,battery,energy");
}

// A dropped text has to equal a raw value exactly. There is no trimming and no folding of case, so
// " thermal" and "CPU" are refused, and so is a link that merely ends in a name.
TEST(MenuBarItemChoices, DropsAcceptOnlyARawValueFirst) {
    struct Case {
        QStringList texts;
        MenuBarItem::Value target;
        bool accepted;
        const char* written;  // nullptr: nothing written
    };
    // A refused first text ends the drop: "bogus" followed by "thermal" does not fall through to
    // thermal. With thermal and wellness dropped on cpu, only thermal moves, from the end of the
    // default order to just before cpu.
    const Case cases[] = {
        {{}, MenuBarItem::cpu, false, nullptr},
        {{QStringLiteral("bogus")}, MenuBarItem::cpu, false, nullptr},
        {{QStringLiteral("CPU")}, MenuBarItem::memory, false, nullptr},
        {{QStringLiteral(" thermal")}, MenuBarItem::cpu, false, nullptr},
        {{QStringLiteral("https://example.com/cpu")}, MenuBarItem::cpu, false, nullptr},
        // A row on itself is accepted and changes nothing.
        {{QStringLiteral("cpu")}, MenuBarItem::cpu, true, nullptr},
        // Only the first text counts.
        {{QStringLiteral("thermal"), QStringLiteral("wellness")},
         MenuBarItem::cpu,
         true,
         "wellness,thermal,cpu,memory,gpu,disk,network,battery,energy"},
        {{QStringLiteral("bogus"), QStringLiteral("thermal")}, MenuBarItem::cpu, false, nullptr},
    };
    for (const Case& c : cases) {
        // The braces matter: with round brackets this line would declare a function. The key is
        // present but empty, so each case starts from the default order.
        Store store{QString()};
        // The result says whether the drop was understood, not whether anything changed: cpu on
        // cpu returns true and writes nothing.
        const bool accepted = MenuBarItemChoices(store.defaults).dropItems(c.texts, c.target);
        const std::string label = c.texts.join(u'|').toStdString();
        EXPECT_EQ(accepted, c.accepted) << label;
        if (c.written)
            EXPECT_EQ(store.order(), QString::fromLatin1(c.written)) << label;
        else
            EXPECT_TRUE(store.writes.isEmpty()) << label;
    }
}

// The flag in each flip means visible, so false adds the item to the hidden set and true takes it
// out.
TEST(MenuBarItemChoices, SwitchesStoreTheHiddenSetSorted) {
    using Flip = std::pair<MenuBarItem::Value, bool>;
    struct Case {
        const char* stored;  // nullptr: never stored (battery hidden)
        std::vector<Flip> flips;
        const char* hidden;
    };
    // An absent key counts as battery hidden. Hiding cpu then gives "battery,cpu", sorted by name,
    // although cpu comes before battery in the row order. In the longer case disk is hidden before
    // cpu, yet the text reads "cpu,disk". The text with garbage splits at commas only, so
    // "cpu;disk" is one unknown name and hides neither of the two.
    const Case cases[] = {
        {nullptr, {{MenuBarItem::battery, true}}, ""},
        {nullptr,
         {{MenuBarItem::battery, true}, {MenuBarItem::disk, false}, {MenuBarItem::cpu, false}},
         "cpu,disk"},
        {nullptr, {{MenuBarItem::cpu, false}}, "battery,cpu"},
        {"thermal,cpu", {{MenuBarItem::cpu, true}}, "thermal"},
        // Garbage is dropped when the text is rewritten.
        {"x,,cpu;disk, gpu", {{MenuBarItem::gpu, false}}, "gpu"},
        {"energy,energy", {{MenuBarItem::memory, false}}, "energy,memory"},
    };
    for (const Case& c : cases) {
        Store store(std::nullopt,
                    c.stored ? std::optional(QString::fromLatin1(c.stored)) : std::nullopt);
        MenuBarItemChoices choices(store.defaults);
        // The flips share one object and one store, so each builds on the text the one before it
        // left. Reading the item back at once shows that a switch takes effect without making new
        // choices.
        for (auto [item, visible] : c.flips) {
            choices.setVisible(item, visible);
            EXPECT_EQ(choices.isVisible(item), visible);
        }
        // Only the text after the last flip is compared; the texts in between are covered by the
        // visibility check alone.
        EXPECT_EQ(store.hidden(), QString::fromLatin1(c.hidden))
            << (c.stored ? c.stored : "(absent)");
        // Hiding and showing must leave the order alone, or a row shown again could lose its
        // place.
        EXPECT_FALSE(store.writes.contains(keys::itemOrder));
    }
}

TEST(MenuBarItemChoices, ResetWritesBothDefaultsExplicitly) {
    Store store(QStringLiteral("thermal,cpu"), QStringLiteral("cpu,disk"));
    MenuBarItemChoices choices(store.defaults);
    // Both keys start with values that differ from the defaults, so a key that the reset passed
    // over would show up below.
    choices.resetToDefault();
    EXPECT_TRUE(store.defaults.contains(keys::itemOrder));
    // The default order is stored as an empty text rather than as the list of nine names; the next
    // check but one shows that it reads as the full list.
    EXPECT_EQ(store.order(), QString());
    EXPECT_EQ(store.hidden(), QStringLiteral("battery"));
    EXPECT_EQ(shown(choices), "wellness,cpu,memory,gpu,disk,network,battery,energy,thermal");
    // Goes through all items, so a row left hidden from the old "cpu,disk" would be caught as well
    // as a battery left visible.
    for (MenuBarItem item : MenuBarItem::allCases())
        EXPECT_EQ(choices.isVisible(item), item != MenuBarItem::battery)
            << item.rawValue().toStdString();

    // From a store that never held the keys, too.
    Store fresh(std::nullopt);
    // An absent hidden key already reads as battery hidden, so comparing values would prove little
    // here; the test asks whether the keys exist.
    MenuBarItemChoices(fresh.defaults).resetToDefault();
    EXPECT_TRUE(fresh.defaults.contains(keys::itemOrder));
    EXPECT_TRUE(fresh.defaults.contains(keys::hiddenItems));
}
