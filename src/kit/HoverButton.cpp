/*
 * Keeps the hover flag in step with enter and leave events, repainting before the base class
 * handles each.
 */
#include "kit/HoverButton.h"

#include <QEnterEvent>

namespace velnor::ui {

void HoverButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace velnor::ui
