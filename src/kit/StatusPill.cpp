/*
 * Shows a coloured dot with a short text beside it. The size hint and the painting share the same
 * dot size, gap and font, so they must change together for the text to fit. The setters skip equal
 * values, and only a new text asks for a new layout.
 */
#include "kit/StatusPill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "kit/KitColors.h"
#include "kit/TextColors.h"

namespace velnor::ui {

namespace {
constexpr double kDot = 6;
constexpr double kSpacing = 4;
}  // namespace

StatusPill::StatusPill(const QString& text, const theme::ColorPair& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QFont StatusPill::pillFont() {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

void StatusPill::setText(const QString& text) {
    if (text_ == text)
        return;
    text_ = text;
    setAccessibleName(text);
    // The policy is fixed to the size hint, which depends on the text, so the layout has to ask
    // for it again.
    updateGeometry();
    update();
}

void StatusPill::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

QSize StatusPill::sizeHint() const {
    const QFontMetricsF fm(font());
    const double w = kDot + kSpacing + fm.horizontalAdvance(text_);
    const double h = std::max(kDot, fm.height());
    // Rounded up, since a width cut by a fraction of a pixel would make painting elide the text.
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = resolveColor(*this, color_);
    const double cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Centred vertically: at a height of 14 the dot spans 4 to 10.
    p.drawEllipse(QRectF(0, cy - kDot / 2, kDot, kDot));
    // The dot keeps the status colour; the word takes its readable form.
    p.setPen(textColor(*this, color_, font()));
    p.setFont(font());
    const QRectF textRect(kDot + kSpacing, 0, width() - kDot - kSpacing, height());
    // Shortens the text with an ellipsis when the widget is given less width than its hint.
    const QString shown = QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

StatusPill* statusPill(const QString& text, const theme::ColorPair& color, QWidget* parent) {
    return new StatusPill(text, color, parent);
}

}  // namespace velnor::ui
