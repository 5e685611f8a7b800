/*
 * Pins the built-in palettes, the colours computed from an anchor and the hex text form to known
 * numbers, so a changed constant or mixing ratio fails here. Palettes yield light and dark pairs,
 * which are compared exactly with hex values or, where colours are mixed, through expectRgb255
 * with a tiny tolerance. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "theme/Color.h"
#include "theme/ThemePalette.h"

using namespace velnor::theme;

namespace {

// Components on the 0-255 scale, to compare with the numbers the palettes are defined by.
void expectRgb255(const Color& c, double r, double g, double b, const char* what) {
    SCOPED_TRACE(what);
    // Scaling a component back to 255 can leave a rounding error in the last bits, hence the
    // tolerance; alpha is compared exactly, so only opaque colours pass.
    EXPECT_NEAR(c.red * 255, r, 1e-9);
    EXPECT_NEAR(c.green * 255, g, 1e-9);
    EXPECT_NEAR(c.blue * 255, b, 1e-9);
    EXPECT_EQ(c.alpha, 1.0);
}

}  // namespace

TEST(Palette, BuiltInsCarryTheirExactColours) {
    struct Case {
        const ThemePalette& palette;
        const char* id;
        const char* name;
        quint32 anchorLight, anchorDark, loadLight, loadDark;
    };
    const Case cases[] = {
        {ThemePalette::tide(), "tide", "Tide", 0x1C82E2, 0x3D9BFF, 0x3D9BFF, 0x6FB4FF},
        {ThemePalette::nocturne(), "nocturne", "Nocturne", 0x4A38C0, 0x7C6BE0, 0x6B5BD6, 0x9385EA},
        {ThemePalette::solstice(), "solstice", "Solstice", 0xEA5A24, 0xFF6A2C, 0xFF6A2C, 0xFF8A52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.palette.id, QLatin1String(c.id));
        EXPECT_EQ(c.palette.name, QLatin1String(c.name));
        EXPECT_TRUE(c.palette.isBuiltIn);
        EXPECT_EQ(c.palette.anchorLight, Color::fromHex(c.anchorLight));
        EXPECT_EQ(c.palette.anchorDark, Color::fromHex(c.anchorDark));
        EXPECT_EQ(c.palette.loadLight, Color::fromHex(c.loadLight));
        EXPECT_EQ(c.palette.loadDark, Color::fromHex(c.loadDark));
    }
    // An ASSERT, because with fewer entries the indexing below would run past the end of the list.
    ASSERT_EQ(builtInPalettes().size(), 3);
    EXPECT_EQ(builtInPalettes()[0].id, "tide");
    EXPECT_EQ(builtInPalettes()[1].id, "nocturne");
    EXPECT_EQ(builtInPalettes()[2].id, "solstice");
    expectRgb255(Color::fromHex(0x1C82E2), 28, 130, 226, "hex split");
}

TEST(Palette, CustomPaletteIsDerivedFromItsAnchor) {
    const ThemePalette p =
        ThemePalette::custom("custom-1-0", "Lagoon", Color::fromRgb255(48, 176, 199));
    EXPECT_FALSE(p.isBuiltIn);
    EXPECT_EQ(p.id, "custom-1-0");
    EXPECT_EQ(p.name, "Lagoon");
    expectRgb255(p.anchorLight, 48, 176, 199, "anchorLight");
    // Each channel moves 22 % of the way to white: red is 48 + 0.22 * 207 = 93.54.
    expectRgb255(p.anchorDark, 93.54, 193.38, 211.32, "anchorDark");
    // A 16 % step from the light anchor: 48 + 0.16 * 207 = 81.12.
    expectRgb255(p.loadLight, 81.12, 188.64, 207.96, "loadLight");
    // The same 16 % step, but from the already lightened dark anchor: 93.54 + 0.16 * 161.46 =
    // 119.3736.
    expectRgb255(p.loadDark, 119.3736, 203.2392, 218.3088, "loadDark");

    // A colour that cannot be read as sRGB counts as black: black anchors, grey derived colours.
    const ThemePalette fromInvalid =
        ThemePalette::custom("custom-2-1", "X", rgbaComponents(QColor()));
    expectRgb255(fromInvalid.anchorLight, 0, 0, 0, "invalid anchor");
    expectRgb255(fromInvalid.anchorDark, 0.22 * 255, 0.22 * 255, 0.22 * 255, "invalid dark");
}

TEST(Palette, LoadRampForTide) {
    const ThemePalette& tide = ThemePalette::tide();
    // At or below 0.65 (negatives and NaN too): exactly the anchors.
    for (double v : {-1.0, 0.0, 0.5, 0.65, std::nan("")}) {
        // NaN compares false with every bound, so a ramp that only checked for v <= 0.65 would let
        // it through to the mixing.
        SCOPED_TRACE(v);
        EXPECT_EQ(tide.loadColor(v), ColorPair(0x1C82E2, 0x3D9BFF));
    }
    // At or above 0.95: exactly the load colours.
    for (double v : {0.95, 1.0, 2.0}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(tide.loadColor(v), ColorPair(0x3D9BFF, 0x6FB4FF));
    }
    // 0.8 lies halfway between 0.65 and 0.95, so red is (28 + 61) / 2 = 44.5 in light and (61 +
    // 111) / 2 = 86 in dark.
    const ColorPair mid = tide.loadColor(0.8);
    expectRgb255(mid.light, 44.5, 142.5, 240.5, "0.8 light");
    expectRgb255(mid.dark, 86, 167.5, 255, "0.8 dark");
}

TEST(Palette, DeepAccentAndFixedPairs) {
    const ColorPair deep = ThemePalette::tide().deepAccent();
    // The light side is the anchor at 80 % of each channel, 28 * 0.8 = 22.4; the dark side stays
    // the plain dark anchor.
    expectRgb255(deep.light, 22.4, 104, 180.8, "deep light");
    EXPECT_EQ(deep.dark, Color::fromHex(0x3D9BFF));

    const ColorPair amber = amberColor();
    expectRgb255(amber.resolve(false), 245, 178, 60, "amber light");
    expectRgb255(amber.resolve(true), 247, 190, 85, "amber dark");
    EXPECT_EQ(redColor(), ColorPair(0xFF566A, 0xFF6B7C));
    EXPECT_EQ(batteryGreenColor(), ColorPair(0x5BC79A, 0x5FD0A2));
}

TEST(Palette, ColourPairResolvesForTheAppearanceItIsAskedFor) {
    const ColorPair amber = amberColor();
    EXPECT_EQ(amber.resolve(false), Color::fromHex(0xF5B23C));
    EXPECT_EQ(amber.resolve(true), Color::fromHex(0xF7BE55));
    EXPECT_EQ(amber.toQColor(true), QColor(247, 190, 85));
}

TEST(Palette, MixDropsOpacity) {
    const Color half = mix(Color{0, 0.5, 1, 0.3}, kWhite, 0.5);
    EXPECT_EQ(half, (Color{0.5, 0.75, 1, 1}));
}

TEST(HexColor, ParsesOnlyTheAnchorForm) {
    const Color teal = Color::fromRgb255(48, 176, 199);
    EXPECT_EQ(hexString(teal), "#30B0C7");
    EXPECT_EQ(hexString(Color::fromRgb255(0, 0, 0)), "#000000");
    EXPECT_EQ(hexString(Color::fromRgb255(255, 255, 255)), "#FFFFFF");
    // The fraction is dropped, not rounded.
    EXPECT_EQ(hexString(Color::fromRgb255(47.9, 0, 0)), "#2F0000");

    struct Case {
        const char* text;
        std::optional<quint32> rgb;
    };
    // Surrounding whitespace and one leading # are dropped, then exactly six characters must
    // remain. So +30B0C passes with five digits while #30B0C fails, and 0x30B0 and the full-width
    // case, both six long, fail on their characters.
    const Case cases[] = {
        {"#30B0C7", 0x30B0C7},
        {" #30b0c7\n", 0x30B0C7},
        {"30B0C7", 0x30B0C7},
        {"+30B0C", 0x030B0C},  // the number reader's sign, then five digits
        {"#+30B0C", 0x030B0C},
        {"#30B0C", std::nullopt},
        {"#30B0C7FF", std::nullopt},
        {"##30B0C7", std::nullopt},
        {"#30B0G7", std::nullopt},
        {"0x30B0", std::nullopt},
        {"30 B0C", std::nullopt},
        {"-30B0C", std::nullopt},
        {"++30B0", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"\xef\xbc\x93\x30\x42\x30\x43\x37", std::nullopt},  // a full-width digit is no hex digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Color> parsed = parseHexColor(QString::fromUtf8(c.text));
        // An ASSERT, because if text that should be refused did parse, c.rgb would be empty and
        // reading it below undefined.
        ASSERT_EQ(parsed.has_value(), c.rgb.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, Color::fromHex(*c.rgb));
        }
    }
    // Every channel value survives the round trip.
    for (int k = 0; k < 256; ++k) {
        // Red and green cover all 256 values in opposite directions. As hexString drops the
        // fraction, a channel scaled back to slightly under its whole number would print one too
        // low.
        const Color c = Color::fromRgb255(k, 255 - k, k / 2);
        ASSERT_EQ(parseHexColor(hexString(c)), c) << k;
    }
}
