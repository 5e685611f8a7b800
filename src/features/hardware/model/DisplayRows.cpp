/*
 * Turns one screen description into the texts of its row. displayRow is the entry point: it takes
 * the name from displayName, which also feeds the check for a built-in panel, and sends width and
 * height separately through pixelText. Nothing is kept between calls.
 */
#include "features/hardware/model/DisplayRows.h"

#include <cmath>

#include "platform/NumberText.h"

namespace velnor::screens {

QString DisplayRow::symbol() const {
    return builtIn ? QStringLiteral("laptopcomputer") : QStringLiteral("display");
}

QString displayName(const platform::DisplayScreen& screen) {
    const QString maker = screen.manufacturer.trimmed();
    const QString model = screen.model.trimmed();
    QString name = maker;
    // A model that already begins with its maker stands alone: maker "AB" with model "AB 27" gives
    // "AB 27", while model "X27" gives "AB X27".
    if (!model.isEmpty() && !model.startsWith(maker))
        name = name.isEmpty() ? model : name + u' ' + model;
    else if (!model.isEmpty())
        name = model;
    return name.isEmpty() ? screen.connector : name;
}

bool isBuiltInDisplay(const platform::DisplayScreen& screen) {
    for (QStringView prefix : {u"eDP", u"LVDS", u"DSI"})
        if (screen.connector.startsWith(prefix))
            return true;
    const QString name = displayName(screen);
    return name.contains(u"built-in", Qt::CaseInsensitive) ||
           name.contains(u"retina display", Qt::CaseInsensitive);
}

QString pixelText(double points, double scale) {
    const double pixels = std::trunc(points * scale);
    // The check must come before the cast, because converting NaN, an infinity or an out-of-range
    // double to qint64 is undefined. 1463.5 points at scale 1.5 make 2195.25, shown as "2195".
    if (!std::isfinite(pixels) || pixels < 0 || pixels > 1e9)
        return QStringLiteral("—");
    return QString::number(qint64(pixels));
}

DisplayRow displayRow(const platform::DisplayScreen& screen) {
    DisplayRow row;
    row.name = displayName(screen);
    row.builtIn = isBuiltInDisplay(screen);
    row.isMain = screen.isMain;
    const double hz = std::round(screen.refreshRate);
    const QString refresh = std::isfinite(hz) && hz >= 0 && hz < 1e6 ? QString::number(qint64(hz))
                                                                     : QStringLiteral("—");
    row.detail = pixelText(screen.size.width(), screen.devicePixelRatio) + QStringLiteral(" × ") +
                 pixelText(screen.size.height(), screen.devicePixelRatio) +
                 QStringLiteral("  ·  ") + refresh + QStringLiteral(" Hz  ·  ") +
                 platform::formatFixed(screen.devicePixelRatio, 0) + QStringLiteral("× scale");
    return row;
}

}  // namespace velnor::screens
