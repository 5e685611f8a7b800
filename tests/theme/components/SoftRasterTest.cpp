// The hand-written ring rasteriser against Qt's own stroker: the same ring drawn both ways must
// give the same picture up to anti-aliasing noise, for arcs on either side of half a circle,
// full and empty rings, and rings cut by the image's edge.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "theme/components/SoftRaster.h"

using namespace velnor::ui;

namespace {

// Premultiplied ARGB is the format drawRing gets in the matching test, and the transparent fill
// gives both renderings the same empty start.
QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Paints the full track first and then the arc over it, so the arc covers the track where they
// overlap. Qt counts angles in sixteenths of a degree, anticlockwise from 3 o'clock: 90 * 16
// starts the arc at 12 o'clock and the negative span runs it clockwise. A fraction of 0.25 gives a
// span of -1440, a quarter turn ending at 3 o'clock.
QImage reference(int w, int h, QPointF centre, double radius, double lineWidth, QColor track,
                 QColor arc, double fraction) {
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);
    if (fraction > 0) {
        // Round caps reach past both ends of a partial arc. A full ring is a closed ellipse with
        // no ends to cap.
        p.setPen(QPen(arc, lineWidth, Qt::SolidLine, fraction >= 1 ? Qt::FlatCap : Qt::RoundCap));
        if (fraction >= 1)
            p.drawEllipse(circle);
        else
            p.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    return image;
}

struct Difference {
    double mean = 0;
    int worst = 0;
    int pixelsOff = 0;  // pixels with a channel more than 96 apart
};

// Both images must be the same size and hold 32-bit pixels, because the loops take their bounds
// from `a` alone and read each row as QRgb.
Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest of the four channel gaps stands for the pixel: gaps of 10, 0, 5 and 30
            // count as 30.
            const int diff = std::max(
                {std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
                 std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
            sum += diff;
            d.worst = std::max(d.worst, diff);
            d.pixelsOff += diff > 96 ? 1 : 0;
        }
    }
    // The mean covers the whole image, background included.
    d.mean = sum / (a.width() * a.height());
    return d;
}

}  // namespace

TEST(SoftRasterTest, RingMatchesQtsStroker) {
    struct Case {
        const char* name;
        QSize size;
        QPointF centre;
        double radius;
        double lineWidth;
        double fraction;
    };
    // In the last case the outer edge lies 32 + 8 / 2 = 36 from the centre, so the ring spans x
    // from -16 to 56 and y from 9 to 81, leaving the 60 by 60 image on the left and at the bottom.
    const Case cases[] = {
        {"empty", {80, 80}, {40, 40}, 32, 8, 0},
        {"quarter", {80, 80}, {40, 40}, 32, 8, 0.25},
        {"over half", {80, 80}, {40, 40}, 32, 8, 0.7},
        {"full", {80, 80}, {40, 40}, 32, 8, 1},
        {"thin, off-centre", {101, 77}, {50.3, 38.6}, 30, 3, 0.42},
        {"large at 2x", {200, 200}, {100, 100}, 88, 20, 0.9},
        {"cut by the edges", {60, 60}, {20, 45}, 32, 8, 0.6},
    };
    const QColor track = QColor::fromRgbF(0.1f, 0.4f, 0.9f, 0.15f);
    const QColor arc = QColor::fromRgbF(0.1f, 0.4f, 0.9f, 1.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage mine = blank(c.size.width(), c.size.height());
        raster::drawRing(mine, c.centre, c.radius, c.lineWidth, track, arc, c.fraction);
        const QImage theirs = reference(c.size.width(), c.size.height(), c.centre, c.radius,
                                        c.lineWidth, track, arc, c.fraction);
        const Difference d = compare(mine, theirs);
        // Edge pixels differ by the two anti-aliasing methods; no whole pixel may be missing.
        EXPECT_LT(d.mean, 1.5);
        EXPECT_EQ(d.pixelsOff, 0) << "worst channel difference " << d.worst;
    }
}

TEST(SoftRasterTest, RingIgnoresUnusableInput) {
    QImage wrongFormat(20, 20, QImage::Format_RGB32);
    wrongFormat.fill(Qt::white);
    // QImage shares pixels until one copy is written to, so this keeps the white picture even if
    // the call draws.
    const QImage before = wrongFormat;
    raster::drawRing(wrongFormat, {10, 10}, 8, 2, Qt::red, Qt::blue, 0.5);
    EXPECT_EQ(wrongFormat, before);

    QImage image = blank(20, 20);
    for (double radius : {0.0, -3.0, std::nan("")})
        raster::drawRing(image, {10, 10}, radius, 2, Qt::red, Qt::blue, 0.5);
    raster::drawRing(image, {10, 10}, 8, 2, Qt::red, Qt::blue, std::nan(""));  // arc left out
    // The ring covers distances 7 to 9 from the centre, which takes in this whole pixel, so the
    // opaque red shows undiluted. An arc would start here in blue. Alpha is checked separately
    // because QColor built from a QRgb ignores it.
    EXPECT_EQ(image.pixel(10, 2) >> 24, 0xFFu);  // the track at 12 o'clock
    EXPECT_EQ(QColor(image.pixel(10, 2)), QColor(Qt::red));
}
