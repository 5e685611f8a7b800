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

// Colours an alpha mask column by column: pixel (x, y) becomes columnColors[x] at the mask's
// coverage. `out` must have the mask's size.
void tintMask(QImage& out, const QImage& alphaMask, const std::vector<QColor>& columnColors);

}  // namespace velnor::ui::raster
