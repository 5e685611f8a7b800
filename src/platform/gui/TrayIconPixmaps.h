#pragma once

#include <QImage>
#include <QList>

#include "platform/TrayHost.h"

namespace velnor::platform {

// `image` as a status-notifier host takes it: unpremultiplied A, R, G, B bytes per pixel.
TrayIconPixmap trayIconPixmap(const QImage& image);

// The pictures of one icon at its sizes, smallest first, one per size (the first of a size
// kept); null images are left out.
QList<TrayIconPixmap> trayIconPixmaps(const QList<QImage>& images);

}  // namespace velnor::platform
