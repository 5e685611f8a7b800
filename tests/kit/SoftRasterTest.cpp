// The hand-written ring rasteriser against Qt's own stroker: the same ring drawn both ways must
// give the same picture up to anti-aliasing noise, for arcs on either side of half a circle,
// full and empty rings, and rings cut by the image's edge.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "kit/SoftRaster.h"

using namespace velnor::ui;

namespace {

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage reference(int w, int h, QPointF centre, double radius, double lineWidth, QColor track,
                 QColor arc, double fraction) {
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);
    if (fraction > 0) {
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

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = std::max(
                {std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
                 std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
            sum += diff;
            d.worst = std::max(d.worst, diff);
            d.pixelsOff += diff > 96 ? 1 : 0;
        }
    }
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

TEST(SoftRasterTest, DashedRingMatchesAPaintersDashedPenAndRedrawsOverItsUnderlay) {
    // The welcome's orbit ring at one and two device pixels a point, at several turns: the
    // painter strokes the circle with a dashed pen of flat caps, turned about its centre.
    struct Case {
        const char* name;
        double scale;
        double turnDegrees;
    };
    const Case cases[] = {{"1x", 1, 0}, {"1x turned", 1, 37.3}, {"2x turned", 2, 211.9}};
    const QColor color = QColor::fromRgbF(0.11f, 0.51f, 0.89f, 0.55f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int side = int(std::ceil(230 * c.scale));
        const QPointF centre(115 * c.scale, 115 * c.scale);
        const double radius = (228 - 1.4) / 2 * c.scale;
        QImage under = blank(side, side);
        under.fill(QColor(250, 248, 240));
        QImage theirs = under.copy();
        {
            QPainter p(&theirs);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(centre);
            p.rotate(c.turnDegrees);
            QPen pen(color, 1.4 * c.scale);
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern({4 / 1.4, 5 / 1.4});
            p.setPen(pen);
            p.drawEllipse(QPointF(0, 0), radius, radius);
        }
        // Drawn over a picture holding an older ring: the band starts again from the underlay.
        // The band's pixels are worked out once and serve both frames.
        QImage mine = under.copy();
        raster::DashedRing ring;
        ring.prepare(mine.size(), centre, radius, 1.4 * c.scale);
        ASSERT_TRUE(ring.isPreparedFor(mine.size(), centre, radius, 1.4 * c.scale));
        ring.draw(mine, under, 4 * c.scale, 5 * c.scale, 1.0, color);
        ring.draw(mine, under, 4 * c.scale, 5 * c.scale, c.turnDegrees * std::numbers::pi / 180,
                  color);
        const Difference d = compare(mine, theirs);
        EXPECT_LT(d.mean, 0.5);
        EXPECT_EQ(d.pixelsOff, 0) << "worst channel difference " << d.worst;
        // Away from the band nothing is touched.
        EXPECT_EQ(mine.pixel(side / 2, side / 2), under.pixel(side / 2, side / 2));
    }
}

TEST(SoftRasterTest, RingIgnoresUnusableInput) {
    QImage wrongFormat(20, 20, QImage::Format_RGB32);
    wrongFormat.fill(Qt::white);
    const QImage before = wrongFormat;
    raster::drawRing(wrongFormat, {10, 10}, 8, 2, Qt::red, Qt::blue, 0.5);
    EXPECT_EQ(wrongFormat, before);

    QImage image = blank(20, 20);
    for (double radius : {0.0, -3.0, std::nan("")})
        raster::drawRing(image, {10, 10}, radius, 2, Qt::red, Qt::blue, 0.5);
    raster::drawRing(image, {10, 10}, 8, 2, Qt::red, Qt::blue, std::nan(""));  // arc left out
    EXPECT_EQ(image.pixel(10, 2) >> 24, 0xFFu);  // the track at 12 o'clock
    EXPECT_EQ(QColor(image.pixel(10, 2)), QColor(Qt::red));
}

namespace {

// The level bar as a painter draws it: the track, then the fill clipped to the track's outline.
QImage referenceBar(QSize logical, double dpr, const QRectF& track, double radius,
                    QColor trackColor, QColor fillColor, double fillWidth) {
    QImage image =
        blank(int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr)));
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, radius, radius);
    if (fillWidth > 0) {
        QPainterPath clip;
        clip.addRoundedRect(track, radius, radius);
        p.setClipPath(clip);
        p.setBrush(fillColor);
        p.drawRoundedRect(QRectF(track.left(), track.top(), fillWidth, track.height()), radius,
                          radius);
    }
    p.end();
    image.setDevicePixelRatio(1);
    return image;
}

QImage softBar(QSize logical, double dpr, const QRectF& track, double radius, QColor trackColor,
               QColor fillColor, double fillWidth, const QRect& clip = QRect()) {
    QImage image =
        blank(int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr)));
    raster::drawRoundedBar(image, QRectF(track.topLeft() * dpr, track.size() * dpr), radius * dpr,
                           trackColor, fillColor, fillWidth * dpr, clip);
    return image;
}

}  // namespace

TEST(SoftRasterTest, RoundedBarMatchesAPaintersClippedRoundedRectangles) {
    struct Bar {
        const char* name;
        QSize size;
        double barHeight;  // centred in the height
    };
    const Bar bars[] = {
        {"thin", {120, 4}, 4},
        {"regular", {200, 10}, 10},
        {"thick and short", {40, 12}, 12},
        {"fractional height", {90, 6}, 5.5},
    };
    struct Fill {
        const char* name;
        double fraction;
    };
    const Fill fills[] = {
        {"empty", 0},           {"a sliver", 0.002}, {"under its height", 0.03}, {"half", 0.5},
        {"almost full", 0.987}, {"full", 1},         {"undefined", std::nan("")}};
    const QColor track = QColor::fromRgbF(0.05f, 0.05f, 0.1f, 0.07f);
    const QColor fill = QColor::fromRgbF(0.2f, 0.7f, 0.35f, 1.f);
    const QColor translucentFill = QColor::fromRgbF(0.9f, 0.3f, 0.1f, 0.6f);
    for (const Bar& bar : bars) {
        for (const Fill& f : fills) {
            for (double dpr : {1.0, 1.5, 2.0}) {
                for (const QColor& fillColor : {fill, translucentFill}) {
                    SCOPED_TRACE(testing::Message() << bar.name << ", " << f.name << ", at " << dpr
                                                    << "x, alpha " << fillColor.alphaF());
                    const QRectF trackRect(0, (bar.size.height() - bar.barHeight) / 2,
                                           bar.size.width(), bar.barHeight);
                    const double w =
                        std::isnan(f.fraction) ? f.fraction : f.fraction * bar.size.width();
                    const QImage mine =
                        softBar(bar.size, dpr, trackRect, bar.barHeight / 2, track, fillColor, w);
                    const QImage theirs = referenceBar(bar.size, dpr, trackRect, bar.barHeight / 2,
                                                       track, fillColor, w);
                    ASSERT_EQ(mine.size(), theirs.size());
                    // The painter's shading of the rounded ends runs a little lighter than the
                    // exact pixel area; the straight stretch and the fill's end agree closely.
                    const Difference d = compare(mine, theirs);
                    EXPECT_LT(d.mean, 1.0);
                    EXPECT_LE(d.worst, 40);
                }
            }
        }
    }
}
