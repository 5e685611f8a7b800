/*
 * Checks that controls in a window take their accent from the active theme palette. The first test
 * switches palettes on one live window and compares the accent, the link colour and rendered
 * pixels. The second passes no theme service and expects the default palette, for the focus ring
 * too.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "kit/ToggleSwitch.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

// The colour in the middle of the on side of a checked switch's track.
QColor trackColour(const QImage& img, const ToggleSwitch& toggle) {
    // The geometry is in the parent's coordinates, which match the picture's only while the switch
    // is a direct child of the rendered window.
    const QPoint c = toggle.geometry().center();
    return img.pixelColor(c.x() - 9, c.y());
}

}  // namespace

TEST(ControlAccentTest, SwitchesAndLinksFollowTheActivePaletteLive) {
    // The stores and the service are declared before the window, so they are destroyed after it
    // and outlive what follows them.
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    theme::ThemeService themes(defaults, shared, time, time);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toggle = new ToggleSwitch(QStringLiteral("Alerts"));
    toggle->setChecked(true);
    layout->addWidget(toggle);
    followThemeAccent(window, &themes);

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::AppearanceScope scope(dark);
        for (const theme::ThemePalette& palette : theme::builtInPalettes()) {
            SCOPED_TRACE(palette.id.toStdString());
            themes.selectPreset(palette);
            // The picture sets the window's palette anew: the accent stays.
            const QImage img = test::renderWidget(window, QSize(120, 60), dark);
            const QColor accent = palette.accent().toQColor(dark);
            EXPECT_EQ(controlAccent(*toggle), accent);
            EXPECT_TRUE(test::colorsClose(trackColour(img, *toggle), accent, 3));
            // Links take the accent's readable text form.
            QFont body;
            body.setPixelSize(13);
            EXPECT_EQ(linkColor(*toggle), textColor(*toggle, palette.accent(), body));
        }
    }

    // A custom palette, chosen while the window shows, repaints it.
    const theme::ThemePalette mint =
        themes.addCustomTheme(QStringLiteral("Mint"), theme::Color::fromHex(0x2BB673));
    themes.selectPreset(mint);
    // The loop's appearance scope has ended here, so the expected colour is resolved for whichever
    // appearance the switch now has.
    EXPECT_EQ(controlAccent(*toggle), mint.accent().toQColor(darkAppearance(*toggle)));
    // A switch with a tint of its own keeps it.
    toggle->setTint(theme::ColorPair(0xFF0000, 0xFF0000));
    // The tint is the same red for light and dark, so the expected pixel does not depend on the
    // appearance.
    const QImage tinted = test::renderWidget(window, QSize(120, 60), false);
    EXPECT_TRUE(test::colorsClose(trackColour(tinted, *toggle), QColor(0xFF, 0, 0), 3));
}

TEST(ControlAccentTest, WithoutAStoreTheDefaultPaletteLeads) {
    QWidget window;
    followThemeAccent(window, nullptr);
    test::AppearanceScope scope(false);
    EXPECT_EQ(controlAccent(window), theme::ThemePalette::tide().accent().toQColor(false));
    const QPen ring = focusRingPen(window);
    // rgb() leaves out alpha, so the hue is compared here and the ring's 60% opacity on its own
    // below.
    EXPECT_EQ(ring.color().rgb(), controlAccent(window).rgb());
    EXPECT_NEAR(ring.color().alphaF(), 0.6, 0.01);
}
