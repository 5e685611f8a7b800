#pragma once

// Text in a status or accent colour that can be read: the palettes keep their colours for fills,
// bars, rings and badges, and text drawn in one of them takes its readable form, the same hue
// darkened (light appearance) or lightened (dark appearance) until it stands out from the
// surface beneath by the ratio its size needs (theme::minimumTextContrast).

#include <QColor>
#include <QFont>
#include <QList>
#include <optional>

#include "theme/Color.h"

class QWidget;

namespace velnor::ui {

// The plain surfaces of the app, light and dark.
theme::ColorPair windowColor();   // the window (and the app palette's window role)
theme::ColorPair pageColor();     // screen pages and sheets
theme::ColorPair sidebarColor();  // the main window's sidebar
theme::ColorPair popoverColor();  // popovers and the confirmation sheet's card
// Every plain surface the kit lays text on: the ones above, the cards (softTileFill) and the
// control background.
const QList<theme::ColorPair>& textSurfaces();

// `tint` at `opacity` laid on the opaque `surface`, in both appearances: a capsule's fill, a
// selected or hovered row.
theme::ColorPair tintedSurface(const theme::ColorPair& tint, double opacity,
                               const theme::ColorPair& surface);
// A sidebar row that is selected (the palette's background wash over the sidebar, at its
// strongest end) and one under the pointer (the accent at 0.1), for the palette's `accent`.
theme::ColorPair selectedRowColor(const theme::ColorPair& accent);
theme::ColorPair hoveredRowColor(const theme::ColorPair& accent);

// Whether `color` is one of the label colours (black or white, at some opacity) rather than a
// status or accent colour. Their readable form stays a label colour: a more opaque one.
bool isLabelGrey(const theme::Color& color);

// The least contrast text in `font` needs (by its pixel size and weight).
double minimumTextContrast(const QFont& font);
// How far the ink of text in `font` comes at most toward its colour, as a share of full ink: the
// strokes of small text are thinner than a pixel or fall across two, so its darkest pixel may
// only come that far. Measured from the digit that reaches least at the worst placement; the
// readable forms reach their ratio with their ink that far. Each font is measured once, where it
// first asks (a fraction of a millisecond), on the thread that paints with it: a font measured
// on another thread would be loaded there a second time.
double inkReach(const QFont& font);
// The measurement behind inkReach, made afresh.
double measureInkReach(const QFont& font);
// The reach of `font` when it has been measured already.
std::optional<double> knownInkReach(const QFont& font);
// The font whose measurement `font` shares: the same but for spacing, kerning, capitals and lines,
// which leave a lone digit's ink as it is.
QFont inkReachFont(const QFont& font);
// While it lives, every font whose ink reach is asked for (inkReach, on any thread) as its
// inkReachFont, each once, in the order first asked: which fonts a screen's paints measure.
class InkReachRequests {
public:
    InkReachRequests();
    ~InkReachRequests();
    InkReachRequests(const InkReachRequests&) = delete;
    InkReachRequests& operator=(const InkReachRequests&) = delete;

    QList<QFont> fonts() const;

private:
    friend class KnownReaches;
    QList<QFont> fonts_;
};
// The form of `color` text in `font` is drawn in, for both appearances, readable on `backdrop`
// or, without one, on every surface of textSurfaces(): a label grey at a higher opacity where it
// falls short; any other colour darkened or lightened.
theme::ColorPair textColorPair(const theme::ColorPair& color, const QFont& font,
                               const std::optional<theme::ColorPair>& backdrop = std::nullopt);
// The same for the appearance `widget` is drawn in.
QColor textColor(const QWidget& widget, const theme::ColorPair& color, const QFont& font,
                 const std::optional<theme::ColorPair>& backdrop = std::nullopt);
QColor textColor(const QWidget& widget, const theme::ColorPair& color, double opacity,
                 const QFont& font, const std::optional<theme::ColorPair>& backdrop = std::nullopt);
// The form that reads at any size (the ratio small text needs) on every surface of the kit.
QColor textColor(const QWidget& widget, const theme::ColorPair& color);
// Text in `color` on a tint of a colour (a capsule, a badge: `tint` at `tintOpacity`) laid on
// `surface` (a card without one): readable on what the tint makes of the surface.
QColor textColorOnTint(const QWidget& widget, const theme::ColorPair& color,
                       const theme::ColorPair& tint, double tintOpacity, const QFont& font,
                       const std::optional<theme::ColorPair>& surface = std::nullopt);
// The same for a tint that may lie on any plain surface of the kit (a control used on cards,
// sheets and pages alike): the form that reads on the tint over every one of them.
QColor textColorOnTintOnAnySurface(const QWidget& widget, const theme::ColorPair& color,
                                   const theme::ColorPair& tint, double tintOpacity,
                                   const QFont& font);

}  // namespace velnor::ui
