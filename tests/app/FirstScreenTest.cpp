#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <map>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "features/processes/view/ProcessTableSupport.h"
#include "kit/AppStyle.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileCard.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "zones/DashboardLayout.h"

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

// The first screen's fonts are the ones listed: every readable colour the dashboard, the sidebar
// and the wellness card work out (each font's ink reach measured where its first paint asks for
// it), in their first paint before any sample and in the paints once the figures and the process
// rows have come, is set in a font of tilefont::firstScreenFonts(). A tile that changes its font
// without the list fails here.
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

// The frame after the pass that brings the first process table: the Top Processes card has grown
// from "Sampling…" to its rows, and its row of the dashboard with it, before any turn of the event
// loop. Every row has its whole height inside the card, none over another.
TEST(FirstScreenFrames, TheProcessRowsArePlacedInTheFrameAfterTheirPass) {
    test::AppHarness harness([](platform::MemoryUserDefaults& d) {
        d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    });
    harness.machine->processes = test::desktopSample();
    harness.app().showMainWindow();
    ui::MainWindow* window = harness.app().mainWindow();
    ASSERT_TRUE(window);
    window->resize(1600, 2400);
    test::AppHarness::settle();
    window->grab();

    QStringList names;
    for (const engine::ProcessRecord& p : test::desktopSample())
        names << p.name;
    // Pass by pass, until the rows come; no turn of the event loop between a pass and the check.
    std::vector<QRect> rows;
    int lineHeight = 0;
    const ui::TileCard* card = nullptr;
    for (int pass = 0; pass < 6 && rows.empty(); ++pass) {
        harness.time.advance(pass == 0 ? 0ms : 1000ms);
        for (const auto* t : window->findChildren<ui::TileText*>()) {
            if (!t->isVisible() || !names.contains(t->text()))
                continue;
            rows.push_back(QRect(t->mapTo(window, QPoint(0, 0)), t->size()));
            lineHeight = t->sizeHint().height();
            for (const QObject* o = t; o && !card; o = o->parent())
                card = qobject_cast<const ui::TileCard*>(o);
        }
    }
    ASSERT_GE(rows.size(), 4u);
    ASSERT_TRUE(card);
    const QRect cardRect(card->mapTo(window, QPoint(0, 0)), card->size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(cardRect.contains(rows[i])) << i;
        // Each name has its whole line, not a sliver of a row squeezed into the old card.
        EXPECT_GE(rows[i].height(), lineHeight) << i;
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE(rows[i].intersects(rows[j])) << i << " over " << j;
    }
}

// The whole app from its first frame, painted while the pool still reads the first pass, through
// the first reading after launch, which measures no load and no rate, to the second, which does:
// the processor's, the energy's and the network's cards say "Sampling…" until the second (not
// "Normal" at 0 % and 5.5 W), and no card moves on the way, the per-core card having laid out
// every one of the machine's 64 processors from the first frame.
TEST(FirstScreenFrames, TheFirstReadingShowsNoFigureAndMovesNoCard) {
    const QString cpuTile = dashboard::legacyTileId(dashboard::DashboardZone::cpu);
    test::AppHarness harness(
        [&](platform::MemoryUserDefaults& d) {
            d.setValue(QStringLiteral("hasCompletedOnboarding"), true);
            d.setValue(dashboard::layoutkeys::tileStyleVariants,
                       cpuTile + QStringLiteral(":cores"));
        },
        [](test::FakeMachine& m) { m.onlineProcessors = 64; });
    engine::CPUStats busy = test::StaticSamplers::busyCPU(0.97);
    busy.perCore.assign(64, 0.97);
    const engine::NetworkStats network = harness.machine->network;
    harness.machine->cpu = engine::CPUStats::empty();
    harness.machine->cpu.perCore.assign(64, 0.0);
    harness.machine->network.downloadBytesPerSec = harness.machine->network.uploadBytesPerSec = 0;
    harness.machine->network.coversInterval = false;
    harness.worker.holding = true;
    harness.app().showMainWindow();
    ui::MainWindow* window = harness.app().mainWindow();
    ASSERT_TRUE(window);
    window->resize(1600, 2400);
    test::AppHarness::settle();
    window->grab();  // the first frame, before the first reading

    auto cards = [&] {
        std::map<QString, QRect> out;
        for (const ui::TileCard* card : window->findChildren<ui::TileCard*>())
            if (card->isVisible() && card->tile().zone != dashboard::DashboardZone::processes)
                out[card->tile().id] = QRect(card->mapTo(window, QPoint(0, 0)), card->size());
        return out;
    };
    auto statusOf = [&](dashboard::DashboardZone zone) {
        for (const ui::TileCard* card : window->findChildren<ui::TileCard*>())
            if (card->tile().zone == zone)
                return card->statusWord();
        return QString();
    };
    const auto first = cards();
    ASSERT_GE(first.size(), 8u);

    harness.worker.release();  // the first reading
    test::AppHarness::settle();
    window->grab();
    EXPECT_EQ(cards(), first);
    for (auto zone : {dashboard::DashboardZone::cpu, dashboard::DashboardZone::energy,
                      dashboard::DashboardZone::network})
        EXPECT_EQ(statusOf(zone), QStringLiteral("Sampling…")) << toRaw(zone).toStdString();

    harness.machine->cpu = busy;
    harness.machine->network = network;
    harness.time.advance(1s);  // the second
    test::AppHarness::settle();
    window->grab();
    EXPECT_EQ(cards(), first);
    EXPECT_EQ(statusOf(dashboard::DashboardZone::cpu), QStringLiteral("Critical"));
    EXPECT_EQ(statusOf(dashboard::DashboardZone::network), QStringLiteral("Connected"));
}
