#include "features/processes/view/ProcessListView.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "engine/SystemMonitor.h"
#include "features/processes/model/ProcessCells.h"
#include "features/processes/view/ColumnMenuButton.h"
#include "features/processes/view/ProcessBars.h"
#include "features/processes/view/ProcessSearchItem.h"
#include "features/processes/view/ProcessTable.h"
#include "features/processes/view/ProcessTableModel.h"
#include "kit/GlassCapsuleSwitcher.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/ScreenBar.h"
#include "kit/Spring.h"
#include "platform/InstalledApps.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

constexpr double kSwitcherWidth = 380;
constexpr double kSwitcherMinWidth = 250;
constexpr double kSwitcherInset = 4;
constexpr int kSwitcherHeight = 40;
// The narrowest the open search field gets on a narrow screen.
constexpr int kMinSearchField = 80;
// The bar keeps the title, the switch and the trailing items on one line, where the other
// screens' bars have their title: the switch overhangs the usual bar by 6 points above and
// below. Where that line has no room for the switch, the switch takes a line of its own under
// the title and the trailing items.
constexpr int kLineInset = 6;
constexpr int kBarHeight = kSwitcherHeight + 2 * kLineInset;
constexpr int kTwoLineBarHeight = ui::ScreenBar::kHeight + kSwitcherHeight + kLineInset;

// Holds the bulk bar at its full height and shows as much of it as the slide has reached: the
// bar's top edge rises from the bottom while it fades in.
class BulkSlot final : public QWidget {
public:
    BulkSlot(ProcessBulkBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        bar_->setParent(this);
        effect_ = new QGraphicsOpacityEffect(bar_);
        bar_->setGraphicsEffect(effect_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setProgress(0);
    }
    void setProgress(double progress) {
        progress_ = std::clamp(progress, 0.0, 1.0);
        setFixedHeight(int(std::lround(progress_ * barHeight())));
        effect_->setOpacity(progress_);
        effect_->setEnabled(progress_ < 1);
        bar_->setVisible(progress_ > 0);
    }
    int barHeight() const { return bar_->sizeHint().height(); }

protected:
    void resizeEvent(QResizeEvent*) override { bar_->setGeometry(0, 0, width(), barHeight()); }

private:
    ProcessBulkBar* bar_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    double progress_ = 0;
};

QVariantList filterOptions() {
    QVariantList options;
    for (auto f : kAllProcessFilters)
        options << static_cast<int>(f);
    return options;
}

}  // namespace

