#include "kit/TextColors.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <array>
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

// A surface with its luminance, worked out once for the many ratios measured against it while a
// form is searched for.
struct Ground {
    theme::Color color;
    double luminance;
};

QList<Ground> groundsOf(const QList<theme::Color>& surfaces) {
    QList<Ground> out;
    out.reserve(surfaces.size());
    for (const theme::Color& surface : surfaces)
        out.append(Ground{surface, theme::relativeLuminance(surface)});
    return out;
}

// The ratio text comes to on `ground` as it may come out there: translucent text's blend with the
// surface lands on whole steps of the 0-255 scale, rounded either way, so it is taken a step
// toward the surface. (theme::contrastRatio's sums, with the surface's luminance known.)
double shownRatio(const theme::Color& text, const Ground& ground) {
    theme::Color shown = text;
    if (text.alpha < 1) {
        const theme::Color blend = theme::compositeOver(text, ground.color);
        const double by = (theme::relativeLuminance(blend) < ground.luminance ? 1.0 : -1.0) / 255;
        const auto step = [by](double v) { return std::clamp(v + by, 0.0, 1.0); };
        shown = theme::Color{step(blend.red), step(blend.green), step(blend.blue), 1};
    }
    const double lt = theme::relativeLuminance(theme::compositeOver(shown, ground.color));
    const double lb = ground.luminance;
    return (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05);
}

// The least ratio `text` comes to on any of `grounds` as it may come out there.
double leastShownRatio(const theme::Color& text, const QList<Ground>& grounds) {
    double least = 21;
    for (const Ground& ground : grounds)
        least = std::min(least, shownRatio(text, ground));
    return least;
}

// A label grey made readable on the given surfaces: the same black or white at the least opacity
// (a whole step of the 0-255 scale) that stands out from every one of them by the ratio as it is
// painted, so the text still reads as a label and not as a colour. The ratio each opacity comes
// to is worked out once, however many ratios are asked for.
class ReadableGrey {
public:
    ReadableGrey(const theme::Color& color, const QList<theme::Color>& surfaces)
        : color_(color), grounds_(groundsOf(surfaces)) {}

    theme::Color at(double ratio) {
        if (least(-1) >= ratio)
            return color_;
        for (int step = int(std::ceil(color_.alpha * 255)); step < 255; ++step) {
            if (least(step) >= ratio)
                return color_.withAlpha(step / 255.0);
        }
        return color_.withAlpha(1);
    }

private:
    // The least ratio on the surfaces at an opacity step; -1 for the colour as it is.
    double least(int step) {
        std::optional<double>& known = steps_[std::size_t(step + 1)];
        if (!known)
            known = leastShownRatio(step < 0 ? color_ : color_.withAlpha(step / 255.0), grounds_);
        return *known;
    }

    theme::Color color_;
    QList<Ground> grounds_;
    std::array<std::optional<double>, 256> steps_{};
};

theme::Color readableGreyOn(const theme::Color& color, const QList<theme::Color>& surfaces,
                            double ratio) {
    return ReadableGrey(color, surfaces).at(ratio);
}

// Forms already worked out: screens draw the same few colours over and over (a table repaints
// hundreds of cells), and working one out takes a search.
struct FormKey {
    theme::Color color;
    bool dark;
    double ratio;
    double reach;
    std::optional<theme::ColorPair> backdrop;
    bool operator==(const FormKey&) const = default;
};

theme::Color workOutForm(const theme::Color& color, bool dark, double ratio, double reach,
                         const std::optional<theme::ColorPair>& backdrop);

theme::Color formFor(const theme::Color& color, bool dark, double ratio, double reach,
                     const std::optional<theme::ColorPair>& backdrop) {
    // The recent forms, newest last, enough for a table's colours on each of its row backdrops
    // (the kit paints on the GUI thread only).
    static std::vector<std::pair<FormKey, theme::Color>> recent;
    const FormKey key{color, dark, ratio, reach, backdrop};
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (it->first == key)
            return it->second;
    const theme::Color form = workOutForm(color, dark, ratio, reach, backdrop);
    if (recent.size() >= 256)
        recent.erase(recent.begin());
    recent.emplace_back(key, form);
    return form;
}

