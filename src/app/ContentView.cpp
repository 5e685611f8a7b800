/*
 * Builds the main window's content: a sidebar of section rows on the left and, on the right, a
 * stack with one root screen at the bottom and pushed pages above it. A tap, a key, a pending
 * section or the settings button changes the selection, which empties the pushed path, re-marks
 * the rows and swaps the root screen. Pushed pages follow a list of routes: callers hand over a
 * whole new path, and the widgets are then brought into line with it. Monitor passes and service
 * signals refresh the sidebar's figures or rebuild its resource rows. The sidebar and the detail
 * stack must be built before the rows, the on-screen watch and the first root screen, which work
 * on widgets made there.
 */
#include "app/ContentView.h"
#include "app/ScreenServices.h"

#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/SidebarModel.h"
#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/dashboard/view/DashboardView.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "features/detail/view/BatteryDetailView.h"
#include "features/detail/view/CPUDetailView.h"
#include "features/detail/view/DiskDetailView.h"
#include "features/detail/view/EnergyDetailView.h"
#include "features/detail/view/GPUDetailView.h"
#include "features/detail/view/MemoryDetailView.h"
#include "features/detail/view/NetworkDetailView.h"
#include "features/hardware/view/DeviceInfoView.h"
#include "features/hardware/view/NeuralEngineDetailView.h"
#include "features/insights/view/InsightsView.h"
#include "features/processes/view/ProcessListView.h"
#include "features/remote/view/RemoteDeviceView.h"
#include "features/settings/view/SettingsView.h"
#include "features/storage/view/StorageAnalyzerView.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/TextColors.h"
#include "kit/VelnorLogo.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"

namespace velnor::ui {

namespace {

// The minimum and maximum bound what dragging the splitter can give the column, and the ideal is
// the width asked for at the start. Being collapsible, the column can also be dragged shut, below
// the minimum.
constexpr int kSidebarMinWidth = 220;
constexpr int kSidebarIdealWidth = 260;
constexpr int kSidebarMaxWidth = 300;

// The sidebar column: its backdrop, and the hairline down its trailing edge. What the column
// holds is laid out short of the hairline's column: the rows paint the sidebar's colour under
// themselves and, lying over the hairline, would cover it whenever one of them repaints alone.
class SidebarPanel : public QWidget {
public:
    // Shared by the painting of the hairline and by the right margin of the column's layout in
    // buildSidebar, so that the rows end exactly where the line begins.
    static constexpr int kEdgeWidth = 1;

    explicit SidebarPanel(QWidget* parent = nullptr) : QWidget(parent) {
        // Painted edge to edge in an opaque colour: what lies below never needs repainting.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        // The backdrop goes first because the hairline is translucent: it blends with whatever
        // lies beneath, and without a fresh base each repaint would darken it further. An
        // opaque-paint widget gets no background filled in by Qt.
        p.fillRect(event->rect(), resolveColor(*this, sidebarColor()));
        const QRect edge(width() - kEdgeWidth, 0, kEdgeWidth, height());
        if (event->rect().intersects(edge))
            p.fillRect(edge, resolveColor(*this, secondaryLabelColor(), 0.18));
    }
};

// The detail column's root: the window background colour behind the section's screen.
class DetailRootPage : public QWidget {
public:
    explicit DetailRootPage(QWidget* parent = nullptr) : QWidget(parent) {
        // Painted edge to edge in an opaque colour: what lies below never needs repainting.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), resolveColor(*this, pageColor()));
    }
};

// A screen pushed on top of the root, under a bar with the way back.
class PushedPageFrame : public QWidget {
public:
    // The frame takes the screen over: it arrives without a parent and gets one from the layout,
    // so deleting the frame deletes the screen too. The bar keeps its natural height and the
    // stretch of 1 gives the screen the rest. The back title names what lies beneath, not this
    // page.
    PushedPageFrame(const QString& backTitle, QWidget* screen, std::function<void()> back,
                    QWidget* parent)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QWidget(this);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(10, 6, 10, 6);
        auto* backButton = new QToolButton(bar);
        backButton->setText(QStringLiteral("\u2039 ") + backTitle);
        backButton->setAutoRaise(true);
        // The visible text is an angle mark and the title of the page below, so assistive tools
        // get a plain name instead.
        backButton->setAccessibleName(QStringLiteral("Back"));
        // The callback is tied to the frame as its context, so the connection ends with the frame.
        QObject::connect(backButton, &QToolButton::clicked, this, std::move(back));
        barLayout->addWidget(backButton);
        barLayout->addStretch(1);
        layout->addWidget(bar);
        layout->addWidget(screen, 1);
    }
};

}  // namespace

