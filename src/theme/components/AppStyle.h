#pragma once

#include <QPalette>

class QApplication;

namespace velnor::ui {

// The app's own palette for the light or the dark appearance.
QPalette appPalette(bool dark);

// Puts the app on the Fusion style with its own light or dark palette, following the desktop's
// appearance (platform::Appearance) from then on so a switch of scheme repaints the running app.
// Also keeps the theme's colour pairs in step with the appearance. Call once at start-up.
void applyAppStyle(QApplication& app);

}  // namespace velnor::ui
