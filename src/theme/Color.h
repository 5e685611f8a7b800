#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace velnor::theme {

// An sRGB colour with components as fractions 0-1, kept in doubles so that mixes stay exact
// (QColor rounds every channel to 16 bits).
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // 0xRRGGBB, opacity 1.
    static Color fromHex(quint32 rgb);
    // Components as whole or fractional numbers on the 0-255 scale.
    static Color fromRgb255(double r, double g, double b) {
        return Color{r / 255.0, g / 255.0, b / 255.0, 1};
    }

    Color withAlpha(double a) const { return Color{red, green, blue, a}; }
    QColor toQColor() const;
    bool operator==(const Color&) const = default;
};

// The pure colours the mixes aim at.
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};

// A QColor's components in sRGB; black for a colour that cannot be converted (an invalid one).
Color rgbaComponents(const QColor& color);

// c + (target - c) * t per channel; the result is opaque.
Color mix(const Color& c, const Color& target, double t);

// A colour with one value in the light appearance and another in the dark, chosen each time it
// is resolved (at paint time, for the appearance the widget is drawn in), so a change of
// appearance needs no rebuilt colours.
struct ColorPair {
    Color light;
    Color dark;

    ColorPair() = default;
    ColorPair(const Color& lightColor, const Color& darkColor)
        : light(lightColor), dark(darkColor) {}
    // From two 0xRRGGBB numbers, the first for the light appearance.
    ColorPair(quint32 lightHex, quint32 darkHex)
        : light(Color::fromHex(lightHex)), dark(Color::fromHex(darkHex)) {}

    const Color& resolve(bool darkAppearance) const { return darkAppearance ? dark : light; }
    QColor toQColor(bool darkAppearance) const { return resolve(darkAppearance).toQColor(); }
    ColorPair withAlpha(double a) const { return ColorPair(light.withAlpha(a), dark.withAlpha(a)); }
    bool operator==(const ColorPair&) const = default;
};

// The anchor colour's text form: "#" and six upper-case hex digits, each channel x 255 with the
// fraction dropped.
QString hexString(const Color& color);
// Reads "#RRGGBB" or "RRGGBB" (surrounding white space ignored, either letter case). Anything
// else, "0x" prefixes and inner spaces included, gives nothing.
std::optional<Color> parseHexColor(const QString& text);

}  // namespace velnor::theme
