/*
 * Runs the Insights screen: it reads figures from the monitor, history, intelligence and device
 * services, feeds them to the cards, and positions the cards by hand. Service signals go through
 * scheduleRefresh, which folds a burst into one queued refresh or refreshLive. Both end in
 * applyFrame, which sets visibility and sizes and then places the children. The sample selection
 * is made only in refresh, and the live path reuses the last one. InsightsSections measures and
 * places its cards with the same routine, so the two results agree.
 */
#include "features/insights/view/InsightsView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/insights/model/InsightRefreshLoop.h"
#include "features/insights/model/SnapshotFigures.h"
#include "features/insights/view/ActivityCards.h"
#include "features/insights/view/HealthFactorsCard.h"
#include "features/insights/view/InsightsParts.h"
#include "features/insights/view/SnapshotSection.h"
#include "insights/HistoryService.h"
#include "insights/IntelligenceService.h"
#include "kit/GlassCapsuleSwitcher.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/ScreenBar.h"
#include "kit/TextColors.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

using screens::TimeRange;

// Used both by InsightsSections::place and by layoutContent, so a single card and the sections
// line up on the same visible edges.
constexpr int kSidePadding = 20;
constexpr int kBottomPadding = 16;

// A band of the screen's background that clicks and the wheel pass through.
class TopBand final : public QWidget {
public:
    explicit TopBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), resolveColor(*this, InsightsView::backgroundColor()));
    }
};

QVariantList rangeOptions() {
    QVariantList options;
    // Options travel as the raw text that is also stored in the defaults. rangeLabel turns them
    // into display text, and the switchers' signal handler turns them back into a range.
    for (TimeRange range : screens::kAllTimeRanges)
        options.append(screens::rawValue(range));
    return options;
}

QString rangeLabel(const QVariant& option) {
    return screens::label(screens::timeRangeFromRaw(option.toString()));
}

// Cards, and the snapshot section whose cards cast their shadows around it, are placed by their
// visible edges.
QMargins cardMargins(const QWidget* widget) {
    // The cast matches subclasses too, so every card built on SoftTile counts. Any other widget
    // has no shadow room and gets zero margins.
    return qobject_cast<const SoftTile*>(widget) || qobject_cast<const SnapshotSection*>(widget)
               ? SoftTile::shadowMargins()
               : QMargins();
}

// The visible height of a card `visibleWidth` wide.
int visibleHeight(const QWidget* widget, int visibleWidth) {
    // Widgets measure themselves with their shadow room, while callers think in visible edges, so
    // the margins go on before asking and come off afterwards. With margins of 10 on each side, a
    // visible width of 300 asks for the height at 320, and an answer of 140 returns 120.
    const QMargins m = cardMargins(widget);
    const int outer = visibleWidth + m.left() + m.right();
    int h = widget->hasHeightForWidth() ? widget->heightForWidth(outer) : -1;
    // A widget without height-for-width falls back to its size hint.
    if (h < 0)
        h = widget->sizeHint().height();
    // The minimums are outer sizes as well, so they have to be applied before the margins are
    // taken off.
    h = std::max({h, widget->minimumSizeHint().height(), widget->minimumHeight()});
    return std::max(0, h - m.top() - m.bottom());
}

void placeCard(QWidget* widget, const QRect& visible) {
    // The counterpart of visibleHeight: the widget grows by its margins, so its visible part lands
    // exactly on the given rectangle.
    widget->setGeometry(visible.marginsAdded(cardMargins(widget)));
}

}  // namespace

// --- InsightsSections ----------------------------------------------------------------------------