ContentView::ContentView(AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    // Kept as the value to compare with after each monitor pass: afterPass rebuilds the rows when
    // a battery appears or goes away, not when its charge changes.
    batteryInstalled_ = services_.monitor.battery().state != engine::BatteryState::notInstalled;

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    splitter_->addWidget(buildSidebar());
    splitter_->addWidget(buildDetailColumn());
    // With stretch 0 against 1, widening the window widens the detail column and leaves the
    // sidebar's width as the user set it.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // The sidebar is the one exception to the rule set above for the panes. The call takes a
    // pane's index, so it has to come after the sidebar was added.
    splitter_->setCollapsible(0, true);
    splitter_->setSizes({kSidebarIdealWidth, 10'000});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    // Ctrl+Up and Ctrl+Down move between sections.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), this);
    connect(next, &QShortcut::activated, this, &ContentView::selectNextSection);
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), this);
    connect(previous, &QShortcut::activated, this, &ContentView::selectPreviousSection);

    // These two signals, and a battery change seen in afterPass, can alter which resource rows
    // exist or their order, so they go through the queued rebuild. The connections further down
    // change figures, colours or navigation and act at once.
    connect(&services_.theme, &theme::ThemeService::sidebarOrderChanged, this,
            &ContentView::scheduleResourceRebuild);
    connect(&services_.deviceInfo, &engine::DeviceInfoService::infoChanged, this,
            &ContentView::scheduleResourceRebuild);
    connect(&services_.monitor, &engine::SystemMonitor::passFinished, this,
            &ContentView::afterPass);
    connect(&services_.monitor, &engine::SystemMonitor::smoothedCPUChanged, this,
            [this] { logo_->setCpu(services_.monitor.smoothedCPU()); });
    connect(&services_.remoteService, &remote::RemoteMonitorService::isSignedInChanged, this,
            &ContentView::refreshValues);
    connect(&services_.remoteService, &remote::RemoteMonitorService::remoteDevicesChanged, this,
            &ContentView::refreshValues);
    // The store reports changes of any key. The sidebar's figures depend on the remote monitoring
    // switch, so other keys are let through without a refresh.
    connect(&services_.defaults, &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == remote::RemoteMonitorService::kEnabledKey)
                    refreshValues();
            });
    // Colours are resolved while painting, so a new theme changes no property that would make a
    // widget repaint by itself. The trailing values are computed with the theme as well and are
    // renewed first, then the view and its descendants, found recursively, are asked to repaint.
    auto repaintAll = [this] {
        refreshValues();
        update();
        for (QWidget* w : findChildren<QWidget*>())
            w->update();
    };
    connect(&services_.theme, &theme::ThemeService::activePresetIDChanged, this, repaintAll);
    connect(&services_.theme, &theme::ThemeService::customThemesChanged, this, repaintAll);
    connect(&services_.updateService, &update::UpdateService::availableChanged, this,
            [this] { settingsButton_->setShowsBadge(services_.updateService.hasUpdate()); });
    connect(&services_.menuBarNav, &MenuBarNavigation::pendingSectionChanged, this,
            &ContentView::takePendingSection);

    // The sidebar's figures are not refreshed for nobody: while the shown window is minimised
    // or unmapped they wait, and catch up in one step when it is back.
    sidebarOnScreen_ = new OnScreenWatch(sidebar_);
    // Coming back on screen costs a refresh just when a pass was skipped meanwhile; otherwise the
    // figures are already current.
    connect(sidebarOnScreen_, &OnScreenWatch::onScreenChanged, this, [this](bool onScreen) {
        if (onScreen && sidebarStale_)
            refreshValues();
    });

    // The first call finds no rows and creates them, so the marks and values that follow have
    // something to act on. With no selection yet, replaceRootScreen falls back to the dashboard.
    rebuildResourceRows();
    refreshValues();
    refreshSelectionMarks();
    replaceRootScreen();
}

