#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/tray/model/MenuBarItem.h"
#include "features/tray/model/MenuBarModel.h"

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class QLabel;

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::insights {
class IntelligenceService;
}
namespace velnor::platform {
class Clock;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::dashboard {
class HealthBadge;
}

namespace velnor::ui {

class MenuBarNavigation;
class MenuBarRow;
class MenuBarFooterButton;

// What the tray panel reads and what its actions reach.
struct MenuBarEnvironment {
    engine::SystemMonitor& monitor;
    theme::ThemeService& theme;
    insights::IntelligenceService& intelligence;
    MenuBarNavigation& menuBarNav;
    platform::UserDefaults& defaults;
    platform::Clock& clock;
    // Hides the panel.
    std::function<void()> closePanel;
    // Shows the main window: creates it when there is none, un-minimises, raises, activates.
    std::function<void()> presentMainWindow;
    // Ends the application.
    std::function<void()> quit;
};

// The tray panel's content: a header with the mark and the health badge, the chosen rows
// (wellness card and metrics) in a list that scrolls beyond 720 points, and a footer with
// "Open Velnor" and "Quit". While live it follows every sampling pass, rebuilding rows only when
// the list of rows changes; while not live it listens to nothing.
class MenuBarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 320;
    static constexpr int kMaxListHeight = 720;

    explicit MenuBarView(MenuBarEnvironment environment, QWidget* parent = nullptr);
    ~MenuBarView() override;

    const MenuBarModel& model() const { return model_; }

    // Follows the figures and the settings while live (the panel is open).
    void setLive(bool live);
    bool isLive() const { return !connections_.empty(); }
    // Takes the current figures: rows are rebuilt when the visible rows changed, else updated.
    void refresh();

    // A row's action: asks the main window for the row's section and brings it forward.
    void openSection(MenuBarItem item);
    // Closes the panel, then brings the main window forward (creating it if needed).
    void openMainWindow();
    // Closes the panel and quits (once).
    void quit();

    // What is shown, for tests and pictures.
    QList<MenuBarItem> shownItems() const { return shownItems_; }
    const std::vector<MenuBarRow*>& rows() const { return rows_; }
    dashboard::HealthBadge* badge() const { return badge_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QAbstractButton* openButton() const;
    QAbstractButton* quitButton() const;
    int rebuildCount() const { return rebuilds_; }

    QSize sizeHint() const override;

private:
    void rebuildRows(const QList<MenuBarItem>& items);
    void updateRows(const MenuBarJudgement& judgement);
    void fitListHeight();

    MenuBarEnvironment env_;
    MenuBarModel model_;
    QWidget* header_ = nullptr;
    dashboard::HealthBadge* badge_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    MenuBarFooterButton* openButton_ = nullptr;
    MenuBarFooterButton* quitButton_ = nullptr;
    std::vector<MenuBarRow*> rows_;
    QList<MenuBarItem> shownItems_;
    std::vector<QMetaObject::Connection> connections_;
    int rebuilds_ = 0;
    bool quitting_ = false;
};

}  // namespace velnor::ui
