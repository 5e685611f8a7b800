// Editing the dashboard's tile list: the drop rule, removing and hiding, adding and bringing
// zones back, and the zones the add grid offers.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/UserDefaults.h"
#include "zones/TileListEdits.h"

using namespace velnor::dashboard;
using velnor::engine::BatteryState;
using velnor::platform::MemoryUserDefaults;

namespace {

DashboardTile tile(const char* id, DashboardZone zone = DashboardZone::cpu) {
    return DashboardTile{QString::fromLatin1(id), zone};
}

QString idsOf(const QList<DashboardTile>& tiles) {
    QStringList ids;
    for (const DashboardTile& t : tiles)
        ids.append(t.id);
    return ids.join(QLatin1Char(','));
}

std::function<QString()> counterIds() {
    auto n = std::make_shared<int>(0);
    return [n] { return QStringLiteral("N%1").arg(++*n, 7, 10, QLatin1Char('0')); };
}

// A store loaded from a stored order and hidden zones.
struct StoreRig {
    explicit StoreRig(const QString& order, const QString& hidden = {}) {
        defaults.setValue(layoutkeys::zoneOrder, order);
        defaults.setValue(layoutkeys::hiddenZones, hidden);
        store.loadTiles();
    }
    MemoryUserDefaults defaults;
    DashboardLayoutStore store{defaults, counterIds()};
};

}  // namespace

TEST(TileListEdits, DropRuleTable) {
    const QList<DashboardTile> abcd{tile("A"), tile("B"), tile("C"), tile("D")};
    struct Case {
        const char* name;
        QStringList dragOver;  // dragged id, then the targets entered in turn
        const char* expected;
    };
    const Case cases[] = {
        {"A over C", {"A", "C"}, "A,B,C,D|B,C,A,D"},
        {"D over B", {"D", "B"}, "A,B,C,D|A,D,B,C"},
        {"A over B then D", {"A", "B", "D"}, "A,B,C,D|B,C,D,A"},
        {"onto itself", {"B", "B"}, "A,B,C,D|A,B,C,D"},
        {"dragged id missing", {"X", "C"}, "A,B,C,D|A,B,C,D"},
        {"nothing dragged", {"", "C"}, "A,B,C,D|A,B,C,D"},
    };
    for (const Case& c : cases) {
        QList<DashboardTile> tiles = abcd;
        const QString dragging = c.dragOver.front();
        for (qsizetype i = 1; i < c.dragOver.size(); ++i)
            applyDropEntered(tiles, dragging, tile(c.dragOver.at(i).toLatin1().constData()));
        EXPECT_EQ(idsOf(tiles), QString::fromLatin1(c.expected).section(QLatin1Char('|'), 1))
            << c.name;
    }

    // The target must match id and zone; the dragged tile is found by id alone, the first one.
    QList<DashboardTile> tiles{tile("A"), tile("B", DashboardZone::gpu),
                               tile("A", DashboardZone::disk), tile("C")};
    EXPECT_FALSE(applyDropEntered(tiles, QStringLiteral("A"), tile("B")));  // B is a gpu tile
    EXPECT_TRUE(applyDropEntered(tiles, QStringLiteral("A"), tile("C")));
    EXPECT_EQ(tiles, (QList<DashboardTile>{tile("B", DashboardZone::gpu),
                                           tile("A", DashboardZone::disk), tile("C"), tile("A")}));
    // Out-of-range moves are ignored.
    EXPECT_FALSE(moveTile(tiles, 0, 4));
    EXPECT_FALSE(moveTile(tiles, -1, 2));
}

TEST(TileListEdits, DropsAreSavedAtEveryMove) {
    StoreRig rig(QStringLiteral("A0000000:cpu,B0000000:gpu,C0000000:memory,D0000000:disk"),
                 QStringLiteral("network,battery,thermal,energy,processes"));
    int saves = 0;
    QObject::connect(&rig.defaults, &velnor::platform::UserDefaults::valueChanged,
                     [&](const QString& key) { saves += key == layoutkeys::zoneOrder; });
    EXPECT_TRUE(
        dropEntered(rig.store, QStringLiteral("A0000000"), tile("B0000000", DashboardZone::gpu)));
    EXPECT_TRUE(
        dropEntered(rig.store, QStringLiteral("A0000000"), tile("D0000000", DashboardZone::disk)));
    EXPECT_FALSE(
        dropEntered(rig.store, QStringLiteral("A0000000"), tile("A0000000", DashboardZone::cpu)));
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(rig.defaults.stringValue(layoutkeys::zoneOrder),
              QStringLiteral("B0000000:gpu,C0000000:memory,D0000000:disk,A0000000:cpu"));
}

