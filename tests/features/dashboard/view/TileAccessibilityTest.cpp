// Spoken label, value and hint of the dashboard tiles.

#include <gtest/gtest.h>

#include "DashboardScreenSupport.h"
#include "theme/Formatters.h"
#include "zones/TileAccessibility.h"

using namespace velnor;
using dashboard::DashboardZone;
using ui::SpokenFigures;
using ui::tileAccessibilityValue;

namespace {

// Owns one record of each kind for the cases to fill in. The thermal state sits in the CPU record,
// and power and the process count are plain numbers. Untouched defaults are cases in their own
// right, such as memory with a zero total.
struct Records {
    engine::CPUStats cpu = engine::CPUStats::empty();
    engine::MemoryStats memory;
    engine::NetworkStats network;
    // Starts with no volumes, which is spoken as no volume mounted rather than as 0 percent.
    engine::DiskStats disk = engine::DiskStats::empty();
    engine::BatteryStats battery;
    // Without a utilization set, the tile says it is unavailable, which is different from 0
    // percent.
    engine::GPUStats gpu;
    size_t processCount = 0;
    double watts = 0;

    // The result points into this object for the six records but copies the process count and the
    // watts. The Records must therefore outlive it, and setup has to run first, or later changes
    // to the two copied numbers would be missed.
    SpokenFigures figures() const {
        SpokenFigures f;
        f.cpu = &cpu;
        f.memory = &memory;
        f.network = &network;
        f.disk = &disk;
        f.battery = &battery;
        f.gpu = &gpu;
        f.processCount = processCount;
        f.powerWatts = watts;
        return f;
    }
};

// The three sizes are passed through as given and need not add up, which lets a case pair a zero
// total with free space.
engine::DiskVolume volume(uint64_t total, uint64_t used, uint64_t free) {
    return engine::DiskVolume{
        QStringLiteral("Root"), QStringLiteral("/"), total, used, free, false, false};
}

}  // namespace