ProcessListView::ProcessListView(engine::SystemMonitor& monitor, const theme::ThemeService& theme,
                                 platform::UserDefaults& defaults, ProcessScreenServices& services,
                                 QWidget* parent)
    : QWidget(parent),
      monitor_(monitor),
      theme_(theme),
      services_(services),
      state_([this]() -> const std::vector<ProcessRecord>& { return monitor_.processes(); },
             [this] {
                 return services_.modifiers ? services_.modifiers()
                                            : QGuiApplication::keyboardModifiers();
             }),
      columns_(defaults),
      actions_(
          state_, [this]() -> const std::vector<ProcessRecord>& { return monitor_.processes(); },
          services.signaller, services.ownPid, services.quitApp),
      lease_(&monitor) {
    setObjectName(QStringLiteral("processListView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    state_.setInstalledApps(&services_.apps);

    // The bar: the title, the filter switch in the middle, the search and the column menu.
    bar_ = new ui::ScreenBar(QStringLiteral("Processes"), this);
    setBarHeight(kBarHeight);
    // Placed by fitSwitcher, in the middle of the bar where it can be: the search opening
    // beside it moves nothing.
    switcher_ = new ui::GlassCapsuleSwitcher(
        filterOptions(), static_cast<int>(ProcessFilter::all),
        [](const QVariant& v) { return shortLabel(static_cast<ProcessFilter>(v.toInt())); },
        theme_.accent(), kSwitcherWidth, kSwitcherHeight, kSwitcherInset, bar_);
    switcher_->setAccessibleName(QStringLiteral("Filter"));
    search_ = new ProcessSearchItem(theme_, bar_);
    bar_->addTrailingWidget(search_);
    columnButton_ = new ColumnMenuButton(columns_, bar_);
    bar_->addTrailingWidget(columnButton_);

    table_ = new ProcessTable(
        state_, [this]() -> const std::vector<ProcessRecord>& { return monitor_.processes(); },
        columns_, theme_, services_.icons, services_.processorCount, this);
    status_ = new ProcessStatusLine(theme_, this);
    bulkBar_ = new ProcessBulkBar(this);
    bulkSlot_ = new BulkSlot(bulkBar_, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(table_, 1);
    column->addWidget(status_);
    column->addWidget(bulkSlot_);

    bulkSpring_ = new ui::SpringAnimation(
        ui::SpringParams{0.2, 1.0}, [this](double v) { setBulkProgress(v); }, this);

    connect(switcher_, &ui::GlassCapsuleSwitcher::selectionChanged, this,
            [this](const QVariant& v) { setActiveFilter(static_cast<ProcessFilter>(v.toInt())); });
    connect(search_, &ProcessSearchItem::filterTextChanged, this, [this](const QString& text) {
        state_.setFilterText(text);
        relist();
    });
    connect(table_, &ProcessTable::selectionChanged, this, &ProcessListView::selectionChanged);
    connect(table_, &ProcessTable::emptyAreaClicked, this,
            &ProcessListView::clearSelectionAndSearch);
    connect(table_, &ProcessTable::quitRequested, this, [this](const ProcessRecord& record) {
        state_.setPendingKill(record);
        // Asked once the click has been handled, outside the table's event.
        QMetaObject::invokeMethod(this, &ProcessListView::askQuit, Qt::QueuedConnection);
    });
    connect(bulkBar_, &ProcessBulkBar::deselectAllClicked, this, [this] {
        actions_.deselectAll();
        selectionChanged();
    });
    connect(bulkBar_, &ProcessBulkBar::quitClicked, this, [this] {
        actions_.quitSelected(actions_.killablePIDs());
        selectionChanged();
    });
    connect(bulkBar_, &ProcessBulkBar::forceQuitClicked, this, [this] {
        actions_.requestBulkForceQuit(actions_.killablePIDs());
        QMetaObject::invokeMethod(this, &ProcessListView::askForceQuitAll, Qt::QueuedConnection);
    });
    connect(&monitor_, &engine::SystemMonitor::processesChanged, this,
            &ProcessListView::sampleArrived);
    connect(&services_.apps, &platform::InstalledApps::ready, this, &ProcessListView::relist);
    auto repaint = [this] {
        switcher_->setAccent(theme_.accent());
        update();
    };
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this, repaint);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this, repaint);

    // The claim on process data follows whether the screen can be seen.
    onScreen_ = new ui::OnScreenWatch(this);
    connect(onScreen_, &ui::OnScreenWatch::onScreenChanged, this,
            [this](bool shown) { lease_.setHeld(shown); });

    refreshCounts();
}

ProcessListView::~ProcessListView() = default;

void ProcessListView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::resolveColor(*this, processWindowColor()));
}

void ProcessListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSwitcher();
}

void ProcessListView::setBarHeight(int height) {
    if (bar_->height() == height && bar_->minimumHeight() == height)
        return;
    bar_->setFixedHeight(height);
    // The title's line as on every screen (the usual bar's height from its top).
    const QMargins row = bar_->layout()->contentsMargins();
    bar_->layout()->setContentsMargins(row.left(), row.top(), row.right(),
                                       height - ui::ScreenBar::kHeight);
}

void ProcessListView::fitSwitcher() {
    // The switch stays centred and keeps its width while the bar has room on both sides of it
    // (the search counted open, so opening it changes nothing). With less room it narrows, but
    // not below the width its labels show whole in: it moves off the centre into the room
    // between the title and the trailing items first, and its labels shrink where that room is
    // smaller still. Where the room is too small for a readable switch (one whose labels are
    // cut even at their smallest), it takes a line of its own under the title, as wide as the
    // bar allows.
    const QMargins m = bar_->layout()->contentsMargins();
    const int gap = 10;
    const int title = bar_->titleLabel()->sizeHint().width();
    // On a bar too narrow for the open search beside the whole title, the field gives way.
    const int searchFrame = search_->widestWidth() - search_->fieldWidth();
    const int fieldRoom =
        width() - m.left() - title - gap - searchFrame - gap - columnButton_->width() - m.right();
    search_->setFieldWidth(std::clamp(fieldRoom, kMinSearchField, ProcessSearchItem::kFieldWidth));
    const int trailing = search_->widestWidth() + gap + columnButton_->width();
    const double centre = width() / 2.0;
    const double start = m.left() + title + gap;
    const double end = width() - m.right() - trailing - gap;
    const double whole = std::min(switcher_->fittingWidth(kSwitcherInset), kSwitcherWidth);
    // The least width it stays readable at: its labels whole, however far they shrink.
    const double least = std::max(
        kSwitcherMinWidth,
        switcher_->fittingWidth(kSwitcherInset, ui::GlassCapsuleSwitcher::kSmallestLabelScale));
    double w = 0;
    double x = 0;
    int y = kLineInset;
    switcherOwnLine_ = end - start < std::min(whole, least);
    if (!switcherOwnLine_) {
        w = std::min(std::clamp(2 * std::min(centre - start, end - centre), whole, kSwitcherWidth),
                     end - start);
        x = std::max(start, std::min(centre - w / 2, end - w));
        setBarHeight(kBarHeight);
    } else {
        const double room = width() - m.left() - m.right();
        w = std::max(0.0, std::min(room, kSwitcherWidth));
        x = m.left() + (room - w) / 2;
        y = ui::ScreenBar::kHeight;
        setBarHeight(kTwoLineBarHeight);
    }
    if (std::abs(switcher_->layoutMetrics().width - w) > 0.5)
        switcher_->setMetrics(w, kSwitcherHeight, kSwitcherInset);
    switcher_->setGeometry(int(std::lround(x)), y, int(std::lround(w)), kSwitcherHeight);
    switcher_->raise();
}