// The watch goes first, while the members its handler touches are still alive. Child widgets are
// deleted later, in the base class destructor, after this class's members are gone; a signal from
// the watch at that point would run refreshValues on destroyed state.
ContentView::~ContentView() {
    delete sidebarOnScreen_;
}

// Creates the logo, the fixed rows, the empty layout for resource rows and the settings button.
// The constructor's signal handlers use these pointers, so this runs before they are connected.
QWidget* ContentView::buildSidebar() {
    sidebar_ = new SidebarPanel;
    sidebar_->setMinimumWidth(kSidebarMinWidth);
    sidebar_->setMaximumWidth(kSidebarMaxWidth);
    auto* column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 0, SidebarPanel::kEdgeWidth, 0);
    column->setSpacing(0);

    // The live logo, centred above the list: it stays whole however the list scrolls.
    auto* logoRow = new QWidget(sidebar_);
    logoRow->setObjectName(QStringLiteral("sidebarLogoRow"));
    auto* logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(4, 12, 4, 12);
    logo_ = new LiveVelnorLogoView(44, services_.monitor.smoothedCPU(), std::nullopt,
                                   &services_.theme, services_.clock, services_.scheduler, logoRow);
    // The mark repaints its own rectangle many times a second: it paints the column's colour
    // itself so that the column never repaints beneath it.
    logo_->setBackdrop(sidebarColor());
    logoLayout->addStretch(1);
    logoLayout->addWidget(logo_);
    logoLayout->addStretch(1);
    column->addWidget(logoRow);

    sidebarScroll_ = new QScrollArea(sidebar_);
    sidebarScroll_->setFrameShape(QFrame::NoFrame);
    sidebarScroll_->setWidgetResizable(true);
    sidebarScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarScroll_->viewport()->setAutoFillBackground(false);
    sidebarScroll_->setAutoFillBackground(false);

    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);

    // Fixed rows are made once and kept in navRows_ for the life of the sidebar. Resource rows
    // live in their own map, because they come and go.
    auto addNavRow = [this, list, rows](Section s) {
        auto* row = new SidebarNavRow(s, services_.theme, list);
        connect(row, &SidebarRow::action, this, [this, s] { handleRowTap(s); });
        navRows_.insert(s, row);
        rows->addWidget(row);
    };

    rows->addWidget(new SidebarGroupHeader(QStringLiteral("Overview"), list));
    addNavRow(Section::dashboard);
    rows->addWidget(new SidebarGroupHeader(QStringLiteral("Resources"), list));
    // Resource rows get a container and layout of their own, so a rebuild can take them out and
    // append them again without disturbing the headers and fixed rows around them.
    auto* resources = new QWidget(list);
    resourceLayout_ = new QVBoxLayout(resources);
    resourceLayout_->setContentsMargins(0, 0, 0, 0);
    resourceLayout_->setSpacing(0);
    rows->addWidget(resources);
    rows->addWidget(new SidebarGroupHeader(QStringLiteral("System"), list));
    addNavRow(Section::processes);
    addNavRow(Section::deviceInfo);
    rows->addWidget(new SidebarGroupHeader(QStringLiteral("Intelligence"), list));
    addNavRow(Section::insights);
    rows->addWidget(new SidebarGroupHeader(QStringLiteral("Remote"), list));
    addNavRow(Section::remoteDevice);
    // Takes up the spare height when the list is shorter than the column, which keeps the rows
    // together at the top.
    rows->addStretch(1);
    sidebarScroll_->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on; the column paints the backdrop
    column->addWidget(sidebarScroll_, 1);

    // Fixed at the foot; stays in place while the list scrolls.
    settingsButton_ = new SidebarSettingsButton(services_.theme, sidebar_);
    settingsButton_->setShowsBadge(services_.updateService.hasUpdate());
    connect(settingsButton_, &QAbstractButton::clicked, this, &ContentView::openSettings);
    column->addWidget(settingsButton_);
    return sidebar_;
}

