#pragma once

#include <QList>
#include <QStringList>

#include "features/tray/model/MenuBarItem.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::ui {

// The user's choices for the tray panel's rows, read from and written to the two stored texts
// each time: the row order and the hidden rows. Keeps no copy of its own, so the panel and any
// editor that read the same keys always agree.
class MenuBarItemChoices {
public:
    explicit MenuBarItemChoices(platform::UserDefaults& defaults) : defaults_(defaults) {}

    // Every row in the stored order, missing ones appended in the default order; an item the
    // stored order names twice gives two rows.
    QList<MenuBarItem> items() const;
    // Whether the panel shows the item (it is not in the hidden text).
    bool isVisible(MenuBarItem item) const;

    // Puts the first occurrence of `dragged` directly in front of the first occurrence of
    // `target` and stores the complete order. Nothing is written when the two are the same.
    void move(MenuBarItem dragged, MenuBarItem target);
    // A drop of texts on the row of `target`: the first text must be a raw value (anything else
    // is refused); it is then moved in front of the target. A row dropped on itself is accepted
    // and changes nothing.
    bool dropItems(const QStringList& texts, MenuBarItem target);
    // Shows or hides the item and stores the hidden set (sorted, joined by ",").
    void setVisible(MenuBarItem item, bool visible);
    // The default order with only the battery row hidden, written explicitly.
    void resetToDefault();

private:
    platform::UserDefaults& defaults_;
};

}  // namespace velnor::ui
