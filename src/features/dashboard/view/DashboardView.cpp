#include "features/dashboard/view/DashboardView.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/DashboardEditControls.h"
#include "features/dashboard/view/DashboardEditor.h"
#include "features/dashboard/view/HiddenTilesStrip.h"
#include "features/dashboard/view/TileTransition.h"
#include "kit/KitColors.h"
#include "kit/SlotRowLayout.h"
#include "kit/SoftTile.h"
#include "kit/TextColors.h"
#include "kit/WellnessHeroCard.h"
#include "zones/DashboardLayout.h"
#include "zones/RowPacking.h"

namespace velnor::ui {

using dashboard::DashboardTile;

namespace {
// Distances between visible card edges. Every card widget keeps room for its shadows around the
// visible card; the shadows of neighbours may overlap in the gap, the cards never do.
constexpr int kHorizontalInset = 20;
constexpr int kVerticalInset = 10;
constexpr int kStackSpacing = 12;
constexpr double kHeaderRadius = 16;

// The gap between two card widgets that leaves `visible` between the cards themselves.
int widgetGap(int visible, Qt::Orientation orientation) {
    const QMargins m = SoftTile::shadowMargins();
    const int room = orientation == Qt::Horizontal ? m.left() + m.right() : m.top() + m.bottom();
    return visible - room;
}

int rowGap(Qt::Orientation orientation) {
    return widgetGap(orientation == Qt::Horizontal ? dashboard::kSlotSpacing : kStackSpacing,
                     orientation);
}

// The screen's vertical stack of full-width card widgets (header, hidden-tiles strip, rows), each
// with shadow room around its visible card. Neighbours overlap by their shadow room so the
// visible cards keep the stack spacing, which a box layout cannot do (it refuses negative
// spacing). Hidden items and items of no height take no room.
class CardStackLayout final : public QLayout {
public:
    explicit CardStackLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~CardStackLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override {
        items_.append(item);
        invalidate();
    }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= items_.size())
            return nullptr;
        invalidate();
        return items_.takeAt(index);
    }
    int count() const override { return int(items_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override {
        int width = 0;
        for (QLayoutItem* item : items_)
            if (!item->isEmpty())
                width = std::max(width, item->sizeHint().width());
        width += 2 * sideMargin();
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override {
        int width = 0;
        for (QLayoutItem* item : items_)
            if (!item->isEmpty())
                width = std::max(width, item->minimumSize().width());
        return {width + 2 * sideMargin(), 0};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

    static int sideMargin() { return kHorizontalInset - SoftTile::shadowMargins().left(); }

private:
    // Lays the items out in `rect` (or only measures) and returns the height they take.
    int place(const QRect& rect, bool apply) const {
        const QMargins room = SoftTile::shadowMargins();
        const int width = std::max(0, rect.width() - 2 * sideMargin());
        // The first card's top edge sits at the inset; the last card's shadow keeps its room.
        int y = kVerticalInset - room.top();
        bool any = false;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty())
                continue;
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            if (height <= 0)
                continue;
            if (any)
                y += rowGap(Qt::Vertical);
            if (apply)
                item->setGeometry(QRect(rect.left() + sideMargin(), rect.top() + y, width, height));
            y += height;
            any = true;
        }
        return any ? std::max(0, y + std::max(0, kVerticalInset - room.bottom())) : 0;
    }

    QList<QLayoutItem*> items_;
};

// Holds the rows at fixed places: as tall as all rows together, whether or not each row has
// widgets at the moment.
class RowsHost final : public QWidget {
public:
    using QWidget::QWidget;

    std::function<void()> resized;

    void setContentHeight(int height) {
        if (height == height_)
            return;
        height_ = height;
        setFixedHeight(height);
    }
    QSize sizeHint() const override { return {0, height_}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }

private:
    int height_ = -1;
};
}  // namespace

DashboardView::DashboardView(engine::SystemMonitor& monitor, engine::DeviceInfoService* deviceInfo,
                             theme::ThemeService& theme,
                             insights::IntelligenceService& intelligence,
                             platform::UserDefaults& defaults, platform::Clock& clock,
                             TileContentBuilder contents, QWidget* parent)
    : QWidget(parent),
      contents_(std::move(contents)),
      monitor_(monitor),
      deviceInfo_(deviceInfo),
      theme_(theme),
      layout_(std::make_unique<dashboard::DashboardLayoutStore>(defaults)) {
    setWindowTitle(QStringLiteral("Dashboard"));
    // The screen paints its whole background itself: nothing under it needs repainting when a
    // tile changes.
    setAttribute(Qt::WA_OpaquePaintEvent);

    editor_ = new DashboardEditor(*layout_, monitor, theme, this, this);
    editor_->setSlotsPerRowSource([this] { return slotsPerRow(); });
    connect(editor_, &DashboardEditor::sectionRequested, this, &DashboardView::sectionRequested);
    // Editing cards keep room for their controls: the heights measured before no longer hold.
    connect(editor_, &DashboardEditor::editingChanged, this, [this] { heightCache_.clear(); });
    // No row is torn down while a drag runs.
    connect(editor_, &DashboardEditor::dragRunningChanged, this, &DashboardView::setHoldCards);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    editBar_ = new DashboardEditBar(*editor_, this);
    outer->addWidget(editBar_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* stack = new CardStackLayout(content_);

    wellness_ = new WellnessHeroCard(monitor, intelligence, &theme, clock);
    header_ = softTile(wellness_, kHeaderRadius, content_);
    wellness_->setBackdrop(softTileFill());
    header_->setObjectName(QStringLiteral("dashboardTop"));
    stack->addWidget(header_);

    strip_ = new HiddenTilesStrip(*editor_, content_);
    stack->addWidget(strip_);

    auto* rowsHost = new RowsHost(content_);
    rowsHost->setContentHeight(0);
    rowsHost->resized = [this] { layoutRows(); };
    rowsHost_ = rowsHost;
    stack->addWidget(rowsHost_);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on; the screen paints its own

    // The width is measured on the scroll area itself: the viewport narrows when the scroll bar
    // appears, which would flip the slot count back and forth at the thresholds.
    scroll_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DashboardView::updateBuiltRows);

    connect(layout_.get(), &dashboard::DashboardLayoutStore::tilesChanged, this, [this] {
        prepareTransition();
        rebuildCards();
    });
    connect(layout_.get(), &dashboard::DashboardLayoutStore::settingsChanged, this, [this] {
        if (!loaded_)
            return;
        if (layout_->tileVariantsRaw() != builtVariants_) {
            prepareTransition();
            rebuildCards();
        } else if (layout_->tileSizesRaw() != packedSizes_) {
            prepareTransition();
            repack();
        }
    });
    connect(&monitor_, &engine::SystemMonitor::batteryChanged, this, [this] {
        const bool hasBattery = monitor_.battery().state != engine::BatteryState::notInstalled;
        if (loaded_ && hasBattery != hasBattery_)
            rebuildCards();
    });
}

DashboardView::~DashboardView() {
    // The editor goes first, while the store it edits still exists; cards still waiting for
    // deletion then find it gone.
    delete editor_;
    editor_ = nullptr;
}

const QList<DashboardTile>& DashboardView::tiles() const {
    return layout_->tiles();
}

int DashboardView::slotsPerRow() const {
    return dashboard::slotsPerRow(containerWidth_);
}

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

QList<int> DashboardView::builtRows() const {
    QList<int> out;
    for (qsizetype r = 0; r < rowWidgets_.size(); ++r)
        if (rowWidgets_.at(r))
            out.append(int(r));
    return out;
}

bool DashboardView::isEditing() const {
    return editor_->isEditing();
}

void DashboardView::toggleEditing() {
    editor_->toggleEditing();
}

QString DashboardView::draggingID() const {
    return editor_->draggingID();
}

bool DashboardView::showAddPicker() const {
    return editor_->showAddPicker();
}

void DashboardView::setHoldCards(bool hold) {
    if (holdCards_ == hold)
        return;
    holdCards_ = hold;
    if (!hold)
        updateBuiltRows();
}

theme::ColorPair DashboardView::backgroundColor() {
    return pageColor();
}

TileEnvironment DashboardView::environment() const {
    return TileEnvironment{&monitor_, deviceInfo_, &theme_};
}

void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    loadTiles();
    measure();
    scrollToTop();
}

void DashboardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(*this, backgroundColor()));
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::Resize) {
        measure();
        updateBuiltRows();
    } else if (event->type() == QEvent::LayoutRequest && watched->parent() == rowsHost_) {
        // A card's height changed with its figures: its row may now be taller or shorter.
        scheduleLayout();
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardView::loadTiles() {
    const bool first = !loaded_;
    loaded_ = true;
    const QList<DashboardTile> before = layout_->tiles();
    // The screen coming into view shows its tiles at once: no glide.
    loadingTiles_ = true;
    layout_->loadTiles();
    loadingTiles_ = false;
    // A load that leaves the list as it was emits nothing; the cards still need building once.
    if (first || layout_->tiles() == before)
        rebuildCards();
}

void DashboardView::measure() {
    if (!scroll_->isVisible() && containerWidth_ == 0 && !isVisible())
        return;
    containerWidth_ = scroll_->width();
    if (loaded_ && slotsPerRow() != packedSlots_)
        repack();
}

void DashboardView::scrollToTop() {
    QTimer::singleShot(0, this, [this] { scroll_->verticalScrollBar()->setValue(0); });
}

void DashboardView::rebuildCards() {
    if (!loaded_)
        return;
    hasBattery_ = monitor_.battery().state != engine::BatteryState::notInstalled;
    builtVariants_ = layout_->tileVariantsRaw();
    const QList<DashboardTile> visible =
        dashboard::visibleTiles(layout_->tiles(), monitor_.battery().state);

    // Cards are matched by tile (id and zone together, never by id alone: ids may repeat) and
    // style: equal tiles look alike, so a moved tile keeps its card while a drag reorders the
    // list. Positions without a card get one when their row comes near the screen.
    QHash<DashboardTile, QList<qsizetype>> spare;
    for (qsizetype i = 0; i < cards_.size(); ++i)
        if (TileCard* card = cards_.at(i))
            spare[card->tile()].append(i);
    QList<TileCard*> cards(visible.size(), nullptr);
    for (qsizetype i = 0; i < visible.size() && !spare.isEmpty(); ++i) {
        const auto found = spare.find(visible.at(i));
        if (found == spare.end())
            continue;
        const qsizetype old = found->takeFirst();
        if (found->isEmpty())
            spare.erase(found);
        TileCard* card = cards_.at(old);
        if (card->property("velnorStyle").toInt() == int(layout_->styleVariant(visible.at(i)))) {
            cards[i] = card;
            cards_[old] = nullptr;
        }
    }
    for (qsizetype i = 0; i < cards_.size(); ++i)
        if (cards_.at(i))
            dropCard(i);
    cards_ = cards;
    visible_ = visible;
    repack();
}

TileCard* DashboardView::makeCard(qsizetype index) {
    const DashboardTile& tile = visible_.at(index);
    const dashboard::TileStyleVariant style = layout_->styleVariant(tile);
    const TileEnvironment env = environment();
    TileContent* content = buildTileContent(contents_, tile, style, layout_->tileSize(tile), env);
    auto* card = new TileCard(tile, content, env);
    card->setProperty("velnorStyle", int(style));
    connect(card, &TileCard::refreshed, this, [this, card] { placeRowOf(*card); });
    // Its link, drop target and edit controls, in the current edit mode and drag state.
    editor_->attach(card);
    return card;
}

void DashboardView::dropCard(qsizetype index) {
    TileCard* card = cards_.at(index);
    cards_[index] = nullptr;
    if (!card)
        return;
    // Deleted later: this may run inside a handler of the card itself.
    card->hide();
    card->setParent(nullptr);
    card->deleteLater();
}

void DashboardView::buildRow(int row) {
    if (rowWidgets_.at(row))
        return;
    auto* widget = new QWidget(rowsHost_);
    auto* rowLayout = new dashboard::SlotRowLayout(widget);
    QList<int> rowSpans;
    for (int i : rowIndexes_.at(row))
        rowSpans.append(spans_.at(i));
    rowLayout->setSlots(rowSpans, packedSlots_);
    rowLayout->setSlotSpacing(rowGap(Qt::Horizontal));
    for (int i : rowIndexes_.at(row)) {
        if (!cards_.at(i))
            cards_[i] = makeCard(i);
        rowLayout->addWidget(cards_.at(i));
    }
    widget->installEventFilter(this);
    rowWidgets_[row] = widget;
}

void DashboardView::dropRow(int row) {
    QWidget* widget = rowWidgets_.at(row);
    if (!widget)
        return;
    rowWidgets_[row] = nullptr;
    widget->removeEventFilter(this);
    for (int i : rowIndexes_.at(row))
        dropCard(i);
    widget->hide();
    widget->deleteLater();
}

void DashboardView::repack() {
    if (!loaded_)
        return;
    const int perRow = slotsPerRow();
    packedSlots_ = perRow;
    packedSizes_ = layout_->tileSizesRaw();

    const dashboard::TileSizeLookup sizes(packedSizes_);
    spans_.clear();
    spans_.reserve(visible_.size());
    for (const DashboardTile& tile : visible_)
        spans_.append(dashboard::spanFor(sizes.sizeFor(tile), perRow));
    const QList<QList<int>> indexes = dashboard::packRowIndexes(spans_, perRow);

    rowsHost_->setUpdatesEnabled(false);
    // Take the cards out of the old rows before those go; they join the new rows that are
    // built again below.
    for (TileCard* card : cards_)
        if (card)
            card->setParent(nullptr);
    for (QWidget* row : rowWidgets_) {
        if (!row)
            continue;
        row->removeEventFilter(this);
        row->hide();
        row->deleteLater();
    }
    rowIndexes_ = indexes;
    rowWidgets_ = QList<QWidget*>(indexes.size(), nullptr);
    rowHeights_ = QList<int>(indexes.size(), 0);
    rows_.clear();
    rows_.reserve(indexes.size());
    for (const QList<int>& rowIdx : indexes) {
        QList<DashboardTile> rowTiles;
        rowTiles.reserve(rowIdx.size());
        for (int i : rowIdx)
            rowTiles.append(visible_.at(i));
        rows_.append(rowTiles);
    }
    laidOutWidth_ = -1;
    updateBuiltRows();
    // Cards left without a row are far from the screen now.
    for (qsizetype i = 0; i < cards_.size(); ++i)
        if (cards_.at(i) && !cards_.at(i)->parent())
            dropCard(i);
    rowsHost_->setUpdatesEnabled(true);
    startTransition();
}

void DashboardView::prepareTransition() {
    if (transition_)
        transition_->finish();
    transitionBefore_.clear();
    transitionPending_ = false;
    // Only changes the user sees: not while hidden, not for huge layouts, not with reduced motion.
    if (!loaded_ || loadingTiles_ || !isVisible() || reduceMotion(*this) ||
        visible_.size() > kBuildAllTiles)
        return;
    transitionBefore_ = snapshotCards(cards_, rowsHost_);
    transitionPending_ = true;
}

void DashboardView::startTransition() {
    if (!transitionPending_)
        return;
    transitionPending_ = false;
    // Place the cards now, as the next paint would.
    for (QWidget* row : std::as_const(rowWidgets_)) {
        if (!row)
            continue;
        row->show();
        if (row->layout())
            row->layout()->activate();
    }
    for (TileCard* card : std::as_const(cards_))
        if (card && card->parent())
            card->show();
    const QList<TileSnapshot> after = snapshotCards(cards_, rowsHost_);
    QList<TileMotion> motions = tileMotions(transitionBefore_, after);
    if (!motions.isEmpty()) {
        // The layer covers the rows; the cards that stay put are drawn on it where they are.
        QHash<const void*, QRect> was;
        for (const TileSnapshot& shot : std::as_const(transitionBefore_))
            was.insert(shot.card, shot.rect);
        QList<TileMotion> still;
        for (const TileSnapshot& now : after)
            if (was.value(now.card) == now.rect)
                still.append({now.picture, now.rect, now.rect, 1, 1, 0, false});
        motions = still + motions;
    }
    transitionBefore_.clear();
    if (!motions.isEmpty())
        transition_ = new TileTransitionLayer(rowsHost_, motions, backgroundColor());
}

int DashboardView::rowWidth(int row, qsizetype position, int hostWidth) const {
    const double slot = dashboard::slotWidth(hostWidth, packedSlots_, rowGap(Qt::Horizontal));
    const int span = spans_.at(rowIndexes_.at(row).at(position));
    return int(std::lround(dashboard::spanWidth(span, slot, rowGap(Qt::Horizontal))));
}

int DashboardView::estimateHeight(qsizetype index, int width) {
    const DashboardTile& tile = visible_.at(index);
    const int style = int(layout_->styleVariant(tile));
    const QString key = QStringLiteral("%1/%2/%3").arg(int(tile.zone)).arg(style).arg(width);
    const auto found = heightCache_.constFind(key);
    if (found != heightCache_.constEnd())
        return *found;
    // A card of the same zone and style that exists already measures it; else a stand-in.
    TileCard* sample = nullptr;
    for (TileCard* card : std::as_const(cards_)) {
        if (card && card->tile().zone == tile.zone &&
            card->property("velnorStyle").toInt() == style) {
            sample = card;
            break;
        }
    }
    std::unique_ptr<TileCard> standIn;
    if (!sample) {
        standIn.reset(makeCard(index));
        sample = standIn.get();
    }
    const int height =
        sample->hasHeightForWidth() ? sample->heightForWidth(width) : sample->sizeHint().height();
    heightCache_.insert(key, height);
    return height;
}

void DashboardView::layoutRows() {
    layoutPending_ = false;
    if (!loaded_)
        return;
    const int width = rowsHost_->width();
    const int gap = rowGap(Qt::Vertical);
    rowTops_.resize(rowIndexes_.size());
    int y = 0;
    for (qsizetype r = 0; r < rowIndexes_.size(); ++r) {
        int height = 0;
        if (QWidget* widget = rowWidgets_.at(r)) {
            height = widget->heightForWidth(width);
        } else if (rowHeights_.at(r) > 0 && laidOutWidth_ == width) {
            height = rowHeights_.at(r);
        } else {
            for (qsizetype p = 0; p < rowIndexes_.at(r).size(); ++p)
                height = std::max(
                    height, estimateHeight(rowIndexes_.at(r).at(p), rowWidth(int(r), p, width)));
        }
        rowHeights_[r] = height;
        rowTops_[r] = y;
        y += height + gap;
    }
    rowsHeight_ = rowIndexes_.isEmpty() ? 0 : y - gap;
    laidOutWidth_ = width;
    for (qsizetype r = 0; r < rowWidgets_.size(); ++r) {
        if (QWidget* widget = rowWidgets_.at(r))
            widget->setGeometry(0, rowTops_.at(r), width, rowHeights_.at(r));
    }
    static_cast<RowsHost*>(rowsHost_)->setContentHeight(rowsHeight_);
}

void DashboardView::placeRowOf(const QWidget& card) {
    if (!loaded_ || laidOutWidth_ != rowsHost_->width())
        return;
    const qsizetype r = rowWidgets_.indexOf(card.parentWidget());
    if (r < 0 || !rowWidgets_.at(r))
        return;
    if (rowWidgets_.at(r)->heightForWidth(laidOutWidth_) != rowHeights_.at(r))
        layoutRows();
}

void DashboardView::scheduleLayout() {
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (layoutPending_)
            layoutRows();
    });
}

