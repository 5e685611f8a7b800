/*
 * Draws the welcome's text, buttons, check box, note and progress line, each as a widget that
 * paints itself. Wrapped text goes through one layout helper for both measuring and drawing, so
 * the heights given to Qt's layouts match the lines that appear. The two animated widgets share a
 * pattern: a setter starts or jumps a spring, the spring's callback stores the value and asks for
 * a repaint, and paintEvent reads what was stored. Colours are resolved while painting, not in the
 * constructors, so a repaint is enough to pick up a new appearance. The buttons leave clicks and
 * the checked state to their base classes.
 */
#include "features/welcome/view/WelcomeControls.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui::welcome {

namespace {

// Lays `text` out in lines no wider than `width`; calls `line` with each line's top.
double layOutLines(const QString& text, const QFont& font, double width, double extraSpacing,
                   Qt::Alignment align, QPainter* painter, const QPointF& origin) {
    // Without a painter this only measures; with one it also draws at `origin`, using the same
    // line breaks. The result is the total height rounded up, with the extra spacing between lines
    // but not after the last: three lines of 15 with a spacing of 2 give 49.
    QTextLayout layout(text, font);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        // An invalid line means the text is used up. The width has to be set before the height is
        // read or the next line is created, because it decides how much text this line takes.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (!first)
            y += extraSpacing;
        first = false;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, origin);
    return std::ceil(y);
}

}  // namespace

// CrossFadeText

