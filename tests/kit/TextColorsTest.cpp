#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <optional>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Contrast.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

struct Named {
    QString name;
    theme::ColorPair color;
};

// Every colour a palette lends to text: its accent (and the deep accent of the theme sheet),
// its load colour along the ramp, and the fixed status colours every palette shares.
QList<Named> statusColours(const theme::ThemePalette& palette) {
    return {
        {palette.id + " accent", palette.accent()},
        {palette.id + " deep accent", palette.deepAccent()},
        {palette.id + " load", palette.loadPair()},
        {palette.id + " load 0.8", palette.loadColor(0.8)},
        {"amber", theme::amberColor()},
        {"red", theme::redColor()},
        {"battery green", theme::batteryGreenColor()},
        {"system red", systemRedColor()},
        {"app accent", appAccentColor()},
        {"yellow", theme::ColorPair(0xFFCC00, 0xFFD60A)},
    };
}

// The built-in palettes and custom palettes made from anchors at the edges of what a user may
// pick: very light, very dark, saturated.
QList<theme::ThemePalette> palettes() {
    QList<theme::ThemePalette> all = theme::builtInPalettes();
    for (quint32 anchor : {0xFFF59Du, 0x14213Du, 0x00FF88u, 0xFF00AAu, 0x7F7F7Fu})
        all.append(theme::ThemePalette::custom(QStringLiteral("custom-%1").arg(anchor, 6, 16),
                                               QStringLiteral("Custom"),
                                               theme::Color::fromHex(anchor)));
    return all;
}

}  // namespace

TEST(TextColorsTest, EveryPalettesStatusTextReadsOnEverySurface) {
    const QFont small = tilefont::make(11);
    const QFont bold = tilefont::make(14, QFont::Bold);
    const QFont large = tilefont::make(30, QFont::Bold);
    for (const theme::ThemePalette& palette : palettes()) {
        for (const Named& status : statusColours(palette)) {
            for (const QFont& font : {small, bold, large}) {
                const double ratio = minimumTextContrast(font);
                const theme::ColorPair form = textColorPair(status.color, font);
                for (const theme::ColorPair& surface : textSurfaces()) {
                    for (bool dark : {false, true}) {
                        const theme::Color text = form.resolve(dark);
                        const theme::Color under = surface.resolve(dark);
                        EXPECT_GE(theme::contrastRatio(text, under), ratio)
                            << status.name.toStdString() << " " << font.pixelSize() << " px on "
                            << theme::hexString(under).toStdString() << (dark ? " dark" : " light");
                        // What a painter is handed keeps it too.
                        EXPECT_GE(
                            theme::contrastRatio(theme::rgbaComponents(text.toQColor()), under),
                            ratio);
                    }
                }
            }
        }
    }
}

TEST(TextColorsTest, TheTextFormKeepsTheHueAndChangesOnlyWhatFallsShort) {
    const QFont small = tilefont::make(11);
    for (const theme::ThemePalette& palette : palettes()) {
        for (const Named& status : statusColours(palette)) {
            SCOPED_TRACE(status.name.toStdString());
            const theme::ColorPair form = textColorPair(status.color, small);
            for (bool dark : {false, true}) {
                const theme::Color& given = status.color.resolve(dark);
                const theme::Color& text = form.resolve(dark);
                const QColor g = given.toQColor();
                const QColor t = text.toQColor();
                if (g.hslSaturationF() > 0.1 && t.hslSaturationF() > 0.1) {
                    EXPECT_NEAR(t.hslHueF(), g.hslHueF(), 0.02);
                }
                // Light: darker; dark: lighter (or unchanged).
                if (dark) {
                    EXPECT_GE(theme::relativeLuminance(text),
                              theme::relativeLuminance(given) - 1e-9);
                } else {
                    EXPECT_LE(theme::relativeLuminance(text),
                              theme::relativeLuminance(given) + 1e-9);
                }
            }
        }
    }
    // Colours that read already are left alone: a deep red, the primary label, the dark
    // appearance's secondary label.
    const theme::ColorPair deepRed(0xB00020, 0xFF8A80);
    EXPECT_EQ(textColorPair(deepRed, small), deepRed);
    EXPECT_EQ(textColorPair(primaryLabelColor(), small), primaryLabelColor());
    EXPECT_EQ(textColorPair(secondaryLabelColor(), small).dark, secondaryLabelColor().dark);
    // A label grey that falls short stays the same black, only less transparent, and no more
    // than it needs: it reads even where its blend with the surface is painted a step lighter,
    // and three steps of opacity less fall short where its thinnest strokes come out.
    const theme::Color grey = textColorPair(secondaryLabelColor(), small).light;
    EXPECT_TRUE(isLabelGrey(grey));
    EXPECT_EQ(grey.withAlpha(1), theme::kBlack);
    EXPECT_GT(grey.alpha, secondaryLabelColor().light.alpha);
    EXPECT_LT(grey.alpha, 0.7);
    bool shortOnOne = false;
    for (const theme::ColorPair& surface : textSurfaces()) {
        const theme::Color blend = theme::compositeOver(grey, surface.light);
        const theme::Color stepLighter{blend.red + 1 / 255.0, blend.green + 1 / 255.0,
                                       blend.blue + 1 / 255.0, 1};
        EXPECT_GE(theme::contrastRatio(stepLighter, surface.light), 4.5);
        shortOnOne |=
            theme::contrastRatio(grey.withAlpha((grey.alpha - 3 / 255.0) * inkReach(small)),
                                 surface.light) < 4.5;
    }
    EXPECT_TRUE(shortOnOne);
}

