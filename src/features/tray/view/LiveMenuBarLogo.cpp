/*
 * Draws one waveform path in two forms: a picture whose line carries its own contrasting edge, and
 * an SVG whose filled outline a host can recolour. Both take their geometry from markLine() and
 * linePen(), so a change to the path or the line width reaches both. render(), iconName() and
 * symbolicSvg() keep no state. renderedImage() does: its first call draws the icon, falling back
 * to the symbol font when no picture can be made, and later calls return the kept icon.
 */
#include "features/tray/view/LiveMenuBarLogo.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

#include "kit/VelnorLogo.h"
#include "platform/AppIdentity.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui {

namespace {

QPen markPen(QRgb color, double width) {
    // fromRgba keeps the alpha byte of the colour; the plain QColor(QRgb) constructor would drop
    // it.
    QPen pen(QColor::fromRgba(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPen linePen() {
    return markPen(LiveMenuBarLogo::kLineColor, LiveMenuBarLogo::kLineWidth);
}

// The edge: a stroke under the line, wider by the edge on each side.
QPen edgePen() {
    // 1.6 + 2 * 1 = 3.6 wide: the line later covers the middle 1.6 and leaves 1 of edge showing on
    // each side.
    return markPen(LiveMenuBarLogo::kEdgeColor,
                   LiveMenuBarLogo::kLineWidth + 2 * LiveMenuBarLogo::kEdgeWidth);
}

// The waveform's line in the 22 x 16 frame, inset by half the stroke and the edge so the round
// ends stay inside it.
QPainterPath markLine() {
    // 1.6 / 2 + 1 = 1.8, so the path is laid out in 18.4 x 12.4 and half of the 3.6 wide edge
    // stroke just reaches the frame.
    const double inset = LiveMenuBarLogo::kLineWidth / 2 + LiveMenuBarLogo::kEdgeWidth;
    return VelnorWaveformShape().path(QRectF(inset, inset, LiveMenuBarLogo::kWidth - 2 * inset,
                                             LiveMenuBarLogo::kHeight - 2 * inset));
}

}  // namespace

QImage LiveMenuBarLogo::render(double scale) {
    // Scale 2 gives 44 x 32 pixels. A scale of zero or below gives an empty size, and so a null
    // image.
    const QSize pixels(qRound(kWidth * scale), qRound(kHeight * scale));
    if (pixels.isEmpty())
        return {};
    // The image is null when its memory cannot be had, and its pixels start out undefined, hence
    // the check and the fill before painting.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setBrush(Qt::NoBrush);
    const QPainterPath line = markLine();
    // The edge goes first: drawn second, the wider stroke would cover the line.
    p.setPen(edgePen());
    p.drawPath(line);
    p.setPen(linePen());
    p.drawPath(line);
    p.end();
    // Set only after painting: a painter applies the image's ratio itself, which would scale the
    // mark twice on top of p.scale().
    image.setDevicePixelRatio(scale);
    return image;
}

QString LiveMenuBarLogo::iconName() {
    return platform::appIdentifier() + QStringLiteral("-symbolic");
}

QByteArray LiveMenuBarLogo::symbolicSvg() {
    // Hosts colour a symbolic icon by its fill, so the stroke is given as the outline it covers
    // (overlaps filled once under the nonzero rule), centred on a square canvas.
    QPainterPathStroker stroker(linePen());
    // The mark is 16 high on a canvas of 22, so it moves down by (22 - 16) / 2 = 3.
    const QPainterPath outline =
        stroker.createStroke(markLine()).translated(0, (kWidth - kHeight) / 2);
    QString d;
    // QString::number writes a dot as the decimal sign whatever the locale, as SVG path data
    // needs.
    const auto number = [](double v) { return QString::number(v, 'f', 3); };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        if (e.isMoveTo()) {
            // A move starts a new contour, so the one before it is closed first; the last is
            // closed after the loop.
            if (i > 0)
                d += QStringLiteral("Z ");
            d += QStringLiteral("M%1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo() && i + 2 < outline.elementCount()) {
            // Qt stores a cubic curve as three elements: the first control point, then the second
            // and the end point as data elements. The two that follow are read here and skipped
            // below.
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element end = outline.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6 ")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            i += 2;
        }
    }
    d += QStringLiteral("Z");
    const QString color = QColor::fromRgba(kMarkColor).name();
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
               "viewBox=\"0 0 %1 %1\">\n"
               "  <style type=\"text/css\" id=\"current-color-scheme\">"
               ".ColorScheme-Text { color:%2; }</style>\n"
               "  <path class=\"ColorScheme-Text\" fill=\"currentColor\" fill-rule=\"nonzero\" "
               "d=\"%3\"/>\n"
               "</svg>\n")
        .arg(int(kWidth))
        .arg(color, d)
        .toUtf8();
}

QIcon LiveMenuBarLogo::renderedImage() {
    if (rendered_)
        return icon_;
    // Set before drawing, so a failed attempt is kept as well: an empty icon is returned from then
    // on without another try.
    rendered_ = true;
    ++renders_;
    // The larger picture is drawn first as the test for the fallback.
    const QImage mark = render(2);
    if (!mark.isNull()) {
        icon_.addPixmap(QPixmap::fromImage(render(1)));
        icon_.addPixmap(QPixmap::fromImage(mark));
        return icon_;
    }
    // The symbol font's waveform, in the line's colour inside an edge, else nothing at all.
    if (platform::Symbols::fontLoaded()) {
        QImage glyph(QSize(44, 32), QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        const QRectF box(2, 2, 40, 28);
        // At twice the frame's size the edge is 2 pixels, which is also the margin around `box`:
        // shifted copies still end within 44 x 32.
        const double edge = 2 * kEdgeWidth;
        // Eight copies shifted to the sides and corners form the edge around the glyph; the line's
        // colour then goes over their middle.
        for (const QPointF by : {QPointF(-edge, 0), QPointF(edge, 0), QPointF(0, -edge),
                                 QPointF(0, edge), QPointF(-edge, -edge), QPointF(edge, edge),
                                 QPointF(-edge, edge), QPointF(edge, -edge)})
            platform::Symbols::paint(p, box.translated(by), QStringLiteral("waveform"),
                                     QColor::fromRgba(kEdgeColor));
        platform::Symbols::paint(p, box, QStringLiteral("waveform"), QColor::fromRgba(kLineColor));
        p.end();
        icon_.addPixmap(QPixmap::fromImage(glyph));
    }
    return icon_;
}

}  // namespace velnor::ui