void ProcessListView::setActiveFilter(ProcessFilter filter) {
    if (state_.activeFilter() == filter)
        return;
    state_.setActiveFilter(filter);
    switcher_->setSelection(static_cast<int>(filter));
    relist();
}

void ProcessListView::sampleArrived() {
    relist();
}

void ProcessListView::relist() {
    table_->refresh();
    refreshCounts();
}

void ProcessListView::refreshCounts() {
    const auto& sample = monitor_.processes();
    qsizetype active = 0;
    for (const auto& r : sample)
        if (r.cpuPercent > 0.001)
            ++active;
    status_->setCounts(table_->model().rowCount(), qsizetype(sample.size()), active);
    const bool selected = !state_.selectedPIDs().isEmpty();
    if (selected)
        bulkBar_->setSelection(state_.selectedPIDs().size(), !actions_.killablePIDs().isEmpty());
    setBulkShown(selected);
}

void ProcessListView::selectionChanged() {
    relist();
}

void ProcessListView::clearSelectionAndSearch() {
    state_.clearSelection();
    search_->close();
    relist();
}

void ProcessListView::setBulkShown(bool shown) {
    if (bulkShown_ == shown)
        return;
    bulkShown_ = shown;
    const double target = shown ? 1 : 0;
    if (ui::reduceMotion(*this) || !isVisible())
        bulkSpring_->jumpTo(target);
    else
        bulkSpring_->animateTo(target);
}

void ProcessListView::setBulkProgress(double progress) {
    static_cast<BulkSlot*>(bulkSlot_)->setProgress(progress);
}

void ProcessListView::askQuit() {
    if (askingQuit_ || !state_.pendingKill())
        return;
    const ProcessRecord record = *state_.pendingKill();
    // Asked through a copy: the screen may be gone before the question returns.
    const auto confirm = services_.prompts.confirmQuit;
    if (!confirm) {
        actions_.cancelPendingKill();
        return;
    }
    askingQuit_ = true;
    // Samples keep arriving while the sheet is open; the screen may even be gone by the answer.
    QPointer<ProcessListView> self(this);
    services_.prompts.confirmQuit(this, ProcessActions::quitTitle(record.name),
                                  ProcessActions::quitMessage(record.name),
                                  [self, record](ProcessPrompts::QuitChoice choice) {
                                      if (!self)
                                          return;
                                      self->askingQuit_ = false;
                                      switch (choice) {
                                          case ProcessPrompts::QuitChoice::quit:
                                              self->actions_.sendSignal(kQuitSignal, record);
                                              break;
                                          case ProcessPrompts::QuitChoice::forceQuit:
                                              self->actions_.sendSignal(kForceQuitSignal, record);
                                              break;
                                          case ProcessPrompts::QuitChoice::cancel:
                                              self->actions_.cancelPendingKill();
                                              break;
                                      }
                                  });
}

void ProcessListView::askForceQuitAll() {
    const auto pending = state_.pendingBulkKill();
    if (!pending)
        return;
    QPointer<ProcessListView> self(this);
    auto answer = [self](bool confirmed) {
        if (!self)
            return;
        if (confirmed)
            self->actions_.forceQuitSelected();
        else
            self->actions_.cancelBulkForceQuit();
        self->selectionChanged();
    };
    const auto confirm = services_.prompts.confirmForceQuitAll;
    if (!confirm) {
        answer(false);
        return;
    }
    confirm(this, ProcessActions::forceQuitTitle(pending->size()),
            ProcessActions::forceQuitMessage(), std::move(answer));
}

}  // namespace velnor::screens
