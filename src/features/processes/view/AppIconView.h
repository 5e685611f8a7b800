#pragma once

#include <QString>
#include <optional>

class QPainter;
class QRectF;
class QWidget;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

class AppIconCache;

// The icon of a process's program, or a drawn placeholder: an application symbol in the accent
// for the user's own processes, a gear in the secondary colour for all others, each over a
// rounded square of its colour at 0.18, in the appearance `widget` is drawn in.
namespace appicon {

// Draws into `frame`: the cached icon scaled to fit (aspect kept, smooth), else the
// placeholder. A process without a path never touches the cache.
void paint(const QWidget& widget, QPainter& painter, const QRectF& frame, AppIconCache& cache,
           const theme::ThemeService& theme, const std::optional<QString>& path,
           const std::optional<QString>& sandboxAppID, bool ownedByCurrentUser);
void paintPlaceholder(const QWidget& widget, QPainter& painter, const QRectF& frame,
                      const theme::ThemeService& theme, bool ownedByCurrentUser);

}  // namespace appicon

}  // namespace velnor::screens
