#pragma once

// Figures: text whose digits all take one advance, so that "1" and "8" need the same room and a
// changing number never pushes its neighbours about. Qt has no switch for a font's tabular forms,
// so the kit places each digit itself, centred in a cell as wide as the font's widest digit.
//
// Which fonts ask for figures is said here alone: figureFont() marks a font, hasFigureDigits()
// reads the mark, and every text painter of the kit (drawFigureText, figureTextWidth, the text
// views, the rolling figure) asks hasFigureDigits() and lays a font so marked out in equal-width
// digits. Qt 6.4 keeps no property of our own in a QFont, so the mark is a setting figures never
// need: kerning, turned off (kFigureMarkKerning). Nothing else reads or sets a font's kerning.

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <utility>
#include <vector>

class QPainter;

namespace velnor::ui {

// The kerning of a font marked for figures; a font with any other asks for its own digits.
inline constexpr bool kFigureMarkKerning = false;

// `font` marked for equal-width digits.
inline QFont figureFont(QFont font) {
    font.setKerning(kFigureMarkKerning);
    return font;
}
// Whether `font` carries the mark of figureFont().
inline bool hasFigureDigits(const QFont& font) {
    return font.kerning() == kFigureMarkKerning;
}

// The advances of one font's characters as figures are laid out: every digit as wide as the
// widest, every other character its own width, no kerning.
class FigureMetrics {
public:
    explicit FigureMetrics(const QFont& font);

    double digitAdvance() const { return digit_; }
    // Whether the font's digits are of one width already (one drawText call draws them right).
    bool digitsAlreadyEqual() const { return equal_; }
    double advance(QChar c) const;
    double width(const QString& text) const;
    // The ink of `c` placed in its cell: the offset from the cell's left edge to the glyph's
    // origin (half the room a narrow digit leaves).
    double glyphOffset(QChar c) const;
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    double height() const { return ascent_ + descent_; }

private:
    // The width of a run of characters other than digits, measured once: a figure's units and
    // signs come back on every change.
    double runWidth(const QString& run) const;

    QFontMetricsF fm_;
    mutable std::vector<std::pair<QString, double>> runs_;
    double digit_ = 0;
    double digitWidths_[10] = {};
    bool equal_ = true;
    double ascent_ = 0;
    double descent_ = 0;
};

// The metrics of `font`, measured once and kept while the font is among the last few used.
const FigureMetrics& figureMetrics(const QFont& font);

// The width `text` takes in `font`: as figures when the font asks for them, else as Qt lays it.
double figureTextWidth(const QString& text, const QFont& font);

// `text` cut with an ellipsis (where `mode` says) to fit `width` in `font` as figureTextWidth
// measures it; the text itself when it fits.
QString elideFigureText(const QString& text, const QFont& font, double width,
                        Qt::TextElideMode mode = Qt::ElideRight);

// Draws `text` in the painter's font from the left end of its baseline: digits in equal cells
// when the font asks for figures, else plain.
void drawFigureText(QPainter& p, const QPointF& baselineStart, const QString& text);

// Draws one line of `text` in the painter's font inside `box`, aligned as `alignment` says
// (vertically centred unless told otherwise), like QPainter::drawText with a single line.
void drawFigureText(QPainter& p, const QRectF& box, Qt::Alignment alignment, const QString& text);

}  // namespace velnor::ui
