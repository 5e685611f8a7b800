/*
 * Stores a changed request before emitting the signal, so listeners read the new section; setting
 * an equal one emits nothing.
 */
#include "features/tray/model/MenuBarNavigation.h"

namespace velnor::ui {

void MenuBarNavigation::setPendingSection(std::optional<Section> section) {
    if (pendingSection_ == section)
        return;
    pendingSection_ = section;
    emit pendingSectionChanged();
}

}  // namespace velnor::ui
