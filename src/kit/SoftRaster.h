#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRect>
#include <vector>

namespace velnor::ui::raster {

// Small software rasterisers for the shapes the dashboard repaints every second. Qt's stroker
// and its span blending (which hands large span batches to a thread pool) cost far more than
// these few thousand pixels need; here each shape's coverage comes from its distance field, one
// pass over the pixels it can touch. Every function draws source-over into a premultiplied
// ARGB32 image; coordinates are in the image's pixels.

// A ring: the full circle as the track (flat), and over it the arc from 12 o'clock clockwise
// over `fraction` of the circle with round caps. The circle's centre line has radius `radius`.
// With a `clip`, only the pixels inside it are drawn (the others stay as they are).
void drawRing(QImage& image, QPointF centre, double radius, double lineWidth, const QColor& track,
              const QColor& arc, double fraction, const QRect& clip = QRect());

// A sparkline: each run of points (left to right) as a round-joined line of `lineWidth`, and
// below it an area from the line to `baselineY` filled with `area` whose opacity fades from
// `topOpacity` at `gradientTop` to `bottomOpacity` at `gradientBottom`.
struct SparklineStyle {
    QColor line;
    double lineWidth = 2;
    QColor area;
    double topOpacity = 0.22;
    double bottomOpacity = 0;
    double gradientTop = 0;
    double gradientBottom = 0;
};
void drawSparkline(QImage& image, const QList<QPolygonF>& runs, double baselineY,
                   const SparklineStyle& style);

// A level bar: the track, a rectangle whose corners are rounded by `radius` (as far as its size
// allows: a corner never reaches past half the width or half the height), and over it the fill,
// the same shape from the track's left edge `fillWidth` long, drawn only where the track is (a
// fill shorter than its height stays inside the track's rounded end). The fill's coverage is
// its own times the track's, the way a painter clipped to the track's outline draws it. A
// `fillWidth` that is not above 0 draws no fill. With a `clip`, only the pixels inside it are
// drawn. Coverage is each pixel's area inside the shape, so the picture matches a painter's
// anti-aliased rounded rectangles.
void drawRoundedBar(QImage& image, const QRectF& track, double radius, const QColor& trackColor,
                    const QColor& fillColor, double fillWidth, const QRect& clip = QRect());

// A dashed circle as a pen of `lineWidth` with flat caps strokes it: dashes of `dash` and gaps
// of `gap` measured along the circle of `radius` around `centre` from its rightmost point
// clockwise (the last dash cut short where the circle closes), the whole turned clockwise by
// `turn` radians. Each pixel's coverage is the product of its share across the line and its
// share along it inside a dash. The ring's pixels, their share across the line and their place
// along it are worked out once for an image size and circle (prepare); each draw then touches
// only them: each starts from `under`'s pixel (an image of the same size, so a ring drawn before
// is replaced, not added to) and gets the ring in `color` over it.
class DashedRing {
public:
    // Works out the ring's pixels for an image size and circle; nothing when they are worked out
    // for these already.
    void prepare(QSize size, QPointF centre, double radius, double lineWidth);
    bool isPreparedFor(QSize size, QPointF centre, double radius, double lineWidth) const;
    void draw(QImage& image, const QImage& under, double dash, double gap, double turn,
              const QColor& color) const;

private:
    struct Pixel {
        qint32 x, y;
        float across;
        float along;  // the place along the circle at no turn
    };
    std::vector<Pixel> pixels_;
    QSize size_;
    QPointF centre_;
    double radius_ = 0;
    double lineWidth_ = 0;
};

// Colours an alpha mask column by column: pixel (x, y) becomes columnColors[x] at the mask's
// coverage. `out` must have the mask's size (premultiplied, or opaque RGB32).
void tintMask(QImage& out, const QImage& alphaMask, const std::vector<QColor>& columnColors);

}  // namespace velnor::ui::raster
