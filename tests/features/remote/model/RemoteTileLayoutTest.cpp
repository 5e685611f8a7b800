/*
 * Checks how tile order, hidden tiles, widths and styles are read from and written to plain texts
 * in a settings store, and how the displayed list follows the selected device and its records. The
 * parsing and encoding functions are tested on their own, the layout object mostly through a small
 * rig on in-memory settings. In the rig, a change of the displayed list emits a signal whose
 * handler stores the order, so the stored text shows what the layout did. Stored texts and the
 * device must be in place before the list is built, since building reads both. Where a table sets
 * stored texts, each row gets a fresh rig.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include "features/remote/model/RemoteTileLayout.h"
#include "platform/UserDefaults.h"

using namespace velnor;
using namespace velnor::remote;
using dashboard::TileSize;
using dashboard::TileStyleVariant;
namespace keys = remotelayoutkeys;

namespace {

// The third field is the model and the fourth the symbol. Neither names a desktop here, so a
// battery tile is expected for this device.
const RemoteDevice kLaptop{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};
// Both the symbol and the model mark this one as a desktop, so its layouts have no battery tile.
const RemoteDevice kDesktop{"D-1", "Desk", "Mac mini (2023)", "desktopcomputer"};

// What matters to the layout tests is whether the graphics figure is present, not its value: with
// it the gpu tile is available, without it the tile is dropped.
RemoteDeviceStats record(bool gpu) {
    RemoteDeviceStats stats;
    if (gpu)
        stats.gpuPercent = 0.25;
    return stats;
}

// Turns keys into their stored names, so a displayed list can be compared directly with the result
// of split().
QStringList raw(const QList<RTileKey>& keys) {
    QStringList names;
    for (RTileKey key : keys)
        names << toRaw(key);
    return names;
}

// Skipping empty parts makes "" an empty list. Without it the result would hold one empty string
// and never equal an empty displayed list.
QStringList split(const char* list) {
    return QString::fromLatin1(list).split(',', Qt::SkipEmptyParts);
}

// A layout as the device page drives it: every change of the displayed list is stored at once.
struct Rig {
    // Members are initialised in the order they are declared, so the settings and the selected
    // device must stay above the layout, which is constructed from them.
    platform::MemoryUserDefaults defaults;
    std::optional<RemoteDevice> selected = kLaptop;
    // The device is looked up through this callback, so a test changes device by assigning to
    // selected. The callback captures the rig's own address, so a rig must not be copied or moved.
    RemoteTileLayout layout{defaults, [this] { return selected; }};

    Rig() {
        // Sender and receiver live in one thread, so the handler runs inside the call that changed
        // the list, and the order is already stored when that call returns. With the layout as
        // context object the connection ends together with it.
        QObject::connect(&layout, &RemoteTileLayout::displayKeysChanged, &layout,
                         [this] { layout.storeTileOrder(layout.displayKeys()); });
    }
    void set(const QString& key, const QString& value) { defaults.setValue(key, value); }
    QString stored(const QString& key) const { return defaults.stringValue(key); }
};

}  // namespace

TEST(RemoteTileKeys, RawValuesMatchExactlyAndListsRoundTrip) {
    for (RTileKey key : kAllTileKeys)
        EXPECT_EQ(tileKeyFromRaw(toRaw(key)), key);
    // Neither letter case nor surrounding spaces are forgiven, and a longer name such as "gpu2"
    // does not count as "gpu".
    for (const char* bad : {"CPU", "", " cpu", "cpu ", "gpu2", "Thermal", "cpu,"})
        EXPECT_FALSE(tileKeyFromRaw(QString::fromLatin1(bad))) << bad;

    // The keys are deliberately out of key order: a list must keep the order it was given, unlike
    // the set written further down.
    const QList<RTileKey> order{RTileKey::thermal, RTileKey::cpu, RTileKey::battery};
    EXPECT_EQ(encodeTileKeys(order), "thermal,cpu,battery");
    EXPECT_EQ(parseTileKeys(encodeTileKeys(order)), order);
    EXPECT_EQ(encodeTileKeys({}), "");
    // A set is written in key order, whatever order it was read in.
    EXPECT_EQ(encodeTileKeySet(parseTileKeySet("thermal,,gpu,foo,cpu,gpu")), "cpu,gpu,thermal");
}

// An item is split at every "=", empty pieces are dropped, and exactly two pieces must remain.
// "=cpu=full=" leaves cpu and full and counts, "cpu=" leaves one piece and "cpu=full=x" three, so
// neither does. Spaces stay part of the pieces.
TEST(RemoteTileKeys, PairItemsCountOnlyWithExactlyTwoPieces) {
    struct Case {
        const char* item;
        const char* name;  // nullptr: the item does not count
        const char* value;
    };
    const Case cases[] = {
        {"cpu=full", "cpu", "full"},       {"cpu==full", "cpu", "full"},
        {"=cpu=full=", "cpu", "full"},     {"cpu=", nullptr, nullptr},
        {"=full", nullptr, nullptr},       {"=", nullptr, nullptr},
        {"cpu", nullptr, nullptr},         {"cpu=full=x", nullptr, nullptr},
        {" cpu = full", " cpu ", " full"},
    };
    for (const Case& c : cases) {
        // The item is kept in a named variable so that its text outlives the parsed pair, whose
        // pieces may refer to it.
        const QString item = QString::fromLatin1(c.item);
        const auto pair = parsePairItem(item);
        if (!c.name) {
            EXPECT_FALSE(pair) << c.item;
            continue;
        }
        // The assertion ends the test on an empty result, because the lines below dereference the
        // optional.
        ASSERT_TRUE(pair) << c.item;
        EXPECT_EQ(pair->first.toString(), c.name) << c.item;
        EXPECT_EQ(pair->second.toString(), c.value) << c.item;
    }
}

// Two chances to be a desktop: a symbol that begins with a known name, ignoring letter case, or a
// model that matches once its spaces are removed. "Mac  Studio" with two spaces therefore still
// matches, and a laptop symbol does not overrule a desktop model.
TEST(RemoteTileKeys, DesktopTestReadsTheSymbolThenTheModelWithoutSpaces) {
    struct Case {
        const char* symbol;
        const char* model;
        bool desktop;
    };
    const Case cases[] = {
        {"macpro.gen3", "Unknown", true},
        {"MacMini", "Unknown", true},
        {"desktopcomputer", "Precision 3660", true},
        {"macstudio", "", true},
        {"laptopcomputer", "Mac mini (2023)", true},
        {"laptopcomputer", "iMac 24-inch", true},
        {"laptopcomputer", "Mac  Studio", true},
        {"laptopcomputer", "MacBook Pro", false},
        {"laptopcomputer", "Mac\tmini", false},  // only U+0020 is removed
        {"laptopcomputer", "ThinkPad X1 Carbon", false},
        {"pc.desktopcomputer", "Unknown", false},  // the symbol must begin with the name
    };
    for (const Case& c : cases) {
        const RemoteDevice device{"X", "X", QString::fromLatin1(c.model),
                                  QString::fromLatin1(c.symbol)};
        EXPECT_EQ(isDesktop(device), c.desktop) << c.symbol << " / " << c.model;
    }
    EXPECT_FALSE(isDesktop(std::nullopt));
}

// The list is made in two passes. Stored names come first, without unknown names, repeats and
// tiles the device lacks; then the remaining available tiles follow in key order, except hidden
// ones. The hidden list filters the second pass alone, so "cpu,battery" with battery hidden still
// shows battery.
TEST(RemoteTileLayout, PageShownBuildsTheDisplayedTilesAndStoresTheirOrder) {
    struct Case {
        const char* what;
        QString order;
        QString hidden;
        std::optional<RemoteDevice> device;
        bool gpu;
        const char* shown;
        // An empty text here means that the stored order must still be what the case put there.
        const char* storedOrder;
    };
    // The repeated piece has 18 characters, so 102400 / 18 gives 5688 repeats and a text of 102384
    // characters. None of its pieces is an exact tile name, so the result must equal that of an
    // empty setting.
    const QString junk = QString("CPU,foo=bar,,gpu2,").repeated(100 * 1024 / 18);
    const Case cases[] = {
        {"all empty, laptop with graphics", "", "", kLaptop, true,
         "cpu,memory,gpu,power,disk,battery,network,thermal",
         "cpu,memory,gpu,power,disk,battery,network,thermal"},
        {"desktop without graphics", "", "", kDesktop, false,
         "cpu,memory,power,disk,network,thermal", "cpu,memory,power,disk,network,thermal"},
        {"no device selected counts as no desktop", "", "", std::nullopt, false,
         "cpu,memory,power,disk,battery,network,thermal",
         "cpu,memory,power,disk,battery,network,thermal"},
        {"stored order first", "thermal,cpu", "", kLaptop, true,
         "thermal,cpu,memory,gpu,power,disk,battery,network",
         "thermal,cpu,memory,gpu,power,disk,battery,network"},
        {"unknown and empty pieces dropped", "cpu,foo,,memory", "", kLaptop, true,
         "cpu,memory,gpu,power,disk,battery,network,thermal",
         "cpu,memory,gpu,power,disk,battery,network,thermal"},
        {"hidden tile left out", "", "battery", kLaptop, false,
         "cpu,memory,power,disk,network,thermal", "cpu,memory,power,disk,network,thermal"},
        {"stored order beats the hidden list", "cpu,battery", "battery", kLaptop, false,
         "cpu,battery,memory,power,disk,network,thermal",
         "cpu,battery,memory,power,disk,network,thermal"},
        {"a repeated tile keeps its first place", "disk,cpu,disk,cpu", "", kDesktop, false,
         "disk,cpu,memory,power,network,thermal", "disk,cpu,memory,power,network,thermal"},
        {"stored tiles the device lacks are dropped", "gpu,battery,cpu", "", kDesktop, false,
         "cpu,memory,power,disk,network,thermal", "cpu,memory,power,disk,network,thermal"},
        {"commas only", ",,,", "", kDesktop, false, "cpu,memory,power,disk,network,thermal",
         "cpu,memory,power,disk,network,thermal"},
        {"other letter case and spaces name no tile", "Thermal, cpu,CPU", "Battery ,GPU", kLaptop,
         true, "cpu,memory,gpu,power,disk,battery,network,thermal",
         "cpu,memory,gpu,power,disk,battery,network,thermal"},
        {"100 KB naming nothing", junk, junk, kDesktop, false,
         "cpu,memory,power,disk,network,thermal", "cpu,memory,power,disk,network,thermal"},
        {"everything hidden: nothing shown, nothing stored", "",
         "cpu,memory,gpu,power,disk,battery,network,thermal", kLaptop, true, "", ""},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.selected = c.device;
        rig.set(keys::tileOrder, c.order);
        rig.set(keys::hiddenTiles, c.hidden);
        rig.layout.buildDisplayKeys(record(c.gpu));
        EXPECT_EQ(raw(rig.layout.displayKeys()), split(c.shown)) << c.what;
        // With everything hidden the list goes from empty to empty, no change is signalled and the
        // handler never stores anything, so the order set by the case is expected back.
        const QString expectedOrder =
            QString::fromLatin1(c.storedOrder).isEmpty() ? c.order : c.storedOrder;
        EXPECT_EQ(rig.stored(keys::tileOrder), expectedOrder) << c.what;
        // Building may read the hidden list but not tidy it: even unknown names such as "Battery
        // ,GPU" must come back character for character.
        EXPECT_EQ(rig.stored(keys::hiddenTiles), c.hidden) << c.what << ": hidden list untouched";
    }
}

// Follows one layout through a series of device changes. Each step starts from the list the step
// before left behind, so the order of the calls matters.
TEST(RemoteTileLayout, BuildRunsOnceAndReconcileFollowsTheDevicesNotTheStoredOrder) {
    Rig rig;
    // The spy must be attached before the first build, or the single change expected below would
    // be missed.
    QSignalSpy changes(&rig.layout, &RemoteTileLayout::displayKeysChanged);
    rig.layout.buildDisplayKeys(record(true));
    ASSERT_EQ(changes.count(), 1);

    // Showing the page again, or a record that changes nothing, leaves list and order alone.
    rig.set(keys::tileOrder, "network,cpu");
    // The list is no longer empty, so this second build returns without reading the newly stored
    // "network,cpu".
    rig.layout.buildDisplayKeys(record(true));
    rig.layout.reconcileDisplayKeys(record(true));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(rig.stored(keys::tileOrder), "network,cpu") << "reconcile never reads the order";

    // A laptop, then a desktop: battery leaves the list and the stored order.
    rig.selected = kDesktop;
    // The desktop drops battery, while gpu stays because the record still carries a graphics
    // figure. Storing this change replaces the "network,cpu" text with the displayed order.
    rig.layout.reconcileDisplayKeys(record(true));
    EXPECT_EQ(rig.stored(keys::tileOrder), "cpu,memory,gpu,power,disk,network,thermal");
    // A desktop whose records lose, then gain, the graphics figure: gpu comes back at the end.
    rig.layout.reconcileDisplayKeys(record(false));
    // Returning tiles are appended and not put back in their old place: gpu was third, was removed
    // by the call before, and now follows thermal.
    rig.layout.reconcileDisplayKeys(record(true));
    EXPECT_EQ(rig.stored(keys::tileOrder), "cpu,memory,power,disk,network,thermal,gpu");
    // A laptop again: battery is last, unless hidden meanwhile.
    rig.selected = kLaptop;
    rig.layout.reconcileDisplayKeys(record(true));
    EXPECT_EQ(raw(rig.layout.displayKeys()),
              split("cpu,memory,power,disk,network,thermal,gpu,battery"));

    // Memory is on display while it is being hidden in the settings, battery is about to leave.
    // Reconciling consults the hidden list just for tiles it would append, so battery stays away
    // on the next laptop and memory remains.
    rig.set(keys::hiddenTiles, "memory,battery");
    rig.selected = kDesktop;
    rig.layout.reconcileDisplayKeys(record(true));
    rig.selected = kLaptop;
    rig.layout.reconcileDisplayKeys(record(true));
    EXPECT_EQ(raw(rig.layout.displayKeys()), split("cpu,memory,power,disk,network,thermal,gpu"))
        << "a hidden tile is not appended, a shown one stays";
}

// With nothing displayed yet, reconciling does the work of a first build: disk and cpu come from
// the stored order, then the rest in key order. There is no gpu, as the record has no graphics
// figure.
TEST(RemoteTileLayout, ReconcileOnAnEmptyListBuildsFromTheStoredOrder) {
    Rig rig;
    rig.set(keys::tileOrder, "disk,cpu");
    rig.layout.reconcileDisplayKeys(record(false));
    EXPECT_EQ(raw(rig.layout.displayKeys()),
              split("disk,cpu,memory,power,battery,network,thermal"));
}

TEST(RemoteTileLayout, HideAndAddKeepTheHiddenSetInKeyOrder) {
    Rig rig;
    rig.set(keys::tileSizes, "battery=full");
    rig.set(keys::tileVariants, "battery=bar");
    // The unknown name foo is ignored on reading and disappears with the first write of the set,
    // so the text expected after hiding holds known tiles alone.
    rig.set(keys::hiddenTiles, "thermal,foo");
    rig.layout.buildDisplayKeys(record(true));

    rig.layout.hideTile(RTileKey::battery);
    rig.layout.hideTile(RTileKey::cpu);
    // Battery was hidden before cpu, yet cpu is written first: the set is encoded in key order,
    // not in the order of hiding.
    EXPECT_EQ(rig.stored(keys::hiddenTiles), "cpu,battery,thermal");
    EXPECT_EQ(rig.stored(keys::tileOrder), "memory,gpu,power,disk,network");
    EXPECT_EQ(rig.stored(keys::tileSizes), "battery=full") << "hiding keeps the width";
    EXPECT_EQ(rig.layout.tileVariant(RTileKey::battery), TileStyleVariant::bar);

    // Adding takes the tile out of the hidden set and appends it to the list. Its old width and
    // style apply again because hiding left those settings untouched.
    rig.layout.addTile(RTileKey::battery);
    EXPECT_EQ(rig.stored(keys::hiddenTiles), "cpu,thermal");
    EXPECT_EQ(rig.stored(keys::tileOrder), "memory,gpu,power,disk,network,battery");
    EXPECT_EQ(rig.layout.tileSize(RTileKey::battery), TileSize::full);

    // Adding a tile already shown changes no list but still writes the set (normalised).
    rig.set(keys::hiddenTiles, "thermal,cpu,thermal");
    // This spy starts here so that the earlier hide and add calls are not counted.
    QSignalSpy changes(&rig.layout, &RemoteTileLayout::displayKeysChanged);
    rig.layout.addTile(RTileKey::memory);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(rig.stored(keys::hiddenTiles), "cpu,thermal");
}

TEST(RemoteTileLayout, HidingTheLastTileStoresAnEmptyOrderAndANewScreenStaysEmpty) {
    Rig rig;
    rig.selected = kDesktop;
    // Five of the six tiles a desktop without graphics can show are hidden, which leaves cpu as
    // the last one.
    rig.set(keys::hiddenTiles, "memory,power,disk,network,thermal");
    rig.layout.buildDisplayKeys(record(false));
    ASSERT_EQ(raw(rig.layout.displayKeys()), QStringList{"cpu"});
    rig.layout.hideTile(RTileKey::cpu);
    EXPECT_TRUE(rig.layout.displayKeys().isEmpty());
    // The build had stored "cpu", so an empty text here shows that the change to an empty list
    // reached the settings too.
    EXPECT_EQ(rig.stored(keys::tileOrder), "");

    // A second layout on the same settings stands for a new screen. The order is empty and the
    // hidden set now names each tile this device can show, so neither pass of the build finds one.
    RemoteTileLayout fresh(rig.defaults, [] { return std::optional(kDesktop); });
    fresh.buildDisplayKeys(record(false));
    EXPECT_TRUE(fresh.displayKeys().isEmpty());
}

// The first valid pair naming the tile decides, even if its value is no width: "cpu=huge,cpu=full"
// gives the default third. An item that is no pair is passed over, so "cpu=full=x,cpu=twoThirds"
// gives twoThirds.
TEST(RemoteTileLayout, WidthsTakeTheFirstItemNamingTheTile) {
    struct Case {
        QString stored;
        RTileKey key;
        TileSize size;
    };
    const Case cases[] = {
        {"", RTileKey::cpu, TileSize::third},
        {"", RTileKey::power, TileSize::twoThirds},
        {"", RTileKey::network, TileSize::twoThirds},
        {"cpu=huge,cpu=full", RTileKey::cpu, TileSize::third},
        {"cpu=full,cpu=third", RTileKey::cpu, TileSize::full},
        {"cpu=half", RTileKey::cpu, TileSize::half},
        {"cpu=fiveSixths", RTileKey::cpu, TileSize::fiveSixths},
        {"cpu==full", RTileKey::cpu, TileSize::full},
        {"cpu=full=x,cpu=twoThirds", RTileKey::cpu, TileSize::twoThirds},
        {"cpu=Full", RTileKey::cpu, TileSize::third},
        {" cpu=full,CPU=full", RTileKey::cpu, TileSize::third},
        {"memory=full", RTileKey::cpu, TileSize::third},
        {"=,,,=full,cpu=", RTileKey::network, TileSize::twoThirds},
        {QString("x=y,").repeated(25'000) + "disk=full", RTileKey::disk, TileSize::full},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.set(keys::tileSizes, c.stored);
        // The label is cut to 60 characters because one case stores a text of about 100,000.
        EXPECT_EQ(rig.layout.tileSize(c.key), c.size) << c.stored.left(60).toStdString();
    }
}

// Unlike widths, an unknown style value does not end the search: "cpu=huge,cpu=bar" gives bar. The
// default applies when no item holds a known style, as with "cpu=Bar,cpu= bar", where case and
// space spoil both.
TEST(RemoteTileLayout, StylesPassOverValuesThatAreNoStyle) {
    struct Case {
        QString stored;
        RTileKey key;
        TileStyleVariant style;
    };
    const Case cases[] = {
        {"", RTileKey::cpu, TileStyleVariant::ring},
        {"", RTileKey::network, TileStyleVariant::dual},
        {"", RTileKey::thermal, TileStyleVariant::state},
        {"cpu=huge,cpu=bar", RTileKey::cpu, TileStyleVariant::bar},
        {"cpu=spark,cpu=bar", RTileKey::cpu, TileStyleVariant::spark},
        {"cpu=cores", RTileKey::cpu, TileStyleVariant::cores},  // not offered, kept as stored
        {"cpu=Bar,cpu= bar", RTileKey::cpu, TileStyleVariant::ring},
        {"cpu=bar=x,memory=ring", RTileKey::cpu, TileStyleVariant::ring},
        {"network=spark,cpu=bar", RTileKey::network, TileStyleVariant::spark},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.set(keys::tileVariants, c.stored);
        EXPECT_EQ(rig.layout.tileVariant(c.key), c.style) << c.stored.toStdString();
    }
}

// A write rebuilds the whole text from its valid pairs. A repeated name keeps its first place but
// takes its last value: "power=full,cpu=twoThirds,power=third" becomes
// "power=third,cpu=twoThirds". Names that are no tile, and values that are no width, are kept. The
// new tile is replaced in place or appended.
TEST(RemoteTileLayout, WritersKeepOtherNamesOnceInFirstPlaceOrder) {
    struct Case {
        const char* stored;
        RTileKey key;
        TileSize size;
        const char* written;
    };
    const Case cases[] = {
        {"", RTileKey::cpu, TileSize::full, "cpu=full"},
        {"cpu=full,cpu=third", RTileKey::cpu, TileSize::twoThirds, "cpu=twoThirds"},
        {"gpu2=full,cpu=huge", RTileKey::memory, TileSize::full, "gpu2=full,cpu=huge,memory=full"},
        {"power=full,cpu=twoThirds,power=third", RTileKey::disk, TileSize::third,
         "power=third,cpu=twoThirds,disk=third"},
        {"cpu=,=full,a=b=c,=,memory==full", RTileKey::cpu, TileSize::half,
         "memory=full,cpu=twoThirds"},
        {"", RTileKey::cpu, TileSize::single, "cpu=third"},
        {"", RTileKey::cpu, TileSize::fiveSixths, "cpu=full"},
        {"Cpu=full", RTileKey::cpu, TileSize::third, "Cpu=full,cpu=third"},
        // Separators at either end of items and of the text, and pieces split at every "=".
        {",,gpu2=full,,=cpu=bar=,x=,,", RTileKey::memory, TileSize::full,
         "gpu2=full,cpu=bar,memory=full"},
        {"=,=,,==", RTileKey::gpu, TileSize::twoThirds, "gpu=twoThirds"},
        {"cpu=third,gpu2=full,cpu==full=", RTileKey::gpu, TileSize::third,
         "cpu=full,gpu2=full,gpu=third"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.set(keys::tileSizes, c.stored);
        rig.layout.setTileSize(c.size, c.key);
        EXPECT_EQ(rig.stored(keys::tileSizes), c.written) << c.stored;
        // Half, single and fiveSixths are stored as twoThirds, third and full, so the width read
        // back is compared with the stored form and not with the one passed in.
        EXPECT_EQ(rig.layout.tileSize(c.key), dashboard::sizeFromRaw(storedSizeForm(c.size)));
    }

    Rig rig;
    // Writing network's style also merges the two cpu items: cpu keeps the first place and takes
    // bar, the later value.
    rig.set(keys::tileVariants, "cpu=huge,gpu2=bar,cpu=bar");
    rig.layout.setTileVariant(TileStyleVariant::spark, RTileKey::network);
    EXPECT_EQ(rig.stored(keys::tileVariants), "cpu=bar,gpu2=bar,network=spark");
    rig.layout.setTileVariant(TileStyleVariant::minimal, RTileKey::cpu);
    EXPECT_EQ(rig.stored(keys::tileVariants), "cpu=minimal,gpu2=bar,network=spark");
}

TEST(RemoteTileLayout, WritersLeaveEveryOtherSettingAloneAndSetAsideUnreadableOnes) {
    Rig rig;
    rig.set(keys::tileOrder, "foo,,cpu");
    rig.set(keys::hiddenTiles, "CPU");
    // This leaves a single piece and so is no pair, but it is still text. The next write drops it
    // without setting a copy aside.
    rig.set(keys::tileVariants, "cpu==");
    rig.set("dashboardZoneOrder", "a:cpu");
    // A map is not the text the layout expects. Reading falls back to the default width, and
    // writing first saves the old value under the key with ".unreadable" appended.
    rig.defaults.setValue(keys::tileSizes, QVariantMap{{"cpu", "full"}});

    EXPECT_EQ(rig.layout.tileSize(RTileKey::cpu), TileSize::third);
    rig.layout.setTileSize(TileSize::full, RTileKey::cpu);
    EXPECT_EQ(rig.stored(keys::tileSizes), "cpu=full");
    EXPECT_EQ(rig.defaults.value(keys::tileSizes + ".unreadable").toMap().value("cpu"), "full");

    rig.layout.setTileVariant(TileStyleVariant::bar, RTileKey::memory);
    EXPECT_FALSE(rig.defaults.contains(keys::tileVariants + ".unreadable"));
    EXPECT_EQ(rig.stored(keys::tileOrder), "foo,,cpu");
    EXPECT_EQ(rig.stored(keys::hiddenTiles), "CPU");
    EXPECT_EQ(rig.stored(keys::tileVariants), "memory=bar");
    EXPECT_EQ(rig.stored("dashboardZoneOrder"), "a:cpu");
}

TEST(RemoteTileLayout, TileTablesAndStyleOptions) {
    using S = TileStyleVariant;
    struct Row {
        RTileKey key;
        TileSize size;
        S style;
        // Compared as a list, so the order of the styles on offer counts as well as their
        // presence.
        QList<S> options;
    };
    const QList<S> gauges{S::ring, S::bar, S::spark, S::minimal};
    const Row rows[] = {
        {RTileKey::cpu, TileSize::third, S::ring, gauges},
        {RTileKey::memory, TileSize::third, S::bar, gauges},
        {RTileKey::gpu, TileSize::third, S::spark, gauges},
        {RTileKey::power, TileSize::twoThirds, S::spark, {S::spark, S::minimal}},
        {RTileKey::disk, TileSize::third, S::minimal, gauges},
        {RTileKey::battery, TileSize::third, S::ring, gauges},
        {RTileKey::network, TileSize::twoThirds, S::dual, {S::dual, S::bar, S::minimal}},
        {RTileKey::thermal, TileSize::third, S::state, {S::state, S::minimal}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(defaultTileSize(r.key), r.size) << toRaw(r.key).toStdString();
        EXPECT_EQ(defaultTileVariant(r.key), r.style) << toRaw(r.key).toStdString();
        EXPECT_EQ(styleOptions(r.key), r.options) << toRaw(r.key).toStdString();
        // A default outside the options would be a style the user could not choose again.
        EXPECT_TRUE(r.options.contains(r.style));
    }
    EXPECT_EQ(storedSizeForm(TileSize::half), "twoThirds");
    EXPECT_EQ(storedSizeForm(TileSize::single), "third");
}

// Editing starts out false, so the first call changes nothing. Each setter compares with the
// current value, which makes one signal out of the repeated calls.
TEST(RemoteTileLayout, ViewStateNotifiesOnlyOnChange) {
    Rig rig;
    QSignalSpy editing(&rig.layout, &RemoteTileLayout::isEditingDashboardChanged);
    QSignalSpy dragging(&rig.layout, &RemoteTileLayout::draggingKeyChanged);
    rig.layout.setEditingDashboard(false);
    rig.layout.setEditingDashboard(true);
    rig.layout.setEditingDashboard(true);
    rig.layout.setDraggingKey(QString("cpu"));
    rig.layout.setDraggingKey(QString("cpu"));
    EXPECT_EQ(editing.count(), 1);
    EXPECT_EQ(dragging.count(), 1);
    EXPECT_TRUE(rig.defaults.keys().isEmpty()) << "view state is never stored";
}

// The tile is taken out and inserted at the index the target had before. For cpu onto power, index
// 2, removal leaves memory, power, disk and insertion at 2 gives memory, power, cpu, disk. Moving
// down thus lands after the target, moving up before it.
TEST(RemoteTileLayout, DraggedTileTakesTheTargetsPlace) {
    // This local list hides the namespace alias of the same name, so setting names cannot be
    // reached through it inside this test.
    const QList<RTileKey> keys = parseTileKeys("cpu,memory,power,disk");
    struct Case {
        // The dragged tile is held as text, so it may be absent, empty or no tile name at all;
        // such values must give no move.
        std::optional<QString> dragging;
        RTileKey target;
        const char* expected;  // nullptr: no move
    };
    const Case cases[] = {
        {QString("cpu"), RTileKey::power, "memory,power,cpu,disk"},
        {QString("disk"), RTileKey::memory, "cpu,disk,memory,power"},
        {QString("cpu"), RTileKey::disk, "memory,power,disk,cpu"},
        {QString("disk"), RTileKey::cpu, "disk,cpu,memory,power"},
        {QString("memory"), RTileKey::power, "cpu,power,memory,disk"},
        {QString("memory"), RTileKey::memory, nullptr},  // over itself
        {std::nullopt, RTileKey::power, nullptr},        // nothing dragged
        {QString("gpu"), RTileKey::power, nullptr},      // dragged tile not displayed
        {QString("CPU"), RTileKey::power, nullptr},      // raw values match exactly
        {QString(""), RTileKey::power, nullptr},
        {QString("cpu"), RTileKey::gpu, nullptr},  // target not displayed
    };
    for (const Case& c : cases) {
        const auto moved = movedTileKeys(keys, c.dragging, c.target);
        const std::string label =
            c.dragging.value_or("<none>").toStdString() + " onto " + toRaw(c.target).toStdString();
        if (!c.expected) {
            EXPECT_FALSE(moved) << label;
            continue;
        }
        ASSERT_TRUE(moved) << label;
        EXPECT_EQ(raw(*moved), split(c.expected)) << label;
    }
    EXPECT_FALSE(movedTileKeys({}, QString("cpu"), RTileKey::cpu));
}

TEST(RemoteTileLayout, EveryStepOfADragIsStoredAtOnce) {
    Rig rig;
    rig.layout.setDisplayKeys(parseTileKeys("cpu,memory,power,disk"));
    // Attached after the starting list is set, so that the count at the end covers the drag steps
    // alone.
    QSignalSpy changes(&rig.layout, &RemoteTileLayout::displayKeysChanged);
    rig.layout.setDraggingKey(QString("cpu"));

    // cpu dragged across memory, power and disk; passing over itself changes nothing.
    struct Step {
        RTileKey over;
        bool moves;
        const char* stored;
    };
    // The steps build on each other and cannot be reordered: each stored text is the starting
    // point of the next row. A row that does not move must leave the text as it was.
    const Step steps[] = {
        {RTileKey::memory, true, "memory,cpu,power,disk"},
        {RTileKey::cpu, false, "memory,cpu,power,disk"},
        {RTileKey::power, true, "memory,power,cpu,disk"},
        {RTileKey::disk, true, "memory,power,disk,cpu"},
        {RTileKey::gpu, false, "memory,power,disk,cpu"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(rig.layout.moveDraggedTile(s.over), s.moves) << toRaw(s.over).toStdString();
        EXPECT_EQ(rig.stored(keys::tileOrder), s.stored) << toRaw(s.over).toStdString();
    }
    // Three of the five steps move a tile, and the two refused ones must not signal a change.
    EXPECT_EQ(changes.count(), 3);

    // Without a dragged tile nothing moves (the leftover of a finished drag is cleared).
    rig.layout.setDraggingKey(std::nullopt);
    EXPECT_FALSE(rig.layout.moveDraggedTile(RTileKey::memory));
    EXPECT_EQ(rig.stored(keys::tileOrder), "memory,power,disk,cpu");
}
