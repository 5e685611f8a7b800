/*
 * Draws antialiased rings, bars, sparklines and tinted masks straight into the pixels of a QImage.
 * The routines work out what share of a pixel the shape covers, scale a premultiplied colour by
 * that share and blend it over what is there. The dashed ring takes two steps: prepare stores the
 * ring's pixels with their coverage and position along the circle, and draw reuses them for
 * differing dashes, turns and colours. An image of an unsuitable format or size is left as it was,
 * with no error reported.
 */
#include "kit/SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace velnor::ui::raster {

namespace {

// Channels run from 0 to 1 and are already multiplied by alpha, so scaling all four by a coverage
// gives the right colour for a partly covered pixel.
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

Premul premul(const QColor& c) {
    const QColor rgb = c.toRgb();
    const float a = float(rgb.alphaF());
    return Premul{float(rgb.redF()) * a, float(rgb.greenF()) * a, float(rgb.blueF()) * a, a};
}

// `src` at `coverage` as one premultiplied 8-bit pixel.
inline QRgb toPixel(const Premul& src, float coverage) {
    auto byte = [](float v) { return uint(std::clamp(v * 255.f + 0.5f, 0.f, 255.f)); };
    return (byte(src.a * coverage) << 24) | (byte(src.r * coverage) << 16) |
           (byte(src.g * coverage) << 8) | byte(src.b * coverage);
}

// Source-over of a premultiplied pixel, in integers (x * a / 255 rounded, per channel pair).
inline void blendPixel(QRgb& dst, QRgb src) {
    const uint alpha = qAlpha(src);
    if (alpha == 0)
        return;
    if (alpha == 255) {
        dst = src;
        return;
    }
    const uint keep = 255 - alpha;
    // The two channels sit 16 bits apart, and 255 * 255 plus the rounding terms stays below 65536,
    // so neither spills into the other. For a channel of 200 with keep 128: 25600 + 100 + 128 =
    // 25828, and shifting right by 8 gives 100.
    uint rb = (dst & 0x00FF00FF) * keep;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF) + 0x00800080) >> 8) & 0x00FF00FF;
    uint ag = ((dst >> 8) & 0x00FF00FF) * keep;
    ag = (ag + ((ag >> 8) & 0x00FF00FF) + 0x00800080) & 0xFF00FF00;
    // The sum cannot carry between channels as long as the source is premultiplied: its channels
    // are at most alpha, and the kept part is at most 255 - alpha.
    dst = src + (rb | ag);
}

inline void blend(QRgb& dst, const Premul& src, float coverage) {
    if (coverage > 0)
        blendPixel(dst, toPixel(src, coverage));
}

// With a half width of 2, a distance of 1.5 gives 1, 2 gives 0.5 and 2.5 gives 0. Callers
// therefore use the half width plus 0.5 as the farthest distance worth testing.
inline float ramp(double halfWidth, double distance) {
    // A one-pixel ramp across the edge, sampled at the pixel centre.
    return float(std::clamp(halfWidth + 0.5 - distance, 0.0, 1.0));
}

// Squared distance from (px, py) to the segment a-b.
inline double distanceToSegment2(double px, double py, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    // The nearest point's place along the segment, from 0 to 1. The clamp makes the ends round,
    // and a segment of zero length keeps t at 0 and so acts as a single point.
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((px - a.x()) * dx + (py - a.y()) * dy) / len2, 0.0, 1.0);
    const double ex = px - (a.x() + t * dx);
    const double ey = py - (a.y() + t * dy);
    return ex * ex + ey * ey;
}

