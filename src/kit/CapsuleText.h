#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>

#include "theme/Color.h"

class QPainter;
class QWidget;

namespace velnor::ui {

// Paints a capsule (ends fully rounded) over `capsule` in `fill`, and `text` on one line in
// `ink`, centred in `textBox` (the whole capsule when left empty). The text is drawn as given
// (a font made with figures sets its digits at one advance): cutting it to fit is the caller's
// choice.
void paintCapsuleText(QPainter& p, const QRectF& capsule, const QColor& fill, const QColor& ink,
                      const QFont& font, const QString& text, const QRectF& textBox = {});

// A word on a tint of its own colour (a badge, a chip, a state capsule): the capsule in `color` at
// `fillOpacity`, the word in `color`'s readable form on what that tint makes of `surface` (the
// card, without one).
void paintTintedCapsule(QPainter& p, const QWidget& widget, const QRectF& capsule,
                        const theme::ColorPair& color, double fillOpacity, const QFont& font,
                        const QString& text,
                        const std::optional<theme::ColorPair>& surface = std::nullopt);

}  // namespace velnor::ui
