/*
 * A move or a visibility change reads one stored text, edits the parsed list or set and writes the
 * whole text back, so nothing is remembered between calls. A drop is first decoded to an item and
 * then handed to the move. Since the move starts from items(), it stores a complete order even if
 * the text it read named only a few rows.
 */
#include "features/tray/model/MenuBarItemChoices.h"

#include "platform/UserDefaults.h"

namespace velnor::ui {

QList<MenuBarItem> MenuBarItemChoices::items() const {
    return MenuBarItem::orderedItems(
        defaults_.stringValue(menubarkeys::itemOrder, menubarkeys::defaultItemOrder));
}

bool MenuBarItemChoices::isVisible(MenuBarItem item) const {
    return !MenuBarItem::hiddenItems(
                defaults_.stringValue(menubarkeys::hiddenItems, menubarkeys::defaultHiddenItems))
                .contains(item);
}

void MenuBarItemChoices::move(MenuBarItem dragged, MenuBarItem target) {
    QList<MenuBarItem> order = items();
    const qsizetype from = order.indexOf(dragged);
    if (from < 0)
        return;
    const qsizetype to = order.indexOf(target);
    if (to < 0 || to == from)
        return;
    order.removeAt(from);
    // Removing the row shifts the later ones down by one, so a target behind it now sits at to -
    // 1. In A B C D, moving A (0) to C (2) inserts at 1 and gives B A C D.
    order.insert(from < to ? to - 1 : to, dragged);
    defaults_.setValue(menubarkeys::itemOrder, MenuBarItem::orderString(order));
}

bool MenuBarItemChoices::dropItems(const QStringList& texts, MenuBarItem target) {
    if (texts.isEmpty())
        return false;
    const std::optional<MenuBarItem> dragged = MenuBarItem::fromRawValue(texts.first());
    if (!dragged)
        return false;
    move(*dragged, target);
    return true;
}

void MenuBarItemChoices::setVisible(MenuBarItem item, bool visible) {
    QSet<MenuBarItem> hidden = MenuBarItem::hiddenItems(
        defaults_.stringValue(menubarkeys::hiddenItems, menubarkeys::defaultHiddenItems));
    if (visible)
        hidden.remove(item);
    else
        hidden.insert(item);
    defaults_.setValue(menubarkeys::hiddenItems, MenuBarItem::hiddenString(hidden));
}

void MenuBarItemChoices::resetToDefault() {
    defaults_.setValue(menubarkeys::itemOrder, menubarkeys::defaultItemOrder);
    defaults_.setValue(menubarkeys::hiddenItems, menubarkeys::defaultHiddenItems);
}

}  // namespace velnor::ui
