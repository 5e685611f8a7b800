#include "features/remote/view/RemoteTileGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidgetItem>
#include <algorithm>

#include "features/remote/view/RemoteTileBlocks.h"
#include "kit/KitColors.h"
#include "kit/SlotRowLayout.h"
#include "kit/SoftTile.h"
#include "kit/StatusPill.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"

namespace velnor::ui {

using remote::RTileKey;
using remote::TileLayout;

namespace remotetiles {

// ---- Card -------------------------------------------------------------------------------------

namespace {

constexpr double kCardRadius = 14;
constexpr int kStripHeight = 3;
constexpr int kCardPadding = 16;

// The strip along the card's top edge, inside the card's rounded corners.
class AccentStrip final : public QWidget {
public:
    explicit AccentStrip(QWidget* parent) : QWidget(parent) {
        setFixedHeight(kStripHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setColor(const theme::ColorPair& color) {
        if (color_ == color)
            return;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(0, 0, width(), 2 * kCardRadius + 2), kCardRadius, kCardRadius);
        p.setClipRect(rect());
        p.fillPath(card, resolveColor(*this, color_));
    }

private:
    theme::ColorPair color_;
};

}  // namespace

struct TileCard::Header {
    TileHeader blocks;
};

TileCard::TileCard(RTileKey key, const theme::ThemeService* theme, QWidget* parent)
    : QWidget(parent), key_(key), theme_(theme) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    tile_ = new SoftTile(kCardRadius, this);
    outer->addWidget(tile_);
    auto* stack = new QVBoxLayout(tile_);
    stack->setContentsMargins(0, 0, 0, 0);  // the tile keeps its shadow room itself
    stack->setSpacing(0);
    strip_ = new AccentStrip(tile_);
    stack->addWidget(strip_);
    body_ = new QWidget(tile_);
    auto* inner = new QVBoxLayout(body_);
    inner->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    inner->setSpacing(12);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(headerRow);
    header_ = std::make_shared<Header>(Header{addTileHeader(headerRow, key)});
    inner->addStretch(1);
    stack->addWidget(body_, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(remote::tileTitle(key));
}

QRect TileCard::headerRect() const {
    const QLayoutItem* row = body_->layout()->itemAt(0);
    return row ? row->geometry().translated(body_->mapTo(this, QPoint(0, 0))) : QRect();
}

TileLayout TileCard::tileLayout() const {
    return content_ ? content_->tileLayout() : TileLayout::gaugeRing;
}

void TileCard::showRecord(const remote::RemoteDeviceStats& stats,
                          const remote::RemoteDeviceHistory& history,
                          remote::TileStyleVariant style) {
    const TileLayout layout = remote::tileLayout(key_, style);
    if (!content_ || content_->tileLayout() != layout) {
        auto* inner = static_cast<QVBoxLayout*>(body_->layout());
        if (content_) {
            inner->removeWidget(content_);
            content_->deleteLater();
            content_->hide();
        }
        content_ = makeTileContent(key_, layout);
        content_->setParent(body_);
        // Between the header and the flexible space below.
        inner->insertWidget(1, content_);
        content_->show();
    }
    color_ = key_ == RTileKey::thermal ? remote::thermalColor(stats.thermalState)
                                       : remote::tileColor(key_, theme_);
    badge_ = remote::statusBadge(key_, stats);
    static_cast<AccentStrip*>(strip_)->setColor(color_);
    header_->blocks.set(color_, remote::toneColor(badge_.tone), badge_.word);
    content_->refresh(stats, history, color_);
}

QStringList TileCard::texts() const {
    QStringList out;
    for (const TileText* t : findChildren<TileText*>()) {
        if (t->isVisibleTo(this) && !t->text().isEmpty())
            out << t->text();
    }
    if (!header_->blocks.pill->isHidden())
        out.insert(1, header_->blocks.pill->text());
    return out;
}

// ---- Cell -------------------------------------------------------------------------------------

namespace {

// Draws the cell faded and shrunk about its centre.
class DraggedLookEffect final : public QGraphicsEffect {
public:
    explicit DraggedLookEffect(QObject* parent) : QGraphicsEffect(parent) {}
    void set(double opacity, double scale) {
        opacity_ = opacity;
        scale_ = scale;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (pixmap.isNull())
            return;
        const QRectF box(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
        painter->save();
        painter->setOpacity(opacity_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(box.center());
        painter->scale(scale_, scale_);
        painter->translate(-box.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double opacity_ = 1;
    double scale_ = 1;
};

}  // namespace

TileCell::TileCell(RTileKey key, const theme::ThemeService* theme, QWidget* parent)
    : QWidget(parent),
      card_(new TileCard(key, theme, this)),
      lookAnimation_(new QVariantAnimation(this)) {
    auto* layers = new QVBoxLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(card_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lookAnimation_->setDuration(150);
    lookAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(lookAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setDraggedLook(v.toDouble()); });
    setAcceptDrops(true);
}

namespace {

// Whether a press on `hit` (a widget in `cell`) lands on a control laid over the card: a button,
// or anything that takes focus. Such presses never start a drag, also when the control is
// disabled and lets the press through.
bool isControl(const QWidget* hit, const QWidget* cell) {
    for (const QWidget* w = hit; w && w != cell; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractButton*>(w) || w->focusPolicy() != Qt::NoFocus)
            return true;
    }
    return false;
}

}  // namespace

void TileCell::mousePressEvent(QMouseEvent* event) {
    press_.reset();
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || isControl(childAt(at), this)) {
        QWidget::mousePressEvent(event);
        return;
    }
    press_.press(at);
    event->accept();
}

void TileCell::mouseMoveEvent(QMouseEvent* event) {
    switch (press_.move(*event)) {
        case DragGesture::Step::untracked:
            QWidget::mouseMoveEvent(event);
            return;
        case DragGesture::Step::held:
            return;
        case DragGesture::Step::started:
            emit dragRequested(key());
            return;
    }
}

void TileCell::mouseReleaseEvent(QMouseEvent* event) {
    press_.reset();
    QWidget::mouseReleaseEvent(event);
}

bool TileCell::isTileDrag(const QDropEvent& event) {
    const QMimeData* mime = event.mimeData();
    return mime && mime->hasFormat(QString::fromLatin1(kTileMimeType)) &&
           (event.possibleActions() & Qt::MoveAction);
}

void TileCell::dragEnterEvent(QDragEnterEvent* event) {
    if (!isTileDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit tileDragEntered(key());
}

void TileCell::dragMoveEvent(QDragMoveEvent* event) {
    if (!isTileDrag(*event)) {
        event->ignore();
        return;
    }
    // Over a tile a move is proposed.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TileCell::dropEvent(QDropEvent* event) {
    if (!isTileDrag(*event)) {
        event->ignore();
        return;
    }
    // The dropped data is never read: the order has already moved while the drag went over tiles.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit tileDropped(key());
}

void TileCell::setDragged(bool dragged) {
    if (dragged == dragged_)
        return;
    dragged_ = dragged;
    const double target = dragged ? 1 : 0;
    lookAnimation_->stop();
    if (reduceMotion(*this) || !isVisible()) {
        setDraggedLook(target);
        return;
    }
    lookAnimation_->setStartValue(look_);
    lookAnimation_->setEndValue(target);
    lookAnimation_->start();
}

void TileCell::setEditOverlay(QWidget* overlay) {
    if (overlay_ == overlay)
        return;
    delete overlay_;
    overlay_ = overlay;
    if (overlay_) {
        if (overlay_->parentWidget() != this)
            overlay_->setParent(this);
        overlay_->raise();
    }
}

void TileCell::setDraggedLook(double look) {
    look_ = std::clamp(look, 0.0, 1.0);
    auto* effect = static_cast<DraggedLookEffect*>(graphicsEffect());
    if (look_ <= 0) {
        // At rest the cell draws straight, without the effect's off-screen picture.
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new DraggedLookEffect(this);
        setGraphicsEffect(effect);
    }
    effect->set(shownOpacity(), shownScale());
}

}  // namespace remotetiles

// ---- Grid -------------------------------------------------------------------------------------

namespace {

// A cell in a row: the row deals in the card's visible edges, the cell's widget takes the card's
// shadows around them.
class OverhangItem final : public QWidgetItem {
public:
    // While `*glide` is set the cell glides to the place it is given.
    OverhangItem(QWidget* cell, const bool* glide) : QWidgetItem(cell), glide_(glide) {}

