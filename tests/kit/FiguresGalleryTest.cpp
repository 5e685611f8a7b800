// Pictures of the kit's figures and text colours, light and dark ("screenshots/gallery-*.png"):
// rolls caught at steps of their progress, figures in equal-width digits beside plain ones, the
// status colours of every palette as fills and as text, and controls in each palette's accent.

#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>

#include "kit/ConfirmationSheet.h"
#include "kit/ControlAccent.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/RollingFigure.h"
#include "kit/SoftTile.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/ToggleSwitch.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/Fonts.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/Contrast.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

// Ends the file name, so the dark sheet does not overwrite the light one.
QString suffix(bool dark) {
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

}  // namespace

TEST(FiguresGalleryTest, RollsStepByStep) {
    struct Roll {
        QString from;
        QString to;
    };
    // A rise, a fall (counting up all the same), a new digit and a rate.
    const Roll rolls[] = {
        {"41%", "42%"}, {"42%", "38%"}, {"99%", "100%"}, {"1.8 MB/s", "12.4 MB/s"}};
    // One column per progress value, from the old figure at 0 to the new one at 1.
    const double steps[] = {0, 0.25, 0.5, 0.75, 1};
    // Wide enough for the longest figure ("12.4 MB/s") in the 30-point face.
    const QSize cell(190, 44);
    for (bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        // The 5 and the 4 are the lengths of steps and rolls and must change with them. The sheet
        // is 16 + 5 * 198 = 1006 wide and 16 + 4 * 52 = 224 high, which leaves 8 pixels after the
        // last column and row.
        QImage sheet(QSize(16 + 5 * (cell.width() + 8), 16 + 4 * (cell.height() + 8)),
                     QImage::Format_ARGB32);
        sheet.fill(appPalette(dark).color(QPalette::Window));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::TextAntialiasing);
        int y = 16;
        for (const Roll& r : rolls) {
            // One roll serves the whole row: jumpTo sets the starting figure, rollTo the target,
            // and paint below takes the progress as an argument, so no clock has to run.
            FigureRoll roll(tilefont::make(30, QFont::Bold));
            roll.jumpTo(r.from);
            roll.rollTo(r.to, 1);
            int x = 16;
            for (double q : steps) {
                const QRectF box(x, y, cell.width(), cell.height());
                p.fillRect(box, softTileFill().toQColor(dark));
                p.setPen(textColorPair(theme::ThemePalette::tide().accent(),
                                       tilefont::make(30, QFont::Bold))
                             .toQColor(dark));
                // The box is inset by 8 on both sides, which leaves 174 of the cell's 190 pixels
                // for the figure.
                roll.paint(p, box.adjusted(8, 0, -8, 0), Qt::AlignLeft, q);
                x += cell.width() + 8;
            }
            y += cell.height() + 8;
        }
        // The painter has to let go of the image before the image is read for saving.
        p.end();
        EXPECT_FALSE(
            test::saveScreenshot(sheet, "gallery-rolling-figure-" + suffix(dark)).isEmpty());
    }
}

TEST(FiguresGalleryTest, EqualWidthDigits) {
    // Plain and as figures, in a font whose digits differ in width where one is installed.
    const QFont base = test::proportionalDigitFont(test::SymbolFonts::skipped)
                           .value_or(tilefont::make(20, QFont::DemiBold));
    // "1111" and "8888" have the same number of digits, so their widths differ in the plain column
    // and agree in the figures column.
    const QStringList figures{"1111", "8888", "1,181 files", "12.5 GB", "0.47"};
    for (bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        QImage sheet(QSize(420, 16 + figures.size() * 30), QImage::Format_ARGB32);
        sheet.fill(appPalette(dark).color(QPalette::Window));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(primaryLabelColor().toQColor(dark));
        int y = 8;
        for (const QString& text : figures) {
            p.setFont(base);
            // Both columns are right-aligned, so a difference in width shows at the left edge of
            // the text. The plain font goes left (16 to 206), its figure form right (214 to 404).
            // If the fallback font already has equal digits, the columns look alike.
            drawFigureText(p, QRectF(16, y, 190, 28), Qt::AlignRight | Qt::AlignVCenter, text);
            p.setFont(figureFont(base));
            drawFigureText(p, QRectF(214, y, 190, 28), Qt::AlignRight | Qt::AlignVCenter, text);
            y += 30;
        }
        p.end();
        EXPECT_FALSE(
            test::saveScreenshot(sheet, "gallery-figure-digits-" + suffix(dark)).isEmpty());
    }
}

