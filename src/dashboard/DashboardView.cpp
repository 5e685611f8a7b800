/*
 * Builds the dashboard screen, turns the stored tile list into cards and packs those into rows.
 * Showing the screen loads the tiles, measures the width and scrolls to the top. Changes then take
 * one of two paths: rebuildCards makes or reuses cards and ends in repack, while repack alone only
 * spreads the present cards over new rows. Both do nothing until the first load has set loaded_.
 * The members recording the last built styles, packed sizes, slot count and battery presence let
 * the signal handlers and measure skip needless work.
 */
#include "dashboard/DashboardView.h"

#include <QEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "dashboard/DashboardLayout.h"
#include "dashboard/RowPacking.h"
#include "engine/SystemMonitor.h"
#include "theme/components/KitColors.h"
#include "theme/components/SoftTile.h"
#include "theme/components/WellnessHeroCard.h"

namespace velnor::ui {

using dashboard::DashboardTile;

namespace {
constexpr int kHorizontalInset = 20;
constexpr int kVerticalInset = 10;
constexpr int kStackSpacing = 12;
constexpr double kHeaderRadius = 16;

// The layout gap that leaves the slot spacing between two cards: each card widget already keeps
// room for its shadows around the visible card.
int rowGap(Qt::Orientation orientation) {
    // If the slot spacing were 12 and the margins 4 on either side, the gap would be 4. It stops
    // at 0 because QVBoxLayout takes a negative spacing as a request for the style's own default.
    const QMargins m = SoftTile::shadowMargins();
    const int room = orientation == Qt::Horizontal ? m.left() + m.right() : m.top() + m.bottom();
    return std::max(0, dashboard::kSlotSpacing - room);
}
}  // namespace

DashboardView::DashboardView(engine::SystemMonitor& monitor, engine::DeviceInfoService* deviceInfo,
                             theme::ThemeService& theme,
                             insights::IntelligenceService& intelligence,
                             platform::UserDefaults& defaults, platform::Clock& clock,
                             QWidget* parent)
    : QWidget(parent),
      monitor_(monitor),
      deviceInfo_(deviceInfo),
      theme_(theme),
      layout_(std::make_unique<dashboard::DashboardLayoutStore>(defaults)) {
    setWindowTitle(QStringLiteral("Dashboard"));
    bindThemeToAppearance();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport and the content leave their backgrounds unfilled so that the colour drawn by
    // paintEvent shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(kHorizontalInset, kVerticalInset, kHorizontalInset, kVerticalInset);
    stack->setSpacing(kStackSpacing);

    wellness_ = new WellnessHeroCard(monitor, intelligence, &theme, clock);
    header_ = softTile(wellness_, kHeaderRadius, content_);
    header_->setObjectName(QStringLiteral("dashboardTop"));
    stack->addWidget(header_);

    rowsHost_ = new QWidget(content_);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(rowGap(Qt::Vertical));
    stack->addWidget(rowsHost_);
    // Takes up the spare height when the cards are shorter than the view, which keeps them at the
    // top.
    stack->addStretch(1);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on; the screen paints its own

    // The width is measured on the scroll area itself: the viewport narrows when the scroll bar
    // appears, which would flip the slot count back and forth at the thresholds.
    scroll_->installEventFilter(this);

    // Connected before anything is loaded; rebuildCards returns at once until the first show.
    connect(layout_.get(), &dashboard::DashboardLayoutStore::tilesChanged, this,
            &DashboardView::rebuildCards);
    connect(layout_.get(), &dashboard::DashboardLayoutStore::settingsChanged, this, [this] {
        if (!loaded_)
            return;
        // A new style needs new card content, so it rebuilds. That path ends in repack and picks
        // up changed sizes as well, hence the else; a change of sizes alone only repacks.
        if (layout_->tileVariantsRaw() != builtVariants_)
            rebuildCards();
        else if (layout_->tileSizesRaw() != packedSizes_)
            repack();
    });
    connect(&monitor_, &engine::SystemMonitor::batteryChanged, this, [this] {
        // Only a battery appearing or disappearing matters here, because the battery state helps
        // decide which tiles are visible. Changes of level or charging leave the cards alone.
        const bool hasBattery = monitor_.battery().state != engine::BatteryState::notInstalled;
        if (loaded_ && hasBattery != hasBattery_)
            rebuildCards();
    });
}

// Defaulted here and not in the header, where DashboardLayoutStore is only declared: the
// unique_ptr needs the complete type to delete it.
DashboardView::~DashboardView() = default;

const QList<DashboardTile>& DashboardView::tiles() const {
    return layout_->tiles();
}

int DashboardView::slotsPerRow() const {
    return dashboard::slotsPerRow(containerWidth_);
}

// The stored indexes point into cards_, so they hold only for the card list that repack last
// worked on.
QList<QList<TileCard*>> DashboardView::rowCards() const {
    QList<QList<TileCard*>> out;
    out.reserve(rowIndexes_.size());
    for (const QList<int>& row : rowIndexes_) {
        QList<TileCard*> cards;
        for (int i : row)
            cards.append(cards_.at(i));
        out.append(cards);
    }
    return out;
}

theme::ColorPair DashboardView::backgroundColor() {
    return theme::ColorPair(0xFFFFFF, 0x161518);
}

TileEnvironment DashboardView::environment() const {
    return TileEnvironment{&monitor_, deviceInfo_, &theme_};
}

void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // Skipping them keeps the scroll position and avoids a reload.
    if (event->spontaneous())
        return;
    // This packs with the width known so far; measure then repacks if the real width gives another
    // slot count.
    loadTiles();
    measure();
    scrollToTop();
}

void DashboardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(backgroundColor()));
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::Resize)
        measure();
    // The event is only observed, so the scroll area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void DashboardView::loadTiles() {
    const bool first = !loaded_;
    // Set before the load, because a tilesChanged sent during it reaches rebuildCards, which
    // ignores calls while this is false.
    loaded_ = true;
    const QList<DashboardTile> before = layout_->tiles();
    layout_->loadTiles();
    // A load that leaves the list as it was emits nothing; the cards still need building once.
    if (first || layout_->tiles() == before)
        rebuildCards();
}

void DashboardView::measure() {
    // Before the first measurement a hidden screen has no meaningful width, so containerWidth_
    // stays 0. Once measured, later calls go through even while hidden.
    if (!scroll_->isVisible() && containerWidth_ == 0 && !isVisible())
        return;
    containerWidth_ = scroll_->width();
    // Rows are rebuilt only when the slot count changes; resizing within one count is left to the
    // layouts.
    if (loaded_ && slotsPerRow() != packedSlots_)
        repack();
}

void DashboardView::scrollToTop() {
    // Runs once control is back in the event loop, after the show has been handled. Passing `this`
    // as context drops the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { scroll_->verticalScrollBar()->setValue(0); });
}

void DashboardView::rebuildCards() {
    if (!loaded_)
        return;
    hasBattery_ = monitor_.battery().state != engine::BatteryState::notInstalled;
    builtVariants_ = layout_->tileVariantsRaw();
    const QList<DashboardTile> visible =
        dashboard::visibleTiles(layout_->tiles(), monitor_.battery().state);

    // Cards are matched by position, never by id (ids may repeat): a card is kept when the
    // tile at its position and its style are unchanged.
    QList<TileCard*> cards;
    cards.reserve(visible.size());
    const TileEnvironment env = environment();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const DashboardTile& tile = visible.at(i);
        const dashboard::TileStyleVariant style = layout_->styleVariant(tile);
        // Going from tiles A, B, C to A, C keeps the card for A only: position 1 now holds C where
        // B was, so C gets a new card and the old B and C are deleted.
        if (i < cards_.size() && cards_.at(i) && cards_.at(i)->tile() == tile &&
            cards_.at(i)->property("velnorStyle").toInt() == int(style)) {
            cards.append(cards_.at(i));
            // Marks the card as taken. Without this the loop below would delete a card that is
            // still in use; deleting a null pointer does nothing.
            cards_[i] = nullptr;
            continue;
        }
        TileContent* content = buildTileContent(tile, style, layout_->tileSize(tile), env);
        auto* card = new TileCard(tile, content, env);
        card->setProperty("velnorStyle", int(style));
        cards.append(card);
    }
    for (TileCard* old : cards_)
        delete old;
    // Both lists are replaced together before repacking, since repack uses one index for a tile
    // and its card.
    cards_ = cards;
    visible_ = visible;
    repack();
}

void DashboardView::repack() {
    if (!loaded_)
        return;
    const int perRow = slotsPerRow();
    // Recorded for the comparisons in measure and in the settingsChanged handler; left stale, they
    // would cause repeated repacking or miss a change.
    packedSlots_ = perRow;
    packedSizes_ = layout_->tileSizesRaw();

    QList<int> spans;
    spans.reserve(visible_.size());
    // One span per visible tile in the same order, so the packed indexes address spans, visible_
    // and cards_ alike.
    for (const DashboardTile& tile : visible_)
        spans.append(dashboard::spanFor(layout_->tileSize(tile), perRow));
    const QList<QList<int>> indexes = dashboard::packRowIndexes(spans, perRow);

    // Holds back painting while the rows are torn down and refilled, so no half-built state
    // appears.
    rowsHost_->setUpdatesEnabled(false);
    // Take the cards out of the old rows before those go.
    for (TileCard* card : cards_)
        card->setParent(nullptr);
    for (QWidget* row : rowWidgets_)
        delete row;
    rowWidgets_.clear();
    rows_.clear();

    for (const QList<int>& rowIdx : indexes) {
        auto* row = new QWidget(rowsHost_);
        auto* rowLayout = new dashboard::SlotRowLayout(row);
        QList<int> rowSpans;
        QList<DashboardTile> rowTiles;
        for (int i : rowIdx) {
            rowSpans.append(spans.at(i));
            rowTiles.append(visible_.at(i));
        }
        rowLayout->setSlots(rowSpans, perRow);
        rowLayout->setSlotSpacing(rowGap(Qt::Horizontal));
        // Adding a card to the row's layout also gives it a parent again after it was detached
        // above.
        for (int i : rowIdx)
            rowLayout->addWidget(cards_.at(i));
        rowsLayout_->addWidget(row);
        rowWidgets_.append(row);
        rows_.append(rowTiles);
    }
    rowIndexes_ = indexes;
    // Qt does not by itself show a child created under an already visible parent, so the filled
    // rows are shown explicitly.
    for (QWidget* row : rowWidgets_)
        row->show();
    rowsHost_->setUpdatesEnabled(true);
}

void DashboardView::showImportError(const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Import Failed"), message,
                    QMessageBox::NoButton, this);
    // The box starts with no standard buttons, so this is the only one.
    box.addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    // Returns only once the alert is closed; other events are still handled meanwhile.
    box.exec();
}

}  // namespace velnor::ui