InsightsSections::InsightsSections(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells parent layouts that the height has to be asked for at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InsightsSections::setSlot(InsightsSlot slot, QWidget* widget) {
    // A reference into the array, so the assignment below updates the slot itself.
    QWidget*& place = slots_[size_t(slot)];
    // Needed for more than speed: without it, setting the same widget again would delete it and
    // then store the dead pointer.
    if (place == widget)
        return;
    // The slot owns its widget, so the previous one goes here. Passing null simply empties the
    // slot.
    delete place;
    place = widget;
    if (widget) {
        widget->setParent(this);
        // Changing the parent hides a widget, so it must be shown again explicitly.
        widget->show();
    }
    updateGeometry();
    arrange();
}

void InsightsSections::setArrangement(bool compact, double sectionSpacing, double blockSpacing,
                                      double sideColumnWidth, std::optional<double> minHeight) {
    // applyFrame calls this on every refresh, including the frequent live ones, so unchanged
    // values must not start another layout pass. Exact comparison of the doubles works because
    // equal inputs give equal results.
    if (compact_ == compact && spacing_ == sectionSpacing && blockSpacing_ == blockSpacing &&
        side_ == sideColumnWidth && minHeight_ == minHeight)
        return;
    compact_ = compact;
    spacing_ = sectionSpacing;
    blockSpacing_ = blockSpacing;
    side_ = sideColumnWidth;
    minHeight_ = minHeight;
    updateGeometry();
    arrange();
}

int InsightsSections::heightAt(int width) const {
    // Measures only: with apply off, no card is moved.
    return place(width, false);
}

void InsightsSections::arrange() {
    place(width(), true);
}

void InsightsSections::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Places the cards by their visible edges, 20 points in from the sides and clear of the shadow
// room above and below; returns the height used.
int InsightsSections::place(int width, bool apply) const {
    const QMargins shadow = SoftTile::shadowMargins();
    const int spacing = int(spacing_);
    // Clamped so that a very narrow widget gives empty rectangles and not negative widths. A width
    // of 900 leaves 860.
    const int inner = std::max(0, width - 2 * kSidePadding);
    const int x0 = kSidePadding;
    int y = shadow.top();
    auto at = [&](InsightsSlot s) { return slots_[size_t(s)]; };
    // An empty slot is skipped here and has height 0 below, though the spacing around it still
    // counts.
    auto put = [&](QWidget* w, const QRect& r) {
        if (apply && w)
            placeCard(w, r);
    };
    auto heightOf = [&](QWidget* w, int visW) { return w ? visibleHeight(w, visW) : 0; };

    if (compact_) {
        // Score, factors, the tiles side by side, the chart.
        for (InsightsSlot s : {InsightsSlot::scoreHero, InsightsSlot::healthFactors}) {
            const int h = heightOf(at(s), inner);
            put(at(s), QRect(x0, y, inner, h));
            y += h + spacing;
        }
        const int gap = 8;
        // The right tile is aligned to the right edge, so an odd pixel lands in the gap. With 335
        // inside, each tile is 163 wide, the right one starts 172 in, and the gap is 9 instead of
        // 8.
        const int half = std::max(0, (inner - gap) / 2);
        // Both tiles take the height of the taller one, so their bottom edges match.
        const int tiles = std::max(heightOf(at(InsightsSlot::unlockedTime), half),
                                   heightOf(at(InsightsSlot::heavyWork), half));
        put(at(InsightsSlot::unlockedTime), QRect(x0, y, half, tiles));
        put(at(InsightsSlot::heavyWork), QRect(x0 + inner - half, y, half, tiles));
        y += tiles + spacing;
        const int chart = heightOf(at(InsightsSlot::activityTrend), inner);
        put(at(InsightsSlot::activityTrend), QRect(x0, y, inner, chart));
        y += chart;
    } else {
        const int side = int(side_);
        // The main column gets what the side column and the gap leave. With 960 inside, a side of
        // 320 and a spacing of 20, main is 620 and the side column starts 640 in.
        const int main = std::max(0, inner - spacing - side);
        const int sideX = x0 + inner - side;
        // Each row is as high as its tallest card, and both cards are stretched to it.
        const int row1 = std::max(heightOf(at(InsightsSlot::scoreHero), main),
                                  heightOf(at(InsightsSlot::healthFactors), side));
        put(at(InsightsSlot::scoreHero), QRect(x0, y, main, row1));
        put(at(InsightsSlot::healthFactors), QRect(sideX, y, side, row1));
        y += row1 + spacing;
        // The two stacked tiles and the gap between them count as one block when compared with the
        // chart.
        const int tiles = heightOf(at(InsightsSlot::unlockedTime), side) + spacing +
                          heightOf(at(InsightsSlot::heavyWork), side);
        const int row2 = std::max(heightOf(at(InsightsSlot::activityTrend), main), tiles);
        put(at(InsightsSlot::activityTrend), QRect(x0, y, main, row2));
        // Both tiles share the row's height.
        const int tile = std::max(0, (row2 - spacing) / 2);
        put(at(InsightsSlot::unlockedTime), QRect(sideX, y, side, tile));
        // Anchored to the bottom of the row, so the lower tile ends level with the chart. With a
        // row of 301 and a spacing of 20, both tiles are 140 high and the odd pixel goes to the
        // gap.
        put(at(InsightsSlot::heavyWork), QRect(sideX, y + row2 - tile, side, tile));
        y += row2;
    }
    if (QWidget* snapshot = at(InsightsSlot::snapshot)) {
        // The rows above end without trailing spacing, so this is the whole distance to the
        // snapshot block.
        y += int(blockSpacing_);
        int h = heightOf(snapshot, inner);
        // A section that is one card takes the cards' minimum height itself.
        if (minHeight_ && qobject_cast<const SoftTile*>(snapshot))
            h = std::max(h, int(*minHeight_));
        put(snapshot, QRect(x0, y, inner, h));
        y += h;
    }
    // y started below the top shadow room, so adding the bottom one gives the full outer height
    // that layoutContent assigns.
    return y + shadow.bottom();
}

// --- InsightsView --------------------------------------------------------------------------------

theme::ColorPair InsightsView::backgroundColor() {
    // Static so that TopBand can paint the same colour without knowing the view.
    return pageColor();
}

InsightsView::InsightsView(const Services& services, QWidget* parent)
    : QWidget(parent), services_(services), lease_(&services.monitor) {
    setAccessibleName(QStringLiteral("Insights"));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // layoutContent computes the size of content_ itself, so the scroll area must not stretch it.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QString());
    scroll_->setAutoFillBackground(false);
    content_ = new QWidget;
    scroll_->setWidget(content_);
    // The scroll area fills the content with the window colour; the screen paints its own.
    content_->setAutoFillBackground(false);
    // Catches viewport resizes that leave this view's own size unchanged, such as a scroll bar
    // appearing.
    scroll_->viewport()->installEventFilter(this);

    thinking_ = new ThinkingCard(content_);
    empty_ = new EmptyInsightsCard(
        services.theme, [this] { runAnalysis(); }, content_);
    sections_ = new InsightsSections(content_);
    // The cards are created without a parent because setSlot adopts and shows them.
    sections_->setSlot(InsightsSlot::scoreHero, new ScoreHeroCard);
    sections_->setSlot(InsightsSlot::healthFactors, new HealthFactorsCard);
    sections_->setSlot(InsightsSlot::snapshot, new SnapshotSection);
    sections_->setSlot(InsightsSlot::unlockedTime, new KPITile);
    sections_->setSlot(InsightsSlot::heavyWork, new KPITile);
    sections_->setSlot(InsightsSlot::activityTrend, new ActivityTrendCard);

    band_ = new TopBand(this);

    // Two switchers exist for one setting: one in the bar for wide layouts and one in a row of its
    // own for compact ones. applyFrame shows at most one and keeps the selection of both in step.
    const QString raw = screens::rawValue(range());
    barSwitcher_ = new GlassCapsuleSwitcher(rangeOptions(), raw, rangeLabel,
                                            services.theme.accent(), 300, 40, 4);
    bar_ = new ScreenBar(QString(), this);
    bar_->setAutoFillBackground(false);
    bar_->setFixedHeight(kTopBandHeight);
    bar_->setPinnedCenterWidget(barSwitcher_);
    bar_->installEventFilter(this);

    inlineRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(inlineRow_);
    row->setContentsMargins(16, 6, 16, 8);
    inlineSwitcher_ = new GlassCapsuleSwitcher(rangeOptions(), raw, rangeLabel,
                                               services.theme.accent(), 300, 36, 4, inlineRow_);
    row->addWidget(inlineSwitcher_, 0, Qt::AlignHCenter);

    // Both switchers lead to the same setter, which ignores a value that is already current, so a
    // selection pushed back by applyFrame cannot go round in circles.
    for (GlassCapsuleSwitcher* s : {barSwitcher_, inlineSwitcher_})
        connect(s, &GlassCapsuleSwitcher::selectionChanged, this,
                [this](const QVariant& v) { setRange(screens::timeRangeFromRaw(v.toString())); });

    // Only created here. setShown starts and stops it with the screen.
    loop_ = new screens::InsightRefreshLoop(services.monitor, services.intelligence, services.clock,
                                            services.scheduler, this);

    // These changes need a full refresh. Theme changes are among them because the cards receive
    // their colours when their data is set.
    auto changed = [this] { scheduleRefresh(true); };
    connect(&services.history, &insights::HistoryService::samplesChanged, this, changed);
    connect(&services.intelligence, &insights::IntelligenceService::latestInsightChanged, this,
            changed);
    connect(&services.intelligence, &insights::IntelligenceService::isThinkingChanged, this,
            changed);
    // The live figures move every second; they change the score's live parts and the
    // takeaways. The history's figures follow the clock's minutes.
    connect(&services.monitor, &engine::SystemMonitor::passFinished, this,
            [this] { scheduleRefresh(false); });
    connect(&services.monitor, &engine::SystemMonitor::processesChanged, this,
            [this] { scheduleRefresh(false); });
    connect(&services.deviceInfo, &engine::DeviceInfoService::infoChanged, this, changed);
    connect(&services.theme, &theme::ThemeService::activePresetIDChanged, this, changed);
    connect(&services.theme, &theme::ThemeService::customThemesChanged, this, changed);

    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, &InsightsView::setShown);

    // Called directly and not through scheduleRefresh, which drops requests while the screen is
    // not shown. All widgets must exist by this point, since refresh and applyFrame touch them.
    refresh();
}