TEST(FiguresGalleryTest, StatusColoursAsFillsAndAsText) {
    struct Swatch {
        QString name;
        theme::ColorPair color;
    };
    QList<Swatch> swatches;
    // Two swatches per palette and four fixed ones after them; the sheet's height follows the
    // list. Three palettes would give 10 swatches and 16 + 10 * 24 = 256 pixels.
    for (const theme::ThemePalette& palette : theme::builtInPalettes()) {
        swatches.append({palette.name, palette.accent()});
        swatches.append({palette.name + " load", palette.loadPair()});
    }
    swatches.append({"amber", theme::amberColor()});
    swatches.append({"red", theme::redColor()});
    swatches.append({"green", theme::batteryGreenColor()});
    swatches.append({"yellow", theme::ColorPair(0xFFCC00, 0xFFD60A)});
    const QFont caption = tilefont::make(11, QFont::Medium);
    for (bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        QImage sheet(QSize(440, 16 + int(swatches.size()) * 24), QImage::Format_ARGB32);
        // The sheet is filled with the tile's own colour because the contrast below is measured
        // against that fill.
        sheet.fill(softTileFill().toQColor(dark));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        int y = 8;
        for (const Swatch& s : swatches) {
            // The palette's colour as a bar, then text in it as drawn before and now.
            p.setPen(Qt::NoPen);
            p.setBrush(s.color.toQColor(dark));
            p.drawRoundedRect(QRectF(16, y + 6, 60, 8), 4, 4);
            p.setFont(caption);
            p.setPen(s.color.toQColor(dark));
            p.drawText(QRectF(90, y, 160, 20), Qt::AlignVCenter, s.name + " 42%");
            // The readable form is worked out for the caption's font, so the text must be drawn in
            // that same font.
            const QColor form = textColorPair(s.color, caption).toQColor(dark);
            p.setPen(form);
            p.drawText(QRectF(260, y, 170, 20), Qt::AlignVCenter, s.name + " 42%");
            // The colour measured is the one just drawn, so the picture and the check cannot drift
            // apart. The plain colour to its left is for comparison and is not checked.
            EXPECT_GE(
                theme::contrastRatio(theme::rgbaComponents(form), softTileFill().resolve(dark)),
                4.5);
            y += 24;
        }
        p.end();
        EXPECT_FALSE(test::saveScreenshot(sheet, "gallery-status-text-" + suffix(dark)).isEmpty());
    }
}

TEST(FiguresGalleryTest, ControlsInEachPalettesAccent) {
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    theme::ThemeService themes(defaults, shared, time, time);
    for (bool dark : {false, true}) {
        // The 3 is the number of palettes that fit and is not taken from the list. Columns start
        // at 8, 178 and 348; a fourth would start at 518 and be cut off at the sheet's edge, 526.
        QImage sheet(QSize(3 * 170 + 16, 110), QImage::Format_ARGB32);
        sheet.fill(appPalette(dark).color(QPalette::Window));
        QPainter p(&sheet);
        int x = 8;
        for (const theme::ThemePalette& palette : theme::builtInPalettes()) {
            // The palette is chosen before the window begins to follow the service, so this covers
            // a window that starts under an active palette, not one that changes while it exists.
            themes.selectPreset(palette);
            QWidget window;
            followThemeAccent(window, &themes);
            auto* column = new QVBoxLayout(&window);
            auto* toggle = new ToggleSwitch(QStringLiteral("On"));
            toggle->setChecked(true);
            column->addWidget(toggle, 0, Qt::AlignLeft);
            auto* done = new SheetButton(QStringLiteral("Done"), SheetAction::Role::normal);
            done->setDefault(true);
            column->addWidget(done);
            // Each picture is 162 by 94: with the gap of 8 that makes the column step of 170, and
            // with 8 above and below the sheet's height of 110.
            p.drawImage(x, 8, test::renderWidget(window, QSize(162, 94), dark));
            x += 170;
        }
        p.end();
        EXPECT_FALSE(
            test::saveScreenshot(sheet, "gallery-controls-accent-" + suffix(dark)).isEmpty());
    }
}
