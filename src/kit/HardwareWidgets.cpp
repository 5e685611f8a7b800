/*
 * Draws the text runs, symbols, badges, separators and page background of the hardware pages. A
 * widget that takes a tint keeps it unresolved and turns it into a colour while painting, reading
 * the theme and the widget's appearance at that moment. Single lines of text share one route: the
 * font shrinks in whole pixels down to a floor, and what is still too wide is cut with that same
 * font. Selectable text comes in two forms, a label that refits itself on each resize and a
 * painted text that makes its label on the first mouse press. Theme pointers are kept but not
 * owned, so the theme has to outlive the widgets that hold it.
 */
#include "kit/HardwareWidgets.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "kit/CapsuleText.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "theme/Contrast.h"
#include "theme/ThemeService.h"

namespace velnor::ui::hw {

namespace font {
// Rounds to a whole pixel size of at least 1, since Qt rejects a pixel size of zero or less. A
// letter spacing of 0 leaves the font's own spacing setting untouched.
QFont make(double px, QFont::Weight weight, double letterSpacing, bool rounded) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setWeight(weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    if (rounded)
        f.setStyleHint(QFont::SansSerif);
    return f;
}
}  // namespace font

namespace {

// Rounds down so the result is never larger than the scale asks for: 13 px at 0.8 is 10.4 and
// gives 10. A font set in points reports a pixel size of -1, so 12 stands in for it.
QFont scaled(const QFont& base, double scale) {
    QFont f = base;
    const int px = base.pixelSize() > 0 ? base.pixelSize() : 12;
    f.setPixelSize(std::max(1, int(std::floor(px * scale))));
    return f;
}

// The font that fits `text` into `width`: the base font, shrunk no further than `minimumScale`.
QFont fittedFont(const QFont& base, const QString& text, double width, double minimumScale) {
    // Measured as drawn: a font with figures sets its digits at one advance.
    const double natural = figureTextWidth(text, base);
    // The base font is kept when the text fits or no shrinking is allowed; a natural width of 0
    // also stops here, before it could become the divisor below.
    if (natural <= width || minimumScale >= 1 || natural <= 0)
        return base;
    const double scale = std::max(minimumScale, width / natural);
    // The first guess assumes that width grows in step with size. A 15 px text 120 wide in a space
    // of 100 with a minimum of 0.6 gets the scale 0.833, so 12 px, and the floor is 9 px.
    QFont f = scaled(base, scale);
    // Whole pixel sizes: step down until it fits or the floor is reached.
    const int floorPx = std::max(1, int(std::floor(base.pixelSize() * minimumScale)));
    // Advances don't scale exactly with the pixel size, so the guess is measured again and lowered
    // while it is too wide. At the floor the text may still not fit; callers cut it afterwards.
    while (f.pixelSize() > floorPx && figureTextWidth(text, f) > width)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

}  // namespace

// Looks the colour up anew on each call and hands back through `extra` a factor the caller must
// multiply into the opacity. It is 1 except for tertiary, which is the secondary colour at 60 %.
theme::ColorPair Tint::pair(const theme::ThemeService* theme, double* extra) const {
    *extra = 1;
    switch (kind) {
        case Kind::themeKey:
            return themeColor(theme, key);
        case Kind::primary:
            return primaryLabelColor();
        case Kind::secondary:
            return secondaryLabelColor();
        case Kind::tertiary:
            *extra = 0.6;
            return secondaryLabelColor();
        case Kind::fixed:
            break;
    }
    return fixed;
}

// The two opacities multiply: a tertiary tint set to opacity 0.5 is drawn at 0.5 * 0.6 = 0.3.
QColor Tint::resolve(const QWidget& widget, const theme::ThemeService* theme) const {
    double extra = 1;
    const theme::ColorPair p = pair(theme, &extra);
    return resolveColor(widget, p, opacity * extra);
}

QColor Tint::resolveText(const QWidget& widget, const theme::ThemeService* theme, const QFont& font,
                         const std::optional<theme::ColorPair>& backdrop) const {
    double extra = 1;
    const theme::ColorPair p = pair(theme, &extra);
    return textColor(widget, p, opacity * extra, font, backdrop);
}

// Works out the backdrop first, by laying the tint over the surface at its own opacity times
// `fillOpacity`, then picks the text colour against that mix. The text itself keeps the tint's
// opacity without the fill factor.
QColor Tint::resolveTextOnOwnTint(const QWidget& widget, const theme::ThemeService* theme,
                                  const QFont& font, double fillOpacity,
                                  const std::optional<theme::ColorPair>& surface) const {
    double extra = 1;
    const theme::ColorPair p = pair(theme, &extra);
    const theme::ColorPair under =
        tintedSurface(p, opacity * extra * fillOpacity, surface ? *surface : softTileFill());
    return textColor(widget, p, opacity * extra, font, under);
}

// --- TextLine ------------------------------------------------------------------------------------

TextLine::TextLine(const QString& text, const QFont& f, const Tint& tint,
                   const theme::ThemeService* theme, QWidget* parent)
    : WrappingText(text, f, {}, parent), tint_(tint), theme_(theme) {
    // The source reads the members when it is called, not when it is set, so a later tint or font
    // is picked up without installing a new one.
    setColorSource([this] { return tint_.resolveText(*this, theme_, font()); });
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wrapped lines hang from the top of their boxes.
    setLineBoxAlignment(Qt::AlignTop);
    setBreakLongWords(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A repaint is enough, because a colour has no effect on the text's size.
void TextLine::setTint(const Tint& tint) {
    tint_ = tint;
    update();
}

// Builds a new size policy instead of adjusting the present one, so it also resets the horizontal
// policy to Preferred. Call setHugging after this, or its effect is lost.
void TextLine::setWrap(bool wrap, int maxLines, int reservedLines) {
    wrap_ = wrap;
    setMaxLines(maxLines);
    setReservedLines(reservedLines);
    QSizePolicy policy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

// Changes only the horizontal half of the policy. With Fixed, minimumSizeHint returns the full
// hint as well, so a layout has no narrower minimum to squeeze the line to.
void TextLine::setHugging(bool hug) {
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(hug ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    setSizePolicy(policy);
}

// A single line asks for its width at full size; the permitted shrinking is used only when the
// layout grants less.
QSize TextLine::sizeHint() const {
    if (wrap_)
        return WrappingText::sizeHint();
    return textLineSize(text(), font());
}

QSize TextLine::minimumSizeHint() const {
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        return sizeHint();
    // A wrapped text's height comes from heightForWidth; its minimum is one line (or the lines
    // it reserves), never its height at some narrow width.
    if (wrap_)
        return WrappingText::minimumSizeHint();
    // A minimum width of 0 lets a crowded layout narrow the line freely; painting then shrinks and
    // cuts the text to what is left.
    return QSize(0, int(std::ceil(QFontMetricsF(font()).height())));
}

void TextLine::paintEvent(QPaintEvent* event) {
    if (wrap_) {
        WrappingText::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintTextLine(p, rect(), text(), font(), textColor(), alignment(), minimumScale_, elide_);
}

// The font is settled before the text is cut, and both the cutting and the drawing use it. Cutting
// with the full-size font would drop characters that fit once the text has shrunk.
void paintTextLine(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment alignment, double minimumScale,
                   Qt::TextElideMode elide) {
    painter.setPen(color);
    const QFont f = fittedFont(font, text, area.width(), minimumScale);
    painter.setFont(f);
    drawFigureText(painter, area, alignment, elideFigureText(text, f, area.width(), elide));
}

// Rounds up and adds one spare pixel, so a line given just its hint isn't shrunk or cut over a
// fraction: a width of 40.2 becomes 42.
QSize textLineSize(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    return QSize(int(std::ceil(figureTextWidth(text, font))) + 1, int(std::ceil(fm.height())));
}

// --- SelectableText ------------------------------------------------------------------------------

SelectableText::SelectableText(const QString& text, const QFont& f, QWidget* parent)
    : QLabel(parent), text_(text), base_(f) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The row around it offers the copy menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    setFont(f);
    setText(text);
    setAccessibleName(text);
    // The label's own width hint follows the text it shows at the moment, which may be cut.
    // Ignoring that hint keeps a shortened text from holding the widget narrow.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// The accessible name takes the whole text, while the label's own text may end in an ellipsis
// after fit().
void SelectableText::setFullText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text);
    fit();
}

void SelectableText::setMinimumScale(double scale) {
    minimumScale_ = scale;
    fit();
}

// Measured in the base font, so the height stays the same when fit() picks a smaller one.
QSize SelectableText::minimumSizeHint() const {
    return QSize(0, int(std::ceil(QFontMetricsF(base_).height())));
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void SelectableText::paintEvent(QPaintEvent* event) {
    // A selection is drawn by the label's own text, in Qt's advances.
    if (hasSelectedText() || !hasFigureDigits(base_)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Starts from the full text and the base font, because paintTextLine shrinks and cuts by
    // itself; the label's present font and text have already been through that once.
    paintTextLine(p, QRectF(contentsRect()), text_, base_, palette().color(foregroundRole()),
                  alignment(), minimumScale_, Qt::ElideRight);
}

// Always fits from `base_` and `text_`, never from the present font or shown text, so the value
// grows back to full size when the widget widens.
void SelectableText::fit() {
    const double width = contentsRect().width();
    const QFont f = fittedFont(base_, text_, width, minimumScale_);
    if (f != font())
        setFont(f);
    const QString shown = QFontMetricsF(f).elidedText(text_, Qt::ElideRight, width);
    // Before the first layout there may be no width at all; the whole text is kept then instead of
    // being cut to nothing.
    setText(width > 0 ? shown : text_);
}

// --- SelectableWrappedText -----------------------------------------------------------------------

SelectableWrappedText::SelectableWrappedText(const QString& text, const QFont& font,
                                             const Tint& tint, const theme::ThemeService* theme,
                                             QWidget* parent)
    : TextLine(text, font, tint, theme, parent) {
    setWrap(true);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(text);
}

void SelectableWrappedText::paintEvent(QPaintEvent* event) {
    if (label_ && label_->isVisible())
        return;  // the label draws the text now
    TextLine::paintEvent(event);
}

// The label has to cover the same rectangle as this widget, as forward() passes local positions on
// unchanged.
void SelectableWrappedText::resizeEvent(QResizeEvent* event) {
    TextLine::resizeEvent(event);
    if (label_)
        label_->setGeometry(rect());
}

// Only the first press builds the label, which this widget owns as its parent. It gets the same
// font, colour and text as the painted form and fills the same area, and then receives the very
// press that created it, so a selection can start in that gesture.
void SelectableWrappedText::mousePressEvent(QMouseEvent* event) {
    if (!label_) {
        label_ = new QLabel(this);
        label_->setTextFormat(Qt::PlainText);
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label_->setContextMenuPolicy(Qt::NoContextMenu);
        label_->setWordWrap(true);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label_->setContentsMargins(0, 0, 0, 0);
        label_->setFont(font());
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, textColor());
        label_->setPalette(palette);
        label_->setText(text());
        label_->setGeometry(rect());
        // A child added to a widget already on screen stays hidden until it is shown; once
        // visible, it makes paintEvent stop drawing the text underneath.
        label_->show();
    }
    forward(event);
}

void SelectableWrappedText::mouseMoveEvent(QMouseEvent* event) {
    forward(event);
}

void SelectableWrappedText::mouseReleaseEvent(QMouseEvent* event) {
    forward(event);
}

void SelectableWrappedText::mouseDoubleClickEvent(QMouseEvent* event) {
    forward(event);
}

void SelectableWrappedText::forward(QMouseEvent* event) {
    // The press that made the label arrived here, and with it the pointer's grab: the rest of
    // the gesture is handed on.
    if (!label_) {
        event->ignore();
        return;
    }
    // The local position needs no mapping, because the label's origin is this widget's origin.
    QMouseEvent copy(event->type(), event->position(), event->scenePosition(),
                     event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                     event->pointingDevice());
    QCoreApplication::sendEvent(label_, &copy);
    event->setAccepted(copy.isAccepted());
}

// --- SymbolView ----------------------------------------------------------------------------------

SymbolView* symbolView(const QString& symbol, double pixelSize, const Tint& tint,
                       const theme::ThemeService* theme, QSize frame, QWidget* parent) {
    auto* view = new SymbolView(symbol, pixelSize, {}, 1, parent);
    view->setFrame(frame);
    // The tint is captured by value, so the caller's may go away; the theme is captured as a
    // pointer and must stay valid as long as the view paints.
    view->setColorSource([view, tint, theme] { return tint.resolve(*view, theme); });
    return view;
}

void fillWithBackgroundGradient(SymbolView* view, const theme::ThemeService* theme) {
    view->setBrushSource([view, theme](const QRectF& box) {
        // Without a theme both stops are the accent colour, and at full strength they become
        // equal, so the glyph comes out in one flat colour.
        const auto gradient = theme ? theme->backgroundGradient()
                                    : theme::BackgroundGradient{appAccentColor().withAlpha(0.2),
                                                                appAccentColor().withAlpha(0.1)};
        // The gradient's stops are faint by design; the glyph takes them at full strength, over
        // the glyph's box with a point to spare on each side.
        theme::BackgroundGradient solid{gradient.start.withAlpha(1), gradient.end.withAlpha(1)};
        return QBrush(solid.linearGradient(box.adjusted(-1, -1, 1, 1), darkAppearance(*view)));
    });
}

// --- CapsuleText ---------------------------------------------------------------------------------

CapsuleText::CapsuleText(const QString& text, const QFont& f, const Tint& tint, double fillOpacity,
                         QMargins padding, const theme::ThemeService* theme, QWidget* parent)
    : QWidget(parent),
      text_(text),
      tint_(tint),
      fillOpacity_(fillOpacity),
      padding_(padding),
      theme_(theme) {
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// The ideal width depends on the text, so the layout is told as well as the painting; an unchanged
// text costs neither.
void CapsuleText::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize CapsuleText::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text_))) + padding_.left() + padding_.right(),
                 int(std::ceil(fm.height())) + padding_.top() + padding_.bottom());
}

// A negative `minimumTextWidth_` means narrowing was not allowed. Otherwise the smaller width
// wins, so a short text never demands more than its ideal: with 8 px of padding on each side and a
// minimum of 40, an ideal of 80 gives 56, while an ideal of 47 stays 47.
QSize CapsuleText::minimumSizeHint() const {
    const QSize ideal = sizeHint();
    if (minimumTextWidth_ < 0)
        return ideal;
    return QSize(std::min(ideal.width(), minimumTextWidth_ + padding_.left() + padding_.right()),
                 ideal.height());
}

void CapsuleText::setMinimumTextWidth(int width) {
    minimumTextWidth_ = width;
    // Maximum lets the layout go below the size hint but not above it; the Fixed policy from the
    // constructor would ignore the smaller minimum.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

void CapsuleText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    const QRectF inner = r.marginsRemoved(QMarginsF(padding_));
    // The fill multiplies both opacities: a tint at 0.8 with a fill of 0.15 is laid down at 0.12.
    const QColor fill = tint_.withOpacity(tint_.opacity * fillOpacity_).resolve(*this, theme_);
    // The word is made readable on the capsule as it lies on a card.
    const theme::Color under = theme::compositeOver(theme::rgbaComponents(fill),
                                                    softTileFill().resolve(darkAppearance(*this)));
    // `under` is already resolved for the present appearance, so both halves of the backdrop pair
    // hold the same colour. The extra half pixel keeps a text that just fits from being cut
    // through rounding.
    paintCapsuleText(
        p, r, fill, tint_.resolveText(*this, theme_, font(), theme::ColorPair(under, under)),
        font(), QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, inner.width() + 0.5),
        inner);
}

// --- IconBadge -----------------------------------------------------------------------------------

IconBadge::IconBadge(const QString& symbol, double size, double cornerRadius, double symbolPixels,
                     const Tint& tint, double fillOpacity, const theme::ThemeService* theme,
                     QWidget* parent)
    : QWidget(parent),
      symbol_(symbol),
      size_(size),
      radius_(cornerRadius),
      symbolPixels_(symbolPixels),
      tint_(tint),
      fillOpacity_(fillOpacity),
      theme_(theme) {
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void IconBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Uses the exact size, not the widget's rounded one: a badge of 22.5 sits in a 23 px widget
    // and is drawn 22.5 wide from the top left corner.
    const QRectF r(0, 0, size_, size_);
    p.setPen(Qt::NoPen);
    p.setBrush(tint_.withOpacity(tint_.opacity * fillOpacity_).resolve(*this, theme_));
    if (radius_ < 0)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, radius_, radius_);
    // The symbol's box has one pixel to spare on each side and is centred on the badge: a 12 px
    // symbol on a 24 px badge gets a 14 px box starting at 5.
    const double s = symbolPixels_ + 2;
    platform::Symbols::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s),
                             symbol_, tint_.resolve(*this, theme_));
}

// --- Hairline ------------------------------------------------------------------------------------

Hairline::Hairline(Qt::Orientation orientation, int length, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    // A horizontal line takes its width from the layout and ignores `length`; a vertical one is
    // exactly `length` tall, so it needs a value above 0 to be seen.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(1, length);
    }
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(*this, primaryLabelColor(), 0.1));
}

// --- PageBackground ------------------------------------------------------------------------------

PageBackground::PageBackground(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the area before painting, so paintEvent must fill the whole rectangle
    // each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(*this, pageColor()));
}

}  // namespace velnor::ui::hw