InsightsView::~InsightsView() {
    // Goes first, so that no late change of visibility can call setShown and restart the loop
    // while the view is being taken down.
    delete onScreen_;
    onScreen_ = nullptr;
    loop_->stop();
}

ScoreHeroCard* InsightsView::scoreCard() const {
    // Null when the slot is empty or holds another kind of widget, so callers check the result.
    // The two accessors below work the same way.
    return qobject_cast<ScoreHeroCard*>(sections_->slot(InsightsSlot::scoreHero));
}

HealthFactorsCard* InsightsView::healthFactorsCard() const {
    return qobject_cast<HealthFactorsCard*>(sections_->slot(InsightsSlot::healthFactors));
}

SnapshotSection* InsightsView::snapshotSection() const {
    return qobject_cast<SnapshotSection*>(sections_->slot(InsightsSlot::snapshot));
}

QWidget* InsightsView::section(InsightsSlot slot) const {
    return sections_->slot(slot);
}

TimeRange InsightsView::range() const {
    // The stored text is the single source of the range. No copy is kept in a member, so whatever
    // reads it sees the latest choice, and a missing entry counts as "today".
    return screens::timeRangeFromRaw(
        services_.defaults.stringValue(screens::insightskeys::range, QStringLiteral("today")));
}

void InsightsView::setRange(TimeRange range) {
    const QString raw = screens::rawValue(range);
    // Picking the range already shown writes nothing, so an unknown stored text stays until
    // the user picks a range of their own.
    if (raw == screens::rawValue(this->range()))
        return;
    // Must be written before the refresh, which reads the range back from the defaults.
    services_.defaults.setValue(screens::insightskeys::range, raw);
    refresh();
}

