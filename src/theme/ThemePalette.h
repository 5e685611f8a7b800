#pragma once

#include <QLinearGradient>
#include <QList>
#include <QMetaType>
#include <QString>

#include "theme/Color.h"

namespace velnor::theme {

// The four steps of a level colour, numbered 0 to 3.
enum class ColorLevel { normal = 0, elevated = 1, high = 2, critical = 3 };

// The fixed colour pairs.
ColorPair amberColor();         // level 2
ColorPair redColor();           // level 3
ColorPair batteryGreenColor();  // the colour of the key "battery"

// One colour theme: an accent and a load colour, each for the light and the dark appearance.
struct ThemePalette {
    QString id;
    QString name;
    Color anchorLight;
    Color anchorDark;
    Color loadLight;
    Color loadDark;
    bool isBuiltIn = false;

    // The built-ins, each built once.
    static const ThemePalette& tide();
    static const ThemePalette& nocturne();
    static const ThemePalette& solstice();

    // A user palette derived from one anchor colour.
    static ThemePalette custom(const QString& customID, const QString& name, const Color& anchor);

    ColorPair accent() const { return ColorPair(anchorLight, anchorDark); }
    ColorPair loadPair() const { return ColorPair(loadLight, loadDark); }
    // The accent deepened for emphasis: the light anchor mixed 0.2 toward black; dark unchanged.
    ColorPair deepAccent() const;
    // The load ramp: the accent up to 0.65, turning into the load colour by 0.95.
    ColorPair loadColor(double value) const;

    bool operator==(const ThemePalette&) const = default;
};

// Tide, Nocturne and Solstice, in that order.
const QList<ThemePalette>& builtInPalettes();

// The window background wash: the accent at opacity 0.2 in the top-leading corner fading to the
// accent at opacity 0.1 in the bottom-trailing corner.
struct BackgroundGradient {
    ColorPair start;
    ColorPair end;

    // The gradient across a rectangle for one appearance.
    QLinearGradient linearGradient(const QRectF& rect, bool darkAppearance) const {
        QLinearGradient g(rect.topLeft(), rect.bottomRight());
        g.setColorAt(0, start.toQColor(darkAppearance));
        g.setColorAt(1, end.toQColor(darkAppearance));
        return g;
    }
};

}  // namespace velnor::theme

Q_DECLARE_METATYPE(velnor::theme::ThemePalette)
