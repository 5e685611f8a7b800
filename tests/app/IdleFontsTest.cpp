// What a still window costs in fonts: every font its paints use stays loaded between frames.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "features/processes/view/ProcessTableSupport.h"
#include "kit/AppStyle.h"
#include "support/FontLoads.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;

// Qt's font cache lets go, on its timer, of the font engines no living font holds, and a paint
// that asks for one of them loads it again from the font files. After the sweeps that timer makes
// while the dashboard stands still (with reduced motion, figures changing at once), the next
// sampling pass and a repaint of the whole window load no font: the symbols of the sidebar and
// the cards, the wellness card's headline at each size it may shrink to, every text.
TEST(IdleFonts, ARepaintAfterTheFontCachesSweepsLoadsNoFont) {
    test::AppHarness harness([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    });
    ui::applyAppStyle(*qApp);
    ui::followAppearance(*qApp, harness.appearance);
    harness.appearance.setReduceMotion(true);
    harness.machine->processes = test::desktopSample();
    harness.app().showMainWindow();
    ui::MainWindow* window = harness.app().mainWindow();
    ASSERT_TRUE(window);
    window->resize(1600, 2400);
    test::AppHarness::settle();
    harness.time.advance(0ms);
    harness.time.advance(4s);
    test::AppHarness::settle();
    test::settleAnimations(*window);
    window->grab();

    test::sweepFontCache();
    const test::FontLoads loads;
    harness.time.advance(1s);
    test::AppHarness::settle();
    window->grab();
    EXPECT_TRUE(loads.fonts().isEmpty()) << loads.fonts().join(QStringLiteral(" | ")).toStdString();
}
