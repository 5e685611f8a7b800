/*
 * Turns a held left press into a text drag and settles the drop at the other end. On the source
 * side, move() reporting a start leads to dragMimeData(), newDrag() and execDrag(); on the
 * receiving side, acceptTextDrag() answers the hover, droppedTexts() reads the data and
 * finishDrop() fixes the outcome.
 */
#include "kit/DragReorder.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace velnor::ui {

DragGesture::Step DragGesture::move(const QMouseEvent& event) {
    if (!pressedAt_ || !(event.buttons() & Qt::LeftButton))
        return Step::untracked;
    // Horizontal and vertical travel are added: with a drag distance of 10, a move of 6 across and
    // 4 down starts the drag.
    if ((event.position().toPoint() - *pressedAt_).manhattanLength() <
        QApplication::startDragDistance())
        return Step::held;
    // Cleared before the caller runs its drag, so later moves of the same press report untracked
    // and cannot start a second one.
    pressedAt_.reset();
    return Step::started;
}

QMimeData* dragMimeData(const QString& raw, const QString& ownType) {
    auto* mime = new QMimeData;
    mime->setText(raw);
    if (!ownType.isEmpty())
        mime->setData(ownType, raw.toUtf8());
    return mime;
}

QDrag* newDrag(QObject* owner, QMimeData* mime, const QPixmap& picture, const QPoint& hotSpot) {
    auto* drag = new QDrag(owner);
    drag->setMimeData(mime);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(hotSpot);
    }
    return drag;
}

void execDrag(QDrag& drag, const DragRunner& runner, Qt::DropActions actions,
              Qt::DropAction defaultAction) {
    if (runner)
        runner(drag);
    else
        drag.exec(actions, defaultAction);
}

bool acceptTextDrag(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

QStringList droppedTexts(const QDropEvent& event) {
    const QMimeData* mime = event.mimeData();
    return mime && mime->hasText() ? QStringList{mime->text()} : QStringList{};
}

void finishDrop(QDropEvent* event, bool taken) {
    if (!taken) {
        event->ignore();
        return;
    }
    // A null source means the drag came from another application. accept() keeps the action set
    // here, where acceptProposedAction() would put the proposed one back.
    event->setDropAction(event->source() == nullptr ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

}  // namespace velnor::ui
