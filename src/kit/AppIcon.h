#pragma once

#include <QByteArray>
#include <array>

namespace velnor::ui {

// The pixel sizes the app icon is installed at in the hicolor theme.
inline constexpr std::array<int, 9> kAppIconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

// The app icon as an SVG document on a 1024 x 1024 canvas: the logo's waveform in its
// violet-to-blue gradient on a dark rounded square inset by 10 % on every side.
QByteArray appIconSvg();

}  // namespace velnor::ui