// atan2 within 1e-5 radians (a hundredth of a pixel along a circle of 500 pixels), without the
// library call's cost: an odd polynomial on the first octant, folded out to the others.
inline double quickAtan2(double y, double x) {
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    const double hi = std::max(ax, ay);
    if (!(hi > 0))
        return 0;
    const double a = std::min(ax, ay) / hi;
    const double s = a * a;
    // The folds below must keep their order, as r starts out as an angle within the first octant.
    // For y = -2 and x = -1, a is 0.5 and r about 0.464; it becomes 1.107, then 2.034 for the
    // negative x, and is returned as -2.034.
    double r = ((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * a + a;
    if (ay > ax)
        r = std::numbers::pi / 2 - r;
    if (x < 0)
        r = std::numbers::pi - r;
    return y < 0 ? -r : r;
}

bool usable(const QImage& image) {
    return !image.isNull() && image.format() == QImage::Format_ARGB32_Premultiplied;
}

// A rectangle with elliptic corners, as a painter's rounded rectangle is built.
struct RoundedRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double rx = 0, ry = 0;

    RoundedRect(const QRectF& r, double radius)
        : left(r.left()), top(r.top()), right(r.right()), bottom(r.bottom()) {
        // A negative, infinite or NaN radius counts as 0. Each corner radius is then capped at
        // half its side, so corners can turn elliptic: a 10 by 4 rectangle with radius 4 gets rx 4
        // and ry 2.
        const double rr = std::isfinite(radius) && radius > 0 ? radius : 0;
        rx = std::min(rr, r.width() / 2);
        ry = std::min(rr, r.height() / 2);
        // With rx at 0 the centres in extentAt fall on the side edges, so its divisions by rx are
        // not reached.
        if (!(rx > 0) || !(ry > 0))
            rx = ry = 0;
    }
    bool empty() const { return !(right > left) || !(bottom > top); }
    // Whether the column from `x` to `x + 1` lies within the straight stretch between the ends.
    bool straightAt(int x) const { return x >= left + rx && x + 1 <= right - rx; }
    // The shape's vertical extent at the horizontal position `s` (empty: top >= bottom).
    std::pair<double, double> extentAt(double s) const {
        if (s < left || s > right)
            return {0, 0};
        double inset = 0;
        const double centreL = left + rx;
        const double centreR = right - rx;
        double dx = 0;
        if (s < centreL)
            dx = (centreL - s) / rx;
        else if (s > centreR)
            dx = (s - centreR) / rx;
        // dx runs from 0 at the corner's centre to 1 at the shape's end, and the ellipse equation
        // turns it into an inset from 0 to ry. At dx 0.6 with ry 4 the inset is 4 * (1 - 0.8) =
        // 0.8.
        if (dx > 0)
            inset = ry * (1 - std::sqrt(std::max(0.0, 1 - dx * dx)));
        return {top + inset, bottom - inset};
    }
};

// Sub-columns a pixel column is split into where an end's curve crosses it.
constexpr int kBarSamples = 16;

// A column's coverage profile: the shape's extent at each sub-column.
struct ColumnProfile {
    std::pair<double, double> spans[kBarSamples];
    int count = 0;

    void take(const RoundedRect& shape, int x) {
        if (shape.empty()) {
            count = 0;
        } else if (shape.straightAt(x)) {
            spans[0] = {shape.top, shape.bottom};
            count = 1;
        } else {
            // Sub-columns outside the shape yield an empty extent but still count, which gives a
            // fractional side edge its partial coverage: with the left edge at x + 0.5, 8 of the
            // 16 samples hit, so a row inside the shape's height gets 0.5.
            for (int k = 0; k < kBarSamples; ++k)
                spans[k] = shape.extentAt(x + (k + 0.5) / kBarSamples);
            count = kBarSamples;
        }
    }
    // The area of the pixel in row `y` the shape covers.
    double coverage(int y) const {
        double sum = 0;
        for (int k = 0; k < count; ++k) {
            const double c =
                std::min(y + 1.0, spans[k].second) - std::max(double(y), spans[k].first);
            if (c > 0)
                sum += c;
        }
        return count > 0 ? sum / count : 0;
    }
};

}  // namespace