bool InsightsView::hasData() const {
    // Either one is enough: a stored insight without samples, or samples without an insight.
    return services_.intelligence.latestInsight().has_value() ||
           !services_.history.samples().empty();
}

bool InsightsView::isCompact() const {
    // A width of 0 means the view has not been resized yet and counts as regular, not compact.
    return measuredWidth_ > 0 && measuredWidth_ < kCompactWidthThreshold;
}

double InsightsView::switcherWidth() const {
    // The 32 are the row's two side margins of 16. A width of 280 gives 248, a width of 200 is
    // held at 180, and from 332 upwards it stays at 300.
    if (measuredWidth_ > 0)
        return std::min(300.0, std::max(180.0, measuredWidth_ - 32));
    return 300;
}

double InsightsView::sideColumnWidth() const {
    // The floor applies below about 938: a width of 800 would give 256 and gets 300, while 1200
    // gives 384.
    return std::max(measuredWidth_ * 0.32, 300.0);
}

std::optional<double> InsightsView::sectionMinHeight() const {
    // Compact cards are stacked and take their natural height, so no minimum is given.
    if (isCompact())
        return std::nullopt;
    return 200;
}

InsightsView::MainContent InsightsView::mainContent() const {
    // Checked first, so history samples alone do not bring up the sections during the first
    // analysis. Once an insight exists, a new analysis leaves the sections on screen.
    if (services_.intelligence.isThinking() && !services_.intelligence.latestInsight())
        return MainContent::thinking;
    if (hasData())
        return MainContent::sections;
    return MainContent::empty;
}

