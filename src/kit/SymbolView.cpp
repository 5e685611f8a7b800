/*
 * Draws one symbol about the centre of its frame and cross-fades to another when the symbol
 * changes. A change stores the outgoing and the incoming name and runs a spring from 0 to 1; each
 * step stores the progress and asks for a repaint, which draws both symbols at matching scales and
 * opacities. The free function draws the same effect with a caller's painter, using the same scale
 * constant.
 */
#include "kit/SymbolView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/Spring.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui {

namespace {
constexpr SpringParams kReplaceSpring = kSymbolReplaceSpring;
constexpr double kReplaceScale = kSymbolReplaceScale;
}  // namespace

void paintReplacingSymbol(QPainter& p, const QRectF& box, const QString& from, const QString& to,
                          double progress, const QColor& color) {
    const double v = std::clamp(progress, 0.0, 1.0);
    auto glyph = [&](const QString& name, double scale, double opacity) {
        if (opacity <= 0 || scale <= 0)
            return;
        p.save();
        p.translate(box.center());
        p.scale(scale, scale);
        // Multiplied into the painter's own opacity, so a caller that has already dimmed the
        // painter keeps its dimming.
        p.setOpacity(p.opacity() * opacity);
        platform::Symbols::paint(
            p, QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), name, color);
        p.restore();
    };
    // With equal names the symbol is drawn whole, where blending would show two faded copies of
    // it.
    if (v >= 1 || from == to) {
        glyph(to, 1, 1);
        return;
    }
    glyph(from, 1 - (1 - kReplaceScale) * v, 1 - v);
    glyph(to, kReplaceScale + (1 - kReplaceScale) * v, v);
}

SymbolView::SymbolView(const QString& name, double size, const theme::ColorPair& color,
                       double opacity, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color), opacity_(opacity) {
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString& name, bool animated) {
    if (name_ == name)
        return;
    // The spring is made at the first animated change and reused after that; until then replace_
    // is null.
    if (animated && !reduceMotion(*this) && isOnScreen(this)) {
        if (!replace_)
            replace_ = new SpringAnimation(
                kReplaceSpring,
                [this](double v) {
                    progress_ = v;
                    update();
                },
                this);
        // Taken before name_ is overwritten below. If a change from A to B is interrupted by C, B
        // becomes the outgoing symbol and A is no longer drawn.
        previous_ = name_;
        replace_->jumpTo(0);
        replace_->animateTo(1);
    } else if (replace_) {
        // Ends a replacement that may still be running, so the new symbol is not drawn part-way
        // through it.
        replace_->jumpTo(1);
    }
    name_ = name;
    update();
}

bool SymbolView::isReplacing() const {
    return replace_ && replace_->isMoving();
}

void SymbolView::setColor(const theme::ColorPair& color, double opacity) {
    if (color_ == color && opacity_ == opacity)
        return;
    color_ = color;
    opacity_ = opacity;
    update();
}

// An empty function brings back the colour pair. Functions cannot be compared, so each call
// repaints.
void SymbolView::setColorSource(std::function<QColor()> source) {
    colorSource_ = std::move(source);
    update();
}

void SymbolView::setBrushSource(std::function<QBrush(const QRectF& box)> source) {
    brushSource_ = std::move(source);
    update();
}

void SymbolView::setFrameWidth(int width) {
    // The width never goes below the symbol's own: for size 13, a width of 10 gives 13 and a width
    // of 16 gives 16. The height stays as it was.
    setFixedWidth(std::max(width, int(std::ceil(size_))));
}

void SymbolView::setFrame(QSize frame) {
    setFixedSize(frame);
}

void SymbolView::setRotation(double degrees) {
    if (rotation_ == degrees)
        return;
    rotation_ = degrees;
    update();
}

// Expects the painter's origin at the centre of the frame, as paintEvent() sets it, so scaling
// happens about the centre.
void SymbolView::paintGlyph(QPainter& p, const QString& name, double scale, double opacity) const {
    if (opacity <= 0 || scale <= 0)
        return;
    p.save();
    if (scale != 1)
        p.scale(scale, scale);
    if (opacity < 1)
        p.setOpacity(opacity);
    const QRectF box(-size_ / 2, -size_ / 2, size_, size_);
    // A brush wins over a colour source, and that over the pair; opacity_ applies to the pair
    // alone. The glyph is drawn as text here because a pen can carry a brush, such as a gradient.
    if (brushSource_) {
        p.setFont(platform::Symbols::font(size_));
        p.setPen(QPen(brushSource_(box), 1));
        p.drawText(box, Qt::AlignCenter, QString(platform::Symbols::glyph(name)));
    } else {
        const QColor color = colorSource_ ? colorSource_() : resolveColor(*this, color_, opacity_);
        platform::Symbols::paint(p, box, name, color);
    }
    p.restore();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The move to the centre has to come before the rotation, or the symbol would swing about the
    // frame's corner.
    p.translate(width() / 2.0, height() / 2.0);
    if (rotation_ != 0)
        p.rotate(rotation_);
    const double v = std::clamp(progress_, 0.0, 1.0);
    // Below 1 only once setSymbol() has started the spring, so previous_ has been set by then.
    if (v < 1) {
        paintGlyph(p, previous_, 1 - (1 - kReplaceScale) * v, 1 - v);
        paintGlyph(p, name_, kReplaceScale + (1 - kReplaceScale) * v, v);
        return;
    }
    paintGlyph(p, name_, 1, 1);
}

}  // namespace velnor::ui