// The root page is added first and so holds index 0 of the stack. Root screens are swapped inside
// it, and pushed pages are added after it; syncPushedPages relies on this order to show the right
// page.
QWidget* ContentView::buildDetailColumn() {
    detailStack_ = new QStackedWidget;
    rootPage_ = new DetailRootPage(detailStack_);
    auto* layout = new QVBoxLayout(rootPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    detailStack_->addWidget(rootPage_);
    return detailStack_;
}

// --- Resource rows -------------------------------------------------------------------------------

QList<Section> ContentView::orderedResources() const {
    // Worked out afresh on each call from the saved order, the presence of a neural engine and the
    // battery state. The list can therefore be ahead of the rows on screen until a queued rebuild
    // has run.
    return sidebar::orderedResources(services_.theme.sidebarOrder(),
                                     services_.deviceInfo.info().hasNeuralEngine,
                                     services_.monitor.battery().state);
}

QList<Section> ContentView::navigableSections() const {
    return sidebar::navigableSections(orderedResources());
}

void ContentView::moveResources(const QSet<int>& fromOffsets, int toOffset) {
    // The rows are not touched here. They are rearranged when the theme service reports the new
    // order through sidebarOrderChanged, which leads to scheduleResourceRebuild.
    services_.theme.setSidebarOrder(
        sidebar::joinOrder(sidebar::moved(orderedResources(), fromOffsets, toOffset)));
}

void ContentView::scheduleResourceRebuild() {
    // Rows are rearranged on a later turn of the event loop: a change can arrive from inside a
    // row's own drop handler.
    if (rebuildPending_)
        return;
    // Several changes in one turn of the event loop share a single rebuild. The queued call has
    // this view as its context, so it is dropped if the view is destroyed first.
    rebuildPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a change raised during it can queue another one
            // instead of being lost.
            rebuildPending_ = false;
            rebuildResourceRows();
        },
        Qt::QueuedConnection);
}

void ContentView::rebuildResourceRows() {
    const QList<Section> wanted = orderedResources();
    // An unchanged list needs no work. The second condition lets the first call through, when
    // there are no rows yet.
    if (wanted == shownResources_ && !resourceRows_.isEmpty())
        return;
    // The surviving rows are taken out of the layout and appended again in the wanted order,
    // keeping their widgets. For example, from cpu, gpu, memory to memory, cpu: all three leave
    // the layout, gpu is deleted, then memory and cpu are added back in that order.
    for (SidebarResourceRow* row : std::as_const(resourceRows_))
        resourceLayout_->removeWidget(row);
    for (auto it = resourceRows_.begin(); it != resourceRows_.end();) {
        if (!wanted.contains(it.key())) {
            // Until the deferred deletion runs, the row is still a child of the container, so it
            // is hidden at once to keep it from being drawn outside the layout.
            it.value()->hide();
            it.value()->deleteLater();
            it = resourceRows_.erase(it);
        } else {
            ++it;
        }
    }
    for (Section s : wanted) {
        SidebarResourceRow* row = resourceRows_.value(s);
        if (!row) {
            row =
                new SidebarResourceRow(s, services_.theme, *this, resourceLayout_->parentWidget());
            connect(row, &SidebarRow::action, this, [this, s] { handleRowTap(s); });
            resourceRows_.insert(s, row);
        }
        resourceLayout_->addWidget(row);
        row->show();
    }
    // A drop target whose row has just been removed is forgotten; otherwise the mark would
    // reappear if that section came back.
    if (dragTarget_ && !wanted.contains(*dragTarget_))
        dragTarget_.reset();
    shownResources_ = wanted;
    refreshValues();
    refreshSelectionMarks();
}

void ContentView::afterPass() {
    // The battery check comes before the early return below, so the set of rows stays right even
    // while the figures wait off screen.
    const bool installed = services_.monitor.battery().state != engine::BatteryState::notInstalled;
    if (installed != batteryInstalled_) {
        batteryInstalled_ = installed;
        scheduleResourceRebuild();
    }
    // The wait applies to a sidebar that Qt counts as visible but the watch reports as off screen.
    // One that is hidden in Qt's own terms is still refreshed at each pass.
    if (sidebar_->isVisible() && !sidebarOnScreen_->isOnScreen()) {
        sidebarStale_ = true;
        return;
    }
    refreshValues();
}

