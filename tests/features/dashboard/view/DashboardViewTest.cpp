// The dashboard screen: loading when shown, slots by the measured width, rows of cards, saving,
// and its screenshots ("screenshots/gallery-dashboard-*.png").

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "DashboardScreenSupport.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/SoftTile.h"
#include "support/Screenshot.h"
#include "zones/DashboardLayout.h"

using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;
namespace keys = dashboard::layoutkeys;

namespace {

class DashboardViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.samplers.gpu.utilization = 0.35;
        rig.start();
    }

    ui::DashboardView& showAt(int width, int height = 700) {
        view = rig.showView(width, height);
        return *view;
    }

    test::DashboardRig rig;
    std::unique_ptr<ui::DashboardView> view;
};

int totalCards(const QList<QList<ui::TileCard*>>& rows) {
    int n = 0;
    for (const auto& r : rows)
        n += int(r.size());
    return n;
}

}  // namespace

TEST_F(DashboardViewTest, LoadsOnlyWhenShownAndSavesTheFirstLayout) {
    view = rig.makeView();
    QApplication::processEvents();
    // Hidden: nothing read into the list, nothing written, no cards.
    EXPECT_FALSE(view->hasLoaded());
    EXPECT_TRUE(view->tiles().isEmpty());
    EXPECT_TRUE(view->cards().isEmpty());
    EXPECT_FALSE(rig.defaults.contains(keys::zoneOrder));

    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(1000, 700);
    view->show();
    QApplication::processEvents();
    EXPECT_TRUE(view->hasLoaded());
    ASSERT_EQ(view->tiles().size(), 9);
    EXPECT_EQ(view->tiles().front().zone, DashboardZone::cpu);
    EXPECT_EQ(view->cards().size(), 9);
    // The default layout is written back with its ids.
    EXPECT_EQ(rig.defaults.stringValue(keys::zoneOrder), dashboard::encodeZoneOrder(view->tiles()));
}