int InsightsView::contentTopPadding() const {
    // In the wide layout the bar floats over the scroll area, so the content starts 24 below it.
    // In the compact layout the switcher row sits above the scroll area and a small gap is enough.
    return isCompact() ? 12 : kTopBandHeight + 24;
}

void InsightsView::runAnalysis() {
    // Only the services are captured: the request runs to its end without the screen.
    screens::InsightRefreshLoop::requestInsight(services_.monitor, services_.intelligence);
}

screens::LiveHealth InsightsView::liveHealth() const {
    return screens::LiveHealth::from(services_.monitor.disk(), services_.monitor.battery(),
                                     services_.deviceInfo.uptimeSeconds());
}

void InsightsView::scheduleRefresh(bool full) {
    // Nothing is queued for a screen that cannot be seen. setShown does a full refresh when it
    // comes back.
    if (!shown_)
        return;
    // Recorded before the check for a queued refresh, so a full request that arrives after a live
    // one still upgrades the call already waiting.
    wantFull_ = wantFull_ || full;
    if (refreshQueued_)
        return;
    // Several of the services' signals arrive together (a pass, a new insight); one refresh
    // serves them all.
    refreshQueued_ = true;
    // With this as the context object, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a signal that arrives during the refresh can queue the
            // next one.
            refreshQueued_ = false;
            // Live passes alone would leave the sample window and the chart standing still, so
            // once kFullRefreshInterval has passed since the last full refresh, the next request
            // becomes a full one.
            const bool stale = services_.clock.monotonic() - lastFull_ >= kFullRefreshInterval;
            if (wantFull_ || stale)
                refresh();
            else
                refreshLive();
        },
        Qt::QueuedConnection);
}

void InsightsView::refreshHero() {
    // Combines the selection from the last full refresh with live figures read now, so refresh
    // must have set selection_ before this runs.
    hero_ = screens::scoreHero(selection_, liveHealth());
    const screens::LiveFigures live{services_.monitor.cpu(), services_.monitor.memory(),
                                    services_.monitor.disk()};
    takeaways_ = screens::takeaways(services_.intelligence.latestInsight(),
                                    services_.history.patternInsights(), live);
    if (ScoreHeroCard* card = scoreCard())
        card->setHero(hero_, takeaways_, services_.theme);
}

void InsightsView::refreshLive() {
    // Leaves out selecting samples and updating the two tiles and the chart, which depend on
    // history and the clock and not on live figures.
    refreshHero();
    refreshFactorsAndSnapshot();
    applyFrame();
}

void InsightsView::refreshFactorsAndSnapshot() {
    const screens::LiveHealth live = liveHealth();
    factors_ = screens::healthFactors(selection_.range, live);
    if (HealthFactorsCard* card = healthFactorsCard())
        card->healthFactorsSection(factors_, services_.theme);
    SnapshotSection* snapshot = snapshotSection();
    // Leaves before the process rows are built, as nothing would show them.
    if (!snapshot)
        return;
    const auto& processes = services_.monitor.processes();
    const engine::BatteryStats& battery = services_.monitor.battery();
    const engine::DeviceInfo& info = services_.deviceInfo.info();
    // The processor count comes from an optional function, and an empty one counts as a single
    // processor.
    SnapshotContent content;
    content.mostActive = screens::mostActiveRows(
        processes, services_.processorCount ? services_.processorCount() : 1);
    content.memoryHogs = screens::memoryHogRows(processes, byteUnits(*this));
    content.cycleCount = battery.cycleCount;
    content.batteryHealth = battery.healthPercent;
    content.uptime = screens::uptimeParts(live.uptimeSeconds);
    content.deviceLine = screens::deviceLine(info.modelName, info.macOSVersion);
    snapshot->setContent(content, services_.theme);
}