// A null clip means the whole image. The track is blended first and the arc over it, so a
// translucent arc lets the track show through. A fraction of 0, or one that is not finite, draws
// the track alone; 1 draws a closed arc without end caps.
void drawRing(QImage& image, QPointF centre, double radius, double lineWidth, const QColor& track,
              const QColor& arc, double fraction, const QRect& clip) {
    if (!usable(image) || !(radius > 0) || !(lineWidth > 0))
        return;
    const QRect area = clip.isNull() ? image.rect() : clip & image.rect();
    if (area.isEmpty())
        return;
    const double hw = lineWidth / 2;
    const double reach = radius + hw + 1;
    const int x0 = std::max(area.left(), int(std::floor(centre.x() - reach)));
    const int x1 = std::min(area.right(), int(std::ceil(centre.x() + reach)));
    const int y0 = std::max(area.top(), int(std::floor(centre.y() - reach)));
    const int y1 = std::min(area.bottom(), int(std::ceil(centre.y() + reach)));
    const Premul trackColor = premul(track);
    const Premul arcColor = premul(arc);
    const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    const double theta = f * 2 * std::numbers::pi;
    // Directions on screen (y down): 12 o'clock, and the arc's end turned clockwise.
    const double ex = std::sin(theta);
    const double ey = -std::cos(theta);
    const QPointF startCap(0, -radius);
    const QPointF endCap(ex * radius, ey * radius);
    const bool wide = theta > std::numbers::pi;

    // Only the band around the circle can be touched: per row, the columns between the outer
    // edge and the inner one on either side.
    const double outer = radius + hw + 0.5;
    const double inner = radius - hw - 0.5;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Pixels whose coverage is whole take a colour made once; a transparent colour is skipped.
    const QRgb trackSolid = toPixel(trackColor, 1.f);
    const QRgb arcSolid = toPixel(arcColor, 1.f);
    const bool drawTrack = qAlpha(trackSolid) != 0;
    const bool drawArc = f > 0 && qAlpha(arcSolid) != 0;
    auto put = [](QRgb& dst, const Premul& src, QRgb solid, float coverage) {
        if (coverage >= 1.f)
            blendPixel(dst, solid);
        else
            blend(dst, src, coverage);
    };
    auto shade = [&](QRgb* row, int x, double py) {
        const double px = x + 0.5 - centre.x();
        const double d = std::sqrt(px * px + py * py);
        const double radial = std::abs(d - radius);
        if (radial > hw + 0.5)
            return;  // the caps lie on the circle, so they are no nearer than this
        if (drawTrack)
            put(row[x], trackColor, trackSolid, ramp(hw, radial));
        if (!drawArc)
            return;
        double dist = radial;
        if (f < 1) {
            // Clockwise from 12 o'clock means a positive cross product on screen.
            const bool afterStart = px >= 0;                  // cross(start, p)
            const bool beforeEnd = (px * ey - py * ex) >= 0;  // cross(p, end)
            // Up to half a turn the arc lies where both half-planes overlap; beyond that, one of
            // them is enough. At a fraction of 0.75 the end is at 9 o'clock: a pixel at lower left
            // fails afterStart but passes beforeEnd and is inside, while one at upper left fails
            // both.
            const bool inside = wide ? (afterStart || beforeEnd) : (afterStart && beforeEnd);
            if (!inside) {
                const double sx = px - startCap.x(), sy = py - startCap.y();
                const double qx = px - endCap.x(), qy = py - endCap.y();
                // Outside the sweep only the round caps remain, so the distance is taken to the
                // nearer cap centre instead of the circle.
                const double cap2 = std::min(sx * sx + sy * sy, qx * qx + qy * qy);
                // Beyond both caps' reach nothing of the arc is drawn: no root needed.
                if (cap2 >= (hw + 0.5) * (hw + 0.5))
                    return;
                dist = std::sqrt(cap2);
            }
        }
        put(row[x], arcColor, arcSolid, ramp(hw, dist));
    };
    for (int y = y0; y <= y1; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
        const double py = y + 0.5 - centre.y();
        const double outerSpan2 = outer * outer - py * py;
        if (outerSpan2 < 0)
            continue;
        // Pixel centres within the outer circle, widened by a pixel against rounding.
        const double reachX = std::sqrt(outerSpan2) + 1;
        const int left = std::max(x0, int(std::floor(centre.x() - reachX)));
        const int right = std::min(x1, int(std::ceil(centre.x() + reachX)));
        int holeLeft = right + 1;
        int holeRight = right;
        if (inner > 0 && inner * inner - py * py > 0) {
            // The hole is narrowed by a pixel so that rounding cannot skip a touched one. With the
            // centre at 50 and a half chord of 20, holeX is 19 and columns 31 to 68 are skipped,
            // their centres at most 18.5 away.
            const double holeX = std::sqrt(inner * inner - py * py) - 1;
            if (holeX > 0) {
                holeLeft = int(std::ceil(centre.x() - holeX));
                holeRight = int(std::floor(centre.x() + holeX)) - 1;
            }
        }
        for (int x = left; x <= right; ++x) {
            if (x >= holeLeft && x <= holeRight) {
                x = holeRight;
                continue;
            }
            shade(row, x, py);
        }
    }
}

