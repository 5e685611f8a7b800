/*
 * Draws one named symbol in a theme colour at an opacity, on a widget that lets pointer events
 * through. The setters store what changed and schedule a repaint, and the paint handler works from
 * the stored values alone. Setting an equal value costs no repaint.
 */
#include "theme/components/SymbolView.h"

#include <QPainter>
#include <cmath>

#include "platform/gui/Symbols.h"
#include "theme/components/KitColors.h"

namespace velnor::ui {

SymbolView::SymbolView(const QString& name, double size, const theme::ColorPair& color,
                       double opacity, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color), opacity_(opacity) {
    // Rounded up so a fractional size is not clipped: 16.5 gives a 17 pixel square with the symbol
    // 0.25 in from each edge.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    bindThemeToAppearance();
}

void SymbolView::setSymbol(const QString& name) {
    if (name_ == name)
        return;
    name_ = name;
    update();
}

void SymbolView::setColor(const theme::ColorPair& color, double opacity) {
    if (color_ == color && opacity_ == opacity)
        return;
    color_ = color;
    opacity_ = opacity;
    update();
}

void SymbolView::setFrameWidth(int width) {
    setFixedWidth(std::max(width, int(std::ceil(size_))));
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    platform::Symbols::paint(p, box, name_, resolveColor(color_, opacity_));
}

}  // namespace velnor::ui
