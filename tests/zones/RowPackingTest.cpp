/*
 * Tests how tiles become rows: the width decides the slots per row, the stored sizes text gives
 * each tile a size, the size becomes a span capped by the row, and the spans are packed. Rows are
 * turned into bracketed text so that a whole layout compares as one string. The last tests hold a
 * large layout to a time limit and compare the parsed size lookup with the single one.
 */
#include <gtest/gtest.h>

#include <time.h>

#include "zones/DashboardLayout.h"
#include "zones/RowPacking.h"

using namespace velnor::dashboard;

namespace {

DashboardTile tile(const char* id, DashboardZone zone = DashboardZone::cpu) {
    return {QString::fromLatin1(id), zone};
}

QString describe(const QList<QList<DashboardTile>>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        QStringList ids;
        for (const auto& t : row)
            ids.append(t.id);
        out.append(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

TEST(RowPacking, SlotsPerRowThresholds) {
    // Both limits belong to the wider layout: 500 already gives two slots and 760 three. A width
    // of zero or less gives three, not one.
    const std::pair<double, int> table[] = {{0, 3},   {-5, 3},    {1, 1},   {499.9, 1},
                                            {500, 2}, {759.9, 2}, {760, 3}, {2000, 3}};
    for (auto [width, count] : table)
        EXPECT_EQ(slotsPerRow(width), count) << width;
}

TEST(RowPacking, TileSizeLookup) {
    const DashboardTile cpu = tile("a1b2c3d4");
    struct Case {
        const char* raw;
        TileSize size;
    };
    // The tile's own id is asked first, then its zone name, then the zone default, wherever the
    // entries stand in the text. "a1b2c3d4:full:x" has three parts and does not count as an entry,
    // so "cpu:half" applies. "a1b2c3d4:Full" is an entry with an unknown value, so the default
    // third is used.
    const Case cases[] = {
        {"", TileSize::third},
        {"a1b2c3d4:full,a1b2c3d4:third", TileSize::full},
        {"a1b2c3d4:huge,cpu:full", TileSize::third},  // own entry wins, even when invalid
        {"cpu:twoThirds", TileSize::twoThirds},
        {"cpu:twoThirds,a1b2c3d4:single", TileSize::single},
        {"a1b2c3d4::full", TileSize::full},
        {"a1b2c3d4:full:x,junk,,cpu:half", TileSize::half},
        {"a1b2c3d4:Full", TileSize::third},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileSizeFor(cpu, QString::fromLatin1(c.raw)), c.size) << c.raw;
    EXPECT_EQ(tileSizeFor(tile("n", DashboardZone::network), {}), TileSize::twoThirds);
    EXPECT_EQ(tileSizeFor(tile("p", DashboardZone::processes), {}), TileSize::full);
}

TEST(RowPacking, SpansAreCappedByTheRow) {
    // The cap keeps a span from exceeding its row: a full tile takes three slots of three, but two
    // of two.
    for (int n = 1; n <= 3; ++n) {
        for (TileSize size : kAllTileSizes)
            EXPECT_EQ(spanFor(size, n), std::min(slotCount(size), n));
    }
}

TEST(RowPacking, PackingTable) {
    struct Case {
        const char* name;
        QList<int> spans;
        int perRow;
        const char* rows;
    };
    // Each row starts with the first tile not yet placed and then takes later ones that still fit.
    // With 2,2,1,1 in three slots, tile 0 leaves one slot, tile 1 is too wide and tile 2 fills it;
    // the next row takes 1 and 3.
    const Case cases[] = {
        {"2,2,1,1 in three", {2, 2, 1, 1}, 3, "[0,2] [1,3]"},
        {"2,2,1 in three", {2, 2, 1}, 3, "[0,2] [1]"},
        {"2,2 in three", {2, 2}, 3, "[0] [1]"},
        {"full then thirds in two", {2, 1, 1}, 2, "[0] [1,2]"},
        {"all in one slot", {3, 2, 1}, 1, "[0] [1] [2]"},
        {"thirds fill rows", {1, 1, 1, 1}, 3, "[0,1,2] [3]"},
        {"narrow moves up past wide", {1, 3, 3, 1, 1}, 3, "[0,3,4] [1] [2]"},
        {"scan stops when full", {2, 1, 1}, 3, "[0,1] [2]"},
        {"none", {}, 3, ""},
    };
    for (const Case& c : cases) {
        QStringList rows;
        for (const QList<int>& row : packRowIndexes(c.spans, c.perRow)) {
            QStringList items;
            for (int i : row)
                items.append(QString::number(i));
            rows.append(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
        }
        EXPECT_EQ(rows.join(QLatin1Char(' ')), QLatin1String(c.rows)) << c.name;
    }
}

TEST(RowPacking, PacksTilesWithStoredSizesAndHidesMissingBattery) {
    const QList<DashboardTile> tiles{tile("A"), tile("B", DashboardZone::battery), tile("C"),
                                     tile("D", DashboardZone::network)};
    // B has no entry and gets the battery default of one slot, D the network default of two. In
    // three slots the spans are 2,1,3,2, so B fits beside A. In two slots C is capped to 2 and B
    // stays alone, as neither C nor D fits beside it.
    const QString sizes = QStringLiteral("A:twoThirds,C:fiveSixths");
    EXPECT_EQ(describe(packRows(tiles, sizes, 3)), QStringLiteral("[A,B] [C] [D]"));
    EXPECT_EQ(describe(packRows(tiles, sizes, 2)), QStringLiteral("[A] [B] [C] [D]"));

    const auto visible = visibleTiles(tiles, velnor::engine::BatteryState::notInstalled);
    EXPECT_EQ(describe(packRows(visible, sizes, 3)), QStringLiteral("[A] [C] [D]"));
    // Back in its old place once a battery is reported.
    EXPECT_EQ(visibleTiles(tiles, velnor::engine::BatteryState::discharging), tiles);
}

TEST(RowPacking, SlotGeometry) {
    // Slots are 14 apart: 400 less two gaps is 372, a third of which is 124. A span of two adds
    // the gap it covers, 2 * 124 + 14 = 262. A single slot has no gap and keeps the full 300.
    EXPECT_DOUBLE_EQ(slotWidth(400, 3), 124);
    EXPECT_DOUBLE_EQ(spanWidth(2, 124), 262);
    EXPECT_DOUBLE_EQ(slotWidth(20, 3), 0);  // negative clamps to 0
    EXPECT_DOUBLE_EQ(slotWidth(300, 1), 300);
}

TEST(RowPacking, TenThousandTilesLoadAndPackUnderOneSecond) {
    QStringList order;
    QStringList sizes;
    const char* names[] = {"cpu", "memory", "network", "disk", "gpu"};
    const char* widths[] = {"third", "twoThirds", "full", "half"};
    for (int i = 0; i < 10000; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        order.append(id + QLatin1Char(':') + QLatin1String(names[i % 5]));
        // Only every third tile has a stored width, cycling through the four names; the rest fall
        // back to their zone default.
        if (i % 3 == 0)
            sizes.append(id + QLatin1Char(':') + QLatin1String(widths[(i / 3) % 4]));
    }
    const QString orderRaw = order.join(QLatin1Char(','));
    const QString sizesRaw = sizes.join(QLatin1Char(','));

    // This thread's processor time, not the wall clock: a loaded machine must not fail it.
    const auto threadMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    };
    // The texts are built before the clock starts, so the limit covers only buildTiles and
    // packRows.
    const qint64 start = threadMs();
    const auto tiles = buildTiles(orderRaw, {});
    const auto rows = packRows(tiles, sizesRaw, 3);
    const qint64 elapsed = threadMs() - start;
    // The order uses five of the nine zones, so battery, thermal, energy and processes are
    // appended with one tile each.
    EXPECT_EQ(tiles.size(), 10000 + 4);
    qsizetype packed = 0;
    for (const auto& row : rows)
        packed += row.size();
    EXPECT_EQ(packed, tiles.size());
    EXPECT_LT(elapsed, 1000);
}

TEST(RowPacking, ParsedLookupAnswersLikeTheSingleLookup) {
    const char* raws[] = {"",
                          "a:full,a:third",
                          "a:huge,cpu:full",
                          "cpu:twoThirds",
                          "a::half,x",
                          "b:full,cpu:single,a:fiveSixths"};
    // The last tile shares its id with the first but not its zone: "cpu:twoThirds" must reach the
    // first and leave the gpu tile at its default.
    const DashboardTile tiles[] = {tile("a"), tile("b"), tile("c"), tile("a", DashboardZone::gpu)};
    for (const char* raw : raws) {
        const TileSizeLookup lookup(QString::fromLatin1(raw));
        for (const DashboardTile& t : tiles)
            EXPECT_EQ(lookup.sizeFor(t), tileSizeFor(t, QString::fromLatin1(raw))) << raw;
    }
}
