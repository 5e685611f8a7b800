/*
 * Keeps the dashboard's edit state (editing, dragged tile id, add popover) and gives each card
 * handed to `attach()` its link, drop target and drag source. State flows out through the change
 * signals: cards listen to `editingChanged` and `draggingIDChanged` and restyle themselves, while
 * edits go straight to the layout store. A drag starts in a card's overlay, passes through
 * `beginDrag()` and a zero timer to `runDrag()`, and comes back through `eventFilter()` as it
 * enters other cards. `dragging_` links the two ends, so it must be set before the drag runs.
 */
#include "features/dashboard/view/DashboardEditor.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsEffect>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/KitColors.h"
#include "kit/TileCard.h"
#include "kit/TileEditOverlay.h"
#include "zones/DashboardLayout.h"
#include "zones/TileListEdits.h"

namespace velnor::ui {

using dashboard::DashboardTile;
using dashboard::DashboardZone;

std::optional<Section> linkedSection(DashboardZone zone) {
    switch (zone) {
        case DashboardZone::cpu:
            return Section::cpu;
        case DashboardZone::memory:
            return Section::memory;
        case DashboardZone::network:
            return Section::network;
        case DashboardZone::disk:
            return Section::disk;
        case DashboardZone::battery:
            return Section::battery;
        case DashboardZone::energy:
            return Section::energy;
        case DashboardZone::gpu:
            return Section::gpu;
        case DashboardZone::thermal:
        case DashboardZone::processes:
            return std::nullopt;
    }
    // Reached only by a value outside the listed cases. The switch has no default, so compilers
    // that check enum switches can point out a zone added later.
    return std::nullopt;
}

namespace {

// The dragged tile's look: the card at 0.45 opacity, shrunk to 0.97 about its centre, eased in
// and out over 0.15 s.
class DraggedTileEffect final : public ScaleFadeEffect {
public:
    explicit DraggedTileEffect(TileCard* card) : ScaleFadeEffect(card), card_(card) {
        ease_ = new QVariantAnimation(this);
        ease_->setDuration(150);
        ease_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            progress_ = value.toDouble();
            update();
        });
        // Only the way back removes the effect. After easing in it must stay, because it is what
        // draws the dimmed card.
        connect(ease_, &QVariantAnimation::finished, this, [this] {
            if (!dragged_)
                dropLater();
        });
    }

    bool isDragged() const { return dragged_; }

    // Eases from the current progress rather than from an end, so reversing midway does not jump.
    // At progress 0.4 the card stands at scale 0.988 and opacity 0.78, and a release from there
    // eases back to 1 and 1.
    void setDragged(bool dragged) {
        dragged_ = dragged;
        const double target = dragged ? 1.0 : 0.0;
        // Without an animation the end state is set at once. Stopping midway emits no `finished`,
        // so the removal has to be requested here as well.
        if (reduceMotion(*card_) || !card_->isVisible()) {
            ease_->stop();
            progress_ = target;
            update();
            if (!dragged)
                dropLater();
            return;
        }
        ease_->stop();
        ease_->setStartValue(progress_);
        ease_->setEndValue(target);
        ease_->start();
    }

protected:
    double scale() const override { return 1 - 0.03 * progress_; }
    double opacity() const override { return 1 - 0.55 * progress_; }

private:
    // Removing the effect deletes it: never from inside its own animation.
    void dropLater() {
        // The card is the timer's context, so nothing runs once it is gone. The other checks cover
        // what may change before the timer fires: the effect was replaced or deleted, or the card
        // was marked as dragged again and still needs it.
        QTimer::singleShot(0, card_, [card = card_, self = QPointer<DraggedTileEffect>(this)] {
            if (self && card->graphicsEffect() == self && !self->isDragged())
                card->setGraphicsEffect(nullptr);
        });
    }

    TileCard* card_;
    QVariantAnimation* ease_ = nullptr;
    double progress_ = 0;
    bool dragged_ = false;
};

// Brings one card in line with the dragged id. A card that was never dragged gets no effect at
// all, and an empty id matches no card, even one whose tile id is empty. The cast is dynamic
// because the effect class has no Q_OBJECT macro.
void applyDragLook(TileCard* card, const QString& draggingId) {
    const bool dragged = !draggingId.isEmpty() && card->tile().id == draggingId;
    auto* effect = dynamic_cast<DraggedTileEffect*>(card->graphicsEffect());
    if (!effect) {
        if (!dragged)
            return;
        effect = new DraggedTileEffect(card);
        card->setGraphicsEffect(effect);
    }
    if (effect->isDragged() != dragged)
        effect->setDragged(dragged);
}

}  // namespace

