#include "platform/gui/TrayIconPixmaps.h"

#include <QPixmap>
#include <algorithm>

namespace velnor::platform {

TrayIconPixmap trayIconPixmap(const QImage& image) {
    if (image.isNull())
        return {};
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

QList<TrayIconPixmap> trayIconPixmaps(const QIcon& icon) {
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    QList<TrayIconPixmap> out;
    for (const QSize size : sizes) {
        if (size.isEmpty())
            continue;
        // Pixels at the size named, whatever pixel ratio the icon's picture carries.
        QImage image = icon.pixmap(size, 1.0).toImage();
        if (image.isNull())
            continue;
        if (image.size() != size)
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(1);
        TrayIconPixmap pixmap = trayIconPixmap(image);
        const bool known = std::any_of(out.cbegin(), out.cend(), [&](const TrayIconPixmap& p) {
            return p.width == pixmap.width && p.height == pixmap.height;
        });
        if (!known)
            out.append(std::move(pixmap));
    }
    return out;
}

}  // namespace velnor::platform
