#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace velnor::theme {

// The icon artwork by name: "MacIconNocturne" and "MacIconSolstice"; a null image for any other
// name.
QImage iconArtwork(const QString& name);

// A 1024 x 1024 image with the source drawn into a rounded square inset by 10 % on every side
// (corner radius 183.25504); the margin stays transparent.
QImage roundedIconImage(const QImage& source);

// The window icon for a palette id: the rounded Nocturne or Solstice artwork, or a null image
// (the default icon) for Tide and every custom palette.
QImage windowIconImage(const QString& themeID);

// Shows the image as the application's window icon (`fallback`, the icon shown when a palette has
// none of its own, for a null image). Does nothing without a GUI application.
void applyWindowIconImage(const QImage& image, const QIcon& fallback);

}  // namespace velnor::theme
