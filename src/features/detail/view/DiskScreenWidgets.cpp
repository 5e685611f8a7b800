/*
 * Paints the small custom pieces of a card-based screen: a bordered card with an optional top
 * strip, a gradient icon tile with a soft shadow, a tinted rounded plate and a text line cut in
 * the middle. Colours are kept as `ColorPair` values and resolved against the widget inside each
 * paint, while the setters only store a changed value and ask for a repaint.
 */
#include "features/detail/view/DiskScreenWidgets.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/SoftRaster.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui::detail::diskscreen {

using theme::ColorPair;

void DiskCard::setColors(const ColorPair& border, std::optional<ColorPair> strip) {
    if (border_ == border && strip_ == strip)
        return;
    border_ = border;
    strip_ = strip;
    update();
}

void DiskCard::paintEvent(QPaintEvent* event) {
    SoftTile::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    QPainterPath shape;
    shape.addRoundedRect(tile, radius(), radius());
    if (strip_) {
        // The clip makes the 3-pixel strip follow the card's rounded top corners; restoring lifts
        // it again before the border is drawn.
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(tile.left(), tile.top(), tile.width(), 3), resolveColor(*this, *strip_));
        p.restore();
    }
    if (borderWidth_ > 0) {
        // A pen is centred on its path, so moving the path in by half the width keeps the whole
        // stroke inside the tile: a width of 2 gives an inset of 1 and a corner radius smaller by
        // 1.
        const double inset = borderWidth_ / 2;
        p.setPen(QPen(resolveColor(*this, border_, borderOpacity_), borderWidth_));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(tile.adjusted(inset, inset, -inset, -inset), radius() - inset,
                          radius() - inset);
    }
}

IconTile::IconTile() {
    setFixedSize(60 + kRoom.left() + kRoom.right(), 60 + kRoom.top() + kRoom.bottom());
}

void IconTile::setColor(const ColorPair& color) {
    if (color == color_)
        return;
    color_ = color;
    shadow_ = {};
    update();
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(kRoom.left(), kRoom.top(), 60, 60);
    const QColor c = resolveColor(*this, color_);
    const int pad = 10;
    // The blurred shadow is cached and made again only when the resolved colour differs, which
    // also covers the same pair resolving to another colour.
    if (shadow_.isNull() || shadowColor_ != c) {
        const QImage mask = blurredRoundedRectMask(QSize(60, 60), 14, 10, pad);
        shadow_ = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        shadow_.fill(Qt::transparent);
        QPainter sp(&shadow_);
        sp.drawImage(0, 0, mask);
        // SourceIn keeps the mask's shape and swaps in the colour: where the mask's alpha is 0.5,
        // the shadow ends at 0.5 × 0.25 = 0.125.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor sc = c;
        sc.setAlphaF(0.25);
        sp.fillRect(shadow_.rect(), sc);
        shadowColor_ = c;
    }
    // Taking off `pad` makes up for the mask's blur margin; the added 4 drops the shadow below the
    // tile.
    p.drawImage(QPointF(tile.left() - pad, tile.top() + 4 - pad), shadow_);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, c);
    QColor end = c;
    end.setAlphaF(c.alphaF() * 0.65);
    g.setColorAt(1, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, 14, 14);
    QFont f = platform::Symbols::font(28);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(tile, Qt::AlignCenter, QString(platform::Symbols::glyph("magnifyingglass")));
}

void Plate::setColor(const ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

ColorPair Plate::surfaceOn(const ColorPair& under) const {
    return tintedSurface(color_, opacity_, under);
}

void Plate::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, color_, opacity_));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

MiddleCutText::MiddleCutText(const QString& text, const QFont& f, const ColorPair& color)
    : text_(text), color_(color) {
    setFont(f);
    // Ignoring the hint's width lets a layout squeeze a long text instead of being widened by it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(QFontMetricsF(f).height())));
}

QSize MiddleCutText::sizeHint() const {
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))), height());
}

void MiddleCutText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(textColor(*this, color_, font()));
    const QFontMetricsF fm(font());
    // Cutting against the current width at each paint keeps both ends of the text readable after a
    // resize.
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(text_, Qt::ElideMiddle, width()));
}

}  // namespace velnor::ui::detail::diskscreen
