/*
 * Draws the icon cell of a process row. paint() asks the cache for an image when there is a path
 * and centres it in the frame; with no path or no image it falls through to paintPlaceholder().
 * Nothing is remembered here, so an icon that was not ready is asked for again at the next paint.
 */
#include "features/processes/view/AppIconView.h"

#include <QPainter>
#include <QPainterPath>

#include "features/processes/model/ProcessCells.h"
#include "features/processes/view/AppIconCache.h"
#include "kit/KitColors.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace appicon {

void paint(const QWidget& widget, QPainter& painter, const QRectF& frame, AppIconCache& cache,
           const theme::ThemeService& theme, const std::optional<QString>& path,
           const std::optional<QString>& sandboxAppID, bool ownedByCurrentUser) {
    if (path) {
        if (const auto image = cache.icon(*path, sandboxAppID)) {
            QSizeF size = image->size();
            // A 48 x 24 image in a 24 x 24 frame becomes 24 x 12, drawn 6 below the frame's top.
            size.scale(frame.size(), Qt::KeepAspectRatio);
            const QRectF target(frame.center() - QPointF(size.width(), size.height()) / 2, size);
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, *image);
            painter.restore();
            return;
        }
    }
    paintPlaceholder(widget, painter, frame, theme, ownedByCurrentUser);
}

void paintPlaceholder(const QWidget& widget, QPainter& painter, const QRectF& frame,
                      const theme::ThemeService& theme, bool ownedByCurrentUser) {
    const theme::ColorPair tint =
        ownedByCurrentUser ? theme.color(QStringLiteral("cpu")) : tableSecondaryColor();
    // The saved state is restored before the glyph, so the missing pen and the faint brush do not
    // carry over to it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::resolveColor(widget, tint, 0.18));
    painter.drawRoundedRect(frame, 5, 5);
    painter.restore();
    // Half of the 11-point side is subtracted from the centre to find the top left corner.
    const QRectF glyph(frame.center() - QPointF(5.5, 5.5), QSizeF(11, 11));
    platform::Symbols::paint(
        painter, glyph,
        ownedByCurrentUser ? QStringLiteral("app.fill") : QStringLiteral("gearshape.fill"),
        ui::resolveColor(widget, tint));
}

}  // namespace appicon

}  // namespace velnor::screens