TEST(TileAccessibility, SpokenValuePerZone) {
    const uint64_t gib = 1024ull * 1024 * 1024;
    // Setup and expectation are both functions, so each case fills its own fresh records and its
    // expected text is built only when the case runs.
    struct Case {
        const char* name;
        DashboardZone zone;
        std::function<void(Records&)> setup;
        std::function<QString()> expected;
    };
    // Percentages are cut off, not rounded, while watts are rounded to one decimal. 12.25 is exact
    // in binary, so it is a true tie and goes to the even digit, 12.2, where rounding half up
    // would give 12.3. Sizes and rates in the expected texts come from the theme's formatters, so
    // these cases fix the wording around the figures and not the number format itself.
    const std::vector<Case> cases = {
        {"cpu truncates toward zero", DashboardZone::cpu,
         [](Records& r) {
             // 0.123 + 0.05 = 0.173, or 17.3 percent, spoken as 17.
             r.cpu.user = 0.123;
             r.cpu.system = 0.05;
             r.cpu.nice = 0;
         },
         [] { return QStringLiteral("17 percent in use"); }},
        {"cpu counts nice time", DashboardZone::cpu,
         [](Records& r) {
             // 0.2 + 0.1 + 0.3 = 0.6. Leaving nice time out would give 30 percent.
             r.cpu.user = 0.2;
             r.cpu.system = 0.1;
             r.cpu.nice = 0.3;
         },
         [] { return QStringLiteral("60 percent in use"); }},
        {"memory with a zero total", DashboardZone::memory, [](Records&) {},
         [] {
             // A zero total must not lead to a division: the share is spoken as 0 and both sizes
             // are still named.
             return QStringLiteral("0 percent used, ") +
                    theme::formatBytes(quint64(0), velnor::theme::ByteUnits::decimal) +
                    QStringLiteral(" of ") +
                    theme::formatBytes(quint64(0), velnor::theme::ByteUnits::decimal);
         }},
        {"memory adds app, wired and compressed", DashboardZone::memory,
         [gib](Records& r) {
             // 4 + 2 + 1 = 7 GiB used of 16 is 43.75 percent, so 43 also shows that the share is
             // cut off; rounding would say 44.
             r.memory.totalBytes = 16 * gib;
             r.memory.appBytes = 4 * gib;
             r.memory.wiredBytes = 2 * gib;
             r.memory.compressedBytes = gib;
             r.memory.freeBytes = 9 * gib;
         },
         [gib] {
             return QStringLiteral("43 percent used, ") +
                    theme::formatBytes(quint64(7 * gib), velnor::theme::ByteUnits::decimal) +
                    QStringLiteral(" of ") +
                    theme::formatBytes(quint64(16 * gib), velnor::theme::ByteUnits::decimal);
         }},
        {"network rates", DashboardZone::network,
         [](Records& r) {
             // Two clearly different rates, so that swapping download and upload would show in the
             // text.
             r.network.downloadBytesPerSec = 1'500'000;
             r.network.uploadBytesPerSec = 2'000;
         },
         [] {
             return theme::formatRate(1'500'000, velnor::theme::ByteUnits::decimal) +
                    QStringLiteral(" down, ") +
                    theme::formatRate(2'000, velnor::theme::ByteUnits::decimal) +
                    QStringLiteral(" up");
         }},
        {"disk without a volume", DashboardZone::disk, [](Records&) {},
         [] { return QStringLiteral("no volume mounted"); }},
        {"disk reads the first volume only", DashboardZone::disk,
         [](Records& r) {
             // 876 of 1000 is 87.6 percent, cut to 87. The second volume is 1 percent full with
             // 990 bytes free, so reading it or adding the two up would change both figures.
             r.disk.volumes = {volume(1000, 876, 124), volume(1000, 10, 990)};
         },
         [] {
             return QStringLiteral("87 percent full, ") +
                    theme::formatBytes(quint64(124), velnor::theme::ByteUnits::decimal) +
                    QStringLiteral(" free");
         }},
        {"disk with a zero-sized first volume", DashboardZone::disk,
         [](Records& r) { r.disk.volumes = {volume(0, 0, 5000)}; },
         [] {
             // With no total to divide by the share is 0, yet the free space is still spoken as
             // reported.
             return QStringLiteral("0 percent full, ") +
                    theme::formatBytes(quint64(5000), velnor::theme::ByteUnits::decimal) +
                    QStringLiteral(" free");
         }},
        {"no battery", DashboardZone::battery,
         [](Records& r) { r.battery.state = engine::BatteryState::notInstalled; },
         [] { return QStringLiteral("no battery"); }},
        {"battery charging", DashboardZone::battery,
         [](Records& r) {
             // 99.9 percent is spoken as 99, so a battery just short of full is not announced as
             // 100.
             r.battery.level = 0.999;
             r.battery.state = engine::BatteryState::charging;
         },
         [] { return QStringLiteral("99 percent, charging"); }},
        {"battery state unknown", DashboardZone::battery,
         [](Records& r) {
             // An unknown state still speaks the level and only changes the word after it.
             r.battery.level = 0.5;
             r.battery.state = engine::BatteryState::unknown;
         },
         [] { return QStringLiteral("50 percent, unknown"); }},
        {"thermal fair speaks Fair", DashboardZone::thermal,
         [](Records& r) { r.cpu.thermalState = engine::ThermalLevel::fair; },
         [] { return QStringLiteral("Fair"); }},
        {"thermal serious", DashboardZone::thermal,
         [](Records& r) { r.cpu.thermalState = engine::ThermalLevel::serious; },
         [] { return QStringLiteral("Serious"); }},
        {"energy one decimal", DashboardZone::energy, [](Records& r) { r.watts = 12.34; },
         [] { return QStringLiteral("12.3 watts"); }},
        {"energy exact half", DashboardZone::energy, [](Records& r) { r.watts = 5.5; },
         [] { return QStringLiteral("5.5 watts"); }},
        {"energy rounds an exact half to even", DashboardZone::energy,
         [](Records& r) { r.watts = 12.25; }, [] { return QStringLiteral("12.2 watts"); }},
        {"gpu without utilization", DashboardZone::gpu, [](Records&) {},
         [] { return QStringLiteral("utilization unavailable"); }},
        {"gpu fully used", DashboardZone::gpu, [](Records& r) { r.gpu.utilization = 1.0; },
         [] { return QStringLiteral("100 percent utilization"); }},
        {"no processes", DashboardZone::processes, [](Records&) {},
         [] { return QStringLiteral("0 running"); }},
        {"many processes, no grouping", DashboardZone::processes,
         [](Records& r) { r.processCount = 12345; },
         [] { return QStringLiteral("12345 running"); }},
    };
    for (const Case& c : cases) {
        // Fresh records for each case keep one setup from leaking into the next.
        Records r;
        c.setup(r);
        // The units passed here must match those used in the expected texts, or the sizes would
        // differ.
        EXPECT_EQ(tileAccessibilityValue(c.zone, r.figures(), velnor::theme::ByteUnits::decimal),
                  c.expected())
            << c.name;
    }
}

// Labels are read from a running hub rather than from hand-filled records, so this also covers the
// step from sampler to spoken status. The hint needs only the zone.
TEST(TileAccessibility, LabelEndsWithTheZoneStatusAndHintNamesThePage) {
    test::DashboardRig rig;
    rig.samplers.network.isConnected = true;
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    rig.samplers.cpu = test::StaticSamplers::busyCPU(0.97);
    // The samplers are set before the start, so the hub's first figures already hold these values.
    rig.start();

    // The label joins the zone's name and its current status with a comma. A machine without a
    // battery is labelled Desktop here, although its spoken value is "no battery".
    EXPECT_EQ(ui::tileAccessibilityLabel(DashboardZone::network, *rig.hub), "Network, Connected");
    EXPECT_EQ(ui::tileAccessibilityLabel(DashboardZone::battery, *rig.hub), "Battery, Desktop");
    EXPECT_EQ(ui::tileAccessibilityLabel(DashboardZone::cpu, *rig.hub), "CPU, Critical");
    // No process table has been read: nobody asked for one.
    EXPECT_EQ(ui::tileAccessibilityLabel(DashboardZone::processes, *rig.hub),
              QStringLiteral("Processes, Sampling…"));
    // Read from the hub's current figures.
    EXPECT_EQ(
        tileAccessibilityValue(DashboardZone::cpu, *rig.hub, velnor::theme::ByteUnits::decimal),
        "97 percent in use");

    // Changing the sampler alone does not reach the hub; the pass after it takes the new reading,
    // and only then is the label expected to change.
    rig.samplers.network.isConnected = false;
    rig.pass();
    EXPECT_EQ(ui::tileAccessibilityLabel(DashboardZone::network, *rig.hub), "Network, Offline");

    // Covers all nine zones. Thermal and processes expect an empty hint, while the other seven
    // name the page they open.
    const std::vector<std::pair<DashboardZone, QString>> hints = {
        {DashboardZone::cpu, "Opens the CPU detail page"},
        {DashboardZone::memory, "Opens the Memory detail page"},
        {DashboardZone::network, "Opens the Network detail page"},
        {DashboardZone::disk, "Opens the Disk detail page"},
        {DashboardZone::battery, "Opens the Battery detail page"},
        {DashboardZone::energy, "Opens the Energy detail page"},
        {DashboardZone::gpu, "Opens the GPU detail page"},
        {DashboardZone::thermal, ""},
        {DashboardZone::processes, ""},
    };
    // The raw zone name is added to a failure because the hint alone would not tell the two empty
    // ones apart.
    for (const auto& [zone, hint] : hints)
        EXPECT_EQ(ui::tileAccessibilityHint(zone), hint) << dashboard::toRaw(zone).toStdString();
}
