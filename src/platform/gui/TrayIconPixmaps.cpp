/*
 * Turns icon images into raw pixel buffers for a status-notifier host. trayIconPixmaps() filters a
 * list of images, converts each kept one through trayIconPixmap(), and sorts the result.
 */
#include "platform/gui/TrayIconPixmaps.h"

#include <algorithm>

namespace velnor::platform {

TrayIconPixmap trayIconPixmap(const QImage& image) {
    if (image.isNull())
        return {};
    // The conversion undoes premultiplied alpha and gives the 32-bit QRgb layout that the cast of
    // each scan line relies on.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    TrayIconPixmap out{plain.width(), plain.height(), {}};
    out.argb.resize(qsizetype(plain.width()) * plain.height() * 4);
    char* bytes = out.argb.data();
    for (int y = 0; y < plain.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb pixel = line[x];
            *bytes++ = char(qAlpha(pixel));
            *bytes++ = char(qRed(pixel));
            *bytes++ = char(qGreen(pixel));
            *bytes++ = char(qBlue(pixel));
        }
    }
    return out;
}

QList<TrayIconPixmap> trayIconPixmaps(const QList<QImage>& images) {
    QList<TrayIconPixmap> out;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        const bool known = std::any_of(out.cbegin(), out.cend(), [&](const TrayIconPixmap& p) {
            return p.width == image.width() && p.height == image.height();
        });
        if (!known)
            out.append(trayIconPixmap(image));
    }
    // Ordered by area, multiplied in 64 bits so large sides cannot overflow; equal areas such as
    // 16x32 and 32x16 keep their input order.
    std::stable_sort(out.begin(), out.end(), [](const TrayIconPixmap& a, const TrayIconPixmap& b) {
        return qint64(a.width) * a.height < qint64(b.width) * b.height;
    });
    return out;
}

}  // namespace velnor::platform
