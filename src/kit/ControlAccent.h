#pragma once

// Controls in the active palette's accent: switches, links, default buttons, check marks and
// focus rings read the accent from their widget's palette (its highlight role), and a window that
// follows the theme store keeps that role on the active palette's accent. A change of palette or
// of appearance repaints them at once.

#include <QColor>
#include <QPen>

class QPainter;
class QPainterPath;
class QRectF;
class QWidget;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// The accent a control beneath `widget`'s window is drawn in.
QColor controlAccent(const QWidget& widget);
// The fill of a control that carries white text (a default button): `fill` itself, or darkened
// in its own hue where white text would not read on it.
QColor fillForWhiteText(const QColor& fill);
// The accent as such a fill.
QColor accentFillForText(const QWidget& widget);
// The colour of a link's text in `widget` (the accent in its readable text form).
QColor linkColor(const QWidget& widget);

// Keeps `window`'s highlight on the active palette's accent of `theme` (the default palette
// without a store) and its link colours on the accent's readable text form, now and whenever the
// palette, the appearance or the window's own palette changes (a palette set on the window keeps
// the accent). For the window's lifetime.
void followThemeAccent(QWidget& window, const theme::ThemeService* theme);

// The pen of a keyboard focus ring: the accent at 0.6 opacity, 2 pixels wide.
QPen focusRingPen(const QWidget& widget);
// A focus ring around a rounded rectangle: drawn just outside `rect`. `onFill` adds a white line
// just inside `rect`, so the ring reads around a control filled with a strong colour (the accent
// itself, say).
void paintFocusRing(QPainter& p, const QRectF& rect, double radius, const QWidget& widget,
                    bool onFill = false);

}  // namespace velnor::ui
