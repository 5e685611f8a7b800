/*
 * Breaks text into lines and builds a widget on it that measures, sizes and paints wrapped text.
 * Two modes run through the class: eliding works on separate lines from wrapLines(), while
 * clipping lets the painter flow one block and cuts it at the widget's edge; measuring and
 * painting must take the same branch to agree. Heights are remembered by width alone, so a change
 * to the text, font, line limits or overflow mode has to empty that store, which relayout() and
 * setText() do.
 */
#include "kit/WrappingText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"

namespace velnor::ui {

QStringList wrapLines(const QString& text, const QFont& font, double width,
                      const LineBreaking& breaking) {
    QStringList lines;
    if (text.isEmpty() || width < 1)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(breaking.breakLongWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                               : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 2, this is true once one line is stored (1 + 1 = 2). The line is cut
        // only if text remains after it; a text that ends there is added whole.
        const bool last = breaking.maxLines > 0 && lines.size() + 1 == breaking.maxLines;
        if (last && line.textStart() + line.textLength() < text.size()) {
            // The last line allowed takes all the rest, cut to fit.
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(),
                                                        Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

WrappingText::WrappingText(const QString& text, const QFont& font, const theme::ColorPair& color,
                           QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void WrappingText::relayout() {
    heights_.clear();
    updateGeometry();
    update();
}

void WrappingText::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text);
    // The heights belong to the old text and go even with a stable frame; only the request to the
    // surrounding layout is skipped.
    heights_.clear();
    if (!stableFrame_)
        updateGeometry();
    update();
}

void WrappingText::setColor(const theme::ColorPair& color) {
    // The same pair still has work to do while a colour source is set, since the source would go
    // on overriding it.
    if (color_ == color && !source_)
        return;
    color_ = color;
    source_ = {};
    update();
}

void WrappingText::setColorSource(ColorSource source) {
    source_ = std::move(source);
    update();
}

void WrappingText::setTracking(double pixels) {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    // Setting the font raises a font change, and changeEvent() then drops the measured heights.
    setFont(f);
}

void WrappingText::setMaxLines(int lines) {
    if (breaking_.maxLines == lines)
        return;
    breaking_.maxLines = lines;
    relayout();
}

void WrappingText::setReservedLines(int lines) {
    if (reservedLines_ == lines)
        return;
    reservedLines_ = lines;
    relayout();
}

void WrappingText::setBreakLongWords(bool on) {
    if (breaking_.breakLongWords == on)
        return;
    breaking_.breakLongWords = on;
    relayout();
}

void WrappingText::setOverflow(Overflow overflow) {
    if (overflow_ == overflow)
        return;
    overflow_ = overflow;
    relayout();
}

void WrappingText::setWidthCap(int pixels) {
    if (widthCap_ == pixels)
        return;
    widthCap_ = pixels;
    // The cap changes the width asked for, not the height at a given width, so the measured
    // heights stay valid.
    updateGeometry();
}

void WrappingText::setMinimumTextWidth(int pixels) {
    if (minimumWidth_ == pixels)
        return;
    minimumWidth_ = pixels;
    updateGeometry();
}

void WrappingText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QStringList WrappingText::linesFor(int width) const {
    // Breaking only between words, even no room holds a line for each word.
    if (!breaking_.breakLongWords)
        width = std::max(1, width);
    return wrapLines(text_, font(), width, breaking_);
}

int WrappingText::measureHeight(int width) const {
    const QFontMetricsF fm(font());
    if (overflow_ == Overflow::clip) {
        // The box is practically bottomless, so the block is measured at its full height before
        // the limit applies.
        const QRectF box = fm.boundingRect(QRectF(0, 0, std::max(1, width), 1e6),
                                           Qt::TextWordWrap | Qt::AlignLeft, text_);
        double height = box.height();
        if (breaking_.maxLines > 0)
            height = std::min(height, breaking_.maxLines * fm.lineSpacing());
        // The reserve is applied after the limit and wins over it. With lines of 16, a block of 80
        // limited to 3 lines becomes 48, but 4 reserved lines raise it to 64.
        height = std::max({height, fm.height(), reservedLines_ * fm.lineSpacing()});
        return int(std::ceil(height));
    }
    // Two lines of text with three reserved measure as three; an empty text with none reserved
    // still measures as one.
    const int lines = std::max({int(linesFor(width).size()), reservedLines_, 1});
    return int(std::ceil(lines * fm.lineSpacing()));
}

int WrappingText::heightForWidth(int width) const {
    for (const auto& [w, h] : heights_)
        if (w == width)
            return h;
    const int result = measureHeight(width);
    // Layouts ask at a few widths in turn (the natural one, the column's): keep the last few.
    if (heights_.size() >= 4)
        heights_.erase(heights_.begin());
    heights_.emplace_back(width, result);
    return result;
}

QSize WrappingText::sizeHint() const {
    const double advance = figureTextWidth(text_, font());
    // Lines laid out one by one keep a pixel spare so the text fits at its own width; a block
    // is measured by the painter that draws it.
    int width = int(std::ceil(advance)) + (overflow_ == Overflow::elide ? 1 : 0);
    if (widthCap_ > 0)
        width = std::min(width, widthCap_);
    return QSize(width, heightForWidth(width));
}

QSize WrappingText::minimumSizeHint() const {
    const QFontMetricsF fm(font());
    // A clipped text may be squeezed to a single line, whatever its reserve; an elided one holds
    // on to its reserved lines.
    if (overflow_ == Overflow::clip)
        return QSize(minimumWidth_, int(std::ceil(fm.height())));
    const int lines = std::max(1, reservedLines_);
    return QSize(minimumWidth_, int(std::ceil(lines * fm.lineSpacing())));
}

void WrappingText::changeEvent(QEvent* event) {
    // Catches font changes from any route, not just this class's setters, because measured heights
    // depend on the font.
    if (event->type() == QEvent::FontChange)
        relayout();
    QWidget::changeEvent(event);
}

QColor WrappingText::textColor() const {
    // Status and accent colours are drawn in their readable text form.
    return source_ ? source_() : ui::textColor(*this, color_, font());
}

void WrappingText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(textColor());
    p.setFont(font());
    // The vertical part of the alignment is dropped here: a clipped block starts at the top, and
    // separate lines take theirs from lineBox_.
    const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
    if (overflow_ == Overflow::clip) {
        p.setClipRect(rect());
        p.drawText(QRectF(rect()), int(horizontal | Qt::AlignTop) | Qt::TextWordWrap, text_);
        return;
    }
    const double lineSpacing = QFontMetricsF(font()).lineSpacing();
    double y = 0;
    // The lines are broken again at the actual width for each paint. Stepping by the line spacing
    // matches measureHeight(), so lines of 16.5 start at 0, 16.5 and 33.
    for (const QString& line : linesFor(width())) {
        drawFigureText(p, QRectF(0, y, width(), lineSpacing), horizontal | lineBox_, line);
        y += lineSpacing;
    }
}

}  // namespace velnor::ui
