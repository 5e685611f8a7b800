/*
 * Defines the fixed colours, the built-in palettes and the arithmetic that derives further colours
 * from a palette's anchors. Built-ins spell out all four colours, while a custom palette computes
 * three of them from a single anchor. Both kinds then go through the same accent and load ramp
 * code.
 */
#include "theme/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace velnor::theme {

namespace {

ThemePalette builtIn(const char* id, const char* name, quint32 anchorLight, quint32 anchorDark,
                     quint32 loadLight, quint32 loadDark) {
    return ThemePalette{QString::fromLatin1(id),
                        QString::fromLatin1(name),
                        Color::fromHex(anchorLight),
                        Color::fromHex(anchorDark),
                        Color::fromHex(loadLight),
                        Color::fromHex(loadDark),
                        true};
}

}  // namespace

ColorPair amberColor() {
    return ColorPair(0xF5B23C, 0xF7BE55);
}
ColorPair redColor() {
    return ColorPair(0xFF566A, 0xFF6B7C);
}
ColorPair batteryGreenColor() {
    return ColorPair(0x5BC79A, 0x5FD0A2);
}

const ThemePalette& ThemePalette::tide() {
    static const ThemePalette p = builtIn("tide", "Tide", 0x1C82E2, 0x3D9BFF, 0x3D9BFF, 0x6FB4FF);
    return p;
}

const ThemePalette& ThemePalette::nocturne() {
    static const ThemePalette p =
        builtIn("nocturne", "Nocturne", 0x4A38C0, 0x7C6BE0, 0x6B5BD6, 0x9385EA);
    return p;
}

const ThemePalette& ThemePalette::solstice() {
    static const ThemePalette p =
        builtIn("solstice", "Solstice", 0xEA5A24, 0xFF6A2C, 0xFF6A2C, 0xFF8A52);
    return p;
}

// The list holds its own copies, made on the first call, which also builds the three palettes.
const QList<ThemePalette>& builtInPalettes() {
    static const QList<ThemePalette> list{ThemePalette::tide(), ThemePalette::nocturne(),
                                          ThemePalette::solstice()};
    return list;
}

ThemePalette ThemePalette::custom(const QString& customID, const QString& name,
                                  const Color& anchor) {
    ThemePalette p;
    p.id = customID;
    p.name = name;
    p.anchorLight = anchor;
    // Must be set before `loadDark`, which is mixed from this lightened anchor and not from the
    // original one.
    p.anchorDark = mix(anchor, kWhite, 0.22);
    p.loadLight = mix(anchor, kWhite, 0.16);
    p.loadDark = mix(p.anchorDark, kWhite, 0.16);
    p.isBuiltIn = false;
    return p;
}

ColorPair ThemePalette::deepAccent() const {
    return ColorPair(mix(anchorLight, kBlack, 0.2), anchorDark);
}

// Blends each appearance separately with the same t: a value of 0.8 gives (0.8 - 0.65) / 0.3,
// about 0.5, halfway between anchor and load colour.
ColorPair ThemePalette::loadColor(double value) const {
    // (0.95 - 0.65) / 0.3 falls a rounding step short of 1 in doubles; the ends are exact.
    double t = (value - 0.65) / 0.3;
    // Written as a negated comparison because every comparison with NaN is false; `value <= 0.65`
    // would let NaN through to the mix.
    if (!(value > 0.65))
        t = 0;  // NaN reads as the anchor
    if (value >= 0.95)
        t = 1;
    return ColorPair(mix(anchorLight, loadLight, t), mix(anchorDark, loadDark, t));
}

}  // namespace velnor::theme
