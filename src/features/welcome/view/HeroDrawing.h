#pragma once

// Drawing helpers shared by the hero's composition and its illustrations, in design points on
// the hero's square canvas.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "features/welcome/view/HeroComposition.h"
#include "kit/SoftTile.h"

namespace velnor::ui::herodraw {

inline constexpr QPointF kCentre(HeroComposition::kSide / 2, HeroComposition::kSide / 2);

inline QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

inline QRectF centredBox(double w, double h, QPointF centre = kCentre) {
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

// A soft round shadow: a blurred disc of `diameter` tinted `color`, with room for the blur.
inline QImage blurredDisc(double diameter, double blur, const QColor& color, double scale) {
    const int pad = int(std::ceil(blur * 1.5 * scale)) + 2;
    const int side = std::max(1, int(std::lround(diameter * scale)));
    const QImage mask = blurredRoundedRectMask(QSize(side, side), side / 2.0, blur * scale, pad);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    return tinted;
}

inline double pixelScale(const QPainter& p) {
    const QTransform t = p.deviceTransform();
    return std::max(0.1, std::hypot(t.m11(), t.m12()));
}

}  // namespace velnor::ui::herodraw
