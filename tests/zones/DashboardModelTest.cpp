/*
 * Pins down the fixed tables of the dashboard model: the stored names of zones, styles and sizes,
 * the titles and defaults of each zone, and the slots each size takes. Stored layouts depend on
 * these names, so conversion is checked in both directions and against spelled-out literals. Tile
 * equality and hashing are covered last.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "zones/DashboardModel.h"

using namespace velnor::dashboard;

TEST(DashboardModel, RawValuesMatchExactlyAndRoundTrip) {
    for (DashboardZone zone : kAllZones)
        EXPECT_EQ(zoneFromRaw(toRaw(zone)), zone);
    for (TileStyleVariant style : kAllStyleVariants)
        EXPECT_EQ(styleFromRaw(toRaw(style)), style);
    for (TileSize size : kAllTileSizes)
        EXPECT_EQ(sizeFromRaw(toRaw(size)), size);

    // Names are neither trimmed nor case-folded, and the empty text is no zone.
    for (const char* bad : {"CPU", "", " cpu", "cpu ", "Processes"})
        EXPECT_FALSE(zoneFromRaw(QString::fromLatin1(bad))) << bad;
    // The round trips above would pass with any consistent spelling; these literals fix the
    // spelling that stored texts use.
    EXPECT_EQ(zoneFromRaw(QStringLiteral("processes")), DashboardZone::processes);
    EXPECT_FALSE(sizeFromRaw(QStringLiteral("Full")));
    EXPECT_EQ(sizeFromRaw(QStringLiteral("fiveSixths")), TileSize::fiveSixths);
    EXPECT_EQ(styleFromRaw(QStringLiteral("cores")), TileStyleVariant::cores);
}

TEST(DashboardModel, ZoneTables) {
    struct Row {
        DashboardZone zone;
        const char* title;
        const char* cardTitle;
        TileStyleVariant style;
        TileSize size;
        // Number of styles the zone offers, not which ones.
        qsizetype offered;
    };
    // A card title is the zone title in upper case, except for processes, whose card reads "TOP
    // PROCESSES".
    const Row rows[] = {
        {DashboardZone::cpu, "CPU", "CPU", TileStyleVariant::ring, TileSize::third, 6},
        {DashboardZone::memory, "Memory", "MEMORY", TileStyleVariant::bar, TileSize::third, 4},
        {DashboardZone::network, "Network", "NETWORK", TileStyleVariant::bar, TileSize::twoThirds,
         4},
        {DashboardZone::disk, "Disk", "DISK", TileStyleVariant::minimal, TileSize::third, 3},
        {DashboardZone::battery, "Battery", "BATTERY", TileStyleVariant::ring, TileSize::third, 4},
        {DashboardZone::thermal, "Thermal", "THERMAL", TileStyleVariant::ring, TileSize::third, 3},
        {DashboardZone::energy, "Energy", "ENERGY", TileStyleVariant::spark, TileSize::third, 4},
        {DashboardZone::gpu, "GPU", "GPU", TileStyleVariant::ring, TileSize::third, 5},
        {DashboardZone::processes, "Processes", "TOP PROCESSES", TileStyleVariant::minimal,
         TileSize::full, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(zoneTitle(r.zone), QLatin1String(r.title));
        EXPECT_EQ(zoneCardTitle(r.zone), QLatin1String(r.cardTitle));
        EXPECT_EQ(defaultStyleVariant(r.zone), r.style);
        EXPECT_EQ(defaultTileSize(r.zone), r.size);
        EXPECT_EQ(zoneStyleVariants(r.zone).size(), r.offered);
        // The default style is always one the zone offers.
        EXPECT_TRUE(zoneStyleVariants(r.zone).contains(r.style));
    }
    // The first style offered need not be the default: network lists dual first but starts with
    // bar.
    EXPECT_EQ(zoneStyleVariants(DashboardZone::network).constFirst(), TileStyleVariant::dual);
}

TEST(DashboardModel, SlotCountsAndWidthOptions) {
    // Several sizes share a slot count: half takes two slots like twoThirds, and fiveSixths takes
    // three like full.
    const std::pair<TileSize, int> table[] = {{TileSize::third, 1}, {TileSize::twoThirds, 2},
                                              {TileSize::full, 3},  {TileSize::single, 1},
                                              {TileSize::half, 2},  {TileSize::fiveSixths, 3}};
    for (auto [size, count] : table)
        EXPECT_EQ(slotCount(size), count) << toRaw(size).toStdString();

    const auto& options = widthOptions();
    EXPECT_EQ(options[0].label, QStringLiteral("1/3"));
    EXPECT_EQ(options[1].label, QStringLiteral("2/3"));
    EXPECT_EQ(options[2].label, QStringLiteral("Full"));
    // Each option carries its own slot count, which must agree with slotCount() for its size.
    for (const WidthOption& option : options)
        EXPECT_EQ(slotCount(option.size), option.slotCount);
}

TEST(DashboardModel, TileEqualityAndHashUseIdAndZone) {
    const DashboardTile a{QStringLiteral("a1b2c3d4"), DashboardZone::cpu};
    const DashboardTile sameIdOtherZone{QStringLiteral("a1b2c3d4"), DashboardZone::gpu};
    EXPECT_EQ(a, (DashboardTile{QStringLiteral("a1b2c3d4"), DashboardZone::cpu}));
    EXPECT_NE(a, sameIdOtherZone);
    // Of three tiles put in, the repeated one collapses and the one with the same id in another
    // zone stays, which leaves two.
    QSet<DashboardTile> set{a, sameIdOtherZone, a};
    EXPECT_EQ(set.size(), 2);
}