// Works column by column, since a column's vertical extents serve all its rows and need computing
// once. The fill is a rounded shape of its own, starting at the track's left edge with the same
// radius; a narrow one gets tighter ends, so a fill 4 wide with radius 6 has an rx of 2.
void drawRoundedBar(QImage& image, const QRectF& track, double radius, const QColor& trackColor,
                    const QColor& fillColor, double fillWidth, const QRect& clip) {
    if (!usable(image) || !track.isValid())
        return;
    const QRect area = clip.isNull() ? image.rect() : clip & image.rect();
    const RoundedRect trackShape(track, radius);
    if (area.isEmpty() || trackShape.empty())
        return;
    const bool withFill = fillWidth > 0;  // not NaN
    // The upper limit keeps the rectangle finite when fillWidth is infinite. A fill wider than the
    // track is cut off by the track's own coverage.
    const RoundedRect fillShape(
        QRectF(track.left(), track.top(), withFill ? std::min(fillWidth, 1e9) : 0, track.height()),
        radius);
    const int x0 = std::max(area.left(), int(std::floor(track.left())));
    const int x1 = std::min(area.right(), int(std::ceil(track.right())));
    const int y0 = std::max(area.top(), int(std::floor(track.top())));
    const int y1 = std::min(area.bottom(), int(std::ceil(track.bottom())));
    const Premul trackPremul = premul(trackColor);
    const Premul fillPremul = premul(fillColor);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    ColumnProfile trackColumn;
    ColumnProfile fillColumn;
    for (int x = x0; x <= x1; ++x) {
        trackColumn.take(trackShape, x);
        const bool filled = withFill && x < fillShape.right;
        if (filled)
            fillColumn.take(fillShape, x);
        for (int y = y0; y <= y1; ++y) {
            QRgb& px = reinterpret_cast<QRgb*>(bits + y * stride)[x];
            const double t = trackColumn.coverage(y);
            if (t <= 0)
                continue;
            blend(px, trackPremul, float(t));
            // Multiplying by t confines the fill to the track: where the track covers half a
            // pixel, a fill covering all of it is blended at 0.5.
            if (filled)
                blend(px, fillPremul, float(fillColumn.coverage(y) * t));
        }
    }
}

