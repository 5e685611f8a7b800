#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace velnor::ui {

// Paints a capsule (ends fully rounded) over `capsule` in `fill`, and `text` on one line in
// `ink`, centred in `textBox` (the whole capsule when left empty). The text is drawn as given
// (a font made with figures sets its digits at one advance): cutting it to fit is the caller's
// choice.
void paintCapsuleText(QPainter& p, const QRectF& capsule, const QColor& fill, const QColor& ink,
                      const QFont& font, const QString& text, const QRectF& textBox = {});

}  // namespace velnor::ui
