#pragma once

// The tray items sheet: every row kind of the tray panel in the stored order, each with a drag
// handle, its symbol and label and a switch that hides it from the panel. Dragging a row onto
// another puts it in front of that row. Every change is stored at once; the rows follow the two
// stored texts whoever writes them.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <optional>

#include "features/settings/view/SheetFrame.h"
#include "features/tray/model/MenuBarItem.h"
#include "features/tray/model/MenuBarItemChoices.h"
#include "kit/ConfirmationSheet.h"
#include "kit/DragReorder.h"

class QVBoxLayout;

namespace velnor::platform {
class UserDefaults;
}
namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui {
class ToggleSwitch;
}  // namespace velnor::ui

namespace velnor::settings {

class MenuBarItemsSheet;

// One row of the sheet. Rows are keyed by position: a stored order that names an item twice
// gives two rows of that item.
class MenuBarItemRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaddingH = 12;
    static constexpr int kPaddingV = 9;
    static constexpr int kSpacing = 10;
    static constexpr int kHandleFrame = 14;
    static constexpr int kSymbolFrame = 20;

    MenuBarItemRow(MenuBarItemsSheet& sheet, int position, QWidget* parent = nullptr);

    int position() const { return position_; }
    ui::MenuBarItem item() const { return item_; }
    // Whether the item is shown in the tray panel (its switch is on).
    bool itemVisible() const { return visible_; }
    void setContent(ui::MenuBarItem item, bool visible);
    ui::ToggleSwitch* visibilitySwitch() const { return switch_; }
    // Whether the drop bar lies along the top edge (a drag is over this row).
    bool showsDropBar() const;
    // The picture under the pointer while the row is dragged: its symbol and label.
    QPixmap dragPreview() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    MenuBarItemsSheet& sheet_;
    int position_;
    ui::MenuBarItem item_ = ui::MenuBarItem::wellness;
    bool visible_ = true;
    ui::ToggleSwitch* switch_;
    ui::DragGesture press_;
};

class MenuBarItemsSheet : public SheetFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{420, 520};
    // The private drag type beside the plain text: the raw value of the dragged row.
    static inline const QString kDragType = QStringLiteral("application/x-velnor-tray-item");

    // The row kind's label and symbol name as the sheet shows them.
    static QString label(ui::MenuBarItem item);
    static QString symbolName(ui::MenuBarItem item);

    MenuBarItemsSheet(platform::UserDefaults& defaults, const theme::ThemeService& theme,
                      QWidget* parent = nullptr);

    ui::MenuBarItemChoices& choices() { return choices_; }
    const theme::ThemeService& theme() const { return theme_; }
    QList<MenuBarItemRow*> rows() const { return rows_; }
    ui::SheetButton* resetButton() const { return reset_; }

    // The row a drag is over (its position), or none.
    std::optional<int> dragTargetRow() const { return dragTarget_; }
    std::optional<ui::MenuBarItem> dragTarget() const;
    void setDragTargetRow(std::optional<int> row);

    // Runs a drag started from a row. The rows are not rebuilt while it runs; whatever changed
    // meanwhile is applied when it returns.
    void runDrag(MenuBarItemRow& source, const QPoint& hotSpot);

private:
    void syncRows();

    platform::UserDefaults& defaults_;
    const theme::ThemeService& theme_;
    ui::MenuBarItemChoices choices_;
    QVBoxLayout* rowStack_ = nullptr;
    QList<MenuBarItemRow*> rows_;
    ui::SheetButton* reset_ = nullptr;
    std::optional<int> dragTarget_;
    bool dragRunning_ = false;
};

// Opens the tray items sheet window-modal over `parent` (no nested event loop). `onClosed` runs
// once the sheet has closed, however it was closed; the sheet deletes itself.
MenuBarItemsSheet* openMenuBarItemsSheet(QWidget* parent, platform::UserDefaults& defaults,
                                         const theme::ThemeService& theme,
                                         std::function<void()> onClosed = {});

}  // namespace velnor::settings
