#pragma once

// The dashboard's screen bar: the title "Dashboard" and, at the trailing edge, in edit mode the
// layout menu ("Layout actions": export, import, reset) and the add button with its "Add Widget"
// popover, and always the Edit/Done button.

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "features/dashboard/view/LayoutFileActions.h"
#include "kit/ScreenBar.h"
#include "zones/DashboardModel.h"

class QMenu;

namespace velnor::ui {

class DashboardEditor;
class SpringAnimation;
}  // namespace velnor::ui
namespace velnor::platform {
class WindowCompositing;
}
namespace velnor::ui {

// The popover's grid of zones. Pressing an entry adds a tile of its zone and closes the popover.
class AddWidgetPopover final : public QFrame {
    Q_OBJECT
public:
    explicit AddWidgetPopover(DashboardEditor& editor, QWidget* parent = nullptr);

    // One entry per offered zone, in order.
    const QList<QAbstractButton*>& entries() const { return entries_; }
    QList<dashboard::DashboardZone> entryZones() const;
    // Rebuilds the grid for the zones offered now.
    void rebuildEntries();
    // Opens below `anchor`, centred on it and kept on its screen.
    void popUp(QWidget* anchor);

    // Where the arrow on the top edge points, in the popover's coordinates (kept clear of the
    // rounded corners).
    int arrowX() const { return arrowX_; }
    void setArrowX(int x);
    // The outline: a rounded balloon with the arrow on its top edge.
    QPainterPath balloon() const;
    // Draws the balloon on transparency where the desktop composites, else as an opaque window
    // cut to the balloon (never black corners). Opaque until told; call before it first shows.
    void setWindowCompositing(const platform::WindowCompositing* compositing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<DashboardEditor> editor_;
    int arrowX_ = -1;
    QWidget* grid_ = nullptr;
    QList<QAbstractButton*> entries_;
};

class DashboardEditBar final : public ScreenBar {
    Q_OBJECT
public:
    DashboardEditBar(DashboardEditor& editor, QWidget* parent = nullptr);

    QToolButton* layoutMenuButton() const { return layoutButton_; }
    QMenu* layoutMenu() const;
    QToolButton* addButton() const { return addButton_; }
    QPushButton* editButton() const { return editButton_; }
    AddWidgetPopover* addPopover() const { return popover_; }

    // The panels and alerts of the layout file; tests replace them.
    void setLayoutFilePrompts(dashboard::LayoutFilePrompts prompts) {
        prompts_ = std::move(prompts);
    }

private:
    void applyEditing(bool editing);
    void applyShowAddPicker(bool show);

    DashboardEditor& editor_;
    QToolButton* layoutButton_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    AddWidgetPopover* popover_ = nullptr;
    // The layout and add buttons slide in from the trailing edge and fade with edit mode.
    SpringAnimation* reveal_ = nullptr;
    dashboard::LayoutFilePrompts prompts_;
};

}  // namespace velnor::ui
