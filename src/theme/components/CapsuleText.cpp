/*
 * Fills a pill shape and draws one line of text over it, leaving the painter's antialiasing, pen,
 * brush and font changed for whatever the caller paints next.
 */
#include "theme/components/CapsuleText.h"

#include <QPainter>

#include "theme/components/FigureText.h"

namespace velnor::ui {

void paintCapsuleText(QPainter& p, const QRectF& capsule, const QColor& fill, const QColor& ink,
                      const QFont& font, const QString& text, const QRectF& textBox) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Half the height makes each end a semicircle: a capsule 20 high gets a radius of 10.
    const double radius = capsule.height() / 2;
    p.drawRoundedRect(capsule, radius, radius);
    p.setPen(ink);
    p.setFont(font);
    drawFigureText(p, textBox.isEmpty() ? capsule : textBox, Qt::AlignCenter, text);
}

}  // namespace velnor::ui
