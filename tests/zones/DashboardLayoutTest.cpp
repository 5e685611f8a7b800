/*
 * Checks the text formats behind the dashboard layout: the zone order, hidden zones, tile sizes
 * and tile styles kept as comma-separated entries, and the JSON bundle holding the same four
 * texts. The parsing and writing functions are tested first, on plain strings and mostly through
 * case tables. The store tests then run the same rules over an in-memory defaults object that they
 * also write to directly, so the store has to follow the stored text. Ids come from a counter
 * handed in, which makes whole layouts comparable as one string.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "zones/DashboardLayout.h"

using namespace velnor::dashboard;
using velnor::platform::MemoryUserDefaults;

namespace {

// Ids "N0000001", "N0000002", ... so new tiles are predictable.
std::function<QString()> counterIds() {
    // The count lives on the heap because std::function may copy the lambda: every copy then
    // advances the same number instead of restarting its own. It is raised before use, so the
    // first id is N0000001.
    auto n = std::make_shared<int>(0);
    return [n] { return QStringLiteral("N%1").arg(++*n, 7, 10, QLatin1Char('0')); };
}

// Joins the zone names in list order, so one string comparison covers order, count and duplicates
// together. An empty list gives an empty text.
QString zonesOf(const QList<DashboardTile>& tiles) {
    QStringList names;
    for (const DashboardTile& tile : tiles)
        names.append(toRaw(tile.zone));
    return names.join(QLatin1Char(','));
}

}  // namespace

TEST(DashboardLayout, ParsesStorageEntries) {
    struct Case {
        const char* entry;
        std::optional<DashboardTile> tile;
    };
    using Z = DashboardZone;
    // An entry without a colon is a bare zone name and gets that zone's legacy id, so "disk"
    // becomes disk0000. An id written in the entry is kept at any length, as the 15 characters of
    // "averyverylongid" show. Zone names must match exactly: a leading space or upper case rejects
    // the whole entry.
    const Case cases[] = {
        {"a1b2c3d4:cpu", DashboardTile{QStringLiteral("a1b2c3d4"), Z::cpu}},
        {"::a1:gpu", DashboardTile{QStringLiteral("a1"), Z::gpu}},  // leading colons ignored
        {"averyverylongid:disk", DashboardTile{QStringLiteral("averyverylongid"), Z::disk}},
        {"processes", DashboardTile{QStringLiteral("processe"), Z::processes}},
        {"disk", DashboardTile{QStringLiteral("disk0000"), Z::disk}},
        {"cpu", DashboardTile{QStringLiteral("cpu00000"), Z::cpu}},
        {":cpu", std::nullopt},
        {"a1b2c3d4:", std::nullopt},
        {"a1b2c3d4:cpu:x", std::nullopt},
        {" gpu", std::nullopt},
        {"a1:CPU", std::nullopt},
        {"x:toaster", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseStorageEntry(QString::fromLatin1(c.entry)), c.tile) << c.entry;

    // A legacy id is the zone name brought to eight characters: "gpu" is filled up with five
    // zeros, "processes" loses its last letter. These ids must stay fixed, since stored size and
    // style entries refer to tiles by id.
    const std::pair<DashboardZone, const char*> legacy[] = {
        {Z::cpu, "cpu00000"},    {Z::memory, "memory00"},  {Z::network, "network0"},
        {Z::disk, "disk0000"},   {Z::battery, "battery0"}, {Z::thermal, "thermal0"},
        {Z::energy, "energy00"}, {Z::gpu, "gpu00000"},     {Z::processes, "processe"}};
    for (auto [zone, id] : legacy)
        EXPECT_EQ(legacyTileId(zone), QLatin1String(id));
}

TEST(DashboardLayout, BuildsTilesFromStoredTexts) {
    struct Case {
        const char* name;
        const char* order;
        const char* hidden;
        const char* expectedZones;
        // nullptr means the ids are not compared, while an empty string is compared and demands
        // that there are no tiles.
        const char* expectedIds;
    };
    // Stored entries come first and keep their order; each zone that is neither stored nor hidden
    // is then appended in zone order with a fresh id. In the blank entry case " gpu" fails to
    // parse, so gpu counts as missing: it returns as the eighth tile with the seventh fresh id,
    // N0000007, and not as gpu00000. Bare names that do parse use no fresh id.
    const Case cases[] = {
        {"default", "cpu,gpu,memory,disk,network,thermal,energy,battery,processes", "",
         "cpu,gpu,memory,disk,network,thermal,energy,battery,processes",
         "cpu00000,gpu00000,memory00,disk0000,network0,thermal0,energy00,battery0,processe"},
        {"missing zones appended in zone order", "a1b2c3d4:cpu,gpu", "",
         "cpu,gpu,memory,network,disk,battery,thermal,energy,processes",
         "a1b2c3d4,gpu00000,N0000001,N0000002,N0000003,N0000004,N0000005,N0000006,N0000007"},
        {"blank entry dropped", "cpu, gpu", "",
         "cpu,memory,network,disk,battery,thermal,energy,gpu,processes",
         "cpu00000,N0000001,N0000002,N0000003,N0000004,N0000005,N0000006,N0000007,N0000008"},
        {"unknown zone", "x:toaster", "",
         "cpu,memory,network,disk,battery,thermal,energy,gpu,processes", nullptr},
        {"hidden tile dropped, not recreated", "a1b2c3d4:cpu", "cpu",
         "memory,network,disk,battery,thermal,energy,gpu,processes", nullptr},
        {"hidden names filtered", "", "cpu,CPU,,gpu",
         "memory,network,disk,battery,thermal,energy,processes", nullptr},
        {"empty order gives zone order", "", "",
         "cpu,memory,network,disk,battery,thermal,energy,gpu,processes", nullptr},
        {"duplicates kept", "a:cpu,a:cpu,b:memory",
         "network,disk,battery,thermal,energy,gpu,processes", "cpu,cpu,memory", "a,a,b"},
        {"everything hidden", "cpu,gpu",
         "cpu,memory,network,disk,battery,thermal,energy,gpu,processes", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new counter, so its expected ids start at N0000001 whatever the cases
        // before it used.
        const auto tiles =
            buildTiles(QString::fromLatin1(c.order), QString::fromLatin1(c.hidden), counterIds());
        EXPECT_EQ(zonesOf(tiles), QLatin1String(c.expectedZones));
        if (c.expectedIds) {
            QStringList ids;
            for (const auto& t : tiles)
                ids.append(t.id);
            EXPECT_EQ(ids.join(QLatin1Char(',')), QLatin1String(c.expectedIds));
        }
    }
    // Only exact names count: "CPU" and the empty piece fall away, which leaves two zones.
    EXPECT_EQ(parseHiddenZones(QStringLiteral("cpu,CPU,,gpu")),
              (QSet<DashboardZone>{DashboardZone::cpu, DashboardZone::gpu}));
}

TEST(DashboardLayout, RandomIdsAreEightUpperHexDigits) {
    // The value is random, so only its shape can be checked: the length here and the alphabet in
    // the loop.
    const QString id = randomTileId();
    EXPECT_EQ(id.size(), 8);
    for (QChar c : id)
        EXPECT_TRUE(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            << id.toStdString();
}

TEST(DashboardLayout, KeyValueWriterKeepsTheEntryTheReadersUse) {
    struct Case {
        const char* before;
        const char* key;
        const char* value;
        const char* after;
    };
    // Writing a key leaves exactly one entry for it, and a key not yet present goes to the end.
    // Entries are also written back in plain form: in the last row "a1::full" comes out as
    // "a1:full", because the empty part between the colons is skipped.
    const Case cases[] = {
        {"", "a1", "full", "a1:full"},
        {"a1:third", "a1", "full", "a1:full"},
        {"b2:full,a1:third", "a1", "twoThirds", "b2:full,a1:twoThirds"},
        // A duplicate keeps its first value, which is what the lookups answer.
        {"b2:full,b2:third", "a1", "third", "b2:full,a1:third"},
        {"a1:full,a1:third", "a1", "third", "a1:third"},
        // Malformed pieces go; a zone key stays.
        {"junk,x:y:z,cpu:twoThirds,,a1::full", "b2", "third", "cpu:twoThirds,a1:full,b2:third"},
    };
    for (const Case& c : cases) {
        const QString before = QString::fromLatin1(c.before);
        const QString after =
            withKeyValue(before, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(after, QLatin1String(c.after)) << c.before;
        // No other key's answer changes.
        for (const auto& [k, v] : parseKeyValuePieces(before)) {
            // The key just written is left out because its answer is meant to change. For the
            // others the first value has to survive: with "b2:full,b2:third" before, b2 must still
            // answer full after a1 is written.
            if (k != QLatin1String(c.key)) {
                EXPECT_EQ(firstValueFor(after, k), firstValueFor(before, k)) << c.before;
            }
        }
    }
}

TEST(DashboardLayout, StyleLookup) {
    const DashboardTile memory{QStringLiteral("a1b2c3d4"), DashboardZone::memory};
    struct Case {
        const char* raw;
        TileStyleVariant style;
    };
    // The first entry for the id decides, even when its value is unknown: "bogus" followed by
    // "ring" gives memory's default, bar, and does not move on to ring.
    const Case cases[] = {
        {"", TileStyleVariant::bar},
        {"a1b2c3d4:cores", TileStyleVariant::cores},  // not offered by memory, still answered
        {"a1b2c3d4:ring,a1b2c3d4:minimal", TileStyleVariant::ring},
        {"a1b2c3d4:bogus,a1b2c3d4:ring", TileStyleVariant::bar},
        {"memory:ring", TileStyleVariant::bar},  // zone keys are not styles
        {"a1b2c3d4::breakdown", TileStyleVariant::breakdown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(styleVariantFor(memory, QString::fromLatin1(c.raw)), c.style) << c.raw;
}

TEST(DashboardLayoutStore, LookupsFollowEveryChangeOfTheStoredTexts) {
    MemoryUserDefaults defaults;
    // The store works on this defaults object, which is declared first so that it outlives the
    // store. loadTiles is not called and the tile is made by hand, so the lookups must answer from
    // the stored texts.
    DashboardLayoutStore store(defaults, counterIds());
    const DashboardTile memory{QStringLiteral("a1b2c3d4"), DashboardZone::memory};
    struct Case {
        const char* sizes;
        const char* variants;
        TileSize size;
        TileStyleVariant style;
    };
    // All rows run on one store, so an answer left over from the row before would fail. Sizes
    // accept a zone key and styles do not: "memory:half" gives half while "memory:ring" stays at
    // bar. An unknown size under the tile's own id still blocks the zone key, so "memory:full" is
    // not used in the fourth row.
    const Case cases[] = {
        {"", "", defaultTileSize(DashboardZone::memory), TileStyleVariant::bar},
        {"a1b2c3d4:full,a1b2c3d4:half", "a1b2c3d4:ring,a1b2c3d4:minimal", TileSize::full,
         TileStyleVariant::ring},
        {"memory:half", "memory:ring", TileSize::half, TileStyleVariant::bar},
        {"a1b2c3d4:bogus,memory:full", "a1b2c3d4:bogus", defaultTileSize(DashboardZone::memory),
         TileStyleVariant::bar},
        {"a1b2c3d4:twoThirds", "a1b2c3d4:breakdown", TileSize::twoThirds,
         TileStyleVariant::breakdown},
    };
    for (const Case& c : cases) {
        // Written behind the store's back, as another window or an import does.
        defaults.setValue(layoutkeys::tileSizes, QString::fromLatin1(c.sizes));
        defaults.setValue(layoutkeys::tileStyleVariants, QString::fromLatin1(c.variants));
        EXPECT_EQ(store.tileSize(memory), c.size) << c.sizes;
        EXPECT_EQ(store.styleVariant(memory), c.style) << c.variants;
        // Ties the store to the free function: given the same raw text, both must name the same
        // style.
        EXPECT_EQ(store.styleVariant(memory), styleVariantFor(memory, store.tileVariantsRaw()));
    }
    // The last row left twoThirds and breakdown stored for this id, so both setters have to
    // replace an existing entry and the lookups must show it at once.
    store.setStyleVariant(TileStyleVariant::ring, memory);
    store.setTileSize(TileSize::full, memory);
    EXPECT_EQ(store.styleVariant(memory), TileStyleVariant::ring);
    EXPECT_EQ(store.tileSize(memory), TileSize::full);
}

TEST(DashboardLayoutStore, FirstStartLoadsAndWritesTheLegacyIds) {
    MemoryUserDefaults defaults;
    DashboardLayoutStore store(defaults, counterIds());
    int changes = 0;
    // Connected before loadTiles, or the signal of the first load would be missed.
    QObject::connect(&store, &DashboardLayoutStore::tilesChanged, [&] { ++changes; });
    store.loadTiles();
    EXPECT_EQ(changes, 1);
    // With no order stored, the default order applies, which is not the zone order: gpu comes
    // second here. The tiles carry legacy ids and none from the counter, so the result is the same
    // on each first start.
    EXPECT_EQ(defaults.stringValue(layoutkeys::zoneOrder),
              QStringLiteral("cpu00000:cpu,gpu00000:gpu,memory00:memory,disk0000:disk,"
                             "network0:network,thermal0:thermal,energy00:energy,battery0:battery,"
                             "processe:processes"));
    // A second load with an equal result writes nothing.
    defaults.setValue(
        layoutkeys::zoneOrder,
        QStringLiteral("cpu00000:cpu,gpu00000:gpu,memory00:memory,disk0000:disk,network0:network,"
                       "thermal0:thermal,energy00:energy,battery0:battery,processe:processes"));
    store.loadTiles();
    // The counter sees signals only. The reloaded list equals the one already held, so
    // tilesChanged is not emitted again.
    EXPECT_EQ(changes, 1);
}

TEST(DashboardLayoutStore, EmptyDiffersFromAbsentAndResetRestoresDefaults) {
    MemoryUserDefaults defaults;
    // Stores an empty text, so the key exists when the store looks for it.
    defaults.setValue(layoutkeys::zoneOrder, QString());
    DashboardLayoutStore store(defaults, counterIds());
    store.loadTiles();
    // Empty is not absent: zone order, fresh ids.
    EXPECT_EQ(zonesOf(store.tiles()),
              QStringLiteral("cpu,memory,network,disk,battery,thermal,energy,gpu,processes"));
    // An empty order has no entries, so all nine zones are appended as missing ones. cpu is first
    // in zone order and takes the first counter id instead of cpu00000.
    EXPECT_EQ(store.tiles().constFirst().id, QStringLiteral("N0000001"));

    // Held as a copy, because the tile must stay usable while the calls below change the layout.
    const DashboardTile first = store.tiles().constFirst();
    store.setTileSize(TileSize::full, first);
    store.setStyleVariant(TileStyleVariant::spark, first);
    store.setHiddenZones({DashboardZone::gpu});
    EXPECT_EQ(store.tileSize(first), TileSize::full);
    EXPECT_EQ(store.styleVariant(first), TileStyleVariant::spark);

    store.resetLayout();
    // The fallback "x" would come back if the key were absent, so these three checks show that the
    // reset stores empty texts and does not remove the keys.
    EXPECT_EQ(defaults.stringValue(layoutkeys::hiddenZones, QStringLiteral("x")), QString());
    EXPECT_EQ(defaults.stringValue(layoutkeys::tileSizes, QStringLiteral("x")), QString());
    EXPECT_EQ(defaults.stringValue(layoutkeys::tileStyleVariants, QStringLiteral("x")), QString());
    // The first tile is cpu00000 again and no longer N0000001: a reset leads to the legacy ids of
    // a first start, not to the fresh ids of an empty order.
    EXPECT_EQ(store.tiles().constFirst(),
              (DashboardTile{QStringLiteral("cpu00000"), DashboardZone::cpu}));
    EXPECT_TRUE(defaults.stringValue(layoutkeys::zoneOrder)
                    .startsWith(QStringLiteral("cpu00000:cpu,gpu00000:gpu")));
}

TEST(LayoutFile, EncodesSortedKeysAndDecodesBack) {
    // Each text differs from the others, so two members swapped while encoding or decoding would
    // show in the final comparison.
    const LayoutBundle bundle{1, QStringLiteral("a:cpu,b:gpu"), QStringLiteral("disk"),
                              QStringLiteral("a:full"), QStringLiteral("a:spark")};
    const QByteArray bytes = encodeLayoutBundle(bundle);
    // The quotes belong to the search, so a key is found and not a piece of a value. indexOf gives
    // -1 for a missing key; the chain below starts at 0 and rises strictly, so it fails if one of
    // the five is absent.
    const qsizetype h = bytes.indexOf("\"hiddenZones\""), s = bytes.indexOf("\"tileSizes\""),
                    t = bytes.indexOf("\"tileVariants\""), v = bytes.indexOf("\"version\""),
                    z = bytes.indexOf("\"zoneOrder\"");
    EXPECT_TRUE(0 <= h && h < s && s < t && t < v && v < z) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains('\n'));  // pretty-printed
    EXPECT_EQ(decodeLayoutBundle(bytes).bundle, bundle);
}

TEST(LayoutFile, DecodeAcceptsAndRejects) {
    struct Case {
        const char* name;
        const char* json;
        bool ok;
    };
    // All four texts must be present as strings, though they may be empty, and version must be a
    // whole number that fits. The version's value is not judged: 7 passes, and so does 2.0. 1.5 is
    // not whole, and 1e300 is far beyond any integer type. Unknown members are ignored.
    const Case cases[] = {
        {"complete",
         R"({"version":1,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})", true},
        {"other version",
         R"({"version":7,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})", true},
        {"whole float",
         R"({"version":2.0,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})",
         true},
        {"extra member",
         R"({"version":1,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":"","x":[1]})",
         true},
        {"missing tileVariants", R"({"version":1,"zoneOrder":"","hiddenZones":"","tileSizes":""})",
         false},
        {"null hiddenZones",
         R"({"version":1,"zoneOrder":"","hiddenZones":null,"tileSizes":"","tileVariants":""})",
         false},
        {"number zoneOrder",
         R"({"version":1,"zoneOrder":3,"hiddenZones":"","tileSizes":"","tileVariants":""})", false},
        {"string version",
         R"({"version":"1","zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})",
         false},
        {"fractional version",
         R"({"version":1.5,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})",
         false},
        {"huge version",
         R"({"version":1e300,"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})",
         false},
        {"missing version", R"({"zoneOrder":"","hiddenZones":"","tileSizes":"","tileVariants":""})",
         false},
        {"array", R"([1,2])", false},
        {"string", R"("zoneOrder")", false},
        {"invalid", R"({"version":1,)", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const LayoutDecodeResult result = decodeLayoutBundle(QByteArray(c.json));
        // Bundle and error exclude each other: success gives a bundle and no error text, a
        // rejection gives an error text and no bundle.
        EXPECT_EQ(result.bundle.has_value(), c.ok) << c.name;
        EXPECT_EQ(result.error.isEmpty(), c.ok) << c.name;
    }
    // A raw NUL inside a string is not JSON, though the reader would take it.
    QByteArray withNul(
        R"({"version":1,"zoneOrder":"cpu","hiddenZones":"","tileSizes":"","tileVariants":""})");
    // "cpu" occurs once, as the zoneOrder value, so the raw byte lands between its "c" and "p".
    // The table cannot hold this case, since a QByteArray made from a plain char pointer ends at
    // the first NUL.
    withNul.insert(withNul.indexOf("cpu") + 1, '\0');
    const LayoutDecodeResult nul = decodeLayoutBundle(withNul);
    EXPECT_FALSE(nul.bundle.has_value());
    EXPECT_FALSE(nul.error.isEmpty());
}
