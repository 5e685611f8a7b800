/*
 * Checks the sidebar's rules without opening a window: how a stored order becomes the resource
 * rows, how keyboard steps and drops move among them, and which value stands at the end of a row.
 * The order tests call the sidebar functions on plain lists. The value tests set readings in a
 * fixture, whose value() bundles them for sidebar::trailingValue. The last test fills the same
 * readings from a SystemMonitor driven by virtual time.
 */
#include <gtest/gtest.h>

#include "app/model/SidebarModel.h"
#include "engine/SystemMonitor.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "zones/TileRules.h"

using namespace velnor;
using namespace velnor::ui;
using engine::BatteryState;

namespace {

QList<Section> sections(std::initializer_list<Section> list) {
    return QList<Section>(list);
}

// The order an empty setting gives when both optional rows are present. Resources missing from a
// stored order are appended in this same sequence.
const QList<Section> kAllResources =
    sections({Section::cpu, Section::memory, Section::gpu, Section::neuralEngine, Section::disk,
              Section::network, Section::energy, Section::battery});

TEST(SidebarOrder, StoredOrdersReadAsResourceRows) {
    // The flag alone decides whether the neural engine has a row. For the battery only
    // notInstalled hides it; unknown still keeps the row.
    struct Case {
        const char* stored;
        bool neuralEngine;
        BatteryState battery;
        QList<Section> rows;
    };
    // Take "disk,dashboard,memory,disk,remoteDevice" without a neural engine: disk and memory
    // stay, dashboard and remoteDevice are no resources, and the second disk is a repeat. The
    // resources not named (cpu, gpu, network, energy, battery) then follow in default order.
    const Case cases[] = {
        {"", true, BatteryState::discharging, kAllResources},
        {"", false, BatteryState::notInstalled,
         sections({Section::cpu, Section::memory, Section::gpu, Section::disk, Section::network,
                   Section::energy})},
        {"memory,cpu", true, BatteryState::charging,
         sections({Section::memory, Section::cpu, Section::gpu, Section::neuralEngine,
                   Section::disk, Section::network, Section::energy, Section::battery})},
        // An empty piece is skipped and an unknown name dropped.
        {"cpu,,ram,memory", true, BatteryState::full, kAllResources},
        // Written on a machine without a battery, read on one with it: hidden rows come last.
        {"memory,cpu,gpu,disk,network,energy", true, BatteryState::full,
         sections({Section::memory, Section::cpu, Section::gpu, Section::disk, Section::network,
                   Section::energy, Section::neuralEngine, Section::battery})},
        // Only resource sections are kept, each at its first occurrence.
        {"settings,cpu,cpu", false, BatteryState::full,
         sections({Section::cpu, Section::memory, Section::gpu, Section::disk, Section::network,
                   Section::energy, Section::battery})},
        {"disk,dashboard,memory,disk,remoteDevice", false, BatteryState::full,
         sections({Section::disk, Section::memory, Section::cpu, Section::gpu, Section::network,
                   Section::energy, Section::battery})},
        // Pieces are not trimmed, and a case mismatch is no section.
        {" cpu", false, BatteryState::full,
         sections({Section::cpu, Section::memory, Section::gpu, Section::disk, Section::network,
                   Section::energy, Section::battery})},
        {"network, memory,CPU", false, BatteryState::full,
         sections({Section::network, Section::cpu, Section::memory, Section::gpu, Section::disk,
                   Section::energy, Section::battery})},
        {"ram", false, BatteryState::unknown,
         sections({Section::cpu, Section::memory, Section::gpu, Section::disk, Section::network,
                   Section::energy, Section::battery})},
        {",,,", true, BatteryState::discharging, kAllResources},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(
            sidebar::orderedResources(QString::fromLatin1(c.stored), c.neuralEngine, c.battery),
            c.rows);
    }
}

TEST(SidebarOrder, KeyboardOrderStopsAtBothEndsAndLeavesOutSettings) {
    // The null text reads like an empty setting, so this is the default order without its two
    // optional rows.
    const QList<Section> shown = sidebar::orderedResources({}, false, BatteryState::notInstalled);
    const QList<Section> order = sidebar::navigableSections(shown);
    // The keyboard order wraps the rows it is given: dashboard in front, the four other pages
    // behind. A hidden resource is therefore skipped without any check of its own.
    EXPECT_EQ(order, sections({Section::dashboard, Section::cpu, Section::memory, Section::gpu,
                               Section::disk, Section::network, Section::energy, Section::processes,
                               Section::deviceInfo, Section::insights, Section::remoteDevice}));

    struct Case {
        std::optional<Section> from;
        int step;
        std::optional<Section> to;
    };
    // An empty result means that the selection stays where it is. It covers both a step off either
    // end, as there is no wrap-around, and a start that is not in the order at all.
    const Case cases[] = {
        {Section::dashboard, +1, Section::cpu},
        {Section::dashboard, -1, std::nullopt},
        {Section::remoteDevice, +1, std::nullopt},
        {Section::remoteDevice, -1, Section::insights},
        {Section::energy, +1, Section::processes},
        {Section::settings, +1, std::nullopt},
        {Section::settings, -1, std::nullopt},
        // A hidden resource is not in the order: nothing happens until another row is chosen.
        {Section::battery, +1, std::nullopt},
        {std::nullopt, +1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from ? c.from->rawValue().toStdString() : std::string("none"));
        EXPECT_EQ(sidebar::neighbour(order, c.from, c.step), c.to);
    }
}

TEST(SidebarOrder, ListMovesAndDrops) {
    const QList<Section> rows =
        sections({Section::cpu, Section::memory, Section::gpu, Section::disk});

    EXPECT_EQ(sidebar::moved(rows, {3}, 0),
              sections({Section::disk, Section::cpu, Section::memory, Section::gpu}));
    // The destination counts positions before the moved row is taken out. Here 3 means in front of
    // disk, so cpu ends up at index 2; one past the last index, 4, means the end.
    EXPECT_EQ(sidebar::moved(rows, {0}, 3),
              sections({Section::memory, Section::gpu, Section::cpu, Section::disk}));
    EXPECT_EQ(sidebar::moved(rows, {0}, 4),
              sections({Section::memory, Section::gpu, Section::disk, Section::cpu}));
    // Rows moved together keep their order among themselves: cpu before gpu.
    EXPECT_EQ(sidebar::moved(rows, {0, 2}, 4),
              sections({Section::memory, Section::disk, Section::cpu, Section::gpu}));
    // No spaces around the commas: orderedResources does not trim its pieces, so " memory" would
    // be lost when the text is read back.
    EXPECT_EQ(sidebar::joinOrder(rows), QStringLiteral("cpu,memory,gpu,disk"));

    struct Case {
        QStringList items;
        Section target;
        std::optional<QList<Section>> result;
    };
    // The dragged row lands in front of the target whether it comes from below (disk onto cpu) or
    // from above (cpu onto disk). Of several items only the first counts: memory moves, disk
    // stays. An empty result means there is no new order to store, as when a row is dropped on
    // itself or the text names no row of the list.
    const Case cases[] = {
        {{"disk"},
         Section::cpu,
         sections({Section::disk, Section::cpu, Section::memory, Section::gpu})},
        {{"cpu"},
         Section::disk,
         sections({Section::memory, Section::gpu, Section::cpu, Section::disk})},
        {{"memory", "disk"},
         Section::cpu,
         sections({Section::memory, Section::cpu, Section::gpu, Section::disk})},
        {{"cpu"}, Section::cpu, std::nullopt},
        {{"ram"}, Section::cpu, std::nullopt},
        {{"dashboard"}, Section::cpu, std::nullopt},
        {{" memory"}, Section::cpu, std::nullopt},
        {{"memory\n"}, Section::cpu, std::nullopt},
        {{"battery"}, Section::cpu, std::nullopt},  // a section without a row here
        {{}, Section::cpu, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(sidebar::dropped(c.items, c.target, rows), c.result);
    }
}

// Holds one set of readings for the tests to change step by step. Each test gets a fresh fixture,
// so nothing set in one carries over to another.
class TrailingValues : public ::testing::Test {
protected:
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    // Must stay below time, defaults and shared: members are built in declaration order, and this
    // one is constructed from all three.
    theme::ThemeService theme{defaults, shared, time, time, [](const QString&, const QImage&) {}};

    engine::CPUStats cpu;
    engine::MemoryStats memory;
    engine::DiskStats disk;
    engine::NetworkStats network;
    engine::BatteryStats battery;
    engine::GPUStats gpu;
    double watts = 0;
    bool remoteOn = false;
    bool signedIn = false;
    qsizetype devices = 0;

    // Sections whose record has not been read yet. Empty, as here, it holds no value back; only
    // the last test fills it.
    QList<Section> notRead;

    // Builds the readings anew at each call, so a test can change a member and simply ask again.
    // An empty result is a row without a value, which is not the same as "0%".
    std::optional<sidebar::TrailingValue> value(Section s) {
        const sidebar::Readings r{cpu,   memory,   disk,     network, battery, gpu,
                                  watts, remoteOn, signedIn, devices, notRead};
        return sidebar::trailingValue(s, r, theme, velnor::theme::ByteUnits::decimal);
    }
    // One volume with the given fill. `used` must not exceed `total`, because the unsigned
    // difference would wrap round to a huge number.
    static engine::DiskStats volumeUsed(uint64_t used, uint64_t total) {
        return engine::DiskStats{{engine::DiskVolume{QStringLiteral("Root"), QStringLiteral("/"),
                                                     total, used, total - used, false, false}}};
    }
};

// The warning colours are written out as numbers, while the normal ones are asked of the theme.
// Both halves of each pair are equal.
const theme::ColorPair kRed(theme::Color::fromRgb255(197, 56, 78),
                            theme::Color::fromRgb255(197, 56, 78));
const theme::ColorPair kDeepOrange(theme::Color::fromRgb255(255, 107, 53),
                                   theme::Color::fromRgb255(255, 107, 53));
const theme::ColorPair kOrange(theme::Color::fromRgb255(255, 159, 10),
                               theme::Color::fromRgb255(255, 159, 10));

TEST_F(TrailingValues, ProcessorMemoryGraphicsAndEnergy) {
    cpu.user = 0.10;
    cpu.system = 0.05;
    cpu.nice = 0.0;
    // The three shares are added up: 0.10 + 0.05 + 0.0 gives 15%.
    EXPECT_EQ(value(Section::cpu), (sidebar::TrailingValue{"15%", theme.color("cpu")}));

    // A total of zero must give "0%" and not a division by zero, even with app bytes set.
    memory.totalBytes = 0;
    memory.appBytes = 5;
    EXPECT_EQ(value(Section::memory)->text, QStringLiteral("0%"));
    memory = engine::MemoryStats{1000, 300, 100, 100, 500, engine::MemoryPressure::normal, 0, 0};
    EXPECT_EQ(value(Section::memory), (sidebar::TrailingValue{"50%", theme.color("memory")}));

    // Fresh GPU stats carry no utilization, and the row then stays bare instead of claiming "0%".
    EXPECT_FALSE(value(Section::gpu));
    gpu.utilization = 0.424;
    EXPECT_EQ(value(Section::gpu), (sidebar::TrailingValue{"42%", theme.color("gpu")}));

    watts = 0;
    EXPECT_FALSE(value(Section::energy));
    watts = -3;
    EXPECT_FALSE(value(Section::energy));
    // NaN needs its own case: every ordering comparison with it is false, so a test for "zero or
    // less" alone would let it through.
    watts = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(value(Section::energy));
    watts = 12.34;
    EXPECT_EQ(value(Section::energy), (sidebar::TrailingValue{"12.3W", theme.color("energy")}));
    // Exact halves round as the energy tile and the spoken value do (to even).
    for (const auto& [w, text] : {std::pair{0.25, "0.2W"}, {6.25, "6.2W"}, {12.25, "12.2W"}}) {
        // All three numbers are exact in binary, so they are true ties: 0.25 goes to the even 0.2,
        // not to 0.3.
        watts = w;
        EXPECT_EQ(value(Section::energy)->text, QString::fromLatin1(text)) << w;
        EXPECT_EQ(ui::tiles::wattNumber(w) + QLatin1Char('W'), QString::fromLatin1(text));
    }

    // These rows stay bare although the processor, memory, GPU and watts still hold the values set
    // above.
    for (Section s : {Section::dashboard, Section::neuralEngine, Section::processes,
                      Section::deviceInfo, Section::insights, Section::settings})
        EXPECT_FALSE(value(s)) << s.rawValue().toStdString();
}

TEST_F(TrailingValues, DiskWarnsAboveThreeQuartersAndNinetyPercent) {
    EXPECT_FALSE(value(Section::disk));  // no volume
    struct Case {
        uint64_t used, total;
        const char* text;
        theme::ColorPair color;
    };
    // Both limits are exclusive: exactly 90% is still orange and exactly 75% still has the normal
    // colour. A volume of size zero reads "0%" instead of dividing by zero.
    const Case cases[] = {
        {91, 100, "91%", kRed},
        {90, 100, "90%", kOrange},
        {76, 100, "76%", kOrange},
        {75, 100, "75%", theme.color("disk")},
        {0, 0, "0%", theme.color("disk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        disk = volumeUsed(c.used, c.total);
        EXPECT_EQ(value(Section::disk), (sidebar::TrailingValue{c.text, c.color}));
    }
}

TEST_F(TrailingValues, BatteryWarnsByLevelUnlessCharging) {
    // The missing battery decides before the level does: 5% would otherwise show in red.
    battery.state = engine::BatteryState::notInstalled;
    battery.level = 0.05;
    EXPECT_FALSE(value(Section::battery));

    const theme::ColorPair green = theme.color("battery");
    struct Case {
        BatteryState state;
        double level;
        const char* text;
        theme::ColorPair color;
    };
    // Only charging silences the warning; at the same 5%, full and unknown turn red just as
    // discharging does. The levels 10% and 20% already belong to the milder colour above them, so
    // a limit moved up to include either would fail here.
    const Case cases[] = {
        {BatteryState::charging, 0.05, "5%", green},
        {BatteryState::discharging, 0.05, "5%", kRed},
        {BatteryState::full, 0.05, "5%", kRed},
        {BatteryState::unknown, 0.05, "5%", kRed},
        {BatteryState::discharging, 0.10, "10%", kDeepOrange},
        {BatteryState::discharging, 0.20, "20%", kOrange},
        {BatteryState::discharging, 0.40, "40%", green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        battery.state = c.state;
        battery.level = c.level;
        EXPECT_EQ(value(Section::battery), (sidebar::TrailingValue{c.text, c.color}));
    }
}

TEST_F(TrailingValues, NetworkOnlyWhileConnectedAndRemoteCountOnlyWhenAllowed) {
    network.isConnected = false;
    // The rate is set while disconnected, to show that the connection and not a zero rate hides
    // the row.
    network.downloadBytesPerSec = 5000;
    EXPECT_FALSE(value(Section::network));
    network.isConnected = true;
    // The expected text uses the same decimal units that value() passes on.
    EXPECT_EQ(value(Section::network),
              (sidebar::TrailingValue{theme::formatRate(5000, velnor::theme::ByteUnits::decimal),
                                      theme.color("network")}));

    struct Case {
        bool on, signedIn;
        qsizetype devices;
        bool shown;
    };
    // Each of the first three rows takes away one condition: the feature switched on, an account
    // signed in, at least one device. The count shows only when all three hold.
    const Case cases[] = {
        {false, true, 3, false},
        {true, false, 3, false},
        {true, true, 0, false},
        {true, true, 3, true},
    };
    for (const Case& c : cases) {
        remoteOn = c.on;
        signedIn = c.signedIn;
        devices = c.devices;
        const auto v = value(Section::remoteDevice);
        // An assertion, so that a wrong row ends the test before its value is compared.
        ASSERT_EQ(v.has_value(), c.shown);
        if (v) {
            EXPECT_EQ(*v, (sidebar::TrailingValue{"3", theme.color("network")}));
        }
    }
}

}  // namespace

// Before the hub's first pass the rows show no value: not "0%" for the processor and memory, not
// a red "0%" for the battery. Each row takes its value once its record has been read; the
// processor's, the energy estimate drawn from it and the network's only from the second reading,
// the first to measure them (not the first's idle "0%" and "5.5W").
TEST_F(TrailingValues, NoValueBeforeTheRecordIsRead) {
    test::StaticSamplers samplers;
    // Without a utilization the GPU row would stay bare even after its record was read, and the
    // loops below expect a value.
    samplers.gpu.utilization = 0.4;
    // Kept aside because `samplers` is overwritten with the first reading before the hub starts,
    // and is set back from this copy for the second.
    const test::StaticSamplers measured = samplers;
    engine::SystemMonitor hub(samplers.make(), time, time, time);
    const QList<Section> rows{Section::cpu,     Section::memory, Section::disk,  Section::network,
                              Section::battery, Section::gpu,    Section::energy};
    // Copies the hub's state into the fixture. value() looks only at the fixture's members, so
    // this has to run after every pass, or the checks would see the previous one.
    const auto readHub = [&] {
        notRead = sidebar::notReadSections(hub);
        cpu = hub.cpu();
        memory = hub.memory();
        disk = hub.disk();
        network = hub.network();
        battery = hub.battery();
        gpu = hub.gpu();
        watts = hub.estimatedPowerWatts();
    };
    readHub();
    for (Section s : rows)
        EXPECT_FALSE(value(s)) << s.rawValue().toStdString();

    samplers = measured.firstReading();
    // The first pass happens within start(): the rows are checked next without the clock having
    // moved.
    hub.start();
    readHub();
    for (Section s : rows) {
        const bool twoReadings = s == Section::cpu || s == Section::energy || s == Section::network;
        // Checks both directions: four rows must have their value by now, and the other three must
        // still be without one.
        EXPECT_EQ(value(s).has_value(), !twoReadings) << s.rawValue().toStdString();
    }

    samplers = measured;
    // One virtual second brings the second pass, with no real waiting.
    time.advance(std::chrono::seconds(1));
    readHub();
    EXPECT_TRUE(notRead.isEmpty());
    for (Section s : rows)
        EXPECT_TRUE(value(s)) << s.rawValue().toStdString();
}
