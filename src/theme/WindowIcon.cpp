/*
 * Paints the window icon for the two palettes that have artwork and installs an icon on the
 * application. windowIconImage turns a palette id into an artwork name, iconArtwork paints the
 * full square, and roundedIconImage scales that into its rounded frame. A null image stands for
 * "no artwork" along the way and ends as the fallback icon in applyWindowIconImage. Nothing is
 * cached, so asking again paints again.
 */
#include "theme/WindowIcon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "theme/ThemePalette.h"

namespace velnor::theme {

namespace {

// A full-bleed square: a diagonal wash of the palette's colours with a white waveform across it.
QImage drawArtwork(const ThemePalette& palette) {
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, 1024, 1024);
    wash.setColorAt(0, palette.anchorDark.toQColor());
    wash.setColorAt(1, mix(palette.anchorLight, kBlack, 0.35).toQColor());
    p.fillRect(image.rect(), wash);

    QPainterPath wave;
    const double mid = 512;
    // The span 844 - 180 = 664 makes t run from 0 to 1 in 167 points. The sine completes three
    // periods, and the envelope is 0 at both ends, so the wave tapers into the midline. At x =
    // 346, t is 0.25 and y is about 512 + 106 = 618.
    for (int x = 180; x <= 844; x += 4) {
        const double t = (x - 180) / 664.0;
        const double envelope = std::sin(t * M_PI);
        const double y = mid - std::sin(t * 6 * M_PI) * 150 * envelope;
        if (x == 180)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    QPen pen(QColor(255, 255, 255, 235), 44, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawPath(wave);
    return image;
}

}  // namespace

QImage iconArtwork(const QString& name) {
    if (name == QLatin1String("MacIconNocturne"))
        return drawArtwork(ThemePalette::nocturne());
    if (name == QLatin1String("MacIconSolstice"))
        return drawArtwork(ThemePalette::solstice());
    return {};
}

QImage roundedIconImage(const QImage& source) {
    QImage out(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the margin outside the clip is never painted,
    // so it has to be cleared here.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(102.4, 102.4, 819.2, 819.2);
    QPainterPath clip;
    clip.addRoundedRect(square, 183.25504, 183.25504);
    p.setClipPath(clip);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The source is scaled to fill the square whatever its size, so one that is not square comes
    // out stretched.
    p.drawImage(square, source, QRectF(source.rect()));
    return out;
}

QImage windowIconImage(const QString& themeID) {
    QString name;
    if (themeID == QLatin1String("nocturne"))
        name = QStringLiteral("MacIconNocturne");
    else if (themeID == QLatin1String("solstice"))
        name = QStringLiteral("MacIconSolstice");
    const QImage art = name.isEmpty() ? QImage() : iconArtwork(name);
    return art.isNull() ? QImage() : roundedIconImage(art);
}

void applyWindowIconImage(const QImage& image, const QIcon& fallback) {
    // Checked first because QPixmap needs a GUI application; the cast also gives null when no
    // application object exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setWindowIcon(image.isNull() ? fallback : QIcon(QPixmap::fromImage(image)));
}

}  // namespace velnor::theme
