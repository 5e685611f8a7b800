#pragma once

#include <QColor>
#include <optional>

#include "kit/Environment.h"
#include "theme/Color.h"

namespace velnor::theme {
class ThemeService;
}

class QWidget;

namespace velnor::ui {

// A plain colour a widget paints under itself (the fill of the card it lies on). With one the
// widget is opaque, so a repaint of it draws the widget alone, not the card and screen beneath.
// Keeps `next` in `current`, sets the widget's opaque flag and repaints it when it changed.
void setPaintedBackdrop(QWidget& widget, std::optional<theme::ColorPair>& current,
                        std::optional<theme::ColorPair> next);

// A colour pair resolved for the appearance `widget` is drawn in (darkAppearance), at an extra
// opacity.
QColor resolveColor(const QWidget& widget, const theme::ColorPair& pair);
QColor resolveColor(const QWidget& widget, const theme::ColorPair& pair, double opacity);

// Label colours of the two appearances: dark text on light backgrounds and the reverse.
theme::ColorPair primaryLabelColor();
theme::ColorPair secondaryLabelColor();
// The app's own accent colour, used where no palette colour is given.
theme::ColorPair appAccentColor();
// The system's red (destructive buttons).
theme::ColorPair systemRedColor();
// The desktop's control background: white in the light appearance, 0x1E1E1E in the dark.
theme::ColorPair controlBackgroundColor();

// Repaints every window when the store's active palette or its custom palettes change (for the
// store's lifetime). Components read the store they are handed; without one they draw with the
// built-in default palette.
void repaintOnPaletteChange(theme::ThemeService& service);
// The colour of a theme key from the given store, else from the default palette.
theme::ColorPair themeColor(const theme::ThemeService* service, const QString& key);

}  // namespace velnor::ui
