/*
 * Strokes a focus outline in the widget's highlight colour just inside a given shape, and restores
 * the painter's state afterwards.
 */
#include "theme/components/FocusRing.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace velnor::ui {

QPen accentFocusPen(const QWidget& widget) {
    QColor ring = widget.palette().color(QPalette::Highlight);
    ring.setAlphaF(0.6f);
    return QPen(ring, 2);
}

void paintAccentFocusRing(QPainter& p, const QRectF& shape, double radius, const QWidget& widget,
                          bool onFill) {
    if (!widget.hasFocus())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The ring's two pixels lie on the outline's first two pixels inside the widget.
    const QRectF ring = shape.adjusted(1, 1, -1, -1);
    if (onFill) {
        // Centred 2.75 inside the shape and 1.5 wide, this line covers 2 to 3.5, starting exactly
        // where the ring, which covers 0 to 2, ends.
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
        const double r = std::max(0.0, radius - 2.5);
        p.drawRoundedRect(shape.adjusted(2.75, 2.75, -2.75, -2.75), r, r);
    }
    p.setPen(accentFocusPen(widget));
    const double r = std::max(0.0, radius - 1);
    p.drawRoundedRect(ring, r, r);
    p.restore();
}

}  // namespace velnor::ui
