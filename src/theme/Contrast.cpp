#include "theme/Contrast.h"

#include <algorithm>
#include <cmath>

namespace velnor::theme {

namespace {

double linear(double channel) {
    const double c = std::clamp(std::isfinite(channel) ? channel : 0.0, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Hue (0-1), saturation and lightness of an opaque colour.
struct Hsl {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

Hsl toHsl(const Color& c) {
    const double r = std::clamp(c.red, 0.0, 1.0);
    const double g = std::clamp(c.green, 0.0, 1.0);
    const double b = std::clamp(c.blue, 0.0, 1.0);
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    Hsl out;
    out.lightness = (hi + lo) / 2;
    const double span = hi - lo;
    if (span <= 0)
        return out;
    out.saturation = span / (1 - std::abs(2 * out.lightness - 1));
    double h;
    if (hi == r)
        h = std::fmod((g - b) / span, 6.0);
    else if (hi == g)
        h = (b - r) / span + 2;
    else
        h = (r - g) / span + 4;
    h /= 6;
    out.hue = h < 0 ? h + 1 : h;
    return out;
}

Color fromHsl(const Hsl& hsl) {
    const double l = std::clamp(hsl.lightness, 0.0, 1.0);
    const double chroma = (1 - std::abs(2 * l - 1)) * std::clamp(hsl.saturation, 0.0, 1.0);
    const double h6 = hsl.hue * 6;
    const double x = chroma * (1 - std::abs(std::fmod(h6, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h6) % 6) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        default:
            r = chroma, b = x;
            break;
    }
    const double m = l - chroma / 2;
    return Color{r + m, g + m, b + m, 1};
}

// Each channel moved to a whole step of the 0-255 scale: down when darkening, up when lightening,
// so the stored colour is never closer to the background than the one worked out.
Color onWholeSteps(const Color& c, bool darken) {
    auto step = [darken](double v) {
        const double scaled = std::clamp(v, 0.0, 1.0) * 255;
        return (darken ? std::floor(scaled + 1e-9) : std::ceil(scaled - 1e-9)) / 255;
    };
    return Color{step(c.red), step(c.green), step(c.blue), 1};
}

// The colour of `from`'s hue and saturation nearest to it on the way to black (`darken`) or to
// white for which `enough` holds, exact on the 0-255 scale; the end of the way where it never
// does. `enough` holds from some point on that way to its end.
template <typename Enough>
Color alongLightness(const Color& from, bool darken, Enough enough) {
    const Hsl hsl = toHsl(from);
    const double end = darken ? 0 : 1;
    auto at = [&](double lightness) { return fromHsl(Hsl{hsl.hue, hsl.saturation, lightness}); };
    if (!enough(at(end)))
        return onWholeSteps(at(end), darken);
    // Halve the stretch still in question.
    double near = hsl.lightness;  // not enough
    double far = end;             // enough
    for (int i = 0; i < 40; ++i) {
        const double mid = (near + far) / 2;
        (enough(at(mid)) ? far : near) = mid;
    }
    return onWholeSteps(at(far), darken);
}

}  // namespace

double relativeLuminance(const Color& color) {
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

Color compositeOver(const Color& over, const Color& under) {
    const double a = std::clamp(std::isfinite(over.alpha) ? over.alpha : 1.0, 0.0, 1.0);
    return Color{over.red * a + under.red * (1 - a), over.green * a + under.green * (1 - a),
                 over.blue * a + under.blue * (1 - a), 1};
}

double contrastRatio(const Color& text, const Color& background) {
    const double lt = relativeLuminance(compositeOver(text, background));
    const double lb = relativeLuminance(background);
    return (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05);
}

double minimumTextContrast(double pixelSize, bool bold) {
    // Large text is measured in points: 18, or 14 in bold, at 96 pixels an inch.
    const double points = pixelSize * 72 / 96;
    return points >= 18 || (bold && points >= 14) ? 3.0 : 4.5;
}

Color readableTextColor(const Color& text, const Color& background, double ratio) {
    if (contrastRatio(text, background) >= ratio)
        return text;
    // Text on a background that sets black apart better than white is made darker.
    const double lb = relativeLuminance(background);
    const bool darken = (lb + 0.05) / 0.05 >= 1.05 / (lb + 0.05);
    return alongLightness(compositeOver(text, background), darken,
                          [&](const Color& c) { return contrastRatio(c, background) >= ratio; });
}

Color luminanceStep(const Color& color, double ratio, bool darker) {
    const Color from = color.withAlpha(1);
    return alongLightness(from, darker,
                          [&](const Color& c) { return contrastRatio(c, from) >= ratio; });
}

ColorPair readableTextColor(const ColorPair& text, const ColorPair& background, double ratio) {
    return ColorPair(readableTextColor(text.light, background.light, ratio),
                     readableTextColor(text.dark, background.dark, ratio));
}

}  // namespace velnor::theme
