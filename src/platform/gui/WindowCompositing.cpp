/*
 * Decides from the Qt platform name whether windows are composited, and works out which X11
 * selection a compositing manager of a given display holds.
 */
#include "platform/gui/WindowCompositing.h"

namespace velnor::platform {

bool compositingFor(const QString& platformName, const std::function<bool()>& x11HasManager) {
    if (platformName.startsWith(QLatin1String("wayland")))
        return true;
    if (platformName == QLatin1String("xcb"))
        return x11HasManager && x11HasManager();
    return false;
}

QString compositingSelectionName(const QString& display) {
    // [host]:display[.screen]
    int screen = 0;
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // Searched from the last colon on, so dots in the host do not count: "my.host:1.2" gives
        // screen 2.
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
        if (dot > colon) {
            bool ok = false;
            const int n = display.mid(dot + 1).toInt(&ok);
            if (ok && n >= 0 && n < 256)
                screen = n;
        }
    }
    return QStringLiteral("_NET_WM_CM_S%1").arg(screen);
}

}  // namespace velnor::platform
