#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/tiles/TileCoreGrid.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/Spring.h"
#include "kit/TileCard.h"
#include "support/Fonts.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;
using dashboard::TileSize;
using dashboard::TileStyleVariant;

namespace {

// A processor tile in the cores style, shown in a window of its own, over a hub of fixed figures.
struct CoresTile {
    explicit CoresTile(const std::vector<double>& loads) {
        samplers.cpu.perCore = loads;
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        hub->start();
        time.advance(1s);
        DashboardTile tile;
        tile.id = QStringLiteral("t");
        tile.zone = DashboardZone::cpu;
        const ui::TileEnvironment env{hub.get(), nullptr, nullptr};
        card = std::make_unique<ui::TileCard>(
            tile, ui::makeZoneTileContent(tile, TileStyleVariant::cores, TileSize::third, env),
            env);
        card->resize(320, 200);
        card->refresh();
        card->show();
        settle();
        grid = card->findChild<ui::TileCoreGrid*>();
    }
    // A new pass with these loads, read by the tile.
    void pass(const std::vector<double>& loads) {
        samplers.cpu.perCore = loads;
        time.advance(1s);
        card->refresh();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    test::VirtualTime time;
    test::StaticSamplers samplers;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<ui::TileCard> card;
    ui::TileCoreGrid* grid = nullptr;
};

constexpr double kTrack = ui::TileCoreGrid::kTrackHeight;

}  // namespace

// A new pass: each bar whose figure changed climbs or falls to its new height with a critically
// damped spring of 0.4 s, frame by frame on the live clock; the others keep still. Once every
// bar is drawn where it settles the motion ends, and the window then holds what a repaint of
// everything draws.
TEST(TileCoreGrid, BarsSpringToTheirNewLoadsFrameByFrame) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    CoresTile t({0.2, 0.5, 0.9});
    ASSERT_NE(t.grid, nullptr);
    ASSERT_FALSE(test::windowPixels(*t.card).isNull());
    EXPECT_EQ(t.grid->shownHeights(),
              (std::vector<double>{0.2 * kTrack, 0.5 * kTrack, 0.9 * kTrack}));

    t.pass({0.8, 0.5, 0.05});
    ui::SpringAnimation* rising = t.grid->barSpring(0);
    ui::SpringAnimation* still = t.grid->barSpring(1);
    ui::SpringAnimation* falling = t.grid->barSpring(2);
    ASSERT_TRUE(rising && still && falling);
    EXPECT_TRUE(rising->isMoving());
    EXPECT_FALSE(still->isMoving());
    EXPECT_TRUE(falling->isMoving());
    EXPECT_DOUBLE_EQ(rising->spring().response, 0.4);
    EXPECT_DOUBLE_EQ(rising->spring().damping, 1.0);
    EXPECT_TRUE(scope.frameClock().isRunning());

    struct Bar {
        ui::SpringAnimation* spring;
        double from;
        double to;
    };
    // The falling bar stops at its 2-point floor.
    const Bar bars[] = {{rising, 0.2 * kTrack, 0.8 * kTrack}, {falling, 0.9 * kTrack, 2.0}};
    int frames = 0;
    int lastMs = 0;
    auto moving = [&] { return rising->isMoving() || falling->isMoving(); };
    ASSERT_TRUE(test::playSpring(*rising, moving, [&](int frame, int ms) {
        // Where the frame before left each bar: on its spring's path from rest, never past it.
        for (const Bar& b : bars) {
            if (!b.spring->isMoving() || lastMs == 0)
                continue;
            const double expected =
                b.from + (b.to - b.from) * ui::springProgress({0.4, 1.0}, lastMs / 1000.0);
            EXPECT_NEAR(b.spring->value(), expected, 1e-6) << "at " << lastMs << " ms";
        }
        EXPECT_DOUBLE_EQ(t.grid->shownHeights()[1], 0.5 * kTrack);
        if (falling->isMoving())
            falling->setCurrentTime(std::min(ms, falling->duration()));
        lastMs = ms;
        frames = frame;
    }));
    t.settle();
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames * ui::kLiveFrameMs, rising->duration() + ui::kLiveFrameMs);
    EXPECT_EQ(t.grid->shownHeights(), (std::vector<double>{0.8 * kTrack, 0.5 * kTrack, 2.0}));
    const test::PixelDifference difference = test::differenceFromARepaint(*t.card);
    EXPECT_EQ(difference.count, 0)
        << "differs at " << difference.box.x() << "," << difference.box.y();
}