void InsightsView::refresh() {
    // Reset here and not in the queued call, so direct callers such as setRange and setShown also
    // satisfy a pending full request and restart the interval.
    wantFull_ = false;
    lastFull_ = services_.clock.monotonic();
    const double now = platform::secondsSinceReferenceDate(services_.clock.now());
    const TimeRange current = range();
    // Must come before everything below: the hero, the tiles, the chart and the factors all read
    // this selection.
    selection_ = screens::selectSamples(services_.history.samples(), current, now);
    refreshHero();
    const QDateTime clockNow = services_.clock.now();
    unlockedTime_ = screens::unlockedTimeKPI(selection_, current, clockNow);
    heavyWork_ = screens::heavyWorkKPI(selection_, current, clockNow);
    activity_ = screens::activityBuckets(selection_.range, current, clockNow);
    if (auto* tile = qobject_cast<KPITile*>(sections_->slot(InsightsSlot::unlockedTime)))
        tile->setKPI(unlockedTime_, services_.theme);
    if (auto* tile = qobject_cast<KPITile*>(sections_->slot(InsightsSlot::heavyWork)))
        tile->setKPI(heavyWork_, services_.theme);
    if (auto* card = qobject_cast<ActivityTrendCard*>(sections_->slot(InsightsSlot::activityTrend)))
        card->setActivity(activity_, screens::averageCPU(selection_.range), services_.theme);
    refreshFactorsAndSnapshot();
    // Last, because new content can change card heights and the placement measures them.
    applyFrame();
}

void InsightsView::applyFrame() {
    // Read back from the defaults, so both switchers show the stored range no matter which one was
    // used.
    const QString raw = screens::rawValue(range());
    for (GlassCapsuleSwitcher* s : {barSwitcher_, inlineSwitcher_}) {
        s->setAccent(services_.theme.accent());
        s->setSelection(raw);
    }
    inlineSwitcher_->setMetrics(switcherWidth(), 36, 4);
    empty_->refreshColors();
    const bool data = hasData();
    // Without data there is nothing to filter, so both switchers are hidden, while the bar and its
    // band remain in the wide layout.
    barSwitcher_->setVisible(data && !isCompact());
    inlineRow_->setVisible(data && isCompact());
    bar_->setVisible(!isCompact());
    band_->setVisible(!isCompact());
    const MainContent main = mainContent();
    // Exactly one of the three is visible. layoutContent asks mainContent again and must find the
    // same answer, so nothing between here and there may change the data.
    thinking_->setVisible(main == MainContent::thinking);
    empty_->setVisible(main == MainContent::empty);
    sections_->setVisible(main == MainContent::sections);
    if (SnapshotSection* snapshot = snapshotSection())
        snapshot->setCardMinHeight(sectionMinHeight());
    sections_->setArrangement(isCompact(), sectionSpacing(), contentSpacing(), sideColumnWidth(),
                              sectionMinHeight());
    if (auto* card = scoreCard())
        card->setCompactHeight(compactHeight_);
    for (InsightsSlot slot : {InsightsSlot::unlockedTime, InsightsSlot::heavyWork})
        if (auto* tile = qobject_cast<KPITile*>(sections_->slot(slot)))
            tile->setLayoutState(compactHeight_, isCompact());
    if (auto* card = qobject_cast<ActivityTrendCard*>(sections_->slot(InsightsSlot::activityTrend)))
        card->setLayoutState(compactHeight_, isCompact());
    // May call back into applyFrame once, when the available height crosses the compact threshold.
    placeChildren();
}

