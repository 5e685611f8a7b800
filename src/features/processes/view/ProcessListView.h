#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "engine/ProcessDataLease.h"
#include "features/processes/model/ProcessActions.h"
#include "features/processes/model/ProcessColumns.h"
#include "features/processes/model/ProcessListState.h"
#include "features/processes/view/ProcessPrompts.h"

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::platform {
class InstalledApps;
class ProcessSignaller;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui {
class GlassCapsuleSwitcher;
class OnScreenWatch;
class ScreenBar;
class SpringAnimation;
}  // namespace velnor::ui

namespace velnor::screens {

class AppIconCache;
class ColumnMenuButton;
class ProcessBulkBar;
class ProcessSearchItem;
class ProcessStatusLine;
class ProcessTable;

// What the Processes screen needs beyond the shared services; the application keeps one.
struct ProcessScreenServices {
    platform::InstalledApps& apps;
    AppIconCache& icons;
    platform::ProcessSignaller& signaller;
    // Ends the application cleanly (Quit on Velnor's own row).
    std::function<void()> quitApp;
    // The processors the shares are divided by, read when drawing.
    std::function<int()> processorCount;
    // This program's pid: its row quits the app instead of being signalled.
    int32_t ownPid = 0;
    ProcessPrompts prompts = ProcessPrompts::system();
    // The keyboard modifiers held now (shift ranges, Ctrl adds); empty: the application's.
    std::function<Qt::KeyboardModifiers()> modifiers = {};
};

// The Processes screen: the screen bar with the filter switch, the search and the column menu;
// the process table; the status line; and, while processes are selected, the bulk bar. It holds
// a claim on process data while it is on screen.
class ProcessListView : public QWidget {
    Q_OBJECT
public:
    ProcessListView(engine::SystemMonitor& monitor, const theme::ThemeService& theme,
                    platform::UserDefaults& defaults, ProcessScreenServices& services,
                    QWidget* parent = nullptr);
    ~ProcessListView() override;

    ProcessListState& state() { return state_; }
    ProcessActions& actions() { return actions_; }
    ProcessTable* table() const { return table_; }
    ProcessSearchItem* searchItem() const { return search_; }
    ProcessStatusLine* statusLine() const { return status_; }
    ProcessBulkBar* bulkBar() const { return bulkBar_; }
    ui::GlassCapsuleSwitcher* filterSwitcher() const { return switcher_; }
    ui::ScreenBar* screenBar() const { return bar_; }
    // Whether the filter switch has a line of its own under the title (a narrow screen).
    bool switcherOnOwnLine() const { return switcherOwnLine_; }
    ColumnMenuButton* columnButton() const { return columnButton_; }
    // Whether the bulk bar is (or is sliding) in.
    bool isBulkBarShown() const { return bulkShown_; }
    bool holdsProcessData() const { return lease_.isHeld(); }

    // A click on the list area outside any row: ends the selection and closes the search (the
    // text stays).
    void clearSelectionAndSearch();
    void setActiveFilter(ProcessFilter filter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sampleArrived();
    void relist();
    void selectionChanged();
    void refreshCounts();
    void setBulkShown(bool shown);
    void setBulkProgress(double progress);
    void askQuit();
    void askForceQuitAll();
    void fitSwitcher();
    void setBarHeight(int height);

    engine::SystemMonitor& monitor_;
    const theme::ThemeService& theme_;
    ProcessScreenServices& services_;
    ProcessListState state_;
    ProcessColumnChoice columns_;
    ProcessActions actions_;
    engine::ProcessDataLease lease_;

    ui::ScreenBar* bar_ = nullptr;
    ui::GlassCapsuleSwitcher* switcher_ = nullptr;
    ProcessSearchItem* search_ = nullptr;
    ColumnMenuButton* columnButton_ = nullptr;
    ProcessTable* table_ = nullptr;
    ProcessStatusLine* status_ = nullptr;
    QWidget* bulkSlot_ = nullptr;
    ProcessBulkBar* bulkBar_ = nullptr;
    ui::SpringAnimation* bulkSpring_ = nullptr;
    ui::OnScreenWatch* onScreen_ = nullptr;
    bool bulkShown_ = false;
    bool askingQuit_ = false;
    bool switcherOwnLine_ = false;
};

}  // namespace velnor::screens
