#include "kit/FigureText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace velnor::ui {

namespace {

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Walks `text` as runs of other characters (each handed whole to `run`) and single digits.
template <typename Run, typename Digit>
void walkFigures(const QString& text, Run&& run, Digit&& digit) {
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (end || isDigit(text[i])) {
            if (runStart >= 0)
                run(text.mid(runStart, i - runStart));
            runStart = -1;
            if (!end)
                digit(text[i]);
        } else if (runStart < 0) {
            runStart = i;
        }
    }
}

}  // namespace

FigureMetrics::FigureMetrics(const QFont& font) : fm_(font) {
    const QFontMetricsF& fm = fm_;
    for (int d = 0; d < 10; ++d) {
        digitWidths_[d] = fm.horizontalAdvance(QChar(u'0' + d));
        digit_ = std::max(digit_, digitWidths_[d]);
    }
    for (double w : digitWidths_)
        equal_ = equal_ && std::abs(w - digit_) < 0.01;
    ascent_ = fm.ascent();
    descent_ = fm.descent();
}

double FigureMetrics::runWidth(const QString& run) const {
    for (const auto& [text, width] : runs_)
        if (text == run)
            return width;
    const double width = fm_.horizontalAdvance(run);
    // A handful is all a figure has; texts that keep changing are not kept.
    constexpr size_t kKeptRuns = 8;
    if (runs_.size() < kKeptRuns)
        runs_.emplace_back(run, width);
    return width;
}

double FigureMetrics::advance(QChar c) const {
    if (isDigit(c))
        return digit_;
    return runWidth(QString(c));
}

double FigureMetrics::width(const QString& text) const {
    // Figures do not kern: the digits' cells and the runs between them, each measured once.
    double w = 0;
    walkFigures(
        text, [&](const QString& run) { w += runWidth(run); }, [&](QChar) { w += digit_; });
    return w;
}

double FigureMetrics::glyphOffset(QChar c) const {
    if (!isDigit(c))
        return 0;
    return (digit_ - digitWidths_[c.unicode() - u'0']) / 2;
}

const FigureMetrics& figureMetrics(const QFont& font) {
    // Figures are measured and drawn on every change and every frame of a roll, in a handful of
    // fonts; measuring ten digits (and shaping the units) each time cost more than drawing them.
    // Most recently used first; per thread, as fonts may be measured off the main thread.
    constexpr size_t kKeptFonts = 12;
    thread_local std::vector<std::unique_ptr<std::pair<QFont, FigureMetrics>>> kept;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i]->first == font) {
            if (i > 0)
                std::rotate(kept.begin(), kept.begin() + i, kept.begin() + i + 1);
            return kept.front()->second;
        }
    }
    if (kept.size() == kKeptFonts)
        kept.pop_back();
    kept.insert(kept.begin(), std::make_unique<std::pair<QFont, FigureMetrics>>(font, font));
    return kept.front()->second;
}

double figureTextWidth(const QString& text, const QFont& font) {
    if (!hasFigureDigits(font))
        return QFontMetricsF(font).horizontalAdvance(text);
    return figureMetrics(font).width(text);
}

QString elideFigureText(const QString& text, const QFont& font, double width,
                        Qt::TextElideMode mode) {
    if (figureTextWidth(text, font) <= width)
        return text;
    const QFontMetricsF fm(font);
    if (!hasFigureDigits(font))
        return fm.elidedText(text, mode, width);
    // Qt cuts by its own advances, which give narrow digits less room than figures take: the
    // room handed to it shrinks by what the cut text still runs over.
    double room = width;
    QString shown = fm.elidedText(text, mode, room);
    for (int i = 0; i < 8 && !shown.isEmpty(); ++i) {
        const double over = figureTextWidth(shown, font) - width;
        if (over <= 0)
            return shown;
        room -= std::max(over, 0.5);
        shown = room > 0 ? fm.elidedText(text, mode, room) : QString();
    }
    return figureTextWidth(shown, font) <= width ? shown : QString();
}

namespace {

// Draws `text` from `baselineStart` with each digit in a cell of one advance.
void drawInCells(QPainter& p, const FigureMetrics& metrics, const QPointF& baselineStart,
                 const QString& text) {
    if (metrics.digitsAlreadyEqual()) {
        p.drawText(baselineStart, text);
        return;
    }
    // Runs of other characters in one go (they keep their shaping), each digit in its own cell.
    double x = baselineStart.x();
    walkFigures(
        text,
        [&](const QString& run) {
            p.drawText(QPointF(x, baselineStart.y()), run);
            x += metrics.width(run);
        },
        [&](QChar digit) {
            p.drawText(QPointF(x + metrics.glyphOffset(digit), baselineStart.y()), QString(digit));
            x += metrics.digitAdvance();
        });
}

}  // namespace

void drawFigureText(QPainter& p, const QPointF& baselineStart, const QString& text) {
    const QFont& font = p.font();
    if (!hasFigureDigits(font)) {
        p.drawText(baselineStart, text);
        return;
    }
    drawInCells(p, figureMetrics(font), baselineStart, text);
}

void drawFigureText(QPainter& p, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFont& font = p.font();
    if (!hasFigureDigits(font)) {
        p.drawText(box, int(alignment | Qt::TextSingleLine), text);
        return;
    }
    const FigureMetrics& metrics = figureMetrics(font);
    if (metrics.digitsAlreadyEqual()) {
        p.drawText(box, int(alignment | Qt::TextSingleLine), text);
        return;
    }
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
    drawInCells(p, metrics, QPointF(x, y + metrics.ascent()), text);
}

}  // namespace velnor::ui
