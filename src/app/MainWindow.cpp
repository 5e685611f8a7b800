/*
 * Builds the main window and carries its place from one run to the next as a short text in the
 * user defaults. The constructor applies the default size first, and a stored frame replaces it
 * only if it parses and a present screen still holds its top centre. A stored maximised state
 * waits in a flag until present() first shows the window. Saving does nothing until present() has
 * run.
 */
#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/RootView.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeService.h"
#include "update/UsageEvents.h"

namespace velnor::ui {

QSize defaultWindowSize(const std::optional<QSizeF>& available) {
    if (!available || available->width() <= 0 || available->height() <= 0)
        return QSize(1100, 880);
    // The results are rounded down: an available area of 1366 x 768 gives 1229.4 x 729.6, so the
    // window is 1229 x 729.
    const double w = std::min(1600.0, 0.9 * available->width());
    const double h = std::min(1100.0, 0.95 * available->height());
    return QSize(int(std::floor(w)), int(std::floor(h)));
}

std::optional<QSizeF> mainScreenAvailableSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The offscreen platform's stand-in screen is no screen a window is shown on.
    if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return std::nullopt;
    const QSizeF size = screen->availableGeometry().size();
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

QString WindowFrame::toText() const {
    QString text = QStringLiteral("%1,%2,%3,%4")
                       .arg(geometry.x())
                       .arg(geometry.y())
                       .arg(geometry.width())
                       .arg(geometry.height());
    if (maximized)
        text += QStringLiteral(",max");
    return text;
}

std::optional<WindowFrame> WindowFrame::fromText(const QString& text) {
    const QStringList parts = text.split(u',');
    // Either four numbers or four numbers and exactly "max", as in "100,50,1100,880,max". Spaces
    // are tolerated around the numbers but not around "max".
    if (parts.size() != 4 && !(parts.size() == 5 && parts[4] == QLatin1String("max")))
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // These limits also keep the edge arithmetic on the rectangle (position plus size) well within
    // the range of int.
    if (values[2] <= 0 || values[3] <= 0 || values[2] > 100'000 || values[3] > 100'000 ||
        std::abs(values[0]) > 1'000'000 || std::abs(values[1]) > 1'000'000)
        return std::nullopt;
    return WindowFrame{QRect(values[0], values[1], values[2], values[3]), parts.size() == 5};
}

std::optional<WindowFrame> restoredWindowFrame(const WindowFrame& saved,
                                               const QList<QRect>& screenAreas) {
    if (!saved.geometry.isValid())
        return std::nullopt;
    // The top edge carries the title bar: the window must be reachable there.
    const QPoint topCentre(saved.geometry.center().x(), saved.geometry.top());
    // The first area that holds the point wins, so the order of the list decides where areas
    // overlap.
    for (const QRect& area : screenAreas) {
        if (!area.contains(topCentre))
            continue;
        WindowFrame frame = saved;
        QSize size = saved.geometry.size().boundedTo(area.size());
        // The minimum is applied after the shrinking, so it wins on a screen smaller than 640 x
        // 480; the frame then hangs over the right or bottom edge.
        size = size.expandedTo(kMinimumWindowSize);
        QRect g(saved.geometry.topLeft(), size);
        // Slide it back inside the screen where it hangs over an edge.
        g.moveLeft(std::clamp(g.left(), area.left(),
                              std::max(area.left(), area.right() - size.width() + 1)));
        // QRect's bottom() is top + height - 1, hence the + 1. On an area of 1920 x 1080 at the
        // origin, a frame 800 high with its top at 400 moves up to 1079 - 800 + 1 = 280. The inner
        // max keeps the upper bound from falling below the lower one, which std::clamp requires,
        // when the frame is larger than the area.
        g.moveTop(std::clamp(g.top(), area.top(),
                             std::max(area.top(), area.bottom() - size.height() + 1)));
        frame.geometry = g;
        return frame;
    }
    return std::nullopt;
}

MainWindow::MainWindow(AppServices& services, QWidget* parent)
    : QWidget(parent), defaults_(services.defaults) {
    // Before anything is built in it: the screens read the appearance as they are made.
    setEnvironment(*this, services.environment);
    setWindowTitle(update::appDisplayName());
    setObjectName(QStringLiteral("main"));
    setMinimumSize(kMinimumWindowSize);
    resize(defaultWindowSize(mainScreenAvailableSize()));
    if (const auto saved = WindowFrame::fromText(defaults_.stringValue(kFrameKey))) {
        QList<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas.append(screen->availableGeometry());
        if (const auto frame = restoredWindowFrame(*saved, areas)) {
            // The normal geometry is set even for a maximised frame, so that the window has a
            // place to return to when it is unmaximised.
            setGeometry(frame->geometry);
            restoreMaximized_ = frame->maximized;
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root_ = new RootView(services, this);
    layout->addWidget(root_);
    // The welcome asks for more room than the main content.
    auto fitMinimum = [this] {
        // expandedTo takes the larger value of each dimension separately.
        setMinimumSize(kMinimumWindowSize.expandedTo(root_->minimumSize()));
    };
    connect(root_, &RootView::pageMinimumSizeChanged, this, fitMinimum);
    // The signal only tells of later changes, so the page there now is fitted by hand.
    fitMinimum();

    // Controls in the window take the active palette's accent.
    followThemeAccent(*this, &services.theme);
}

void MainWindow::saveFrame() {
    if (!presented_)
        return;
    // The normal geometry, so a maximised window comes back maximised over its own place.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    if (!normal.isValid())
        return;
    defaults_.setValue(kFrameKey, WindowFrame{normal, isMaximized()}.toText());
}

void MainWindow::present() {
    if (isMinimized())
        showNormal();
    else if (restoreMaximized_ && !isVisible())
        showMaximized();
    else
        show();
    // The stored state is used up by the first showing; after that, a hidden window reappears
    // through plain show().
    restoreMaximized_ = false;
    presented_ = true;
    raise();
    activateWindow();
}

}  // namespace velnor::ui
