#pragma once

// The keyboard focus ring every focusable control draws: the palette's accent (the highlight of
// the control's palette, which the main window keeps on the active palette's accent) at 0.6,
// two pixels wide, along the control's edge. A control filled with a colour of its own adds a
// white line just inside the ring so the ring reads on the fill.

#include <QPen>

class QPainter;
class QRectF;
class QWidget;

namespace velnor::ui {

// The pen of the ring for `widget`.
QPen accentFocusPen(const QWidget& widget);

// Draws the ring around the rounded rectangle `shape` (the control's outline, inside the
// widget), when `widget` has keyboard focus; nothing otherwise. `onFill` adds the inner white
// line for a control filled with a strong colour.
void paintAccentFocusRing(QPainter& p, const QRectF& shape, double radius, const QWidget& widget,
                          bool onFill = false);

}  // namespace velnor::ui