// A backdrop as it may come out when painted, moved toward the text drawn on it (`form`), when
// that takes it closer to the text. A tint blended over a surface lands on whole steps of the
// 0-255 scale, its blend and its own opacity rounded either way: a backdrop with a channel
// between steps is such a blend, and each of its channels may come out up to a step and a half
// lighter or darker.
std::optional<theme::Color> paintedTowards(const theme::Color& backdrop, const theme::Color& form) {
    const auto between = [](double v) {
        const double steps = v * 255;
        return std::abs(steps - std::round(steps)) > 1e-6;
    };
    if (!between(backdrop.red) && !between(backdrop.green) && !between(backdrop.blue))
        return std::nullopt;
    const bool darker = theme::relativeLuminance(theme::compositeOver(form, backdrop)) <
                        theme::relativeLuminance(backdrop);
    const double by = (darker ? -1.5 : 1.5) / 255;
    const auto step = [by](double v) { return std::clamp(v + by, 0.0, 1.0); };
    return theme::Color{step(backdrop.red), step(backdrop.green), step(backdrop.blue),
                        backdrop.alpha};
}

// Text as a reader meets it where its strokes cover only `reach` of a pixel at most.
theme::Color atReach(const theme::Color& text, double reach) {
    return text.withAlpha(text.alpha * reach);
}

