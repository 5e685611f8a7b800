/*
 * Builds the app icon by filling a fixed SVG template with the logo's waveform points and a stroke
 * width derived from the mark's height, then returns it as UTF-8.
 */
#include "kit/AppIcon.h"

#include <QString>

#include "kit/VelnorLogo.h"

namespace velnor::ui {

QByteArray appIconSvg() {
    // The waveform's design box already sits on a 1024 canvas; its stroke is 12 % of the
    // mark's height, as in the logo.
    constexpr double kMarkHeight = 713.6 - 278.4;
    QString points;
    // Plain %1 and %2 format numbers in the C locale, so the decimal point stays a dot as SVG
    // requires. The blank after the last pair is trimmed below.
    for (const QPointF& p : VelnorWaveformShape::defaultPoints())
        points += QStringLiteral("%1,%2 ").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1);
    // The height is 713.6 - 278.4 = 435.2, so the stroke width is 0.12 * 435.2 = 52.224, written
    // as 52.22.
    const QString svg =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
            "viewBox=\"0 0 1024 1024\">\n"
            "  <defs>\n"
            "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
            "      <stop offset=\"0\" stop-color=\"#25233a\"/>\n"
            "      <stop offset=\"1\" stop-color=\"#15141f\"/>\n"
            "    </linearGradient>\n"
            "    <linearGradient id=\"mark\" gradientUnits=\"userSpaceOnUse\" x1=\"200\" "
            "y1=\"0\" x2=\"824\" y2=\"0\">\n"
            "      <stop offset=\"0\" stop-color=\"#a88beb\"/>\n"
            "      <stop offset=\"1\" stop-color=\"#6fb1f2\"/>\n"
            "    </linearGradient>\n"
            "  </defs>\n"
            "  <rect x=\"102.4\" y=\"102.4\" width=\"819.2\" height=\"819.2\" rx=\"183.255\" "
            "fill=\"url(#tile)\"/>\n"
            "  <polyline points=\"%1\" fill=\"none\" stroke=\"url(#mark)\" "
            "stroke-width=\"%2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
            "</svg>\n")
            .arg(points.trimmed())
            .arg(0.12 * kMarkHeight, 0, 'f', 2);
    return svg.toUtf8();
}

}  // namespace velnor::ui
