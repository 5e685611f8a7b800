/*
 * Draws a rounded capsule with one line of text; the tinted form works out fill and ink from one
 * colour pair and passes them to the plain form.
 */
#include "kit/CapsuleText.h"

#include <QPainter>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"

namespace velnor::ui {

void paintCapsuleText(QPainter& p, const QRectF& capsule, const QColor& fill, const QColor& ink,
                      const QFont& font, const QString& text, const QRectF& textBox) {
    // The painter keeps the hint, pen, brush and font set here, as nothing is saved or restored.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const double radius = capsule.height() / 2;
    p.drawRoundedRect(capsule, radius, radius);
    p.setPen(ink);
    p.setFont(font);
    drawFigureText(p, textBox.isEmpty() ? capsule : textBox, Qt::AlignCenter, text);
}

void paintTintedCapsule(QPainter& p, const QWidget& widget, const QRectF& capsule,
                        const theme::ColorPair& color, double fillOpacity, const QFont& font,
                        const QString& text, const std::optional<theme::ColorPair>& surface) {
    // The same opacity goes to the fill and the ink, so the text colour suits the tint as painted.
    paintCapsuleText(p, capsule, resolveColor(widget, color, fillOpacity),
                     textColorOnTint(widget, color, color, fillOpacity, font, surface), font, text);
}

}  // namespace velnor::ui
