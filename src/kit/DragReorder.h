#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <optional>

class QDrag;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QObject;
class QPixmap;

namespace velnor::ui {

// Drag-to-reorder, as the dashboard's tiles, the remote tiles, the sidebar's resource rows and
// the tray items sheet's rows do it: a press that moves the desktop's drag distance starts a
// drag carrying the item's raw value as text (and under the app's own type, where a drop has to
// tell its own items from text dragged in from elsewhere).
class DragGesture {
public:
    // A left-button press at `at` that may become a drag.
    void press(const QPoint& at) { pressedAt_ = at; }
    void reset() { pressedAt_.reset(); }

    enum class Step {
        untracked,  // no press is held (or the left button is up): the widget's own handling
        held,       // still within the drag distance of the press
        started,    // beyond it: a drag starts, and the press is used up
    };
    Step move(const QMouseEvent& event);

private:
    std::optional<QPoint> pressedAt_;
};

// The data of a dragged item: `raw` as text and, when `ownType` is given, under that type too.
QMimeData* dragMimeData(const QString& raw, const QString& ownType = {});

// A drag of `mime` owned by `owner`, showing `picture` at `hotSpot` (a null picture shows none).
QDrag* newDrag(QObject* owner, QMimeData* mime, const QPixmap& picture, const QPoint& hotSpot);

// Runs `drag` to its end: through `runner` when one is set (tests replace QDrag::exec), else
// QDrag::exec with `actions` and `defaultAction`.
using DragRunner = std::function<void(QDrag&)>;
void execDrag(QDrag& drag, const DragRunner& runner, Qt::DropActions actions,
              Qt::DropAction defaultAction = Qt::IgnoreAction);

// A drag entering or moving over a row that takes dragged text: the proposed action is accepted
// when the drag carries text, else the drag is ignored. Returns whether it was accepted.
bool acceptTextDrag(QDropEvent* event);
// The text a drop carries, as a list of one, or none.
QStringList droppedTexts(const QDropEvent& event);
// Ends a drop that `taken` says was used: a move for a drag from within the app, a copy for one
// from elsewhere; a drop not taken is ignored.
void finishDrop(QDropEvent* event, bool taken);

}  // namespace velnor::ui