// False as soon as the mark is taken away, even while the effect is still easing back to full
// size.
bool isMarkedAsDragged(const TileCard* card) {
    const auto* effect = dynamic_cast<const DraggedTileEffect*>(card->graphicsEffect());
    return effect && effect->isDragged();
}

DashboardEditor::DashboardEditor(dashboard::DashboardLayoutStore& store,
                                 engine::SystemMonitor& monitor, theme::ThemeService& theme,
                                 QWidget* dragHost, QObject* parent)
    : QObject(parent),
      store_(store),
      monitor_(monitor),
      theme_(theme),
      host_(dragHost),
      newId_(dashboard::randomTileId) {}

DashboardEditor::~DashboardEditor() = default;

void DashboardEditor::setEditing(bool editing) {
    if (editing == editing_)
        return;
    editing_ = editing;
    if (!editing) {
        // A drag left unfinished ends with edit mode; the popover closes with its button.
        setDraggingID({});
        setShowAddPicker(false);
    }
    // Comes after the resets above, so listeners that read the editor find no dragged tile and the
    // add popover closed.
    emit editingChanged(editing_);
}

void DashboardEditor::setDraggingID(const QString& id) {
    if (id == dragging_)
        return;
    dragging_ = id;
    emit draggingIDChanged(dragging_);
}

void DashboardEditor::setShowAddPicker(bool show) {
    if (show == showAddPicker_)
        return;
    showAddPicker_ = show;
    emit showAddPickerChanged(show);
}

QList<DashboardZone> DashboardEditor::offeredZones() const {
    return dashboard::offeredZones(monitor_.battery().state);
}

void DashboardEditor::addTile(DashboardZone zone) {
    dashboard::addTile(store_, zone, newId_);
}

void DashboardEditor::unhideZone(DashboardZone zone) {
    dashboard::unhideZone(store_, zone, newId_);
}

void DashboardEditor::removeTile(const DashboardTile& tile) {
    dashboard::removeTile(store_, tile);
}

void DashboardEditor::setStyleVariant(dashboard::TileStyleVariant style,
                                      const DashboardTile& tile) {
    store_.setStyleVariant(style, tile);
}

void DashboardEditor::setTileSize(dashboard::TileSize size, const DashboardTile& tile) {
    store_.setTileSize(size, tile);
}

// The tile to move is named by `dragging_`, not by the text in the drag data, which
// `eventFilter()` checks only for being there.
bool DashboardEditor::dropEntered(const DashboardTile& target) {
    return dashboard::dropEntered(store_, dragging_, target);
}

// The list was already reordered when the drag entered the tiles, so only the mark is left to
// clear.
bool DashboardEditor::performDrop() {
    setDraggingID({});
    return true;
}