// Where nobody should see a motion the bars take their new heights at once.
TEST(TileCoreGrid, BarsJumpUnderReduceMotionAndWhileHidden) {
    const struct {
        const char* name;
        bool reduceMotion;
        bool hidden;
    } cases[] = {{"reduce motion", true, false}, {"hidden", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppearanceScope scope(false, c.reduceMotion);
        CoresTile t({0.2, 0.9});
        ASSERT_NE(t.grid, nullptr);
        if (c.hidden)
            t.card->hide();
        t.pass({0.7, 0.1});
        EXPECT_FALSE(t.grid->barSpring(0)->isMoving());
        EXPECT_FALSE(t.grid->barSpring(1)->isMoving());
        EXPECT_EQ(t.grid->shownHeights(), (std::vector<double>{0.7 * kTrack, 0.1 * kTrack}));
        EXPECT_FALSE(scope.frameClock().isRunning());
    }
}

// The cores' figures are set in equal-width digits: with a font whose digits differ in width,
// "11%" and "88%" centred in their cells still end at the same column.
TEST(TileCoreGrid, FiguresKeepOneWidthWhateverTheirDigits) {
    const std::optional<QFont> proportional =
        test::proportionalDigitFont(test::SymbolFonts::skipped);
    if (!proportional)
        GTEST_SKIP() << "no installed font with digits of different widths";
    const QFont appFont = QApplication::font();
    QFont font = appFont;
    font.setFamilies({proportional->family()});
    QApplication::setFont(font);
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    // The last column with ink in the figures' row.
    auto figureEnd = [](double load) {
        ui::TileCoreGrid grid;
        grid.set({load}, theme::ColorPair(0x1A71C4, 0x4EA1F3));
        const QImage image = test::renderWidget(grid, QSize(60, grid.heightForWidth(60)), false);
        const QColor background = image.pixelColor(0, image.height() - 1);
        int end = -1;
        for (int y = image.height() - 11; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!test::colorsClose(image.pixelColor(x, y), background, 40))
                    end = std::max(end, x);
        return end;
    };
    const int ones = figureEnd(0.11);
    const int eights = figureEnd(0.88);
    QApplication::setFont(appFont);
    EXPECT_GT(ones, 0);
    EXPECT_EQ(ones, eights);
}

// The per-core tile from its first frame, on a machine that says how many processors it has: a
// cell for each, with an empty track and a dash (not "0%"), through the first reading after
// launch, which measures no load. The second brings the loads; the card's height never changes,
// so nothing below it moves.
TEST(TileCoreGrid, EveryCoreHasItsCellFromTheFirstFrame) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    test::VirtualTime time;
    test::StaticSamplers samplers;
    samplers.onlineProcessors = 8;
    samplers.cpu.perCore = {0.2, 0.9, 0.65, 0.1, 0.4, 0.3, 0.7, 0.05};
    const test::StaticSamplers measured = samplers;
    engine::SystemMonitor hub(samplers.make(), time, time, time);
    DashboardTile tile;
    tile.id = QStringLiteral("t");
    tile.zone = DashboardZone::cpu;
    const ui::TileEnvironment env{&hub, nullptr, nullptr};
    ui::TileCard card(
        tile, ui::makeZoneTileContent(tile, TileStyleVariant::cores, TileSize::third, env), env);
    card.refresh();
    auto* grid = card.findChild<ui::TileCoreGrid*>();
    ASSERT_NE(grid, nullptr);
    const int firstHeight = card.heightForWidth(320);
    auto expectNotRead = [&] {
        EXPECT_TRUE(grid->isVisibleTo(&card));
        ASSERT_EQ(grid->loads().size(), 8u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(grid->figure(i), QStringLiteral("—")) << i;
        EXPECT_EQ(grid->shownHeights(), std::vector<double>(8, 0.0));
        EXPECT_EQ(card.heightForWidth(320), firstHeight);
    };
    expectNotRead();

    samplers = measured.firstReading();
    hub.start();
    card.refresh();
    expectNotRead();

    samplers = measured;
    time.advance(1s);
    card.refresh();
    EXPECT_EQ(grid->figure(1), QStringLiteral("90%"));
    EXPECT_DOUBLE_EQ(grid->shownHeights()[1], 0.9 * kTrack);
    EXPECT_EQ(card.heightForWidth(320), firstHeight);
}