// Paints the areas of all runs first, then the lines on top. Points in a run must be in ascending
// x, because the area pass only moves forward through the segments. A run of one point has no area
// but can leave a dot.
void drawSparkline(QImage& image, const QList<QPolygonF>& runs, double baselineY,
                   const SparklineStyle& style) {
    if (!usable(image))
        return;
    const int w = image.width();
    const int h = image.height();
    uchar* const bits = image.bits();  // detaches once, not per pixel
    const qsizetype stride = image.bytesPerLine();
    auto rowAt = [bits, stride](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    const Premul areaColor = premul(style.area);
    const Premul lineColor = premul(style.line);
    const double gradSpan = style.gradientBottom - style.gradientTop;
    auto areaOpacity = [&](double y) {
        const double t =
            gradSpan > 0 ? std::clamp((y - style.gradientTop) / gradSpan, 0.0, 1.0) : 0.0;
        return style.topOpacity + (style.bottomOpacity - style.topOpacity) * t;
    };

    // The area below each run, column by column, with a fractional top edge. Rows fully
    // covered take their colour from a table.
    std::vector<QRgb> rowColor(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rowColor[size_t(y)] = toPixel(areaColor, float(areaOpacity(y + 0.5)));
    for (const QPolygonF& run : runs) {
        if (run.size() < 2)
            continue;
        qsizetype seg = 0;
        const int cx0 = std::max(0, int(std::floor(run.first().x())));
        const int cx1 = std::min(w - 1, int(std::ceil(run.last().x())));
        for (int x = cx0; x <= cx1; ++x) {
            const double xc = x + 0.5;
            if (xc < run.first().x() || xc > run.last().x())
                continue;
            // Moves on to the segment holding this column's centre. seg is kept between columns,
            // so a run is walked once, and the bound leaves seg + 1 a valid index.
            while (seg + 2 < run.size() && run[seg + 1].x() < xc)
                ++seg;
            const QPointF& a = run[seg];
            const QPointF& b = run[seg + 1];
            const double t = b.x() > a.x() ? (xc - a.x()) / (b.x() - a.x()) : 0.0;
            const double yl = a.y() + (b.y() - a.y()) * t;
            const double top = std::max(0.0, std::min(yl, baselineY));
            const double bottom = std::min(double(h), std::max(yl, baselineY));
            for (int y = std::max(0, int(std::floor(top))); y < bottom && y < h; ++y) {
                // With top 3.25 and bottom 6, row 3 gets 0.75 and rows 4 and 5 get 1.
                const double cover = std::min(y + 1.0, bottom) - std::max(double(y), top);
                if (cover <= 0)
                    continue;
                QRgb& px = rowAt(y)[x];
                if (cover >= 1)
                    blendPixel(px, rowColor[size_t(y)]);
                else
                    blend(px, areaColor, float(cover * areaOpacity(y + 0.5)));
            }
        }
    }

    // The line: the nearest segment of each run decides a pixel's coverage.
    const double hw = style.lineWidth / 2;
    const double reach2 = (hw + 0.5) * (hw + 0.5);
    // Coverage is gathered for the whole image before the line's colour is laid down, keeping the
    // largest value per pixel. Blending segment by segment would apply the colour twice at joints,
    // where neighbouring segments overlap, and show as spots in a translucent line.
    std::vector<float> cover(static_cast<size_t>(w) * static_cast<size_t>(h), 0.f);
    int rowMin = h;
    int rowMax = -1;
    for (const QPolygonF& run : runs) {
        for (qsizetype i = 0; i < run.size(); ++i) {
            const QPointF& a = run[i];
            const QPointF& b = i + 1 < run.size() ? run[i + 1] : run[i];
            if (i + 1 == run.size() && run.size() > 1)
                break;  // the last point is covered by the segment ending in it
            // Rows the thick segment can reach, and in each row only the columns near the
            // part of the segment at that height (steep segments are narrow per row).
            const double reach = hw + 0.5;
            const int sy0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - reach)));
            const int sy1 = std::min(h - 1, int(std::ceil(std::max(a.y(), b.y()) + reach)));
            const double dx = b.x() - a.x();
            const double dy = b.y() - a.y();
            rowMin = std::min(rowMin, sy0);
            rowMax = std::max(rowMax, sy1);
            for (int y = sy0; y <= sy1; ++y) {
                const double yc = y + 0.5;
                double t0 = 0;
                double t1 = 1;
                if (dy != 0) {
                    // The stretch of the segment within reach of this row's centre, as fractions
                    // of its length. From (0, 0) to (10, 100) with reach 1.5 and yc 50.5, t runs
                    // from 0.49 to 0.52 and x from 4.9 to 5.2, so columns 3 to 7 are tested.
                    t0 = (yc - reach - a.y()) / dy;
                    t1 = (yc + reach - a.y()) / dy;
                    if (t0 > t1)
                        std::swap(t0, t1);
                    t0 = std::max(t0, 0.0);
                    t1 = std::min(t1, 1.0);
                    if (t0 > t1)
                        continue;
                } else if (std::abs(yc - a.y()) > reach) {
                    continue;
                }
                const double xa = a.x() + t0 * dx;
                const double xb = a.x() + t1 * dx;
                const int sx0 = std::max(0, int(std::floor(std::min(xa, xb) - reach)));
                const int sx1 = std::min(w - 1, int(std::ceil(std::max(xa, xb) + reach)));
                float* c = cover.data() + size_t(y) * size_t(w);
                for (int x = sx0; x <= sx1; ++x) {
                    const double d2 = distanceToSegment2(x + 0.5, yc, a, b);
                    if (d2 >= reach2)
                        continue;
                    const float v = ramp(hw, std::sqrt(d2));
                    if (v > c[x])
                        c[x] = v;
                }
            }
        }
    }
    // The two limits start out crossed, so without any segment nothing is blended.
    for (int y = std::max(0, rowMin); y <= rowMax; ++y) {
        QRgb* row = rowAt(y);
        const float* c = cover.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (c[x] > 0)
                blend(row[x], lineColor, c[x]);
        }
    }
}