// Text lies on more than the plain surfaces: a selected or hovered row tinted by the palette, a
// capsule filled with the text's own colour, a bordered button's grey capsule, a panel on a card,
// a card. Each readable form is worked out for the surface it is drawn on, under every palette,
// and the label greys read everywhere. A tinted surface is checked as it is painted too: its
// blend lands on whole steps of 0-255, which may take it a little closer to the text.
TEST(TextColorsTest, TextReadsOnTintedRowsCapsulesAndCardsUnderEveryPalette) {
    const QFont small = tilefont::make(10);
    const QFont title = tilefont::make(13);
    const QFont figure = tilefont::make(16, QFont::Bold);
    const QFont large = tilefont::make(20, QFont::DemiBold);
    struct Surface {
        QString name;
        theme::ColorPair color;
        // How a tinted one is painted: the tint at an opacity over a plain surface.
        std::optional<theme::ColorPair> tint;
        double opacity = 0;
        theme::ColorPair under;
    };
    const auto tinted = [](const QString& name, const theme::ColorPair& tint, double opacity,
                           const theme::ColorPair& under) {
        return Surface{name, tintedSurface(tint, opacity, under), tint, opacity, under};
    };
    // The surface as the kit's painter leaves it.
    const auto painted = [](const Surface& surface, bool dark) {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(surface.under.resolve(dark).toQColor());
        QPainter p(&image);
        const theme::Color& tint = surface.tint->resolve(dark);
        p.fillRect(image.rect(), tint.withAlpha(tint.alpha * surface.opacity).toQColor());
        p.end();
        return theme::rgbaComponents(image.pixelColor(1, 1));
    };
    for (const theme::ThemePalette& palette : palettes()) {
        QList<Surface> surfaces{
            tinted("selected row", palette.accent(), 0.2 * 0.55, sidebarColor()),
            tinted("hovered row", palette.accent(), 0.1, sidebarColor()),
            {"card", softTileFill(), std::nullopt, 0, {}},
            {"page", pageColor(), std::nullopt, 0, {}},
            tinted("panel on a card", primaryLabelColor(), 0.03, softTileFill()),
        };
        // A bordered button at rest, under the pointer and pressed, on a card and on a sheet.
        for (double fill : {0.08, 0.11, 0.16})
            for (const theme::ColorPair& under : {softTileFill(), popoverColor()})
                surfaces.append(tinted(QStringLiteral("bordered button %1").arg(fill),
                                       primaryLabelColor(), fill, under));
        QList<Named> texts = statusColours(palette);
        texts.append({"secondary label", secondaryLabelColor()});
        texts.append({"tertiary label", secondaryLabelColor().withAlpha(0.3)});
        texts.append({"primary label", primaryLabelColor()});
        for (const Named& text : texts) {
            // Its own capsule: the colour at the opacities badges and chips use, on a card.
            QList<Surface> all = surfaces;
            for (double fill : {0.12, 0.14, 0.2})
                all.append(tinted(QStringLiteral("capsule %1").arg(fill), text.color, fill,
                                  softTileFill()));
            for (const Surface& surface : all) {
                for (const QFont& font : {small, title, figure, large}) {
                    const double ratio = minimumTextContrast(font);
                    const theme::ColorPair form = textColorPair(text.color, font, surface.color);
                    for (bool dark : {false, true}) {
                        const theme::Color shown =
                            theme::rgbaComponents(form.resolve(dark).toQColor());
                        QList<theme::Color> unders{surface.color.resolve(dark)};
                        if (surface.tint)
                            unders.append(painted(surface, dark));
                        for (const theme::Color& under : unders)
                            EXPECT_GE(theme::contrastRatio(shown, under), ratio)
                                << text.name.toStdString() << " on " << surface.name.toStdString()
                                << " (" << theme::hexString(under).toStdString() << ") of "
                                << palette.id.toStdString() << ", " << font.pixelSize() << " px"
                                << (dark ? " dark" : " light");
                    }
                }
            }
        }
        // Without a surface named, a label grey reads on every plain one.
        for (const QFont& font : {small, large})
            for (const theme::ColorPair& surface : textSurfaces())
                for (bool dark : {false, true})
                    EXPECT_GE(
                        theme::contrastRatio(
                            textColorPair(secondaryLabelColor().withAlpha(0.3), font).resolve(dark),
                            surface.resolve(dark)),
                        minimumTextContrast(font));
    }
}

