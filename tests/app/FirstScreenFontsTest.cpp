#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "features/processes/view/ProcessTableSupport.h"
#include "kit/AppStyle.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;

namespace {

QStringList describe(const QList<QFont>& fonts) {
    QStringList out;
    for (const QFont& f : fonts)
        out << f.toString();
    return out;
}

}  // namespace

// The fonts measured ahead of the first screen are the ones it measures: every readable colour
// the dashboard, the sidebar and the wellness card work out, in their first paint before any
// sample and in the paints once the figures and the process rows have come, is set in a font of
// tilefont::firstScreenFonts(). A tile that changes its font without the list fails here.
TEST(FirstScreenFonts, TheFirstScreenAsksForNoFontOutsideTheList) {
    QList<QFont> listed;
    for (const QFont& f : ui::tilefont::firstScreenFonts())
        listed << ui::inkReachFont(f);

    test::AppHarness harness([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    });
    ui::applyAppStyle(*qApp);
    ui::followAppearance(*qApp, harness.appearance);
    harness.machine->processes = test::desktopSample();

    const ui::InkReachRequests requests;
    harness.app().showMainWindow();
    ui::MainWindow* window = harness.app().mainWindow();
    ASSERT_TRUE(window);
    // Tall enough for the whole default dashboard, as on a large screen: every tile is drawn.
    window->resize(1600, 2400);
    window->grab();  // the first frame, before the first sample
    test::AppHarness::settle();
    harness.time.advance(0ms);
    harness.time.advance(4s);  // the figures, then the process rows
    test::AppHarness::settle();
    test::settleAnimations(*window);
    window->grab();
    // The process rows were among what was drawn.
    QStringList names;
    for (const engine::ProcessRecord& p : test::desktopSample())
        names << p.name;
    int rows = 0;
    for (const auto* t : window->findChildren<ui::TileText*>())
        rows += t->isVisible() && names.contains(t->text()) ? 1 : 0;
    EXPECT_GE(rows, 4);

    const QList<QFont> asked = requests.fonts();
    EXPECT_FALSE(asked.isEmpty());
    QList<QFont> missing;
    for (const QFont& f : asked)
        if (!listed.contains(f))
            missing << f;
    EXPECT_TRUE(missing.isEmpty()) << "asked for but not listed: "
                                   << describe(missing).join(QStringLiteral(" | ")).toStdString();
}