theme::Color workOutForm(const theme::Color& color, bool dark, double ratio, double reach,
                         const std::optional<theme::ColorPair>& backdrop) {
    QList<theme::Color> surfaces;
    if (backdrop) {
        surfaces.append(backdrop->resolve(dark));
    } else {
        for (const theme::ColorPair& surface : textSurfaces())
            surfaces.append(surface.resolve(dark));
    }
    // The form reaching `target` on the surfaces, a backdrop also as it may come out painted
    // (`checked`: the surfaces it was worked out on).
    QList<theme::Color> checked = surfaces;
    const bool grey = isLabelGrey(color);
    std::optional<ReadableGrey> greyOnSurfaces;
    if (grey)
        greyOnSurfaces.emplace(color, surfaces);
    const auto formAt = [&](double target) {
        const auto readable = [&](const theme::Color& from, const QList<theme::Color>& on) {
            return grey ? readableGreyOn(from, on, target) : readableOn(from, on, target);
        };
        checked = surfaces;
        const theme::Color form =
            grey ? greyOnSurfaces->at(target) : readableOn(color, surfaces, target);
        const std::optional<theme::Color> painted =
            backdrop ? paintedTowards(surfaces.first(), form) : std::nullopt;
        if (!painted)
            return form;
        checked.append(*painted);
        return readable(form, checked);
    };
    // The least ratio the form's ink comes to where the strokes fall short of a whole pixel.
    const auto leastAtReach = [&](const theme::Color& form) {
        return leastShownRatio(atReach(form, reach), groundsOf(checked));
    };
    double target = ratio;
    theme::Color form = formAt(target);
    // Thin strokes: ask for more until the ink as it comes out reads.
    for (int round = 0; round < 40 && reach < 1 && leastAtReach(form) < ratio && target < 21;
         ++round) {
        target = std::min(21.0, target * 1.02);
        form = formAt(target);
    }
    return form;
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

namespace {

// The digits of text in `font` drawn on `device`, each with the font it is drawn in: the font's
// own, or where it has none (a symbol font), a fallback's, found as drawn text finds it.
std::vector<std::pair<QRawFont, quint32>> digitGlyphs(const QFont& font,
                                                      const QPaintDevice& device) {
    const QString digits = QStringLiteral("0123456789");
    std::vector<std::pair<QRawFont, quint32>> glyphs;
    const QRawFont own = QRawFont::fromFont(QFont(font, &device));
    const QList<quint32> ownGlyphs = own.glyphIndexesForString(digits);
    if (ownGlyphs.size() == digits.size() && !ownGlyphs.contains(0)) {
        for (const quint32 glyph : ownGlyphs)
            glyphs.emplace_back(own, glyph);
        return glyphs;
    }
    QTextLayout layout(digits, font, &device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            glyphs.emplace_back(run.rawFont(), glyph);
    return glyphs;
}

}  // namespace

double measureInkReach(const QFont& font) {
    // Every digit at quarter-pixel offsets across and down, black on white; the reach is the
    // least, over digits and placements, of the darkest pixel's share of full ink. A digit's
    // placements are drawn in one pass, each in a cell of its own in a strip the digits take in
    // turn.
    constexpr int kSteps = 4;
    constexpr int kPlacements = kSteps * kSteps;
    QImage strip(1, 1, QImage::Format_RGB32);
    const std::vector<std::pair<QRawFont, quint32>> glyphs = digitGlyphs(font, strip);
    QRectF ink;
    for (const auto& [raw, glyph] : glyphs)
        ink |= raw.boundingRect(glyph);
    // A font that draws no digit at all is taken at full ink.
    if (ink.isEmpty())
        return 1;
    // A cell holds a digit's ink with room to spare at every side, placements included: ink
    // never strays into a neighbour's cell.
    constexpr int kMargin = 3;
    const int left = int(std::floor(ink.left())) - kMargin;
    const int top = int(std::floor(ink.top())) - kMargin;
    const int width = int(std::ceil(ink.right())) + 1 + kMargin - left;
    const int height = int(std::ceil(ink.bottom())) + 1 + kMargin - top;
    strip = QImage(width * kPlacements, height, QImage::Format_RGB32);
    QList<QPointF> positions;
    for (int cell = 0; cell < kPlacements; ++cell)
        positions.append(QPointF(cell * width - left + double(cell / kSteps) / kSteps,
                                 -top + double(cell % kSteps) / kSteps));
    QPainter p(&strip);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    double least = 1;
    for (const auto& [raw, glyph] : glyphs) {
        p.fillRect(strip.rect(), Qt::white);
        QGlyphRun placed;
        placed.setRawFont(raw);
        placed.setGlyphIndexes(QList<quint32>(kPlacements, glyph));
        placed.setPositions(positions);
        p.drawGlyphRun(QPointF(), placed);
        for (int cell = 0; cell < kPlacements; ++cell) {
            int darkest = 255;
            for (int y = 0; y < height; ++y) {
                const auto* line =
                    reinterpret_cast<const QRgb*>(strip.constScanLine(y)) + cell * width;
                for (int x = 0; x < width; ++x)
                    darkest = std::min(darkest, qGreen(line[x]));
            }
            least = std::min(least, (255 - darkest) / 255.0);
        }
    }
    return least > 0 ? least : 1;
}

// Measured once for each font as far as a lone digit's ink goes: spacing, kerning, capitals and
// lines leave it as it is, so fonts that differ only there (a figure font and its plain form)
// share one measurement.
QFont inkReachFont(const QFont& font) {
    QFont inkFont = font;
    inkFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    inkFont.setWordSpacing(0);
    inkFont.setKerning(true);
    inkFont.setCapitalization(QFont::MixedCase);
    inkFont.setUnderline(false);
    inkFont.setOverline(false);
    inkFont.setStrikeOut(false);
    return inkFont;
}

// The reaches measured so far, by the fonts asked for and by their ink fonts. Measured where they
// are asked for, on whichever thread paints; the lock is held for a lookup or an addition, never
// while measuring. A paint asks again and again for the same few fonts, found as they are.
class KnownReaches {
public:
    std::optional<double> find(const QFont& font) {
        const QMutexLocker lock(&mutex_);
        for (const auto& [f, reach] : known_)
            if (f == font)
                return reach;
        return std::nullopt;
    }
    // A request of inkReach, for the recorders that live.
    void noteAsked(const QFont& font) {
        const QMutexLocker lock(&mutex_);
        if (requests_.empty())
            return;
        const QFont inkFont = inkReachFont(font);
        for (InkReachRequests* r : requests_)
            if (!r->fonts_.contains(inkFont))
                r->fonts_.append(inkFont);
    }
    void watch(InkReachRequests* requests) {
        const QMutexLocker lock(&mutex_);
        requests_.push_back(requests);
    }
    void unwatch(InkReachRequests* requests) {
        const QMutexLocker lock(&mutex_);
        std::erase(requests_, requests);
    }
    QList<QFont> asked(const InkReachRequests& requests) {
        const QMutexLocker lock(&mutex_);
        return requests.fonts_;
    }
    void add(const QFont& font, double reach) {
        const QMutexLocker lock(&mutex_);
        for (const auto& known : known_)
            if (known.first == font)
                return;
        known_.emplace_back(font, reach);
    }

private:
    QMutex mutex_;
    std::vector<std::pair<QFont, double>> known_;
    std::vector<InkReachRequests*> requests_;
};

namespace {

KnownReaches& knownReaches() {
    static KnownReaches reaches;
    return reaches;
}

}  // namespace

InkReachRequests::InkReachRequests() {
    knownReaches().watch(this);
}

InkReachRequests::~InkReachRequests() {
    knownReaches().unwatch(this);
}

QList<QFont> InkReachRequests::fonts() const {
    return knownReaches().asked(*this);
}

std::optional<double> knownInkReach(const QFont& font) {
    if (const std::optional<double> known = knownReaches().find(font))
        return known;
    return knownReaches().find(inkReachFont(font));
}

double inkReach(const QFont& font) {
    KnownReaches& reaches = knownReaches();
    reaches.noteAsked(font);
    if (const std::optional<double> known = reaches.find(font))
        return *known;
    const QFont inkFont = inkReachFont(font);
    std::optional<double> reach = reaches.find(inkFont);
    if (!reach) {
        reach = measureInkReach(inkFont);
        reaches.add(inkFont, *reach);
    }
    reaches.add(font, *reach);
    return *reach;
}

double minimumTextContrast(const QFont& font) {
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return theme::minimumTextContrast(px, font.weight() >= QFont::Bold);
}

theme::ColorPair textColorPair(const theme::ColorPair& color, const QFont& font,
                               const std::optional<theme::ColorPair>& backdrop) {
    const double ratio = minimumTextContrast(font);
    const double reach = inkReach(font);
    return theme::ColorPair(formFor(color.light, false, ratio, reach, backdrop),
                            formFor(color.dark, true, ratio, reach, backdrop));
}

QColor textColor(const QWidget& widget, const theme::ColorPair& color, const QFont& font,
                 const std::optional<theme::ColorPair>& backdrop) {
    const bool dark = darkAppearance(widget);
    return formFor(color.resolve(dark), dark, minimumTextContrast(font), inkReach(font), backdrop)
        .toQColor();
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
    // Read at any size: as the smallest text of the kit (10 px) comes out.
    static const double smallest = [] {
        QFont f;
        f.setPixelSize(10);
        return inkReach(f);
    }();
    const bool dark = darkAppearance(widget);
    return formFor(color.resolve(dark), dark, 4.5, smallest, std::nullopt).toQColor();
}

QColor textColorOnTint(const QWidget& widget, const theme::ColorPair& color,
                       const theme::ColorPair& tint, double tintOpacity, const QFont& font,
                       const std::optional<theme::ColorPair>& surface) {
    return textColor(widget, color, font,
                     tintedSurface(tint, tintOpacity, surface ? *surface : softTileFill()));
}

QColor textColorOnTintOnAnySurface(const QWidget& widget, const theme::ColorPair& color,
                                   const theme::ColorPair& tint, double tintOpacity,
                                   const QFont& font) {
    // The form furthest from every tinted surface: the darkest in light, the lightest in dark.
    const bool dark = darkAppearance(widget);
    QColor best;
    double bestLuminance = 0;
    for (const theme::ColorPair& surface : textSurfaces()) {
        const QColor form = textColorOnTint(widget, color, tint, tintOpacity, font, surface);
        const double luminance = theme::relativeLuminance(theme::rgbaComponents(form));
        if (!best.isValid() || (dark ? luminance > bestLuminance : luminance < bestLuminance)) {
            best = form;
            bestLuminance = luminance;
        }
    }
    return best;
}

}  // namespace velnor::ui
