// The controls drawn in the active palette's accent follow a palette that is not blue: the
// welcome's sign-in button, the folder step's "Sign In" and the focus ring round its
// "Choose Folder…". The features' filled buttons show each of their states and keep their white
// labels readable in every palette.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "features/insights/view/InsightsParts.h"
#include "features/processes/view/ProcessBars.h"
#include "features/remote/view/RemoteLayoutEditing.h"
#include "features/welcome/view/WelcomeControls.h"
#include "features/welcome/view/WelcomeView.h"
#include "kit/ControlAccent.h"
#include "kit/SettingsKit.h"
#include "support/FilledButtons.h"
#include "support/FolderStepDriver.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

// Orange reads as more red than blue; the system's blue the other way round.
bool redderThanBlue(const QColor& c) {
    return c.red() > c.blue() + 60;
}

TEST(PaletteAccent, WelcomeSignInAndTheFolderStepFollowTheActivePalette) {
    test::AppHarness harness;
    harness.app().showMainWindow();
    test::AppHarness::settle();
    // Solstice: an orange accent.
    harness.services().theme.selectPreset(theme::ThemePalette::solstice());
    test::AppHarness::settle();
    auto* welcome =
        qobject_cast<WelcomeView*>(harness.app().mainWindow()->rootView()->currentPage());
    ASSERT_TRUE(welcome);
    for (int i = 0; i < 5; ++i)
        welcome->advance();
    test::settleAnimations(*harness.app().mainWindow());

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        harness.appearance.setDark(dark);
        test::AppHarness::settle();
        const QColor accent = test::pairColor(theme::ThemePalette::solstice().accent(), dark);

        // The welcome's button: filled with the accent in the form white text reads on.
        welcome::TintedButton* signIn = welcome->signInButton();
        const QImage button = signIn->grab().toImage();
        const QColor fill = button.pixelColor(6, button.height() / 2);
        EXPECT_TRUE(test::colorsClose(fill, fillForWhiteText(accent, signIn->font()), 4))
            << fill.name().toStdString();

        // The folder step: "Sign In" in the accent, and the focus ring round "Choose Folder…".
        QTest::mouseClick(signIn, Qt::LeftButton);
        const QList<remote::SyncFolderStep*> steps = test::folderSteps(welcome);
        ASSERT_EQ(steps.size(), 1);
        remote::SyncFolderStep* step = steps[0];
        step->resize(step->sizeHint());
        test::settleAnimations(*step);
        QAbstractButton* stepSignIn = step->signInButton();
        const QImage signInImage = stepSignIn->grab().toImage();
        const QColor stepFill = signInImage.pixelColor(6, signInImage.height() / 2);
        EXPECT_TRUE(redderThanBlue(stepFill)) << stepFill.name().toStdString();
        EXPECT_TRUE(test::colorsClose(
            stepFill, fillForWhiteText(accent, settings::fonts::body(QFont::DemiBold)), 4))
            << stepFill.name().toStdString();

        step->chooseButton()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(step->chooseButton()->hasFocus());
        EXPECT_EQ(controlAccent(*step->chooseButton()), accent);
        const QImage choose = step->chooseButton()->grab().toImage();
        // The ring runs along the button's edge: the most saturated pixel of its middle row.
        QColor ring;
        for (int x = 0; x < 4; ++x) {
            const QColor c = choose.pixelColor(x, choose.height() / 2);
            if (!ring.isValid() || c.hsvSaturation() > ring.hsvSaturation())
                ring = c;
        }
        EXPECT_GT(ring.hsvSaturation(), 60) << ring.name().toStdString();
        EXPECT_TRUE(redderThanBlue(ring)) << ring.name().toStdString();
        if (!dark) {
            test::saveScreenshot(step->grab().toImage(),
                                 QStringLiteral("folder-step-solstice-focus-light"));
        }
        step->cancelButton()->click();
        test::AppHarness::settle();
    }
    harness.appearance.setDark(false);
}

// The features' buttons filled with a colour under a white label: "Customize Layout" and "Done"
// over the remote dashboard, the welcome's "Continue" and its sign-in button, the insights' "Run
// Analysis" and the processes' "Force Quit". Pressed, and under the pointer where they show it,
// the fill moves visibly from rest, and the label reads at 4.5:1 in every state.
TEST(PaletteAccent, TheFeaturesFilledButtonsShowEachStateAndTheirLabelsRead) {
    using test::ButtonState;
    test::AppHarness harness;
    theme::ThemeService& theme = harness.services().theme;
    const auto select = [&theme](const theme::ThemePalette& palette) {
        theme.selectPreset(
            palette.isBuiltIn ? palette : theme.addCustomTheme(palette.name, palette.anchorLight));
    };
    const auto customize = [&](bool editing) {
        return [&select, &theme, editing](const theme::ThemePalette& palette, bool) {
            select(palette);
            return new remoteediting::CustomizeButton(editing, &theme);
        };
    };
    const test::FilledButtonCase cases[] = {
        {"Customize Layout",
         customize(false),
         3,
         {ButtonState::pressed},
         "customize-layout-states"},
        {"Done", customize(true), 3, {ButtonState::pressed}},
        {"Continue",
         [](const theme::ThemePalette& palette, bool) {
             return new welcome::ContinueButton(palette.accent(), palette.deepAccent());
         },
         3,
         {ButtonState::pressed},
         "welcome-continue-states"},
        {"sign-in",
         [](const theme::ThemePalette& palette, bool dark) {
             const QColor tint = test::pairColor(palette.accent(), dark);
             return new welcome::TintedButton(QStringLiteral("Continue with Velnor Sync"),
                                              QStringLiteral("person.fill"),
                                              [tint] { return tint; });
         },
         3,
         {ButtonState::pressed}},
        {"Run Analysis",
         [](const theme::ThemePalette& palette, bool) {
             return new ProminentButton(QStringLiteral("play.fill"), QStringLiteral("Run Analysis"),
                                        palette.accent());
         },
         3,
         {ButtonState::hovered, ButtonState::pressed}},
        {"Force Quit",
         [](const theme::ThemePalette&, bool) {
             return new screens::BarButton(QStringLiteral("Force Quit"), theme::redColor());
         },
         3,
         {ButtonState::pressed}},
    };
    for (const test::FilledButtonCase& c : cases)
        test::expectFilledStatesShowAndRead(c);
}

}  // namespace
