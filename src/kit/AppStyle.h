#pragma once

#include <QPalette>

class QApplication;

namespace velnor::platform {
class Appearance;
}

namespace velnor::ui {

// The app's own palette for the light or the dark appearance.
QPalette appPalette(bool dark);

// Scroll bars of the app style: this wide, with a handle of at least kSlimBarMinHandle along the
// bar, drawn kSlimBarThin thick at rest and kSlimBarWide while the pointer is over the bar.
inline constexpr int kSlimBarExtent = 11;
inline constexpr int kSlimBarMinHandle = 28;
inline constexpr double kSlimBarThin = 5;
inline constexpr double kSlimBarWide = 8;

// Puts the app on the Fusion style, where every scroll bar is slim and rounded, without arrow
// buttons (see kSlimBarExtent). A later call keeps the style in place.
void applyAppStyle(QApplication& app);

// Gives the app its own light or dark palette for `appearance`, now and on every change (for the
// appearance's lifetime), and repaints every widget on a change, so a switch of scheme repaints
// the running app.
void followAppearance(QApplication& app, const platform::Appearance& appearance);

}  // namespace velnor::ui
