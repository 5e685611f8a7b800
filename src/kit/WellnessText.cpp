/*
 * Draws a short text in one line or a few, and measures it with the same line breaking that paints
 * it, so the height a layout reserves matches what appears. Size hints, height queries and
 * painting go through lay(), which keeps the results for a few recent widths and hands back a
 * reference that lasts until the next call. Beneath it, layFresh() picks a font size and layAt()
 * breaks the text in that font. With a cross-fade set, the outgoing text is kept beside the new
 * one and both are painted until the spring arrives.
 */
#include "kit/WellnessText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/TextColors.h"

namespace velnor::ui {

WellnessText::WellnessText(const QFont& font, theme::ColorPair color, int maxLines, QWidget* parent)
    : QWidget(parent), font_(font), color_(color), maxLines_(std::max(1, maxLines)) {
    QSizePolicy policy(maxLines_ > 1 ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                       QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WellnessText::setText(const QString& text) {
    if (text == text_)
        return;
    // A fade needs an old text to fade from and a visible widget to show it; otherwise the new
    // text replaces the old one at once.
    if (fade_ && isVisible() && !reduceMotion(*this) && !text_.isEmpty()) {
        previous_ = text_;
        text_ = text;
        fade_->jumpTo(0);
        fade_->animateTo(1);
    } else {
        text_ = text;
        previous_.clear();
    }
    laid_.clear();
    updateGeometry();
    update();
}

// Each size is a copy of the base font with its own pixel size. Kept layouts were broken in the
// former fonts, so they are dropped.
void WellnessText::setShrinkSizes(const std::vector<int>& sizes) {
    shrinkFonts_.clear();
    for (int px : sizes) {
        QFont font = font_;
        font.setPixelSize(px);
        shrinkFonts_.push_back(font);
    }
    laid_.clear();
}

void WellnessText::setCrossFade(SpringParams spring) {
    fade_ = new SpringAnimation(
        spring,
        [this](double) {
            // On arrival the old text goes, and paintEvent draws the new one at full strength.
            if (fade_->value() >= 1)
                previous_.clear();
            update();
        },
        this);
    fade_->jumpTo(1);
}

int WellnessText::heightForWidth(int width) const {
    const Laid& laid = lay(text_, width);
    // An empty text still takes one line. Two lines of 16.5 give 33, three give 49.5, rounded up
    // to 50.
    return int(std::ceil(laid.lineHeight * std::max<qsizetype>(1, laid.lines.size())));
}

QSize WellnessText::sizeHint() const {
    const int natural = naturalWidth();
    const int w = maxLines_ > 1 ? std::min(natural, 360) : natural;
    return QSize(w, heightForWidth(w));
}

QSize WellnessText::minimumSizeHint() const {
    const int w = maxLines_ > 1 ? std::min(naturalWidth(), 80) : naturalWidth();
    return QSize(w, heightForWidth(w));
}

void WellnessText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Clamped because the value serves as an opacity. At 0.25 the old text is drawn at 0.75 and
    // the new one at 0.25.
    const double t = fade_ ? std::clamp(fade_->value(), 0.0, 1.0) : 1.0;
    // The old text is laid out outside the cache, which belongs to one text at a time and would be
    // emptied by the switch.
    if (!previous_.isEmpty() && t < 1)
        paintText(p, lay(previous_, width(), false), 1 - t);
    paintText(p, lay(text_, width()), previous_.isEmpty() ? 1.0 : t);
}

void WellnessText::hideEvent(QHideEvent* event) {
    if (fade_)
        fade_->finishNow();
    QWidget::hideEvent(event);
}

int WellnessText::naturalWidth() const {
    return int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_)));
}

WellnessText::Laid WellnessText::layAt(const QString& text, const QFont& font, int width,
                                       bool anywhere, bool* fits) const {
    Laid laid;
    laid.font = font;
    const QFontMetricsF fm(font);
    laid.lineHeight = fm.lineSpacing();
    laid.ascent = fm.ascent();
    if (maxLines_ == 1) {
        const bool whole = fm.horizontalAdvance(text) <= width;
        laid.lines << (whole ? text : fm.elidedText(text, Qt::ElideRight, width));
        if (fits)
            *fits = whole;
        return laid;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans;
    bool overflow = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        // With word wrapping alone, a word too long for the line runs past it; half a pixel of
        // excess is tolerated as rounding.
        if (line.naturalTextWidth() > width + 0.5)
            overflow = true;
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (fits)
        *fits = !overflow && int(spans.size()) <= maxLines_;
    const int shown = std::min<int>(int(spans.size()), maxLines_);
    for (int i = 0; i < shown; ++i) {
        if (i == maxLines_ - 1 && int(spans.size()) > maxLines_) {
            // The last line takes everything from its own start, with line breaks folded into
            // spaces, so the ellipsis stands for all that was cut.
            const QString rest = text.mid(spans[i].first).simplified();
            laid.lines << fm.elidedText(rest, Qt::ElideRight, width);
        } else {
            laid.lines << text.mid(spans[i].first, spans[i].second).trimmed();
        }
    }
    return laid;
}

WellnessText::Laid WellnessText::layFresh(const QString& text, int width) const {
    if (shrinkFonts_.empty())
        return layAt(text, font_, width, true, nullptr);
    // The first size that fits without splitting a word wins, so the order of the list matters. If
    // none does, the last size is used with splitting and an ellipsis allowed.
    for (const QFont& font : shrinkFonts_) {
        bool fits = false;
        Laid laid = layAt(text, font, width, false, &fits);
        if (fits)
            return laid;
    }
    return layAt(text, shrinkFonts_.back(), width, true, nullptr);
}

const WellnessText::Laid& WellnessText::lay(const QString& text, int width, bool cached) const {
    if (!cached) {
        scratch_ = layFresh(text, width);
        return scratch_;
    }
    if (laidText_ != text) {
        laidText_ = text;
        laid_.clear();
    }
    for (const auto& [w, laid] : laid_)
        if (w == width)
            return laid;
    // A layout asks for the height at a few widths in turn (its minimum, its hint, the width it
    // gives): each is laid out once for a text.
    if (laid_.size() == kLaidWidths)
        laid_.erase(laid_.begin());
    // The cache holds layouts for four widths; a fifth pushes out the one laid out earliest.
    laid_.emplace_back(width, layFresh(text, width));
    return laid_.back().second;
}

void WellnessText::paintText(QPainter& p, const Laid& laid, double opacity) {
    if (opacity <= 0)
        return;
    p.setPen(textColor(*this, color_, opacity, laid.font));
    p.setFont(laid.font);
    double y = laid.ascent;
    for (const QString& line : laid.lines) {
        p.drawText(QPointF(0, y), line);
        y += laid.lineHeight;
    }
}

}  // namespace velnor::ui