void DashboardView::updateBuiltRows() {
    if (!loaded_)
        return;
    if (laidOutWidth_ != rowsHost_->width() || rowTops_.size() != rowIndexes_.size())
        layoutRows();
    const qsizetype rowCount = rowIndexes_.size();
    int first = 0;
    int last = int(rowCount) - 1;
    int keepFirst = first;
    int keepLast = last;
    if (visible_.size() > kBuildAllTiles) {
        // The viewport in the host's coordinates, and a screenful on either side of it; rows
        // a little further out keep their widgets so that scrolling back and forth is calm.
        const int viewTop = scroll_->verticalScrollBar()->value() - rowsHost_->y();
        const int viewHeight = std::max(1, scroll_->viewport()->height());
        auto rowAt = [this](int y) {
            const auto it = std::upper_bound(rowTops_.cbegin(), rowTops_.cend(), y);
            return int(std::max<qsizetype>(0, (it - rowTops_.cbegin()) - 1));
        };
        first = rowAt(viewTop - viewHeight);
        last = rowAt(viewTop + 2 * viewHeight);
        keepFirst = rowAt(viewTop - 2 * viewHeight);
        keepLast = rowAt(viewTop + 3 * viewHeight);
    }
    bool built = false;
    for (int r = first; r <= last && r < rowCount; ++r) {
        if (!rowWidgets_.at(r)) {
            buildRow(r);
            built = true;
        }
    }
    if (!holdCards_) {
        for (int r = 0; r < rowCount; ++r)
            if (rowWidgets_.at(r) && (r < keepFirst || r > keepLast))
                dropRow(r);
    }
    if (built) {
        layoutRows();
        for (QWidget* widget : std::as_const(rowWidgets_))
            if (widget && widget->isHidden())
                widget->show();
    }
}

void DashboardView::setWindowCompositing(const platform::WindowCompositing* compositing) {
    editBar_->addPopover()->setWindowCompositing(compositing);
}

}  // namespace velnor::ui