// A repeated call with the same values keeps the stored pixels. The values are recorded before the
// validity check, so an unusable geometry leaves an empty list and draw then changes nothing.
void DashedRing::prepare(QSize size, QPointF centre, double radius, double lineWidth) {
    if (isPreparedFor(size, centre, radius, lineWidth))
        return;
    pixels_.clear();
    size_ = size;
    centre_ = centre;
    radius_ = radius;
    lineWidth_ = lineWidth;
    if (!(radius > 0) || !(lineWidth > 0) || size.isEmpty())
        return;
    const double half = lineWidth / 2;
    const double outer = radius + half + 0.5;
    const double inner = std::max(0.0, radius - half - 0.5);
    const int y0 = std::max(0, int(std::floor(centre.y() - outer)));
    const int y1 = std::min(size.height() - 1, int(std::ceil(centre.y() + outer)));
    auto take = [&](int x, int y) {
        const double dx = x + 0.5 - centre.x();
        const double dy = y + 0.5 - centre.y();
        const float across = ramp(half, std::abs(std::sqrt(dx * dx + dy * dy) - radius));
        if (across <= 0)
            return;
        // Clockwise from the rightmost point (y grows downwards).
        double angle = quickAtan2(dy, dx);
        if (angle < 0)
            angle += 2 * std::numbers::pi;
        pixels_.push_back(Pixel{x, y, across, float(angle * radius)});
    };
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - centre.y();
        if (std::abs(dy) > outer)
            continue;
        const double xo = std::sqrt(outer * outer - dy * dy);
        // Where the row misses the inner circle xi is 0; the left range then spans the whole row
        // and the right one stays empty.
        const double xi = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : 0.0;
        // Subtracting 0.5 turns a position into the index of the pixel centred there. With the
        // centre at 50, xo 20 and xi 15, the ranges are 29 to 35 and 64 to 70, and take drops
        // pixels without coverage.
        const int left0 = std::max(0, int(std::floor(centre.x() - xo - 0.5)));
        const int right1 = std::min(size.width() - 1, int(std::ceil(centre.x() + xo - 0.5)));
        const int right0 =
            xi > 0 ? std::min(right1, int(std::ceil(centre.x() - xi - 0.5))) : right1;
        const int left1 =
            xi > 0 ? std::max(right0 + 1, int(std::floor(centre.x() + xi - 0.5))) : right1 + 1;
        for (int x = left0; x <= right0; ++x)
            take(x, y);
        for (int x = left1; x <= right1; ++x)
            take(x, y);
    }
}

