#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

#include "platform/TrayHost.h"

namespace velnor::platform {

// `image` as a status-notifier host takes it: unpremultiplied A, R, G, B bytes per pixel.
TrayIconPixmap trayIconPixmap(const QImage& image);

// Every size the icon holds, smallest first, one picture per size.
QList<TrayIconPixmap> trayIconPixmaps(const QIcon& icon);

}  // namespace velnor::platform
