#include "features/welcome/view/WelcomeBackdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "features/welcome/model/WelcomeModel.h"
#include "kit/SoftTile.h"
#include "theme/ThemePalette.h"

namespace velnor::ui {

namespace {

constexpr double kDarkFactor = 1.8;

QColor opacityOf(const theme::Color& c, double opacity) {
    return c.withAlpha(opacity).toQColor();
}

}  // namespace

const std::array<WelcomeBackdrop::Blob, 3>& WelcomeBackdrop::blobs() {
    static const std::array<Blob, 3> list = {{
        {false, 0.16, 420, 90},
        {true, 0.12, 340, 80},
        {false, 0.09, 280, 70},
    }};
    return list;
}

WelcomeBackdrop::FrameKey WelcomeBackdrop::frameKey(const QSizeF& size, double t, bool dark) {
    FrameKey key;
    // The blobs' edges are blurred over a hundred points and more (a Gaussian of 35 to 45
    // points), at most 0.29 opaque: their steepest edge changes by under 0.7 of a step of colour
    // a point, so a step of four points changes no pixel by more than three steps (one or two
    // where the blobs are fainter), which a soft edge never shows. The blobs drift at most a
    // point a second: the welcome draws the background no more often than every four seconds.
    for (int i = 0; i < 3; ++i) {
        const QPointF o = welcome::blobOffset(i, t);
        key.blobs[size_t(2 * i)] = int(std::lround(o.x() / 4));
        key.blobs[size_t(2 * i + 1)] = int(std::lround(o.y() / 4));
    }
    const double b = welcome::breathing(t);
    // The wash's ends move sideways; it changes by under a tenth of opacity across one and a
    // half window widths, so a step of 48 points changes no pixel by more than a step of colour.
    key.gradientEnds[0] = int(std::lround(-0.25 * b * size.width() / 48));
    key.gradientEnds[1] = int(std::lround((1 + 0.25 * b) * size.width() / 48));
    key.stopAlphas[0] = int(std::lround((0.06 + 0.03 * b) * 255));
    key.stopAlphas[1] = int(std::lround((0.03 + 0.02 * (1 - b)) * 255));
    key.dark = dark;
    key.size = size.toSize();
    return key;
}

const QImage& WelcomeBackdrop::blobImage(const Blob& blob, const QColor& color, double scale) {
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(color.rgba(), 0, 16)
                            .arg(blob.diameter)
                            .arg(blob.blur)
                            .arg(scale);
    auto it = cache_.find(key);
    if (it != cache_.end())
        return *it;
    const int pad = int(std::ceil(blob.blur * 1.5 * scale)) + 2;
    const int side = std::max(1, int(std::lround(blob.diameter * scale)));
    const QImage mask =
        blurredRoundedRectMask(QSize(side, side), side / 2.0, blob.blur * scale, pad);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    tinted.setDevicePixelRatio(scale);
    return *cache_.insert(key, tinted);
}

void WelcomeBackdrop::paint(QPainter& p, const QRectF& rect, double t, bool dark) {
    const theme::ThemePalette& tide = theme::ThemePalette::tide();
    const theme::Color& anchor = dark ? tide.anchorDark : tide.anchorLight;
    const theme::Color& load = dark ? tide.loadDark : tide.loadLight;

    p.fillRect(rect, theme::Color::fromHex(dark ? 0x161518 : 0xFFFFFF).toQColor());

    const double b = welcome::breathing(t);
    QLinearGradient wash(QPointF(rect.left() - 0.25 * b * rect.width(), rect.top()),
                         QPointF(rect.left() + (1 + 0.25 * b) * rect.width(), rect.bottom()));
    wash.setColorAt(0, opacityOf(anchor, 0.06 + 0.03 * b));
    wash.setColorAt(0.5, opacityOf(anchor, 0.03 + 0.02 * (1 - b)));
    wash.setColorAt(1, opacityOf(anchor, 0));
    p.fillRect(rect, wash);

    const QTransform device = p.deviceTransform();
    const double scale = std::max(0.1, std::hypot(device.m11(), device.m12()));
    const QPointF centre = rect.center();
    for (int i = 0; i < 3; ++i) {
        const Blob& blob = blobs()[size_t(i)];
        const double opacity = blob.lightOpacity * (dark ? kDarkFactor : 1.0);
        const QImage& image =
            blobImage(blob, opacityOf(blob.useLoad ? load : anchor, opacity), scale);
        const QSizeF size(image.width() / scale, image.height() / scale);
        // Whole pixels: the pictures are only moved, never resampled.
        const QPointF at =
            centre + welcome::blobOffset(i, t) - QPointF(size.width() / 2, size.height() / 2);
        p.drawImage(QPointF(std::round(at.x() * scale) / scale, std::round(at.y() * scale) / scale),
                    image);
    }
}

}  // namespace velnor::ui
