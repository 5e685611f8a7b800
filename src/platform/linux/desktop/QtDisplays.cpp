/*
 * Copies Qt's current screens into plain DisplayScreen records, one per screen in Qt's order, and
 * flags the one whose output name the caller passes as main.
 */
#include "platform/linux/desktop/QtDisplays.h"

#include <QGuiApplication>
#include <QScreen>

namespace velnor::platform {

std::vector<DisplayScreen> QtDisplays::screens(const QString& mainScreenName) const {
    std::vector<DisplayScreen> list;
    for (const QScreen* screen : QGuiApplication::screens()) {
        DisplayScreen d;
        d.connector = screen->name();
        d.manufacturer = screen->manufacturer().trimmed();
        d.model = screen->model().trimmed();
        d.size = screen->geometry().size();
        d.devicePixelRatio = screen->devicePixelRatio();
        d.refreshRate = screen->refreshRate();
        // An empty name marks no screen as main, even one Qt reports without a name.
        d.isMain = !mainScreenName.isEmpty() && d.connector == mainScreenName;
        list.push_back(d);
    }
    return list;
}

}  // namespace velnor::platform