void DashboardEditor::attach(TileCard* card) {
    card->setAcceptDrops(true);
    card->installEventFilter(this);
    auto* processes = qobject_cast<ProcessesTileContent*>(card->content());
    const bool linked = linkedSection(card->tile().zone).has_value();
    // The edit controls are made the first time the card is shown in edit mode.
    auto applyEditing = [this, card, processes, linked](bool editing) {
        TileEditOverlay* overlay =
            card->findChild<TileEditOverlay*>(QString(), Qt::FindDirectChildrenOnly);
        if (editing && !overlay) {
            // The overlay belongs to the card, which can outlive the editor while it waits for
            // deletion; the guarded pointer then yields 0 slots instead of a call into a dead
            // object.
            overlay = new TileEditOverlay(card, store_, [editor = QPointer(this)] {
                return editor ? editor->slotsPerRow() : 0;
            });
            connect(overlay, &TileEditOverlay::removeRequested, this,
                    [this](const DashboardTile& tile) { removeTile(tile); });
            connect(overlay, &TileEditOverlay::widthRequested, this,
                    [this](dashboard::TileSize size, const DashboardTile& tile) {
                        setTileSize(size, tile);
                    });
            connect(overlay, &TileEditOverlay::styleRequested, this,
                    [this](dashboard::TileStyleVariant style, const DashboardTile& tile) {
                        setStyleVariant(style, tile);
                    });
            connect(overlay, &TileEditOverlay::dragStarted, this, &DashboardEditor::beginDrag);
        }
        if (overlay)
            overlay->setShown(editing);
        if (processes)
            processes->setEditing(editing);
        card->setCursor(linked && !editing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    // `editingChanged` reports changes only, so a card made during edit mode needs this direct
    // call to get its controls.
    applyEditing(editing_);
    if (processes)
        connect(processes, &ProcessesTileContent::viewAllRequested, this,
                [this] { emit sectionRequested(Section::processes); });
    // With the card as context, this connection and the next end when the card is deleted, and no
    // list of cards has to be kept.
    connect(this, &DashboardEditor::editingChanged, card, applyEditing);
    connect(this, &DashboardEditor::draggingIDChanged, card,
            [card](const QString& id) { applyDragLook(card, id); });
    connect(card, &TileCard::clicked, this, [this, card] {
        if (editing_)
            return;
        if (const std::optional<Section> section = linkedSection(card->tile().zone))
            emit sectionRequested(*section);
    });
    // A card rebuilt during a drag takes on the dragged look here, since the id was announced
    // before it existed.
    applyDragLook(card, dragging_);
}

bool DashboardEditor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* card = qobject_cast<TileCard*>(watched);
    if (!card)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !drop->mimeData()->hasText()) {
        drop->ignore();
        return true;
    }
    // Only our own tiles move; text dragged in from elsewhere is never moved out of its source.
    const bool ownTile = drop->mimeData()->hasFormat(kTileMimeType);
    // A tile proposes a move and foreign text a copy. Text whose source allows only moving
    // therefore fails the next check and is refused.
    const Qt::DropAction action = ownTile ? dropUpdated() : Qt::CopyAction;
    if (!(drop->possibleActions() & action)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    // A plain accept keeps the action set just before; accepting the proposed action could turn
    // the copy back into a move.
    drop->accept();
    if (type == QEvent::DragEnter) {
        // Reordering may rebuild this very card: apply it once this event has been handled.
        const DashboardTile target = card->tile();
        QTimer::singleShot(0, this, [this, target] { dropEntered(target); });
    } else if (type == QEvent::Drop) {
        performDrop();
    }
    return true;
}

// Requests made before the timer fires are dropped, so one gesture cannot queue two drags.
void DashboardEditor::beginDrag(TileCard* card) {
    if (!editing_ || !card || dragPending_)
        return;
    dragPending_ = true;
    QTimer::singleShot(0, this, [this, guarded = QPointer<TileCard>(card)] { runDrag(guarded); });
}

void DashboardEditor::runDrag(QPointer<TileCard> card) {
    dragPending_ = false;
    // Checked again because edit mode may have ended, or the card or screen been deleted, since
    // the request.
    if (!editing_ || !card || !host_)
        return;
    const DashboardTile tile = card->tile();
    // The picture is taken before the card dims.
    const QPixmap picture = card->grab(card->cardRect());
    // Set before the drag starts, since `dropEntered()` reads it as soon as the cursor enters a
    // card.
    setDraggingID(tile.id);

    // Measured from the corner of `cardRect()`, where the picture was cut. With the cursor at (50,
    // 40) in the widget and that corner at (12, 10), the result is (38, 30).
    const QPoint cursor = card->mapFromGlobal(QCursor::pos()) - card->cardRect().topLeft();
    const QPoint hotSpot =
        QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize()).contains(cursor)
            ? cursor
            : QPoint(picture.width() / 2, picture.height() / 2);
    // The drag belongs to the screen, which outlives every card: cards may be rebuilt while the
    // drag runs.
    QPointer<QDrag> drag = newDrag(host_, dragMimeData(tile.id, kTileMimeType), picture, hotSpot);
    // The dashboard view keeps all built rows from this signal until the matching false one, so
    // scrolling cannot drop a row in mid-drag.
    emit dragRunningChanged(true);
    // Events are still handled while the drag runs, so the editor may be deleted before the call
    // returns. No member may be touched after it until this pointer has been checked.
    const QPointer<DashboardEditor> self(this);
    execDrag(*drag, dragRunner_, Qt::MoveAction);
    if (!self)
        return;  // the screen went away while the drag ran
    emit dragRunningChanged(false);
    // A drag that ends outside every tile leaves the mark until a drop or the end of edit mode.
    if (drag)
        drag->deleteLater();
}

}  // namespace velnor::ui