    static QMargins margins() { return SoftTile::shadowMargins(); }
    QSize sizeHint() const override { return QWidgetItem::sizeHint().shrunkBy(margins()); }
    QSize minimumSize() const override {
        return QWidgetItem::minimumSize().shrunkBy(margins()).expandedTo(QSize(0, 0));
    }
    int heightForWidth(int width) const override {
        const QMargins m = margins();
        const int h = QWidgetItem::heightForWidth(width + m.left() + m.right());
        return h < 0 ? h : h - m.top() - m.bottom();
    }
    void setGeometry(const QRect& rect) override {
        place(widget(), rect.marginsAdded(margins()), *glide_);
    }

    static constexpr char kGlideName[] = "glide";

    // Puts a cell at `target`: at once, or over 0.2 s eased in and out when `glide` is set (a
    // reorder), the cell is shown where it was and motion is not reduced. A glide under way keeps
    // running while the layout asks for the same place again.
    static void place(QWidget* cell, const QRect& target, bool glide) {
        auto* anim = cell->findChild<QVariantAnimation*>(QLatin1String(kGlideName),
                                                         Qt::FindDirectChildrenOnly);
        if (anim && anim->state() == QAbstractAnimation::Running) {
            if (anim->endValue().toRect() == target)
                return;
            anim->stop();
        }
        const QRect from = cell->geometry();
        if (!glide || reduceMotion(*cell) || !cell->isVisible() || from.isEmpty() ||
            from == target) {
            cell->setGeometry(target);
            return;
        }
        if (!anim) {
            anim = new QVariantAnimation(cell);
            anim->setObjectName(QLatin1String(kGlideName));
            anim->setDuration(200);
            anim->setEasingCurve(QEasingCurve::InOutQuad);
            QObject::connect(anim, &QVariantAnimation::valueChanged, cell,
                             [cell](const QVariant& v) { cell->setGeometry(v.toRect()); });
        }
        anim->setStartValue(from);
        anim->setEndValue(target);
        anim->start();
    }

private:
    const bool* glide_;
};

}  // namespace

RemoteTileGrid::RemoteTileGrid(remote::RemoteTileLayout& layout, const theme::ThemeService* theme,
                               QWidget* parent)
    : QWidget(parent), layout_(layout), theme_(theme) {
    column_ = new remote::StackLayout(remote::kGridSpacing, this);
    column_->setContentsMargins(SoftTile::shadowMargins());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&layout_, &remote::RemoteTileLayout::draggingKeyChanged, this,
            &RemoteTileGrid::applyDragging);
}

bool RemoteTileGrid::isGliding(RTileKey key) const {
    const remotetiles::TileCell* cell = cells_.value(key);
    const auto* anim =
        cell ? cell->findChild<QVariantAnimation*>(QLatin1String(OverhangItem::kGlideName),
                                                   Qt::FindDirectChildrenOnly)
             : nullptr;
    return anim && anim->state() == QAbstractAnimation::Running;
}

QMargins RemoteTileGrid::visualOverhang() const {
    return SoftTile::shadowMargins();
}

void RemoteTileGrid::setContainerWidth(double width) {
    if (width == containerWidth_)
        return;
    const int before = slotsPerRow();
    containerWidth_ = width;
    if (slotsPerRow() != before)
        refresh();
}

void RemoteTileGrid::showRecord(const remote::RemoteDeviceStats& stats,
                                const remote::RemoteDeviceHistory& history) {
    stats_ = stats;
    history_ = history;
    refresh();
}

void RemoteTileGrid::refresh() {
    if (!stats_)
        return;
    packRows();
    for (RTileKey key : layout_.displayKeys()) {
        if (remotetiles::TileCell* cell = cells_.value(key))
            cell->card()->showRecord(*stats_, history_, layout_.tileVariant(key));
    }
}

void RemoteTileGrid::repack() {
    if (!stats_)
        return;
    QSet<RTileKey> shownBefore;
    for (const remote::TileRow& row : std::as_const(rows_))
        for (RTileKey key : row.keys)
            shownBefore.insert(key);
    packRows();
    for (RTileKey key : layout_.displayKeys()) {
        remotetiles::TileCell* cell = cells_.value(key);
        if (cell && !shownBefore.contains(key))
            cell->card()->showRecord(*stats_, history_, layout_.tileVariant(key));
    }
}

void RemoteTileGrid::packRows() {
    const QList<RTileKey>& keys = layout_.displayKeys();
    QList<remote::TileSize> sizes;
    sizes.reserve(keys.size());
    for (RTileKey key : keys)
        sizes.append(layout_.tileSize(key));
    const int perRow = slotsPerRow();
    const QList<remote::TileRow> rows = remote::tileRows(keys, sizes, perRow);
    if (rows != rows_ || perRow != slots_)
        buildRows(rows, perRow);
}

void RemoteTileGrid::buildRows(const QList<remote::TileRow>& rows, int perRow) {
    ++rowBuilds_;
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;  // a row layout: its items go with it, the cells stay
    QSet<RTileKey> shown;
    for (const remote::TileRow& row : rows) {
        auto* rowLayout = new dashboard::SlotRowLayout;
        rowLayout->setSlotSpacing(remote::kGridSpacing);
        rowLayout->setSlots(row.spans, perRow);
        for (RTileKey key : row.keys) {
            remotetiles::TileCell*& cell = cells_[key];
            if (!cell) {
                cell = new remotetiles::TileCell(key, theme_, this);
                cell->setObjectName(QStringLiteral("tile-") + remote::toRaw(key));
                if (cellSetup_)
                    cellSetup_(cell);
                connectCell(cell);
            }
            cell->show();
            rowLayout->addItem(new OverhangItem(cell, &glide_));
            shown.insert(key);
        }
        column_->addItem(rowLayout);
    }
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
        if (!shown.contains(it.key()))
            it.value()->hide();  // deleted once no drag runs
    }
    rows_ = rows;
    slots_ = perRow;
    dropRetiredCells();
    applyDragging();
    column_->invalidate();
    if (glide_)
        column_->activate();  // the cells set off from where they are now
    updateGeometry();
}

void RemoteTileGrid::dropRetiredCells() {
    // While a drag runs its event loop, polls keep re-packing the rows: a tile that leaves is only
    // hidden then, and deleted after the drag.
    if (dragRunning_)
        return;
    QSet<RTileKey> shown;
    for (const remote::TileRow& row : rows_)
        for (RTileKey key : row.keys)
            shown.insert(key);
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!shown.contains(it.key())) {
            it.value()->deleteLater();
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
}

void RemoteTileGrid::connectCell(remotetiles::TileCell* cell) {
    using remotetiles::TileCell;
    connect(cell, &TileCell::dragRequested, this, &RemoteTileGrid::beginDrag);
    connect(cell, &TileCell::tileDragEntered, this, &RemoteTileGrid::dragEntered);
    connect(cell, &TileCell::tileDropped, this, [this] { layout_.setDraggingKey(std::nullopt); });
}

void RemoteTileGrid::beginDrag(RTileKey key) {
    // Outside edit mode nothing is dragged.
    if (!layout_.isEditingDashboard() || dragPending_ || dragRunning_)
        return;
    // The drag runs once the press has been handled, so no cell is on the call stack meanwhile.
    dragPending_ = true;
    QTimer::singleShot(0, this, [this, key] { runDrag(key); });
}

void RemoteTileGrid::runDrag(RTileKey key) {
    dragPending_ = false;
    remotetiles::TileCell* cell = cells_.value(key);
    if (!layout_.isEditingDashboard() || !cell || cell->isHidden())
        return;
    // The picture is taken before the tile dims.
    const QPixmap picture = cell->grab();
    const QString raw = remote::toRaw(key);
    layout_.setDraggingKey(raw);

    const QPoint cursor = cell->mapFromGlobal(QCursor::pos());
    // The drag belongs to the grid, which outlives every cell.
    QPointer<QDrag> drag =
        newDrag(this, dragMimeData(raw, QString::fromLatin1(remotetiles::kTileMimeType)), picture,
                cell->rect().contains(cursor) ? cursor : cell->rect().center());
    dragRunning_ = true;
    const QPointer<RemoteTileGrid> self(this);
    execDrag(*drag, dragRunner_, Qt::MoveAction);
    if (!self)
        return;  // the page went away while the drag ran
    dragRunning_ = false;
    // A drag released outside every tile leaves the dragged mark until a drop or the end of edit
    // mode.
    dropRetiredCells();
    if (drag)
        drag->deleteLater();
}

void RemoteTileGrid::dragEntered(RTileKey key) {
    glide_ = true;
    // Moving the tile changes the displayed list; the page stores it and re-packs this grid at
    // once, and the cells glide to their new places.
    layout_.moveDraggedTile(key);
    glide_ = false;
}

void RemoteTileGrid::applyDragging() {
    const std::optional<QString>& dragging = layout_.draggingKey();
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
        it.value()->setDragged(dragging && *dragging == remote::toRaw(it.key()));
}

}  // namespace velnor::ui