void ContentView::refreshValues() {
    // Any full refresh, whatever caused it, settles the skipped passes. The readings are then
    // gathered once and used for both groups of rows, so the whole sidebar shows the same moment.
    sidebarStale_ = false;
    const engine::SystemMonitor& m = services_.monitor;
    const remote::RemoteMonitorService& remote = services_.remoteService;
    const sidebar::Readings readings{m.cpu(),
                                     m.memory(),
                                     m.disk(),
                                     m.network(),
                                     m.battery(),
                                     m.gpu(),
                                     m.estimatedPowerWatts(),
                                     remote.isRemoteMonitoringEnabled(),
                                     remote.isSignedIn(),
                                     remote.remoteDeviceCount(),
                                     sidebar::notReadSections(m)};
    const theme::ByteUnits units = byteUnits(*this);
    for (SidebarResourceRow* row : std::as_const(resourceRows_))
        row->setTrailingValue(
            sidebar::trailingValue(row->section(), readings, services_.theme, units));
    for (SidebarRow* row : std::as_const(navRows_))
        row->setTrailingValue(
            sidebar::trailingValue(row->section(), readings, services_.theme, units));
}

void ContentView::refreshSelectionMarks() {
    for (SidebarRow* row : std::as_const(navRows_))
        row->setSelected(selection_ == row->section(), movingByKeyboard_);
    for (SidebarResourceRow* row : std::as_const(resourceRows_))
        row->setSelected(selection_ == row->section(), movingByKeyboard_);
}

SidebarRow* ContentView::row(Section section) const {
    // Looks in the fixed rows, then in the resource rows, and gives null when neither map holds
    // the section, so callers must check the result.
    if (SidebarRow* r = navRows_.value(section))
        return r;
    return resourceRows_.value(section);
}

QList<Section> ContentView::shownResourceRows() const {
    // Read from the layout itself and not from shownResources_, so the answer is the order
    // actually laid out.
    QList<Section> order;
    for (int i = 0; i < resourceLayout_->count(); ++i)
        if (auto* row = qobject_cast<SidebarResourceRow*>(resourceLayout_->itemAt(i)->widget()))
            order.append(row->section());
    return order;
}

// --- Drag and drop -------------------------------------------------------------------------------

void ContentView::setDragTarget(bool targeted, Section row) {
    // A row that reports the drag leaving clears the target just when it still is the target. If a
    // drag moves from cpu to gpu and gpu's entry is reported before cpu's exit, the late exit
    // leaves gpu marked. The old and the new target are repainted, and an unchanged target
    // repaints nothing.
    const std::optional<Section> before = dragTarget_;
    if (targeted)
        dragTarget_ = row;
    else if (dragTarget_ == row)
        dragTarget_.reset();
    if (before == dragTarget_)
        return;
    if (before)
        if (SidebarRow* r = resourceRows_.value(*before))
            r->update();
    if (dragTarget_)
        if (SidebarRow* r = resourceRows_.value(*dragTarget_))
            r->update();
}

bool ContentView::dropIndicator(Section row) const {
    return dragTarget_ == row;
}

bool ContentView::dropResource(const QStringList& items, Section onto) {
    const QList<Section> shown = orderedResources();
    // This check must stay ahead of the lines below, which take the first item and dereference the
    // section parsed from it without a test of their own. A refused drop changes nothing and
    // returns false.
    if (!sidebar::dropped(items, onto, shown))
        return false;
    const qsizetype from = shown.indexOf(*Section::fromRawValue(items.first()));
    const qsizetype to = shown.indexOf(onto);
    moveResources({int(from)}, int(to));
    return true;
}

// --- Selection and navigation --------------------------------------------------------------------

void ContentView::setSelection(std::optional<Section> section) {
    if (selection_ == section)
        return;
    // The new value is stored before the follow-up work, which reads it, and the signal goes out
    // last, so listeners find the marks and the root screen already up to date.
    selection_ = section;
    selectionDidChange(section);
    emit selectionChanged();
}

void ContentView::selectionDidChange(std::optional<Section> section) {
    // Pages pushed above the old section go before its root screen is replaced. The remote
    // service's own selection is also cleared before the remote screen is built, so that screen
    // starts without one.
    setDetailPath({});
    if (section == Section::remoteDevice)
        services_.remoteService.select(std::nullopt);
    refreshSelectionMarks();
    if (section)
        if (SidebarRow* r = row(*section))
            sidebarScroll_->ensureWidgetVisible(r, 0, 4);
    replaceRootScreen();
}

void ContentView::moveSelection(Section section) {
    // setSelection re-marks the rows before it returns, so the flag is up exactly while
    // refreshSelectionMarks passes it to them. Selections made in other ways reach the rows with
    // false.
    movingByKeyboard_ = true;
    setSelection(section);
    movingByKeyboard_ = false;
}

