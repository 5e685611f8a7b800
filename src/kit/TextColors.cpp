#include "kit/TextColors.h"

#include <QFontInfo>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "theme/Contrast.h"

namespace velnor::ui {

namespace {

// The readable form of one resolved colour on the given surfaces: worked out against the surface
// it stands out from least, again while another one still falls short (each step only moves the
// colour further from all of them).
theme::Color readableOn(const theme::Color& color, const QList<theme::Color>& surfaces,
                        double ratio) {
    theme::Color out = color;
    for (int round = 0; round < 4 && !surfaces.isEmpty(); ++round) {
        const theme::Color* worst = nullptr;
        double least = 0;
        for (const theme::Color& surface : surfaces) {
            const double r = theme::contrastRatio(out, surface);
            if (!worst || r < least) {
                worst = &surface;
                least = r;
            }
        }
        if (least >= ratio)
            break;
        out = theme::readableTextColor(out, *worst, ratio);
    }
    return out;
}

// A label grey made readable on the given surfaces: the same black or white at the least opacity
// (a whole step of the 0-255 scale) that stands out from every one of them by the ratio, so the
// text still reads as a label and not as a colour.
theme::Color readableGreyOn(const theme::Color& color, const QList<theme::Color>& surfaces,
                            double ratio) {
    auto least = [&surfaces](const theme::Color& c) {
        double r = 21;
        for (const theme::Color& surface : surfaces)
            r = std::min(r, theme::contrastRatio(c, surface));
        return r;
    };
    if (least(color) >= ratio)
        return color;
    for (int step = int(std::ceil(color.alpha * 255)); step < 255; ++step) {
        const theme::Color c = color.withAlpha(step / 255.0);
        if (least(c) >= ratio)
            return c;
    }
    return color.withAlpha(1);
}

// Forms already worked out: screens draw the same few colours over and over (a table repaints
// hundreds of cells), and working one out takes a search.
struct FormKey {
    theme::Color color;
    bool dark;
    double ratio;
    std::optional<theme::ColorPair> backdrop;
    bool operator==(const FormKey&) const = default;
};

theme::Color workOutForm(const theme::Color& color, bool dark, double ratio,
                         const std::optional<theme::ColorPair>& backdrop);

theme::Color formFor(const theme::Color& color, bool dark, double ratio,
                     const std::optional<theme::ColorPair>& backdrop) {
    // A handful of recent forms, newest last (the kit paints on the GUI thread only).
    static std::vector<std::pair<FormKey, theme::Color>> recent;
    const FormKey key{color, dark, ratio, backdrop};
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (it->first == key)
            return it->second;
    const theme::Color form = workOutForm(color, dark, ratio, backdrop);
    if (recent.size() >= 64)
        recent.erase(recent.begin());
    recent.emplace_back(key, form);
    return form;
}

theme::Color workOutForm(const theme::Color& color, bool dark, double ratio,
                         const std::optional<theme::ColorPair>& backdrop) {
    QList<theme::Color> surfaces;
    if (backdrop) {
        surfaces.append(backdrop->resolve(dark));
    } else {
        for (const theme::ColorPair& surface : textSurfaces())
            surfaces.append(surface.resolve(dark));
    }
    if (isLabelGrey(color))
        return readableGreyOn(color, surfaces, ratio);
    return readableOn(color, surfaces, ratio);
}

}  // namespace

theme::ColorPair windowColor() {
    return theme::ColorPair(0xF5F5F7, 0x1E1E21);
}

theme::ColorPair pageColor() {
    return theme::ColorPair(0xFFFFFF, 0x161518);
}

theme::ColorPair sidebarColor() {
    return theme::ColorPair(0xF4F3F7, 0x1E1D21);
}

theme::ColorPair popoverColor() {
    return theme::ColorPair(0xFFFFFF, 0x2C2C2E);
}

const QList<theme::ColorPair>& textSurfaces() {
    static const QList<theme::ColorPair> surfaces{windowColor(),  pageColor(),
                                                  sidebarColor(), popoverColor(),
                                                  softTileFill(), controlBackgroundColor()};
    return surfaces;
}

bool isLabelGrey(const theme::Color& color) {
    const double hi = std::max({color.red, color.green, color.blue});
    const double lo = std::min({color.red, color.green, color.blue});
    // Label colours are black or white, most at an opacity; an opaque grey in between is a
    // palette's colour like any other.
    return hi - lo <= 0.04 && (color.alpha < 1 || hi <= 0.04 || lo >= 0.96);
}

double minimumTextContrast(const QFont& font) {
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return theme::minimumTextContrast(px, font.weight() >= QFont::Bold);
}

theme::ColorPair textColorPair(const theme::ColorPair& color, const QFont& font,
                               const std::optional<theme::ColorPair>& backdrop) {
    const double ratio = minimumTextContrast(font);
    return theme::ColorPair(formFor(color.light, false, ratio, backdrop),
                            formFor(color.dark, true, ratio, backdrop));
}

QColor textColor(const QWidget& widget, const theme::ColorPair& color, const QFont& font,
                 const std::optional<theme::ColorPair>& backdrop) {
    const bool dark = darkAppearance(widget);
    return formFor(color.resolve(dark), dark, minimumTextContrast(font), backdrop).toQColor();
}

QColor textColor(const QWidget& widget, const theme::ColorPair& color, double opacity,
                 const QFont& font, const std::optional<theme::ColorPair>& backdrop) {
    const theme::Color& c = color.resolve(darkAppearance(widget));
    return textColor(
        widget, theme::ColorPair(c.withAlpha(c.alpha * opacity), c.withAlpha(c.alpha * opacity)),
        font, backdrop);
}

theme::ColorPair tintedSurface(const theme::ColorPair& tint, double opacity,
                               const theme::ColorPair& surface) {
    auto over = [opacity](const theme::Color& t, const theme::Color& under) {
        return theme::compositeOver(t.withAlpha(t.alpha * opacity), under);
    };
    return theme::ColorPair(over(tint.light, surface.light), over(tint.dark, surface.dark));
}

theme::ColorPair selectedRowColor(const theme::ColorPair& accent) {
    // The wash runs from the accent at 0.2 to 0.1, laid at 0.55: its strongest end.
    return tintedSurface(accent, 0.2 * 0.55, sidebarColor());
}

theme::ColorPair hoveredRowColor(const theme::ColorPair& accent) {
    return tintedSurface(accent, 0.1, sidebarColor());
}

QColor textColor(const QWidget& widget, const theme::ColorPair& color) {
    const bool dark = darkAppearance(widget);
    return formFor(color.resolve(dark), dark, 4.5, std::nullopt).toQColor();
}

QColor textColorOnTint(const QWidget& widget, const theme::ColorPair& color,
                       const theme::ColorPair& tint, double tintOpacity, const QFont& font,
                       const std::optional<theme::ColorPair>& surface) {
    return textColor(widget, color, font,
                     tintedSurface(tint, tintOpacity, surface ? *surface : softTileFill()));
}

}  // namespace velnor::ui