CrossFadeText::CrossFadeText(QFont font, theme::ColorPair color, double response, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    // paintEvent mixes the two texts by fade_: 0 shows only the previous text, 1 only the current
    // one. The jump to 1 below starts the widget in the settled state.
    spring_ = new SpringAnimation(
        SpringParams{response, 1},
        [this](double v) {
            fade_ = v;
            update();
        },
        this);
    spring_->jumpTo(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CrossFadeText::setText(const QString& text, bool animated) {
    // Setting the same text again must not restart a fade that is under way, nor replace previous_
    // with the current text.
    if (text == text_)
        return;
    // Only one earlier text is kept. If C arrives while A is still fading into B, A goes at once
    // and B becomes the text that fades out.
    previous_ = text_;
    text_ = text;
    setAccessibleName(text);
    if (animated && !reduceMotion(*this)) {
        // Back to 0 first, so each change fades from the start even when the last one had not
        // finished.
        spring_->jumpTo(0);
        spring_->animateTo(1);
    } else {
        spring_->jumpTo(1);
    }
    // The size hint depends on the text, so the layout has to be asked again; update() alone would
    // repaint in the old geometry.
    updateGeometry();
    update();
}

void CrossFadeText::setWraps(bool wraps, int maximumTextWidth) {
    wraps_ = wraps;
    maxTextWidth_ = maximumTextWidth;
    // A layout asks for heightForWidth only if the size policy says so, hence the new policy
    // whenever wrapping changes. It replaces the whole policy, so one set from outside has to be
    // set again after this call.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

void CrossFadeText::setLeading(bool leading) {
    if (leading_ == leading)
        return;
    leading_ = leading;
    update();
}

void CrossFadeText::finishFade() {
    spring_->jumpTo(1);
}

bool CrossFadeText::isFading() const {
    return spring_->isMoving();
}

// The same limit as in heightForWidth, so text is drawn at the width its height was worked out
// for.
double CrossFadeText::textWidth() const {
    return std::min<double>(width(), maxTextWidth_);
}

double CrossFadeText::textHeight(const QString& text, double width) const {
    if (!wraps_)
        return std::ceil(QFontMetricsF(font_).height());
    // Never less than one line high. Alignment does not change where lines break, so measuring
    // centred also holds for leading text.
    return std::max(layOutLines(text, font_, width, lineSpacing_, Qt::AlignHCenter, nullptr, {}),
                    std::ceil(QFontMetricsF(font_).height()));
}

QSize CrossFadeText::sizeHint() const {
    const QFontMetricsF m(font_);
    // The 2 spare points keep rounding from pushing the last word onto a new line when the width
    // is just that of the text.
    const double natural = m.horizontalAdvance(text_) + 2;
    const double w = wraps_ ? std::min<double>(natural, maxTextWidth_) : natural;
    return QSize(int(std::ceil(w)), int(textHeight(text_, w)));
}

QSize CrossFadeText::minimumSizeHint() const {
    if (!wraps_)
        return sizeHint();
    // Wrapped text may shrink to 120 wide, and the minimum height is the taller one it needs at
    // that width.
    return QSize(120, int(textHeight(text_, 120)));
}

int CrossFadeText::heightForWidth(int width) const {
    return int(textHeight(text_, std::min(width, maxTextWidth_)));
}

void CrossFadeText::drawText(QPainter& p, const QString& text, double opacity) const {
    if (opacity <= 0 || text.isEmpty())
        return;
    p.setOpacity(opacity);
    p.setPen(textColor(*this, color_, font_));
    p.setFont(font_);
    if (!wraps_) {
        p.drawText(rect(), (leading_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, text);
        return;
    }
    const double w = textWidth();
    // Leading text starts at the left edge; otherwise the column itself is centred too. In a
    // widget 500 wide with a limit of 400, the column starts at x = 50.
    layOutLines(text, font_, w, lineSpacing_, leading_ ? Qt::AlignLeft : Qt::AlignHCenter, &p,
                QPointF(leading_ ? 0 : (width() - w) / 2, 0));
}

void CrossFadeText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Clamped because the value also serves as an opacity. At 0.25 the previous text is drawn at
    // 0.75 and the new one at 0.25; from 1 on, the previous text is skipped.
    const double v = std::clamp(fade_, 0.0, 1.0);
    if (v < 1)
        drawText(p, previous_, 1 - v);
    drawText(p, text_, v);
}

// PlainTextButton

PlainTextButton::PlainTextButton(const QString& text, double pixelSize, QFont::Weight weight,
                                 QWidget* parent)
    : HoverButton(parent) {
    setText(text);
    // sizeHint and paintEvent both read the widget's font, so a later setFont changes the measured
    // size and the drawn text together.
    setFont(tilefont::make(pixelSize, weight));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetrics m(font());
    // Leaves 4 at each side of the text and 3 above and below, which is where the focus ring is
    // drawn.
    return QSize(m.horizontalAdvance(text()) + 8, m.height() + 6);
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    // The secondary grey at rest, in its readable form.
    p.setPen(isHovered() || isDown() ? resolveColor(*this, primaryLabelColor())
                                     : textColor(*this, secondaryLabelColor(), font()));
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 5, *this);
}

// ContinueButton

namespace {
constexpr double kContinueRadius = 12;
constexpr double kShadowBlur = 16;
constexpr double kShadowY = 8;
}  // namespace

ContinueButton::ContinueButton(theme::ColorPair anchor, theme::ColorPair deepAnchor,
                               QWidget* parent)
    : QAbstractButton(parent), anchor_(anchor), deepAnchor_(deepAnchor) {
    setText(QStringLiteral("Continue"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // With the expanding policy below, the button fills a narrower column and stops growing at
    // 320.
    setMaximumWidth(320);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ContinueButton::sizeHint() const {
    return QSize(320, 48);
}

// Not called by paintEvent: a widget's own painting is clipped to its rectangle, and the shadow
// reaches beyond it. The caller passes a painter for a larger surface, with `r` as the button's
// rectangle in that painter's coordinates.
void ContinueButton::paintShadow(QPainter& p, const QRectF& r) {
    const QColor color = resolveColor(*this, anchor_, 0.3);
    const QSize size = r.size().toSize();
    // Blurring is slow, so the picture is kept until the size or the resolved colour changes; a
    // switch of appearance that alters the colour therefore renews it.
    if (shadow_.isNull() || shadowSize_ != size || shadowColor_ != color) {
        // One and a half times the blur plus 2 pixels on each side, 24 + 2 = 26, so that the
        // shadow fades out before the picture ends.
        const int pad = int(std::ceil(kShadowBlur * 1.5)) + 2;
        const QImage mask = blurredRoundedRectMask(size, kContinueRadius, kShadowBlur, pad);
        shadow_ = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        shadow_.fill(color);
        QPainter t(&shadow_);
        t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        t.drawImage(0, 0, mask);
        shadowSize_ = size;
        shadowColor_ = color;
    }
    // Worked out from the picture instead of repeating the sum above: a picture 372 wide for a
    // button of 320 gives 26 a side. The drawing position is then moved down by kShadowY.
    const double pad = (shadow_.width() - size.width()) / 2.0;
    p.drawImage(QPointF(r.left() - pad, r.top() + kShadowY - pad), shadow_);
}

void ContinueButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = rect();
    const QFont label = tilefont::make(15.5, QFont::DemiBold);
    // Each end of the gradient as a fill the white label reads on, pressed too.
    const FillState state = fillState(isDown(), false);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, fillForWhiteText(resolveColor(*this, anchor_), label, state));
    fill.setColorAt(1, fillForWhiteText(resolveColor(*this, deepAnchor_), label, state));
    QPainterPath shape;
    shape.addRoundedRect(r, kContinueRadius, kContinueRadius);
    p.fillPath(shape, fill);
    if (hasFocus())
        paintFocusRing(p, r.adjusted(1, 1, -1, -1), kContinueRadius - 1, *this, true);

    const QFont arrow = platform::Symbols::font(15);
    // Label, gap and arrow are centred as one group. A label 65 wide gives 65 + 8 + 15 = 88, so in
    // a button of 320 it starts at 160 - 44 = 116. The extra 1 in the label's rectangle guards
    // against clipping by rounding and does not move the arrow.
    const double textW = QFontMetricsF(label).horizontalAdvance(text());
    const double arrowW = 15;
    const double total = textW + 8 + arrowW;
    const double x = r.center().x() - total / 2;
    p.setPen(Qt::white);
    p.setFont(label);
    p.drawText(QRectF(x, 0, textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    p.setFont(arrow);
    p.drawText(QRectF(x + textW + 8, 0, arrowW, r.height()), Qt::AlignCenter,
               QString(platform::Symbols::glyph(QStringLiteral("arrow.right"))));
}

// TintedButton

TintedButton::TintedButton(const QString& text, const QString& symbol, std::function<QColor()> tint,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), tint_(std::move(tint)) {
    setText(text);
    setFont(tilefont::make(16, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setMaximumWidth(320);
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TintedButton::sizeHint() const {
    return QSize(320, 34);
}

// tint_ is asked again on every paint, so its colour can change with nothing more than an
// update(). An empty function falls back to the app's accent colour.
void TintedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The tint as a fill the white label reads on, pressed too.
    const QColor fill = fillForWhiteText(tint_ ? tint_() : resolveColor(*this, appAccentColor()),
                                         font(), fillState(isDown(), false));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 8, 8);
    if (hasFocus())
        paintFocusRing(p, r.adjusted(1, 1, -1, -1), 8, *this, true);
    const QFont symbolFont = platform::Symbols::font(18);
    // Here the symbol comes before the text. With text 74 wide the group is 18 + 8 + 74 = 100, so
    // in a button of 320 the symbol starts at 110 and the text at 136.
    const double textW = QFontMetricsF(font()).horizontalAdvance(text());
    const double symbolW = 18;
    const double total = symbolW + 8 + textW;
    const double x = r.center().x() - total / 2;
    p.setPen(Qt::white);
    p.setFont(symbolFont);
    p.drawText(QRectF(x, 0, symbolW, height()), Qt::AlignCenter,
               QString(platform::Symbols::glyph(symbol_)));
    p.setFont(font());
    p.drawText(QRectF(x + symbolW + 8, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

// NoteCheckBox

namespace {
constexpr double kBoxSide = 14;
constexpr double kBoxGap = 8;
// The room the focus ring takes beside and above the box.
constexpr QPointF kRingRoom(3, 2);
// Built on first use instead of as a global constant, because a QFont needs the application object
// to exist. The same holds for noteFont and privacyFont.
const QFont& titleFont() {
    static const QFont f = tilefont::make(13, QFont::DemiBold);
    return f;
}
const QFont& noteFont() {
    static const QFont f = [] {
        QFont font;
        font.setPixelSize(12);  // 11.5, on the whole-pixel grid the desktop's fonts use
        return font;
    }();
    return f;
}
}  // namespace

NoteCheckBox::NoteCheckBox(const QString& title, const QString& note, theme::ColorPair tint,
                           QWidget* parent)
    : QAbstractButton(parent), note_(note), tint_(tint) {
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The title is the button's text and the note is only painted, so without this a screen reader
    // would not get the note.
    setAccessibleDescription(note);
    setFixedWidth(340);
    // The height is fixed once, here, from the title's font and the note; note_ is already set by
    // the initialiser list, which the measuring relies on.
    setFixedHeight(heightForWidth(340));
}

// The one source for the note's place, used for both the widget's height and the painting. The
// left edge is 3 + 14 + 8 = 25, so a width of 340 leaves 315 for the text. With a title 16 high
// the note starts at 2 + 16 + 2 = 20, and 30 of text makes the widget 50 high. The minimum of 40
// keeps the line width positive in a very narrow widget.
QRectF NoteCheckBox::noteRect(double width) const {
    const double left = kRingRoom.x() + kBoxSide + kBoxGap;
    const double titleH = std::ceil(QFontMetricsF(titleFont()).height());
    const double w = std::max(40.0, width - left);
    const double h = layOutLines(note_, noteFont(), w, 0, Qt::AlignLeft, nullptr, {});
    return QRectF(left, kRingRoom.y() + titleH + 2, w, h);
}

QSize NoteCheckBox::sizeHint() const {
    return QSize(340, heightForWidth(340));
}

int NoteCheckBox::heightForWidth(int width) const {
    return int(std::ceil(noteRect(width).bottom()));
}

void NoteCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double titleH = std::ceil(QFontMetricsF(titleFont()).height());
    // Centred on the title's line, not on the whole widget. The half point inset puts the middle
    // of the 1 wide rim on pixel centres, so the rim stays sharp and within the 14 wide cell.
    const QRectF box(kRingRoom.x() + 0.5, kRingRoom.y() + (titleH - kBoxSide) / 2 + 0.5,
                     kBoxSide - 1, kBoxSide - 1);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, tint_));
        p.drawRoundedRect(box, 3.5, 3.5);
        QPen tick(Qt::white, 1.8);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        // The three points of the tick are offsets from the corner of the 13 wide box, so they
        // need adjusting if kBoxSide changes.
        QPainterPath mark(box.topLeft() + QPointF(3.2, 7));
        mark.lineTo(box.topLeft() + QPointF(5.8, 9.6));
        mark.lineTo(box.topLeft() + QPointF(10, 3.8));
        p.drawPath(mark);
    } else {
        // A box that cannot be ticked shows a fainter rim.
        p.setPen(QPen(resolveColor(*this, secondaryLabelColor(), isEnabled() ? 0.9 : 0.4), 1));
        p.setBrush(resolveColor(*this, controlBackgroundColor()));
        p.drawRoundedRect(box, 3.5, 3.5);
    }
    // Around the box, which the ring must not cover.
    if (hasFocus())
        paintFocusRing(p, box.adjusted(-1.5, -1.5, 1.5, 1.5), 5, *this);
    p.setFont(titleFont());
    p.setPen(resolveColor(*this, isEnabled() ? primaryLabelColor() : secondaryLabelColor()));
    const double titleX = kRingRoom.x() + kBoxSide + kBoxGap;
    p.drawText(QRectF(titleX, kRingRoom.y(), width() - titleX, titleH),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    // Measured again at the current width, so the note is broken into the same lines its height
    // was reckoned from.
    const QRectF note = noteRect(width());
    p.setPen(textColor(*this, secondaryLabelColor()));
    layOutLines(note_, noteFont(), note.width(), 0, Qt::AlignLeft, &p, note.topLeft());
}

// SymbolNote

namespace {
constexpr double kNoteSymbol = 15;
constexpr double kNoteGap = 10;
const QFont& privacyFont() {
    static const QFont f = tilefont::make(12, QFont::Normal);
    return f;
}
}  // namespace

SymbolNote::SymbolNote(const QString& symbol, theme::ColorPair symbolColor, const QString& text,
                       QWidget* parent)
    : QWidget(parent), symbol_(symbol), symbolColor_(symbolColor), text_(text) {
    // The text is painted by hand, so it has to be given to screen readers separately.
    setAccessibleName(text);
    setFixedWidth(340);
    setFixedHeight(heightForWidth(340));
}

// Symbol and text are centred together, and text short enough for one line keeps its natural
// width. Text of 200 in a width of 340 makes a group of 225, with the text at 82.5 and the symbol
// at 57.5. Longer text wraps at 315, which puts the symbol at 0.
QRectF SymbolNote::textRect(double width) const {
    const double natural = QFontMetricsF(privacyFont()).horizontalAdvance(text_) + 1;
    const double w = std::min(natural, std::max(40.0, width - kNoteSymbol - kNoteGap));
    const double h = layOutLines(text_, privacyFont(), w, 0, Qt::AlignLeft, nullptr, {});
    const double total = kNoteSymbol + kNoteGap + w;
    return QRectF((width - total) / 2 + kNoteSymbol + kNoteGap, 0, w, h);
}

QSize SymbolNote::sizeHint() const {
    return QSize(340, heightForWidth(340));
}

int SymbolNote::heightForWidth(int width) const {
    // A single line of text can be lower than the symbol, which must still fit.
    return int(std::ceil(std::max(textRect(width).height(), kNoteSymbol)));
}

void SymbolNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The symbol is placed back from the text's left edge and centred on the text's height, so it
    // stays beside the middle of a note with several lines.
    const QRectF text = textRect(width());
    platform::Symbols::paint(p,
                             QRectF(text.left() - kNoteGap - kNoteSymbol,
                                    (text.height() - kNoteSymbol) / 2, kNoteSymbol, kNoteSymbol),
                             symbol_, resolveColor(*this, symbolColor_));
    p.setPen(textColor(*this, secondaryLabelColor()));
    layOutLines(text_, privacyFont(), text.width(), 0, Qt::AlignLeft, &p, text.topLeft());
}

// ProgressLine

ProgressLine::ProgressLine(theme::ColorPair fill, QWidget* parent) : QWidget(parent), fill_(fill) {
    setFixedHeight(2);
    setMaximumWidth(160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spring_ = new SpringAnimation(
        SpringParams{0.45, 1},
        [this](double v) {
            shown_ = v;
            update();
        },
        this);
}

void ProgressLine::setFraction(double fraction, bool animated) {
    // The target is limited here and the shown value again in paintEvent, because the spring
    // supplies the values in between.
    target_ = std::clamp(fraction, 0.0, 1.0);
    if (animated && !reduceMotion(*this))
        spring_->animateTo(target_);
    else
        spring_->jumpTo(target_);
}

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r = rect();
    // The label colour is made opaque first, so that the track's strength comes from the 0.08 and
    // not from the label's own alpha as well.
    p.setBrush(resolveColor(*this, primaryLabelColor().withAlpha(1), 0.08));
    p.drawRoundedRect(r, 1, 1);
    const double w = r.width() * std::clamp(shown_, 0.0, 1.0);
    if (w > 0) {
        p.setBrush(resolveColor(*this, fill_));
        p.drawRoundedRect(QRectF(r.left(), r.top(), w, r.height()), 1, 1);
    }
}

}  // namespace velnor::ui::welcome
