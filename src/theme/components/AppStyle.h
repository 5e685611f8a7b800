#pragma once

#include <QPalette>

class QApplication;

namespace velnor::ui {

// The app's own palette for the light or the dark appearance.
QPalette appPalette(bool dark);

// Scroll bars of the app style: this wide, with a handle of at least kSlimBarMinHandle along the
// bar, drawn kSlimBarThin thick at rest and kSlimBarWide while the pointer is over the bar.
inline constexpr int kSlimBarExtent = 11;
inline constexpr int kSlimBarMinHandle = 28;
inline constexpr double kSlimBarThin = 5;
inline constexpr double kSlimBarWide = 8;

// Puts the app on the Fusion style with its own light or dark palette, following the desktop's
// appearance (platform::Appearance) from then on so a switch of scheme repaints the running app.
// Also keeps the theme's colour pairs in step with the appearance. Every scroll bar of the app is
// slim and rounded, without arrow buttons (see kSlimBarExtent). Call once at start-up; a
// later call keeps the style in place and sets the palette again.
void applyAppStyle(QApplication& app);

}  // namespace velnor::ui
