#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "engine/Stats.h"
#include "kit/PixelRatio.h"
#include "kit/Spring.h"
#include "theme/Color.h"

namespace velnor::ui {

// A fraction clamped to 0...1; not-a-number counts as 0.
double clampFraction(double value);
// The processor ring's fraction: user + system, clamped.
double cpuRingFraction(double user, double system);
// The memory ring's fraction: used over total, clamped; 0 when the total is 0.
double memoryRingFraction(const engine::MemoryStats& memory);
// The circle a ring strokes in `bounds`: the largest centred square, shrunk by half the line
// width so the stroke (centred on the circle) stays inside.
QRectF ringCircleRect(const QRectF& bounds, double lineWidth);

// The box (in the coordinates of `bounds`, the gauge's rectangle) holding every pixel that differs
// between the rings drawn for fractions `a` and `b`: the arc between them, round caps and edge
// shading included.
QRect ringArcChangeRect(const QRectF& bounds, double lineWidth, double a, double b);

// The shared ring gauge: a faint full-circle track and, above it, an arc from 12 o'clock
// clockwise over the shown fraction. A new fraction moves the arc's end with a critically damped
// spring of response 0.5 s (or the one setSpring gives); it jumps instead under reduce motion,
// while the ring is off screen, when the arc's end would travel less than a pixel, and from or to
// an undefined figure. Each frame draws and repaints only the box around the part of the arc that
// changed, over the track drawn once.
class RingGauge : public QWidget {
    Q_OBJECT
public:
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    const theme::ColorPair& color() const { return color_; }
    void setColor(const theme::ColorPair& color);
    // The spring a new fraction moves the arc with.
    void setSpring(SpringParams spring);

    // The plain colour the ring sits on (a card's fill), or none. With one, the ring paints it
    // under itself and counts as opaque, so that a frame of the moving arc repaints the ring
    // alone rather than every widget beneath it.
    void setBackdrop(std::optional<theme::ColorPair> backdrop);
    const std::optional<theme::ColorPair>& backdrop() const { return backdrop_; }

    // The fraction the ring shows once settled, and the one drawn right now.
    double fraction() const { return fraction_; }
    double displayedFraction() const;

    QSize sizeHint() const override { return QSize(64, 64); }

protected:
    RingGauge(double fraction, double lineWidth, const theme::ColorPair& color, QWidget* parent);
    void setFraction(double fraction);
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The fraction as drawn: rounded to steps of a quarter pixel along the circle.
    double drawnFraction(double fraction) const;
    // The circle's length in device pixels (kept until the size, line or pixel ratio changes).
    double circumference() const;
    void forgetGeometry();
    // The box (widget coordinates) holding every pixel that differs between the arcs drawn for
    // fractions `a` and `b`, round caps and edge shading included.
    QRect arcChangeRect(double a, double b) const;

    double fraction_;
    // The figure as given, before clamping (not-a-number included).
    double given_;
    double lineWidth_;
    theme::ColorPair color_;
    std::optional<theme::ColorPair> backdrop_;
    SpringAnimation* animation_;
    mutable double circumference_ = -1;
    RememberedPixelRatio pixelRatio_;
    mutable QSize circleSize_;
    // The last picture and what it was drawn from; repaints with the same inputs only blit it.
    QImage cache_;
    // The track alone, the picture every arc is drawn over.
    QImage track_;
    struct CacheKey {
        QSize pixels;
        double lineWidth = -1;
        QRgb track = 0;
        QRgb arc = 0;
        double fraction = -1;
        bool operator==(const CacheKey&) const = default;
    } cacheKey_;
};

// A ring of one value, with any view centred in it as its label.
class MeterRing : public RingGauge {
    Q_OBJECT
public:
    MeterRing(double value, double lineWidth, const theme::ColorPair& color,
              QWidget* label = nullptr, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    // The view in the middle (owned by the ring); replaces the previous one.
    QWidget* label() const { return label_; }
    void setLabel(QWidget* label);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabel();

    double value_;
    QPointer<QWidget> label_;
};

// The processor's user + system share as a ring.
class CPURing : public RingGauge {
    Q_OBJECT
public:
    CPURing(double user, double system, const theme::ColorPair& color, double lineWidth,
            QWidget* parent = nullptr);
    void setUsage(double user, double system);
};

// The used share of memory as a ring.
class MemoryRing : public RingGauge {
    Q_OBJECT
public:
    MemoryRing(const engine::MemoryStats& memory, const theme::ColorPair& color, double lineWidth,
               QWidget* parent = nullptr);
    void setMemory(const engine::MemoryStats& memory);
};

}  // namespace velnor::ui
