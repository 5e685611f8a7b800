/*
 * Paints a push button and a thin progress bar by hand, resolving their colours anew at each
 * paint. The button keeps a look, a symbol, a tint and a set of metrics; its size hint and its
 * painting add up the same widths from those metrics, so the two have to change together. The bar
 * keeps two numbers, the value asked for and the value on show, and an animation carries the
 * second to the first. The setters return early when nothing changes and otherwise schedule a
 * repaint.
 */
#include "kit/StorageControls.h"
#include "kit/ControlAccent.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"
#include "zones/TileRules.h"

namespace velnor::ui::storageui {

QFont font::make(double px, QFont::Weight weight, bool monoDigits) {
    return tilefont::make(px, weight, monoDigits);
}

// The numbers after the font are symbol size, side padding, top and bottom padding, and the gap
// between symbol and text, in the order Metrics declares its fields; reordering those would
// silently shift them.
StorageButton::Metrics StorageButton::small() {
    return {font::make(12, QFont::DemiBold), 10, 10, 4, 5};
}
StorageButton::Metrics StorageButton::regular() {
    return {font::make(13, QFont::Medium), 12, 12, 5, 5};
}
StorageButton::Metrics StorageButton::large() {
    return {font::make(14, QFont::DemiBold), 14, 18, 8, 6};
}

StorageButton::StorageButton(Look look, const QString& symbol, const QString& text,
                             const Metrics& metrics, QWidget* parent)
    : HoverButton(parent),
      look_(look),
      symbol_(symbol),
      metrics_(metrics),
      tint_(appAccentColor()) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the button, while a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

// Only the prominent look paints with the tint; on the others a new one changes nothing visible.
void StorageButton::setTint(const theme::ColorPair& tint) {
    if (tint_ == tint)
        return;
    tint_ = tint;
    update();
}

void StorageButton::setContent(const QString& symbol, const QString& text) {
    if (symbol_ == symbol && this->text() == text)
        return;
    symbol_ = symbol;
    setText(text);
    setAccessibleName(text);
    // The size policy is fixed, so a layout goes by sizeHint() and has to be told that the hint
    // may have changed.
    updateGeometry();
    update();
}

// The gap counts only when symbol and text are both there. With the small metrics and a text 40 px
// wide, symbol and gap add 15 and the padding 20, which makes 75; without text it is 10 + 20 = 30.
// Fractions round up, so the content is not squeezed.
QSize StorageButton::sizeHint() const {
    const QFontMetricsF fm(metrics_.font);
    double w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        w += metrics_.symbolSize + (text().isEmpty() ? 0 : metrics_.spacing);
    const double h = std::max(fm.height(), metrics_.symbolSize);
    return QSize(int(std::ceil(w + 2 * metrics_.padX)), int(std::ceil(h + 2 * metrics_.padY)));
}

void StorageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The ends are fully round while r is at most 14 px high; above that the corner stays at 7, as
    // for r.height() = 23, where min(11.5, 7) gives 7.
    const double radius = std::min(r.height() / 2, 7.0);
    QColor label;
    switch (look_) {
        case Look::prominent: {
            // The tint as a fill the white label reads on, in each state.
            p.setPen(Qt::NoPen);
            p.setBrush(fillForWhiteText(resolveColor(*this, tint_), metrics_.font,
                                        fillState(isDown(), isHovered())));
            p.drawRoundedRect(r, radius, radius);
            label = Qt::white;
            break;
        }
        case Look::bordered:
        case Look::destructive: {
            // Pressed is tested before hovered, since a button held down is usually under the
            // pointer as well.
            const double opacity = isDown() ? 0.16 : isHovered() ? 0.12 : 0.08;
            p.setPen(Qt::NoPen);
            p.setBrush(resolveColor(*this, primaryLabelColor(), opacity));
            p.drawRoundedRect(r, radius, radius);
            label = look_ == Look::destructive ? textColor(*this, tiles::systemRed(), metrics_.font)
                                               : resolveColor(*this, primaryLabelColor());
            break;
        }
        case Look::borderless:
            label = resolveColor(*this, secondaryLabelColor(), isDown() ? 0.6 : 1);
            if (isHovered())
                label = resolveColor(*this, primaryLabelColor());
            break;
    }
    const QFontMetricsF fm(metrics_.font);
    const double textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const bool hasSymbol = !symbol_.isEmpty();
    // The sum of sizeHint() without the padding. Centring it shares out spare room evenly when the
    // button is given more than its hint.
    const double contentW =
        textW + (hasSymbol ? metrics_.symbolSize + (textW > 0 ? metrics_.spacing : 0) : 0);
    double x = r.center().x() - contentW / 2;
    if (hasSymbol) {
        const QRectF box(x, r.center().y() - metrics_.symbolSize / 2, metrics_.symbolSize,
                         metrics_.symbolSize);
        platform::Symbols::paint(p, box, symbol_, label);
        x += metrics_.symbolSize + metrics_.spacing;
    }
    if (textW > 0) {
        p.setFont(metrics_.font);
        p.setPen(label);
        // A pixel more than the measured width, so that rounding does not clip the last letter.
        p.drawText(QRectF(x, r.top(), textW + 1, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus())
        paintFocusRing(p, r.adjusted(1, 1, -1, -1), radius, *this, look_ == Look::prominent);
}

// ---- Progress track ----------------------------------------------------------------------------

ProgressTrack::ProgressTrack(const theme::ColorPair& fill, QWidget* parent)
    : QWidget(parent), fill_(fill), animation_(new QVariantAnimation(this)) {
    setFixedHeight(6);
    setMaximumWidth(400);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(500);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
}

void ProgressTrack::setValue(double value) {
    // NaN and infinities count as 0, and the rest is held to 0..1, so 1.7 becomes 1. A NaN let
    // through would differ from every target and get past the test below each time.
    value = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    // Compared with the target and not with what is shown, so repeating a value during the ease
    // does not restart it.
    if (value == target_)
        return;
    target_ = value;
    // Stopped before shown_ is set or new end points are given, or the running ease could still
    // write its old values.
    animation_->stop();
    if (reduceMotion(*this) || !isVisible()) {
        shown_ = value;
        update();
        return;
    }
    // Starts from what is on show: a bar passing 0.5 on its way to 0.8 moves on from 0.5 without a
    // jump.
    animation_->setStartValue(shown_);
    animation_->setEndValue(value);
    animation_->start();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r(rect());
    const double radius = r.height() / 2;
    p.setBrush(resolveColor(*this, primaryLabelColor(), 0.1));
    p.drawRoundedRect(r, radius, radius);
    const double w = r.width() * std::clamp(shown_, 0.0, 1.0);
    if (w <= 0)
        return;
    p.setBrush(resolveColor(*this, fill_));
    // A short fill gets a narrower corner: at w = 2 in a bar 6 px high, the horizontal radius is 1
    // and the vertical one 3.
    p.drawRoundedRect(QRectF(0, 0, w, r.height()), std::min(radius, w / 2), radius);
}

}  // namespace velnor::ui::storageui
