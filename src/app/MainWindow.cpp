#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/RootView.h"
#include "platform/gui/Appearance.h"
#include "theme/ThemeService.h"
#include "theme/components/KitColors.h"
#include "update/UsageEvents.h"

namespace velnor::ui {

QSize defaultWindowSize(const std::optional<QSizeF>& available) {
    if (!available || available->width() <= 0 || available->height() <= 0)
        return QSize(1100, 880);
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

MainWindow::MainWindow(AppServices& services, QWidget* parent) : QWidget(parent) {
    setWindowTitle(update::appDisplayName());
    setObjectName(QStringLiteral("main"));
    setMinimumSize(kMinimumWindowSize);
    resize(defaultWindowSize(mainScreenAvailableSize()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root_ = new RootView(services, this);
    layout->addWidget(root_);

    // Controls in the window take the active palette's accent.
    theme::ThemeService* theme = &services.theme;
    auto tint = [this, theme] {
        QPalette p;
        p.setColor(QPalette::Highlight, resolveColor(theme->accent()));
        setPalette(p);
    };
    connect(theme, &theme::ThemeService::activePresetIDChanged, this, tint);
    connect(theme, &theme::ThemeService::customThemesChanged, this, tint);
    connect(&platform::Appearance::instance(), &platform::Appearance::isDarkChanged, this, tint);
    tint();
}

void MainWindow::present() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

}  // namespace velnor::ui
