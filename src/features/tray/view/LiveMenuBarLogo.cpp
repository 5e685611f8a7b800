#include "features/tray/view/LiveMenuBarLogo.h"

#include <QPainter>
#include <QPixmap>

#include "kit/AppStyle.h"
#include "kit/VelnorLogo.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui {

namespace {

QColor schemeText(bool dark) {
    return appPalette(dark).color(QPalette::WindowText);
}

}  // namespace

QImage LiveMenuBarLogo::render(bool dark, double scale) {
    const QSize pixels(qRound(kWidth * scale), qRound(kHeight * scale));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QPen pen(schemeText(dark), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Inset by half the stroke so the round ends stay inside the frame.
    const double inset = kLineWidth / 2;
    p.drawPath(
        VelnorWaveformShape().path(QRectF(inset, inset, kWidth - 2 * inset, kHeight - 2 * inset)));
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon LiveMenuBarLogo::renderedImage(bool dark) {
    if (dark_ == dark)
        return icon_;
    dark_ = dark;
    ++renders_;
    icon_ = QIcon();
    const QImage mark = render(dark, 2);
    if (!mark.isNull()) {
        icon_.addPixmap(QPixmap::fromImage(render(dark, 1)));
        icon_.addPixmap(QPixmap::fromImage(mark));
        return icon_;
    }
    // The symbol font's waveform, else nothing at all.
    if (platform::Symbols::fontLoaded()) {
        QImage glyph(QSize(44, 32), QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        platform::Symbols::paint(p, QRectF(0, 0, 44, 32), QStringLiteral("waveform"),
                                 schemeText(dark));
        p.end();
        icon_.addPixmap(QPixmap::fromImage(glyph));
    }
    return icon_;
}

}  // namespace velnor::ui
