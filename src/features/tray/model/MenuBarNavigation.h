#pragma once

#include <QObject>
#include <optional>

#include "zones/Section.h"

namespace velnor::ui {

// The tray's one-shot request to show a section in the main window. The main window takes the
// request, shows the section and clears it.
class MenuBarNavigation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<Section>& pendingSection() const { return pendingSection_; }
    void setPendingSection(std::optional<Section> section);

signals:
    void pendingSectionChanged();

private:
    std::optional<Section> pendingSection_;
};

}  // namespace velnor::ui