TEST(TileListEdits, RemovingHidesTheZoneOfItsLastTileAndKeepsEntries) {
    StoreRig rig(
        QStringLiteral("C1111111:cpu,C2222222:cpu,S0000000:disk,S0000000:gpu,M0000000:memory"),
        QStringLiteral("network,battery,thermal,energy,processes"));
    rig.defaults.setValue(layoutkeys::tileSizes, QStringLiteral("C1111111:full,C2222222:full"));
    rig.defaults.setValue(layoutkeys::tileStyleVariants, QStringLiteral("C2222222:spark"));

    // One of two processor tiles: the zone stays shown.
    removeTile(rig.store, tile("C1111111"));
    EXPECT_EQ(idsOf(rig.store.tiles()), QStringLiteral("C2222222,S0000000,S0000000,M0000000"));
    EXPECT_FALSE(rig.store.hiddenZones().contains(DashboardZone::cpu));

    // The last one: the zone is hidden, its width and style entries stay.
    removeTile(rig.store, tile("C2222222"));
    EXPECT_TRUE(rig.store.hiddenZones().contains(DashboardZone::cpu));
    EXPECT_EQ(rig.store.tileSizesRaw(), QStringLiteral("C1111111:full,C2222222:full"));
    EXPECT_EQ(rig.store.tileVariantsRaw(), QStringLiteral("C2222222:spark"));

    // A shared id removes both tiles; both zones had no other tile, so both are hidden.
    removeTile(rig.store, tile("S0000000", DashboardZone::disk));
    EXPECT_EQ(idsOf(rig.store.tiles()), QStringLiteral("M0000000"));
    EXPECT_EQ(
        listedHiddenZones(rig.store.hiddenZonesRaw()),
        (QList<DashboardZone>{DashboardZone::cpu, DashboardZone::network, DashboardZone::disk,
                              DashboardZone::battery, DashboardZone::thermal, DashboardZone::energy,
                              DashboardZone::gpu, DashboardZone::processes}));
    EXPECT_EQ(rig.defaults.stringValue(layoutkeys::zoneOrder), QStringLiteral("M0000000:memory"));

    // The removed zones stay away on the next load.
    rig.store.loadTiles();
    EXPECT_EQ(idsOf(rig.store.tiles()), QStringLiteral("M0000000"));
}

TEST(TileListEdits, AddingAndUnhiding) {
    StoreRig rig(QStringLiteral("a1b2c3d4:cpu,m0000000:memory"),
                 QStringLiteral("gpu,toaster,network,disk,battery,thermal,energy,processes"));

    // A zone that has a tile gets another one with a different id; "hiddenZones" is untouched,
    // junk name included.
    const DashboardTile second = addTile(rig.store, DashboardZone::cpu, counterIds());
    EXPECT_EQ(second.zone, DashboardZone::cpu);
    EXPECT_NE(second.id, QStringLiteral("a1b2c3d4"));
    EXPECT_EQ(rig.store.hiddenZonesRaw(),
              QStringLiteral("gpu,toaster,network,disk,battery,thermal,energy,processes"));

    // A hidden zone is brought back and its tile appended at the end.
    const DashboardTile gpu =
        addTile(rig.store, DashboardZone::gpu, [] { return QStringLiteral("G1234567"); });
    EXPECT_EQ(rig.store.tiles().constLast(), gpu);
    EXPECT_FALSE(rig.store.hiddenZones().contains(DashboardZone::gpu));
    EXPECT_TRUE(rig.store.hiddenZones().contains(DashboardZone::network));
    EXPECT_EQ(rig.defaults.stringValue(layoutkeys::zoneOrder),
              QStringLiteral("a1b2c3d4:cpu,m0000000:memory,N0000001:cpu,G1234567:gpu"));

    // The strip's action does the same and drops junk names.
    unhideZone(rig.store, DashboardZone::disk, [] { return QStringLiteral("D1234567"); });
    EXPECT_EQ(rig.store.tiles().constLast(), tile("D1234567", DashboardZone::disk));
    EXPECT_FALSE(rig.store.hiddenZonesRaw().contains(QStringLiteral("toaster")));
    EXPECT_FALSE(rig.store.hiddenZones().contains(DashboardZone::disk));

    // Fresh ids from the default generator are 8 upper-case hex digits and differ.
    const DashboardTile a = addTile(rig.store, DashboardZone::energy);
    const DashboardTile b = addTile(rig.store, DashboardZone::energy);
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(a.id).hasMatch())
        << a.id.toStdString();
}

TEST(TileListEdits, OfferedAndHiddenZoneLists) {
    EXPECT_EQ(offeredZones(BatteryState::discharging).size(), 9);
    EXPECT_EQ(offeredZones(BatteryState::unknown).size(), 9);
    const QList<DashboardZone> noBattery = offeredZones(BatteryState::notInstalled);
    EXPECT_EQ(noBattery.size(), 8);
    EXPECT_FALSE(noBattery.contains(DashboardZone::battery));
    EXPECT_EQ(noBattery.front(), DashboardZone::cpu);
    EXPECT_EQ(noBattery.back(), DashboardZone::processes);

    struct Case {
        const char* raw;
        QList<DashboardZone> listed;
    };
    const Case cases[] = {
        {"", {}},
        {"toaster,CPU, gpu,", {}},
        {"gpu,cpu,gpu", {DashboardZone::cpu, DashboardZone::gpu}},
        {",,processes,,battery", {DashboardZone::battery, DashboardZone::processes}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listedHiddenZones(QString::fromLatin1(c.raw)), c.listed) << c.raw;
}