TEST_F(DashboardViewTest, ComingBackIntoViewReloadsTheSettingsAndScrollsToTop) {
    ui::DashboardView& v = showAt(1000, 400);
    v.scrollArea()->verticalScrollBar()->setValue(200);
    v.hide();

    // Another screen (the settings reset, say) changes the stored order meanwhile.
    rig.defaults.setValue(keys::zoneOrder, QStringLiteral("AAAAAAAA:disk,BBBBBBBB:disk"));
    rig.defaults.setValue(
        keys::hiddenZones,
        QStringLiteral("cpu,memory,network,battery,thermal,energy,gpu,processes"));
    EXPECT_EQ(v.tiles().size(), 9);  // not while hidden
    v.show();
    QApplication::processEvents();
    ASSERT_EQ(v.tiles().size(), 2);
    EXPECT_EQ(v.cards().size(), 2);
    EXPECT_EQ(v.scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(DashboardViewTest, SlotsFollowTheScrollAreaWidth) {
    ui::DashboardView& v = showAt(1000);
    struct Case {
        int width;
        int perRow;
    };
    const Case cases[] = {{499, 1}, {500, 2}, {759, 2}, {760, 3}, {1200, 3}, {320, 1}};
    for (const Case& c : cases) {
        v.resize(c.width, 700);
        QApplication::processEvents();
        EXPECT_EQ(v.containerWidth(), c.width);
        EXPECT_EQ(v.slotsPerRow(), c.perRow) << c.width;
        EXPECT_EQ(totalCards(v.rowCards()), 9);
        for (const auto& row : v.rowCards())
            EXPECT_LE(row.size(), c.perRow);
    }
}

TEST_F(DashboardViewTest, RowsFollowStoredWidthsAndRepeatedIds) {
    // Ids repeat (an imported file); every tile still gets its own card.
    rig.defaults.setValue(keys::zoneOrder,
                          QStringLiteral("SAME0000:cpu,SAME0000:cpu,SAME0000:memory,X:disk"));
    rig.defaults.setValue(keys::hiddenZones,
                          QStringLiteral("network,battery,thermal,energy,gpu,processes"));
    rig.defaults.setValue(keys::tileSizes, QStringLiteral("cpu:twoThirds,memory:third"));
    ui::DashboardView& v = showAt(1000);
    ASSERT_EQ(v.cards().size(), 4);
    // Spans 2, 2, 1, 1 in three slots: [cpu, memory] [cpu, disk].
    ASSERT_EQ(v.rows().size(), 2);
    EXPECT_EQ(v.rows()[0].size(), 2);
    EXPECT_EQ(v.rows()[0][1].zone, DashboardZone::memory);
    EXPECT_EQ(v.rows()[1][1].zone, DashboardZone::disk);
    const auto cards = v.rowCards();
    EXPECT_NE(cards[0][0], cards[1][0]);
    // The two-slot card is wider than the one-slot card beside it, and they are equally tall.
    EXPECT_GT(cards[0][0]->width(), cards[0][1]->width() * 3 / 2);
    EXPECT_EQ(cards[0][0]->height(), cards[0][1]->height());

    // A width change in the settings re-packs at once without new cards.
    const QList<ui::TileCard*> before = v.cards();
    v.layout().setTileSize(dashboard::TileSize::third, v.tiles()[0]);
    QApplication::processEvents();
    EXPECT_EQ(v.cards(), before);
    EXPECT_EQ(v.rows().size(), 2);  // 1 + 2 + 1 | 1 ... packs cpu, cpu?, memory first
    EXPECT_EQ(v.rows()[0][0].zone, DashboardZone::cpu);
}

TEST_F(DashboardViewTest, TilesOfAMissingBatteryLeaveTheRows) {
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    rig.pass();
    ui::DashboardView& v = showAt(1000);
    EXPECT_EQ(v.tiles().size(), 9);
    EXPECT_EQ(v.cards().size(), 8);

    rig.samplers.battery = test::StaticSamplers::discharging(0.5);
    rig.pass();
    EXPECT_EQ(v.cards().size(), 9);
    EXPECT_EQ(v.rows().front().front().zone, DashboardZone::cpu);
}

TEST_F(DashboardViewTest, ChangesAreSavedAtOnce) {
    ui::DashboardView& v = showAt(1000);
    QList<DashboardTile> tiles = v.tiles();
    std::swap(tiles[0], tiles[1]);
    v.layout().setTiles(tiles);
    QApplication::processEvents();
    EXPECT_EQ(rig.defaults.stringValue(keys::zoneOrder), dashboard::encodeZoneOrder(tiles));
    ASSERT_EQ(v.cards().size(), 9);
    EXPECT_EQ(v.cards().front()->tile(), tiles.front());
    EXPECT_EQ(v.cards()[1]->tile(), tiles[1]);
}

// The visible card edges keep the slot spacing across (14) and the stack spacing down (12),
// under the header as between rows; the shadows may reach into the gaps.
TEST_F(DashboardViewTest, VisibleCardEdgesKeepTheSpacing) {
    rig.contents = ui::makeZoneTileContent;
    for (int width : {1000, 640, 420}) {
        SCOPED_TRACE(width);
        ui::DashboardView& v = showAt(width, 3000);
        QApplication::processEvents();
        auto visible = [&v](const ui::TileCard* card) {
            return card->cardRect().translated(card->mapTo(&v, QPoint(0, 0)));
        };
        const auto* header = qobject_cast<const ui::SoftTile*>(v.headerCard());
        ASSERT_NE(header, nullptr);
        const QRect top =
            header->tileRect().toAlignedRect().translated(header->mapTo(&v, QPoint(0, 0)));
        const auto rows = v.rowCards();
        ASSERT_GE(rows.size(), 2);
        // Left and right edges line up with the header's, 20 in from the screen's edges
        // (a full row reaches the right edge).
        EXPECT_EQ(top.left(), 20);
        EXPECT_EQ(v.scrollArea()->viewport()->width() - (top.right() + 1), 20);
        int previousBottom = top.bottom();
        for (const auto& row : rows) {
            ASSERT_FALSE(row.isEmpty());
            EXPECT_EQ(visible(row.front()).left(), top.left());
            int bottom = 0;
            for (qsizetype i = 0; i < row.size(); ++i) {
                const QRect r = visible(row[i]);
                EXPECT_EQ(r.top() - previousBottom - 1, 12) << "down";
                if (i > 0) {
                    EXPECT_EQ(r.left() - visible(row[i - 1]).right() - 1, 14) << "across";
                }
                bottom = std::max(bottom, r.bottom());
            }
            previousBottom = bottom;
        }
    }
}

TEST_F(DashboardViewTest, Screenshots) {
    // The real tile contents, as the app shows them.
    rig.contents = ui::makeZoneTileContent;
    rig.samplers.cpu = test::StaticSamplers::busyCPU(0.62);
    rig.samplers.network.downloadBytesPerSec = 2'400'000;
    rig.samplers.network.uploadBytesPerSec = 310'000;
    rig.pass();
    struct Case {
        int width;
        int perRow;
        const char* name;
    };
    const Case cases[] = {{420, 1, "one"}, {640, 2, "two"}, {1000, 3, "three"}};
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            view = rig.makeView();
            const QImage image = test::renderWidget(*view, QSize(c.width, 1100), dark);
            EXPECT_EQ(view->slotsPerRow(), c.perRow);
            const QString name = QStringLiteral("gallery-dashboard-%1-%2")
                                     .arg(QLatin1String(c.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
            // The screen's own background shows at the edge.
            EXPECT_TRUE(test::colorsClose(image.pixelColor(2, image.height() - 2),
                                          ui::DashboardView::backgroundColor().toQColor(dark)))
                << image.pixelColor(2, image.height() - 2).name().toStdString();
        }
    }
}

TEST_F(DashboardViewTest, HugeLayoutBuildsCardsOnlyNearTheScreen) {
    // An imported layout of 10,000 tiles (ids repeat every hundred tiles).
    rig.defaults.setValue(keys::zoneOrder, test::hugeZoneOrder(10000));
    ui::DashboardView& v = showAt(1000, 700);

    auto builtCards = [&v] {
        int n = 0;
        for (ui::TileCard* card : v.cards())
            n += card ? 1 : 0;
        return n;
    };
    ASSERT_GE(v.rows().size(), 3000);
    EXPECT_GT(builtCards(), 0);
    EXPECT_LE(builtCards(), 120);
    EXPECT_EQ(v.builtRows().front(), 0);
    // The rows host is as tall as every row together, so the scroll bar spans the whole list.
    EXPECT_EQ(v.rowsHost()->height(), v.rowsHeight());
    EXPECT_GT(v.rowsHeight(), 3000 * 100);

    // Scrolled to the end: the last row gets its cards, the first rows lose theirs.
    QScrollBar* bar = v.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QList<int> built = v.builtRows();
    ASSERT_FALSE(built.isEmpty());
    EXPECT_EQ(built.back(), v.rows().size() - 1);
    EXPECT_GT(built.front(), 0);
    EXPECT_LE(builtCards(), 120);
    const QList<QList<ui::TileCard*>> rowCards = v.rowCards();
    for (int r : built)
        for (ui::TileCard* card : rowCards.at(r))
            ASSERT_NE(card, nullptr);

    // A pass refreshes only the cards that exist, and the screen keeps working.
    rig.pass();
    EXPECT_LE(builtCards(), 120);
}