// Large text is large in points: a 16 px bold figure is small text and reads at 4.5, one of
// 24 px at 3.
TEST(TextColorsTest, AMidSizedBoldFigureReadsAsSmallText) {
    EXPECT_EQ(minimumTextContrast(tilefont::make(16, QFont::Bold)), 4.5);
    EXPECT_EQ(minimumTextContrast(tilefont::make(20, QFont::DemiBold)), 4.5);
    EXPECT_EQ(minimumTextContrast(tilefont::make(24)), 3.0);
    const theme::ColorPair systemBlue(0x007AFF, 0x0A84FF);
    for (bool dark : {false, true})
        for (const theme::ColorPair& surface : textSurfaces())
            EXPECT_GE(theme::contrastRatio(
                          textColorPair(systemBlue, tilefont::make(16, QFont::Bold)).resolve(dark),
                          surface.resolve(dark)),
                      4.5);
}

TEST(TextColorsTest, TheFiguresTheIssueMeasuredNowRead) {
    struct Case {
        theme::ColorPair color;
        theme::ColorPair surface;
        QFont font;
    };
    const Case cases[] = {
        // Yellow file sizes on a white card, amber values on the sidebar, green captions.
        {theme::ColorPair(0xFFCC00, 0xFFD60A), softTileFill(), tilefont::make(13, QFont::DemiBold)},
        {theme::amberColor(), sidebarColor(), tilefont::make(11)},
        {theme::batteryGreenColor(), pageColor(), tilefont::make(11)},
        {theme::ThemePalette::tide().loadPair(), sidebarColor(), tilefont::make(11)},
    };
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            const theme::ColorPair form = textColorPair(c.color, c.font, c.surface);
            EXPECT_GE(theme::contrastRatio(form.resolve(dark), c.surface.resolve(dark)), 4.5);
        }
    }
}

// Small figures read as they come out: whatever their digits, drawn at any fraction of a pixel,
// the darkest pixel of a figure in a status colour's readable form stands out from the surface
// by 4.5:1, though thin strokes never fill a whole pixel with ink.
TEST(TextColorsTest, SmallFiguresReadWhateverTheirDigits) {
    const QFont fonts[] = {tilefont::make(10), figureFont(tilefont::make(10)), tilefont::make(11)};
    for (const QFont& font : fonts)
        EXPECT_GT(inkReach(font), 0.5);
    const QString texts[] = {QStringLiteral("00%"), QStringLiteral("40%"), QStringLiteral("48%"),
                             QStringLiteral("37%"), QStringLiteral("96%")};
    const theme::ThemePalette solstice = theme::ThemePalette::solstice();
    const struct {
        theme::ColorPair color;
        theme::ColorPair surface;
    } cases[] = {
        {solstice.accent(), selectedRowColor(solstice.accent())},
        {solstice.loadPair(), selectedRowColor(solstice.accent())},
        {theme::batteryGreenColor(), pageColor()},
        {secondaryLabelColor().withAlpha(0.3), softTileFill()},
    };
    for (const QFont& font : fonts) {
        for (const auto& c : cases) {
            const theme::ColorPair form = textColorPair(c.color, font, c.surface);
            for (const bool dark : {false, true}) {
                const QColor ground = c.surface.toQColor(dark);
                for (const QString& text : texts) {
                    for (int quarter = 0; quarter < 4; ++quarter) {
                        QImage image(60, 24, QImage::Format_RGB32);
                        image.fill(ground);
                        QPainter p(&image);
                        p.setRenderHint(QPainter::TextAntialiasing);
                        p.setFont(font);
                        p.setPen(form.toQColor(dark));
                        p.drawText(QPointF(4 + quarter / 4.0, 16 + quarter / 4.0), text);
                        p.end();
                        double best = 1;
                        for (int y = 0; y < image.height(); ++y)
                            for (int x = 0; x < image.width(); ++x)
                                best = std::max(best,
                                                theme::contrastRatio(
                                                    theme::rgbaComponents(image.pixelColor(x, y)),
                                                    theme::rgbaComponents(ground)));
                        EXPECT_GE(best, 4.5)
                            << text.toStdString() << " at " << quarter << "/4, " << font.pixelSize()
                            << " px" << (dark ? " dark " : " light ")
                            << form.toQColor(dark).name().toStdString();
                    }
                }
            }
        }
    }
}

