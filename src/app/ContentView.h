#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/AppServices.h"
#include "app/SidebarRows.h"
#include "zones/Section.h"

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QSplitter;

namespace velnor::ui {

class LiveVelnorLogoView;
class OnScreenWatch;

// A screen pushed on the detail column that is not a section's screen (the storage analyser
// panel, another device's page). `make` builds it when it is pushed; `title` names it on the
// back bar of a screen pushed above it.
struct DetailPage {
    QString title;
    std::function<QWidget*()> make;
};

// The main window's content once the welcome is done: a sidebar of sections in five groups under
// the live logo, with the settings button at its foot, beside a detail column that shows the
// selected section's screen with any screens pushed on top of it.
class ContentView : public QWidget, public SidebarDropHandler {
    Q_OBJECT
public:
    explicit ContentView(AppServices& services, QWidget* parent = nullptr);
    ~ContentView() override;

    // The section chosen in the sidebar; the detail column's root screen.
    const std::optional<Section>& selection() const { return selection_; }
    void setSelection(std::optional<Section> section);
    // Sections pushed on top of the root screen, bottom first (pages left out).
    QList<Section> detailPath() const;
    // Screens pushed on top of the root screen, sections and pages together.
    qsizetype detailDepth() const { return routes_.size(); }
    // A screen's link to a section's screen, shown on top of the current one.
    void pushSection(Section section);
    // A screen's link to a page of its own, shown on top of the current one.
    void pushPage(DetailPage page);
    // Back to the screen below the top one.
    void popSection();
    const std::optional<Section>& sidebarDragTarget() const { return dragTarget_; }

    // The resource rows in order, as shown.
    QList<Section> orderedResources() const;
    // The keyboard order: Dashboard, the resource rows, Processes, Device Info, Insights,
    // Remote Monitor.
    QList<Section> navigableSections() const;
    // Moves the rows at `fromOffsets` in front of the row at `toOffset` and stores the order.
    void moveResources(const QSet<int>& fromOffsets, int toOffset);

    void selectNextSection();
    void selectPreviousSection();
    // A click on a row: selects it, or returns the selected section to its root screen.
    void handleRowTap(Section section);
    void openSettings();

    // A new screen for the section.
    QWidget* detailView(Section section);

    void setDragTarget(bool targeted, Section row) override;
    bool dropIndicator(Section row) const override;
    bool dropResource(const QStringList& items, Section onto) override;

    // The widgets, for the window and for tests.
    SidebarRow* row(Section section) const;
    // The resource rows in the order the sidebar shows them now.
    QList<Section> shownResourceRows() const;
    SidebarSettingsButton* settingsButton() const { return settingsButton_; }
    // The section whose screen is on top of the detail column (for a page: the section it was
    // pushed from), and the screen on top.
    Section visibleDetailSection() const;
    // The title of the screen on top: its section's title or the page's.
    QString visibleDetailTitle() const;
    QWidget* visibleDetailScreen() const;
    QWidget* sidebarColumn() const { return sidebar_; }

signals:
    void selectionChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One pushed screen: a section's, or a page (numbered, so two pushes of one page differ).
    struct Route {
        std::optional<Section> section;
        DetailPage page;
        quint64 id = 0;

        bool operator==(const Route& o) const { return section == o.section && id == o.id; }
        QString title() const { return section ? section->title() : page.title; }
    };
    struct PushedPage {
        Route route;
        QPointer<QWidget> page;
        QPointer<QWidget> screen;
    };

    QWidget* buildSidebar();
    QWidget* buildDetailColumn();
    void selectionDidChange(std::optional<Section> section);
    void setDetailPath(const QList<Route>& path);
    void pushRoute(Route route);
    void scheduleResourceRebuild();
    void rebuildResourceRows();
    void refreshValues();
    void refreshSelectionMarks();
    // Selects `section` as a move by keyboard: the selection mark glides over with a spring.
    void moveSelection(Section section);
    void replaceRootScreen();
    void syncPushedPages();
    void takePendingSection();
    void afterPass();

    AppServices& services_;
    std::optional<Section> selection_ = Section::dashboard;
    QList<Route> routes_;
    quint64 nextPageId_ = 1;
    std::optional<Section> dragTarget_;
    // Whether the selection marks change as a move by keyboard (animated).
    bool movingByKeyboard_ = false;

    QSplitter* splitter_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QScrollArea* sidebarScroll_ = nullptr;
    QVBoxLayout* resourceLayout_ = nullptr;
    LiveVelnorLogoView* logo_ = nullptr;
    OnScreenWatch* sidebarOnScreen_ = nullptr;
    bool sidebarStale_ = false;
    SidebarSettingsButton* settingsButton_ = nullptr;
    QHash<Section, SidebarRow*> navRows_;
    QHash<Section, SidebarResourceRow*> resourceRows_;
    QList<Section> shownResources_;
    bool rebuildPending_ = false;
    bool batteryInstalled_ = true;

    QStackedWidget* detailStack_ = nullptr;
    QWidget* rootPage_ = nullptr;
    QPointer<QWidget> rootScreen_;
    Section rootSection_ = Section::dashboard;
    QList<PushedPage> pushed_;
};

}  // namespace velnor::ui
