/*
 * Measures and draws text in which each of the digits 0 to 9 takes the width of the widest one, so
 * a changing number does not shift what stands beside it. Switched-off kerning is the mark that
 * selects this: figureFont() sets it, hasFigureDigits() reads it, and a font with kerning goes
 * straight to Qt. Measuring and drawing split the text alike, into single digits and runs of other
 * characters, so a width from FigureMetrics::width() matches what drawFigureText() puts down.
 */
#include "theme/components/FigureText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace velnor::ui {

namespace {

// Accepts ASCII digits only, because glyphOffset() uses the distance from '0' as an index into the
// ten digitWidths_; digits of other scripts would index outside it.
bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

}  // namespace

QFont figureFont(QFont font) {
    font.setKerning(false);
    return font;
}

bool hasFigureDigits(const QFont& font) {
    return !font.kerning();
}

FigureMetrics::FigureMetrics(const QFont& font) : fm_(font) {
    const QFontMetricsF& fm = fm_;
    for (int d = 0; d < 10; ++d) {
        digitWidths_[d] = fm.horizontalAdvance(QChar(u'0' + d));
        digit_ = std::max(digit_, digitWidths_[d]);
    }
    // digit_ has to be the final maximum before this loop. Widths within 0.01 of it count as
    // equal, and then the text can be measured and drawn whole.
    for (double w : digitWidths_)
        equal_ = equal_ && std::abs(w - digit_) < 0.01;
    ascent_ = fm.ascent();
    descent_ = fm.descent();
}

double FigureMetrics::advance(QChar c) const {
    if (isDigit(c))
        return digit_;
    return fm_.horizontalAdvance(c);
}

double FigureMetrics::width(const QString& text) const {
    const QFontMetricsF& fm = fm_;
    if (equal_)
        return fm.horizontalAdvance(text);
    double w = 0;
    qsizetype runStart = -1;
    // Runs one step past the last character so that a run reaching the end is still added. "4.5"
    // adds a cell, opens a run at the point, adds that run and a second cell, then ends with no
    // run open.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (end || isDigit(text[i])) {
            if (runStart >= 0)
                w += fm.horizontalAdvance(text.mid(runStart, i - runStart));
            runStart = -1;
            if (!end)
                w += digit_;
        } else if (runStart < 0) {
            runStart = i;
        }
    }
    return w;
}

double FigureMetrics::glyphOffset(QChar c) const {
    if (!isDigit(c))
        return 0;
    // Half of the spare room goes on each side: a digit 6 wide in a cell of 10 starts 2 to the
    // right.
    return (digit_ - digitWidths_[c.unicode() - u'0']) / 2;
}

double figureTextWidth(const QString& text, const QFont& font) {
    if (!hasFigureDigits(font))
        return QFontMetricsF(font).horizontalAdvance(text);
    return FigureMetrics(font).width(text);
}

void drawFigureText(QPainter& p, const QPointF& baselineStart, const QString& text) {
    const QFont& font = p.font();
    if (!hasFigureDigits(font)) {
        p.drawText(baselineStart, text);
        return;
    }
    const FigureMetrics metrics(font);
    if (metrics.digitsAlreadyEqual()) {
        p.drawText(baselineStart, text);
        return;
    }
    // Runs of other characters in one go (they keep their shaping), each digit in its own cell.
    const QFontMetricsF fm(font);
    double x = baselineStart.x();
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (end || isDigit(text[i])) {
            if (runStart >= 0) {
                const QString run = text.mid(runStart, i - runStart);
                p.drawText(QPointF(x, baselineStart.y()), run);
                x += fm.horizontalAdvance(run);
            }
            runStart = -1;
            if (!end) {
                p.drawText(QPointF(x + metrics.glyphOffset(text[i]), baselineStart.y()),
                           QString(text[i]));
                x += metrics.digitAdvance();
            }
        } else if (runStart < 0) {
            runStart = i;
        }
    }
}

void drawFigureText(QPainter& p, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFont& font = p.font();
    if (!hasFigureDigits(font) || FigureMetrics(font).digitsAlreadyEqual()) {
        p.drawText(box, int(alignment | Qt::TextSingleLine), text);
        return;
    }
    const FigureMetrics metrics(font);
    const double width = metrics.width(text);
    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    double y = box.top() + (box.height() - metrics.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = box.top();
    else if (alignment & Qt::AlignBottom)
        y = box.bottom() - metrics.height();
    drawFigureText(p, QPointF(x, y + metrics.ascent()), text);
}

}  // namespace velnor::ui
