#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <limits>

#include "theme/Contrast.h"

using namespace velnor::theme;

namespace {

double hueOf(const Color& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)).hslHueF();
}

bool onWholeSteps(const Color& c) {
    for (double v : {c.red, c.green, c.blue})
        if (std::abs(v * 255 - std::round(v * 255)) > 1e-9)
            return false;
    return true;
}

}  // namespace

TEST(Contrast, RatiosOfKnownPairs) {
    EXPECT_NEAR(contrastRatio(kBlack, kWhite), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(kWhite, kWhite), 1, 1e-9);
    // The same either way round.
    EXPECT_NEAR(contrastRatio(kWhite, kBlack), 21, 1e-9);
    // Figures the issue measured from pixels: yellow file sizes, amber values, green text.
    EXPECT_NEAR(contrastRatio(Color::fromHex(0xFFCC00), kWhite), 1.51, 0.01);
    EXPECT_NEAR(contrastRatio(Color::fromHex(0xF5B23C), Color::fromHex(0xF4F3F7)), 1.68, 0.02);
    EXPECT_NEAR(contrastRatio(Color::fromHex(0x5BC79A), kWhite), 2.08, 0.01);
    // Text at half opacity counts as what it is drawn as: mid grey on white.
    EXPECT_NEAR(contrastRatio(kBlack.withAlpha(0.5), kWhite),
                contrastRatio(Color::fromRgb255(127.5, 127.5, 127.5), kWhite), 1e-9);
    // Nonsense components are read as black rather than poisoning the ratio.
    const Color nan{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1};
    EXPECT_NEAR(contrastRatio(nan, kWhite), 21, 1e-9);
}

TEST(Contrast, SizesThatCountAsLargeText) {
    struct Case {
        double px;
        bool bold;
        double ratio;
    };
    // Points, not pixels: 14 points bold are 18.67 pixels, 18 points 24 pixels.
    const Case cases[] = {{11, false, 4.5},   {13, true, 4.5}, {14, true, 4.5}, {16, true, 4.5},
                          {18.6, true, 4.5},  {18.7, true, 3}, {19, true, 3},   {18, false, 4.5},
                          {23.9, false, 4.5}, {24, false, 3},  {30, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.px);
        EXPECT_EQ(minimumTextContrast(c.px, c.bold), c.ratio);
    }
}

TEST(Contrast, ReadableFormsKeepTheirHueAndReachTheRatio) {
    struct Case {
        quint32 text;
        quint32 background;
        double ratio;
        bool darker;  // the form is darker than the colour
    };
    const Case cases[] = {
        {0xFFCC00, 0xFFFFFF, 4.5, true},   // yellow on a white card
        {0xF5B23C, 0xF4F3F7, 4.5, true},   // amber on the sidebar
        {0x5BC79A, 0xFFFFFF, 3.0, true},   // green, large
        {0x1C82E2, 0xF5F5F7, 4.5, true},   // Tide's accent, just short on the window
        {0x4A38C0, 0x161518, 4.5, false},  // Nocturne's light accent on a dark page
        {0xFF453A, 0x2C2C2E, 4.5, false},  // red on a dark popover
        {0x0000FF, 0x000000, 4.5, false},  // pure blue on black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Color text = Color::fromHex(c.text);
        const Color background = Color::fromHex(c.background);
        ASSERT_LT(contrastRatio(text, background), c.ratio);
        const Color form = readableTextColor(text, background, c.ratio);
        EXPECT_GE(contrastRatio(form, background), c.ratio);
        // Not further than needed: a step back toward the colour falls short.
        EXPECT_LT(contrastRatio(form, background), c.ratio + 0.15);
        EXPECT_NEAR(hueOf(form), hueOf(text), 0.02);
        EXPECT_EQ(relativeLuminance(form) < relativeLuminance(text), c.darker);
        EXPECT_TRUE(onWholeSteps(form));
        EXPECT_EQ(form.alpha, 1);
        // What QColor stores (and a painter draws) still reaches the ratio.
        EXPECT_GE(contrastRatio(rgbaComponents(form.toQColor()), background), c.ratio);
    }
}

TEST(Contrast, ColoursThatAlreadyReadStayAsTheyAre) {
    const Color label = kBlack.withAlpha(0.85);
    EXPECT_EQ(readableTextColor(label, kWhite, 4.5), label);
    const Color red = Color::fromHex(0xC00000);
    EXPECT_EQ(readableTextColor(red, kWhite, 4.5), red);
    const ColorPair pair(0xFFCC00, 0xFFD60A);
    const ColorPair form = readableTextColor(pair, ColorPair(0xFFFFFF, 0x161518), 4.5);
    // Yellow reads on a dark page: the dark half is kept, the light one darkened.
    EXPECT_EQ(form.dark, pair.dark);
    EXPECT_NE(form.light, pair.light);
}

TEST(Contrast, AnUnreachableRatioEndsAtBlackOrWhite) {
    // No colour reaches 21:1 on a grey: the way ends at black.
    const Color grey = Color::fromHex(0x808080);
    const Color form = readableTextColor(Color::fromHex(0x3366CC), grey, 21);
    EXPECT_NEAR(relativeLuminance(form), 0, 1e-9);
    const Color light = readableTextColor(Color::fromHex(0x3366CC), kBlack, 30);
    EXPECT_NEAR(relativeLuminance(light), 1, 1e-9);
}
