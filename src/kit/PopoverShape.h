#pragma once

// Popover windows with a shape of their own (round corners, an arrow) on any desktop: where the
// window system composites, the window is transparent around the painted shape; where it does
// not, transparent pixels would show black, so the window stays opaque and a mask cuts it to the
// shape (or the shape is drawn square on the card colour).

class QPainterPath;
class QWidget;

namespace velnor::platform {
class WindowCompositing;
}

namespace velnor::ui {

// How a popover window is drawn on this desktop.
enum class PopoverSurface {
    transparent,  // painted on transparency (a compositing manager runs)
    opaque,       // an opaque window, cut out with a mask or drawn square
};

// Asks `compositing` (none: taken as not compositing) and sets `popover` up for the answer
// before its window is made: transparent only where the desktop composites.
PopoverSurface preparePopoverWindow(QWidget& popover,
                                    const platform::WindowCompositing* compositing);

// The surface `popover` was set up for.
PopoverSurface popoverSurface(const QWidget& popover);

// Cuts an opaque popover window to `shape` (in its own coordinates); a transparent one needs no
// mask and keeps none.
void shapePopoverWindow(QWidget& popover, const QPainterPath& shape);

}  // namespace velnor::ui
