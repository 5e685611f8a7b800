#pragma once

// Controls in the active palette's accent: switches, links, default buttons, check marks and
// focus rings read the accent from their widget's palette (its highlight role), and a window that
// follows the theme store keeps that role on the active palette's accent. A change of palette or
// of appearance repaints them at once.

#include <QColor>
#include <QFont>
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
// The states a control that carries white text (a default button) is drawn in.
enum class FillState { rest, hovered, pressed };
// Under the pointer and pressed, its fill stands apart from rest by these luminance ratios.
inline constexpr double kHoveredFillStep = 1.12;
inline constexpr double kPressedFillStep = 1.3;
// The fill of such a control with its text in `label`, in `state`. At rest `fill` itself, or
// darkened in its own hue until white text reads on it at 4.5:1 as the text's strokes come out
// (inkReach). Under the pointer and pressed the same hue darker than that (lighter where it is
// too near black for it) by the steps above, so each state shows and the text reads in all.
QColor fillForWhiteText(const QColor& fill, const QFont& label, FillState state = FillState::rest);
// The state a button is drawn in: pressed while down, else hovered while `hovered`.
FillState fillState(bool down, bool hovered);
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