bool DashedRing::isPreparedFor(QSize size, QPointF centre, double radius, double lineWidth) const {
    return size == size_ && centre == centre_ && radius == radius_ && lineWidth == lineWidth_;
}

// Needs a prior prepare for this image size, and an under image of the same size and format. Each
// stored pixel is first copied from under, so repeated draws on one image replace the last dashes
// instead of piling up. Pixels that were not stored are left alone.
void DashedRing::draw(QImage& image, const QImage& under, double dash, double gap, double turn,
                      const QColor& color) const {
    if (!usable(image) || image.size() != size_ || under.size() != image.size() ||
        under.format() != image.format() || !(dash > 0) || !(gap >= 0) || !std::isfinite(turn))
        return;
    const double length = 2 * std::numbers::pi * radius_;
    const double period = dash + gap;
    // The length of dashes in [0, x) along the circle, for x within one turn.
    auto dashedUpTo = [&](double x) {
        x = std::clamp(x, 0.0, length);
        // With dash 6 and gap 4, x = 23 holds two whole periods and 3 more pixels of dash: 2 * 6 +
        // 3 = 15. At 18 the remainder of 8 is capped at the dash, giving 12.
        const double whole = std::floor(x / period);
        return whole * dash + std::min(x - whole * period, dash);
    };
    // The share of [a, b] (b - a at most one turn) inside a dash, the turn's seam included.
    auto dashedShare = [&](double a, double b) {
        double sum = 0;
        // A window reaching back past 0 takes its first part from the end of the turn. If the
        // circumference is no multiple of the period, the last period is cut short at this seam.
        if (a < 0) {
            sum += dashedUpTo(length) - dashedUpTo(a + length);
            a = 0;
        }
        if (b > length) {
            sum += dashedUpTo(b - length);
            b = length;
        }
        return sum + dashedUpTo(b) - dashedUpTo(a);
    };
    // The turn is in radians, and a positive one moves the dashes clockwise on screen.
    const double shift = std::fmod(turn, 2 * std::numbers::pi) * radius_;
    const Premul src = premul(color);
    uchar* const bits = image.bits();
    const uchar* const from = under.constBits();
    const qsizetype stride = image.bytesPerLine();
    const qsizetype fromStride = under.bytesPerLine();
    for (const Pixel& p : pixels_) {
        QRgb& px = reinterpret_cast<QRgb*>(bits + p.y * stride)[p.x];
        px = reinterpret_cast<const QRgb*>(from + p.y * fromStride)[p.x];
        double s = p.along - shift;
        // Brings s into one turn, from negative values too: with length 100, -20 becomes 80.
        // Pixels are stored only for a positive radius, so length is not 0 here.
        s -= length * std::floor(s / length);
        blend(px, src, p.across * float(dashedShare(s - 0.5, s + 0.5)));
    }
}

// Blends one colour per column through the mask, whose 8-bit values act as coverage: 128 gives
// about 0.5. columnColors needs at least one entry per image column, and extra ones have no
// effect. If formats, sizes or counts do not fit, nothing is drawn.
void tintMask(QImage& out, const QImage& alphaMask, const std::vector<QColor>& columnColors) {
    // An opaque picture blends the same way: its pixels keep their full alpha.
    const bool opaque = !out.isNull() && out.format() == QImage::Format_RGB32;
    if ((!usable(out) && !opaque) || alphaMask.format() != QImage::Format_Alpha8 ||
        alphaMask.size() != out.size() || columnColors.size() < size_t(out.width()))
        return;
    std::vector<Premul> cols(columnColors.size());
    for (size_t i = 0; i < cols.size(); ++i)
        cols[i] = premul(columnColors[i]);
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        const uchar* m = alphaMask.constScanLine(y);
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (m[x])
                blend(row[x], cols[size_t(x)], float(m[x]) / 255.f);
        }
    }
}

}  // namespace velnor::ui::raster
