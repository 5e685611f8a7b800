/*
 * Paints a section's symbol and title as one block around the middle of the widget, placed afresh
 * from the current size on each paint, so no layout or child widget is involved.
 */
#include "app/PlaceholderPage.h"

#include <QApplication>
#include <QPainter>

#include "platform/gui/Symbols.h"
#include "theme/components/KitColors.h"

namespace velnor::ui {

namespace {

QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

}  // namespace

PlaceholderPage::PlaceholderPage(Section section, QWidget* parent)
    : QWidget(parent), section_(section) {
    setAccessibleName(section.title());
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The 44-pixel symbol spans 58 to 14 above the centre and the title's box begins 4 above it,
    // which leaves a gap of 10 at whatever size the page has.
    platform::Symbols::paint(p, QRectF(centre.x() - 22, centre.y() - 58, 44, 44),
                             section_.systemImage(),
                             resolveColor(*this, secondaryLabelColor(), 0.6));
    p.setFont(pixelFont(22, QFont::DemiBold));
    p.setPen(resolveColor(*this, primaryLabelColor()));
    p.drawText(QRectF(0, centre.y() - 4, width(), 30), Qt::AlignHCenter | Qt::AlignTop,
               section_.title());
}

}  // namespace velnor::ui