void InsightsView::placeChildren() {
    const int w = width();
    int top = 0;
    // isVisibleTo answers for the row's own state even before this view is on screen, where
    // isVisible would still say no.
    if (inlineRow_->isVisibleTo(this)) {
        const int h = inlineRow_->sizeHint().height();
        inlineRow_->setGeometry(0, 0, w, h);
        top = h;
    }
    scroll_->setGeometry(0, top, w, std::max(0, height() - top));
    // The viewport is narrower than the view when a scroll bar takes up room, so the band and the
    // bar leave it uncovered.
    const int viewportWidth = scroll_->viewport()->width();
    band_->setGeometry(0, 0, viewportWidth, kTopBandHeight);
    bar_->setGeometry(0, 0, viewportWidth, kTopBandHeight);
    // The order matters: the band has to cover cards scrolled beneath it, and the bar has to lie
    // over the band.
    band_->raise();
    bar_->raise();
    const bool compact = scroll_->height() < kCompactHeightThreshold;
    if (compact != compactHeight_) {
        // Stored before applyFrame, which hands it to the cards and then returns to this method.
        // The scroll area's height does not depend on this flag, so the second pass finds no
        // difference and goes on to layoutContent.
        compactHeight_ = compact;
        applyFrame();
        return;
    }
    layoutContent();
}

void InsightsView::layoutContent() {
    const int w = scroll_->viewport()->width();
    const QMargins shadow = SoftTile::shadowMargins();
    // Position of the first visible card edge, measured inside the scrolled content.
    const int top = contentTopPadding();
    int bottom = top;
    const int inner = std::max(0, w - 2 * kSidePadding);
    QWidget* card = nullptr;
    switch (mainContent()) {
        case MainContent::thinking:
            card = thinking_;
            break;
        case MainContent::empty:
            card = empty_;
            break;
        case MainContent::sections:
            break;
    }
    if (card) {
        // The thinking and empty cards stand alone and are measured and placed like the cards
        // inside the sections.
        const int h = visibleHeight(card, inner);
        placeCard(card, QRect(kSidePadding, top, inner, h));
        bottom = top + h + shadow.bottom();
    } else {
        const int h = sections_->heightAt(w);
        // The sections leave the top shadow room themselves, so the widget moves up by as much.
        // With 12 on top and a shadow of 10 it sits at 2, and its first card shows at 12.
        sections_->setGeometry(0, top - shadow.top(), w, h);
        // Cards whose height changed with their content take their new places.
        sections_->arrange();
        bottom = top - shadow.top() + h;
    }
    // This can make a scroll bar appear or vanish. The viewport then resizes and eventFilter runs
    // this method again with the new width.
    content_->resize(w, std::max(bottom, top) + kBottomPadding);
}

void InsightsView::setShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    // The hold on the monitor follows visibility, so it is taken before the refresh and given up
    // once the screen is hidden.
    lease_.setHeld(shown);
    if (shown) {
        // Requests were dropped while the screen was hidden, so everything is brought up to date
        // before the loop starts.
        refresh();
        loop_->start();
    } else {
        loop_->stop();
    }
}

void InsightsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The scroll area, its viewport and the content do not fill their backgrounds, so this colour
    // shows between the cards.
    p.fillRect(rect(), resolveColor(*this, backgroundColor()));
}

void InsightsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The screen's own width decides the layout, so a scroll bar coming or going never flips it.
    const double width = event->size().width();
    // A new width can change the column layout and the switcher, so the whole frame is applied. A
    // change in height alone needs only placement, which checks the compact height itself.
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        applyFrame();
    } else {
        placeChildren();
    }
}

void InsightsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours are resolved while painting, so a repaint is enough after a palette change.
    if (event->type() == QEvent::PaletteChange)
        update();
}

bool InsightsView::eventFilter(QObject* watched, QEvent* event) {
    // Lays out only the content and not the whole frame, since the scroll area itself has not
    // moved.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layoutContent();
    // The wheel over the bar scrolls the content under it.
    if (watched == bar_ && event->type() == QEvent::Wheel) {
        // Handled here for good: returning true keeps the bar from processing the same wheel event
        // a second time.
        QApplication::sendEvent(scroll_->viewport(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velnor::ui