void ContentView::selectNextSection() {
    if (const std::optional<Section> s = sidebar::neighbour(navigableSections(), selection_, +1))
        moveSelection(*s);
}

void ContentView::selectPreviousSection() {
    if (const std::optional<Section> s = sidebar::neighbour(navigableSections(), selection_, -1))
        moveSelection(*s);
}

void ContentView::handleRowTap(Section section) {
    // Tapping the section already selected goes back to its root screen, since setSelection would
    // return early and leave the pushed pages in place.
    if (!selection_ || *selection_ != section)
        setSelection(section);
    else
        setDetailPath({});
}

void ContentView::openSettings() {
    // The path is emptied explicitly because setSelection does nothing when settings is already
    // selected, and pages above it would stay.
    setDetailPath({});
    setSelection(Section::settings);
}

void ContentView::takePendingSection() {
    const std::optional<Section> pending = services_.menuBarNav.pendingSection();
    if (!pending)
        return;
    // As in openSettings, the path is cleared separately for the case where the section is already
    // selected. The request is then withdrawn so that a later show does not repeat it; should that
    // raise the signal again, the check above ends the nested call.
    setSelection(*pending);
    setDetailPath({});
    services_.menuBarNav.setPendingSection(std::nullopt);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A section requested before this view was connected to the signal is picked up here, when the
    // view is shown.
    takePendingSection();
}

// --- Detail column -------------------------------------------------------------------------------

QWidget* ContentView::detailView(Section section) {
    // Makes a new screen at each call, without a parent; the layout it is put into takes
    // ownership. Root screens and pushed sections both come from here, so the same section can
    // exist twice, once as the root and once in the stack.
    switch (section) {
        case Section::dashboard: {
            auto* view = new DashboardView(
                services_.monitor, &services_.deviceInfo, services_.theme, services_.intelligence,
                services_.defaults, services_.clock, makeZoneTileContent);
            view->setWindowCompositing(services_.compositing);
            // A section linked from the dashboard is pushed above it, with a way back, and the
            // sidebar's selection stays where it is.
            connect(view, &DashboardView::sectionRequested, this,
                    [this](Section linked) { pushSection(linked); });
            return view;
        }
        case Section::deviceInfo:
            return new DeviceInfoView(deviceInfoEnvironmentOf(services_));
        case Section::neuralEngine:
            return new NeuralEngineDetailView(services_.deviceInfo, services_.theme,
                                              &services_.monitor);
        case Section::insights:
            return new InsightsView(insightsServicesOf(services_));
        case Section::processes:
            // The process services are an optional pointer in AppServices, dereferenced here
            // without a test: it has to be set before this section is opened.
            return new screens::ProcessListView(services_.monitor, services_.theme,
                                                services_.defaults, *services_.processes);
        case Section::cpu:
            return new detail::CPUDetailView(detailServicesOf(services_));
        case Section::gpu:
            return new detail::GPUDetailView(detailServicesOf(services_));
        case Section::battery:
            return new detail::BatteryDetailView(detailServicesOf(services_));
        case Section::settings:
            return makeSettingsView(services_);
        case Section::memory:
            return new detail::MemoryDetailView(detailServicesOf(services_));
        case Section::network:
            return new detail::NetworkDetailView(detailServicesOf(services_));
        case Section::energy:
            return new detail::EnergyDetailView(detailServicesOf(services_), services_.defaults);
        case Section::disk: {
            auto* view = new detail::DiskDetailView({services_.monitor, services_.theme,
                                                     services_.storageScanner, services_.clock,
                                                     services_.scheduler, services_.revealer});
            // "Show all" of the largest files: the storage analyser above the disk screen.
            connect(view, &detail::DiskDetailView::storageAnalyzerRequested, this, [this] {
                // The maker captures this view and not the disk screen, so the page can be built
                // again later even if that disk screen is gone.
                pushPage({QStringLiteral("Storage Analyzer"), [this]() -> QWidget* {
                              return new StorageAnalyzerView(services_.storageScanner,
                                                             services_.revealer);
                          }});
            });
            return view;
        }
        case Section::remoteDevice:
            return new remote::RemoteDeviceView(remoteDeviceEnvironmentOf(services_));
    }
    // The switch has no default, so a new section needs its own case: running past the switch is
    // undefined behaviour in a release build.
    Q_UNREACHABLE();
    return nullptr;
}