// The reach measured in one pass over all the digits is the one each digit shows drawn alone,
// as text, at each quarter-pixel placement: the least, over digits and placements, of its
// darkest pixel's share of full ink. Spacing and the figure mark change nothing in it.
TEST(TextColorsTest, TheInkReachIsTheThinnestDigitDrawnAlone) {
    const auto drawnAlone = [](const QFont& font) {
        const int room = 3 * std::max(font.pixelSize(), 12);
        QImage image(room, room, QImage::Format_RGB32);
        double least = 1;
        for (const QChar digit : QStringLiteral("0123456789")) {
            for (int across = 0; across < 4; ++across) {
                for (int down = 0; down < 4; ++down) {
                    image.fill(Qt::white);
                    QPainter p(&image);
                    p.setFont(font);
                    p.setPen(Qt::black);
                    p.drawText(QPointF(room / 3.0 + across / 4.0, 2 * room / 3.0 + down / 4.0),
                               QString(digit));
                    p.end();
                    int darkest = 255;
                    for (int y = 0; y < room; ++y)
                        for (int x = 0; x < room; ++x)
                            darkest = std::min(darkest, qGreen(image.pixel(x, y)));
                    least = std::min(least, (255 - darkest) / 255.0);
                }
            }
        }
        return least;
    };
    QList<QFont> fonts;
    for (const int px : {8, 9, 10, 11, 12, 13, 15, 17, 20, 28, 40})
        for (const QFont::Weight weight :
             {QFont::Light, QFont::Normal, QFont::DemiBold, QFont::Bold})
            fonts.append(tilefont::make(px, weight));
    QFont italic = tilefont::make(11);
    italic.setItalic(true);
    QFont spaced = tilefont::make(10, QFont::Medium);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QFont pointSized = tilefont::make(10, QFont::Bold);
    pointSized.setPointSizeF(7.125);
    fonts << italic << spaced << pointSized << figureFont(tilefont::make(10)) << tilefont::mono(11);
    bool thin = false;
    for (const QFont& font : fonts) {
        const double alone = drawnAlone(font);
        EXPECT_EQ(measureInkReach(font), alone) << font.toString().toStdString();
        EXPECT_EQ(inkReach(font), alone) << font.toString().toStdString();
        thin |= alone < 1;
    }
    EXPECT_TRUE(thin) << "some of the small fonts never fill a whole pixel";
}

// A reach is measured where a font first asks and kept: later asks find the same figure that a
// fresh measurement gives.
TEST(TextColorsTest, ReachesMeasuredWhereAskedAreKept) {
    QFont pointSized = tilefont::make(10, QFont::Bold);
    pointSized.setPointSizeF(7.875);
    const QList<QFont> fonts{tilefont::make(19, QFont::Light), tilefont::make(9, QFont::Medium),
                             tilefont::make(25, QFont::ExtraBold), pointSized,
                             tilefont::mono(15, QFont::DemiBold)};
    for (const QFont& font : fonts)
        ASSERT_FALSE(knownInkReach(font)) << font.toString().toStdString();
    for (const QFont& font : fonts)
        inkReach(font);
    bool thin = false;
    for (const QFont& font : fonts) {
        const std::optional<double> known = knownInkReach(font);
        ASSERT_TRUE(known) << font.toString().toStdString();
        EXPECT_EQ(*known, measureInkReach(font)) << font.toString().toStdString();
        EXPECT_EQ(inkReach(font), *known) << font.toString().toStdString();
        thin |= *known < 1;
    }
    EXPECT_TRUE(thin) << "some of the small fonts never fill a whole pixel";
}
