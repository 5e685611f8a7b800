/*
 * Keeps the drawing choice for a popover in its widget attributes alone: preparePopoverWindow sets
 * them from the compositor's answer, and the other two functions read them back, so it has to run
 * first.
 */
#include "kit/PopoverShape.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include "platform/gui/WindowCompositing.h"

namespace velnor::ui {

PopoverSurface preparePopoverWindow(QWidget& popover,
                                    const platform::WindowCompositing* compositing) {
    const bool transparent = compositing && compositing->isCompositing();
    popover.setAttribute(Qt::WA_TranslucentBackground, transparent);
    // The opaque window fills itself with its palette's window colour under the painting: the
    // corners the mask keeps are never black.
    popover.setAttribute(Qt::WA_NoSystemBackground, transparent);
    popover.setAutoFillBackground(!transparent);
    return transparent ? PopoverSurface::transparent : PopoverSurface::opaque;
}

PopoverSurface popoverSurface(const QWidget& popover) {
    return popover.testAttribute(Qt::WA_TranslucentBackground) ? PopoverSurface::transparent
                                                               : PopoverSurface::opaque;
}

void shapePopoverWindow(QWidget& popover, const QPainterPath& shape) {
    if (popoverSurface(popover) == PopoverSurface::transparent) {
        // A mask left from an earlier opaque setup would go on cutting the window, so it is
        // dropped here.
        if (!popover.mask().isEmpty())
            popover.clearMask();
        return;
    }
    // Rounds the outline to whole pixels, 10.4 becoming 10, so the cut edge has no anti-aliasing.
    popover.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace velnor::ui