void ContentView::replaceRootScreen() {
    const Section section = selection_.value_or(Section::dashboard);
    // Going from a selected dashboard to no selection ends here, since both mean the dashboard,
    // and the screen keeps its state.
    if (rootScreen_ && rootSection_ == section)
        return;
    if (rootScreen_) {
        // The old screen may be the one whose signal led here, so its deletion is deferred.
        // Hidden, it takes no room in the layout beside its successor.
        rootScreen_->hide();
        rootScreen_->deleteLater();
    }
    rootSection_ = section;
    rootScreen_ = detailView(section);
    rootPage_->layout()->addWidget(rootScreen_);
    rootScreen_->show();
}

QList<Section> ContentView::detailPath() const {
    QList<Section> sections;
    for (const Route& r : routes_)
        if (r.section)
            sections.append(*r.section);
    return sections;
}

void ContentView::pushSection(Section section) {
    pushRoute(Route{section, {}, 0});
}

void ContentView::pushPage(DetailPage page) {
    // syncPushedPages calls the maker without a test, so a page without one is turned away here.
    if (!page.make)
        return;
    // A page takes a fresh number at each push, so two pushes of the same title still carry
    // different numbers. Section routes carry 0.
    pushRoute(Route{std::nullopt, std::move(page), nextPageId_++});
}

void ContentView::pushRoute(Route route) {
    // The change is made on a copy because setDetailPath compares the new path with routes_:
    // altering routes_ in place would make the two equal, and the widgets would not follow.
    QList<Route> path = routes_;
    path.append(std::move(route));
    setDetailPath(path);
}

void ContentView::popSection() {
    if (routes_.isEmpty())
        return;
    QList<Route> path = routes_;
    path.removeLast();
    setDetailPath(path);
}

void ContentView::setDetailPath(const QList<Route>& path) {
    if (routes_ == path)
        return;
    routes_ = path;
    syncPushedPages();
}

void ContentView::syncPushedPages() {
    // Keep the pages that still match the path from the bottom; rebuild the rest.
    qsizetype keep = 0;
    // A page is kept while its route matches and its widget still exists. With cpu and memory
    // pushed and a new path of cpu, disk, one page is kept, memory is removed and disk is built;
    // the cpu page keeps its state.
    while (keep < pushed_.size() && keep < routes_.size() && pushed_[keep].route == routes_[keep] &&
           pushed_[keep].page)
        ++keep;
    while (pushed_.size() > keep) {
        PushedPage gone = pushed_.takeLast();
        if (gone.page) {
            detailStack_->removeWidget(gone.page);
            gone.page->hide();
            // The back button sits inside the page it removes, and its click is still being
            // handled at this point, so the page must outlive this call.
            gone.page->deleteLater();
        }
    }
    for (qsizetype i = keep; i < routes_.size(); ++i) {
        const Route& route = routes_[i];
        // The back button names the page directly beneath: the root section for the first pushed
        // page, the previous route for the others.
        const QString below = i == 0 ? rootSection_.title() : routes_[i - 1].title();
        QWidget* screen = route.section ? detailView(*route.section) : route.page.make();
        // If a maker returns null, an empty widget stands in, so the page still has its bar and
        // the way back.
        if (!screen)
            screen = new QWidget;
        auto* page = new PushedPageFrame(
            below, screen, [this] { popSection(); }, detailStack_);
        detailStack_->addWidget(page);
        pushed_.append({route, page, screen});
    }
    // The top of the path was added last. With an empty path the count is 1, which gives index 0,
    // the root page.
    detailStack_->setCurrentIndex(detailStack_->count() - 1);
}

Section ContentView::visibleDetailSection() const {
    // Searches from the top down and passes over pages that belong to no section. With the storage
    // analyzer pushed above a disk root, the section is disk, while visibleDetailTitle gives the
    // analyzer's title.
    for (qsizetype i = pushed_.size() - 1; i >= 0; --i)
        if (pushed_[i].route.section)
            return *pushed_[i].route.section;
    return rootSection_;
}

QString ContentView::visibleDetailTitle() const {
    return pushed_.isEmpty() ? rootSection_.title() : pushed_.last().route.title();
}

QWidget* ContentView::visibleDetailScreen() const {
    return pushed_.isEmpty() ? rootScreen_.data() : pushed_.last().screen.data();
}

}  // namespace velnor::ui
