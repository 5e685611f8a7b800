/*
 * Pins down how a set of machine readings becomes health levels, ring values, a list of graded
 * signals and one headline sentence. Most tests start from the calm inputs, change the few fields
 * they care about, build a HealthGrading from them and compare its answers with a table of
 * expected rows. The later tests take the inputs from a running SystemMonitor instead, driven by a
 * VirtualTime, so the stamps, smoothing and refresh passes of the hub take part as well. There the
 * order matters: the samplers are prepared, the hub is started, time is advanced, and only then
 * are fresh inputs taken and graded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "engine/CPUMonitor.h"
#include "engine/SystemMonitor.h"
#include "platform/UserDefaults.h"
#include "support/FakeKernelStats.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/HealthGrading.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

using namespace velnor::theme;
using velnor::engine::BatteryState;
using velnor::engine::MemoryPressure;
using velnor::engine::ProcessRecord;
using velnor::engine::ThermalLevel;
using velnor::test::StaticSamplers;
using velnor::test::VirtualTime;
using namespace std::chrono_literals;

namespace {

// The unsigned 64-bit literal keeps products such as 16 * kGiB, about 17.2 billion, out of int
// arithmetic, where they would overflow.
constexpr uint64_t kGiB = 1ull << 30;

// A calm machine with a battery: every signal nominal, nothing absent except graphics.
HealthInputs calm() {
    // Fields not set here keep their defaults, and the tables below depend on that: no time over
    // the threshold, no graphics figure, no battery health and no process list. Setting one of
    // them here would change the expected signals or sentences of many rows.
    HealthInputs in;
    in.smoothedCPU = 0.2;
    in.thermalState = ThermalLevel::nominal;
    // Used memory is the sum of the app, wired and compressed parts over this total: (4 + 2 + 2) /
    // 16 = 0.5, well under the 0.85 where the grade begins to rise.
    in.memory.totalBytes = 16 * kGiB;
    in.memory.appBytes = 4 * kGiB;
    in.memory.wiredBytes = 2 * kGiB;
    in.memory.compressedBytes = 2 * kGiB;  // 0.5 used
    // The total comes first, then the used bytes, so this volume is half full.
    in.firstVolume = HealthInputs::Volume{1000, 500};
    in.battery.state = BatteryState::discharging;
    // With no health figure, the charge is what the battery is graded by and what its ring shows.
    in.battery.level = 0.8;
    in.networkConnected = true;
    // Process shares are fractions of the whole machine, so this count turns them into processors:
    // a share of 0.2 on 8 is 1.6 processors.
    in.processorCount = 8;
    return in;
}

// Used memory of exactly `fraction` of a 1000-byte machine.
void setUsedMemory(HealthInputs& in, uint64_t usedOfThousand) {
    // A total of 1000 lets a caller write the fraction as an integer: 970 gives 970 / 1000 = 0.97,
    // the same double as the literal, so threshold cases are not blurred by rounding. The wired
    // and compressed parts are zeroed because they would otherwise still be added to the sum. The
    // memory pressure is left as it was.
    in.memory.totalBytes = 1000;
    in.memory.appBytes = usedOfThousand;
    in.memory.wiredBytes = 0;
    in.memory.compressedBytes = 0;
}

// Sets both halves of the load rule, the smoothed value and how long the load has lasted. The time
// is given in milliseconds so that 30'001 can stand just past the 30-second limit as 30.001 s; a
// negative value stands for a stamp that lies ahead of the clock.
void overThresholdFor(HealthInputs& in, double smoothed, qint64 elapsedMs) {
    in.smoothedCPU = smoothed;
    in.secondsOverThreshold = double(elapsedMs) / 1000.0;
}

// Gives failure messages a readable level instead of a bare number.
const char* name(HealthLevel l) {
    switch (l) {
        case HealthLevel::nominal:
            return "nominal";
        case HealthLevel::watch:
            return "watch";
        case HealthLevel::warn:
            return "warn";
    }
    // Reached only by a value outside the three enumerators. The switch has no default, so a
    // compiler can warn when a new level is added without a name.
    return "?";
}

}  // namespace

namespace velnor::theme {
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to sit in the
// namespace of the types they print, not in the unnamed one above.
void PrintTo(HealthLevel l, std::ostream* os) {
    *os << name(l);
}
// Prints a signal as id and level, for example memory:warn, which keeps a mismatch between two
// signal vectors readable.
void PrintTo(const HealthSignal& s, std::ostream* os) {
    *os << s.id.toStdString() << ":" << name(s.level);
}
}  // namespace velnor::theme

TEST(HealthGrading, MemoryLevelComparesStrictly) {
    struct Case {
        MemoryPressure pressure;
        double used;
        HealthLevel expected;
    };
    // The limits themselves belong to the milder level, hence the pairs 0.85 and 0.8501, 0.95 and
    // 0.951. NaN compares false with any limit, so with normal pressure it ends as nominal.
    const Case cases[] = {
        {MemoryPressure::normal, 0.5, HealthLevel::nominal},
        {MemoryPressure::normal, 0.85, HealthLevel::nominal},
        {MemoryPressure::normal, 0.8501, HealthLevel::watch},
        {MemoryPressure::normal, 0.95, HealthLevel::watch},
        {MemoryPressure::normal, 0.951, HealthLevel::warn},
        {MemoryPressure::normal, 1.3, HealthLevel::warn},  // unclamped
        {MemoryPressure::warning, 0.1, HealthLevel::watch},
        {MemoryPressure::urgent, 0.1, HealthLevel::watch},
        {MemoryPressure::urgent, 0.96, HealthLevel::warn},
        {MemoryPressure::critical, 0.1, HealthLevel::warn},
        {MemoryPressure::normal, std::nan(""), HealthLevel::nominal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memoryHealthLevel(c.pressure, c.used), c.expected)
            << velnor::engine::toRaw(c.pressure).toStdString() << " at " << c.used;
}

// The worse level is given once as the first argument and twice as another position or pair, so a
// version that merely returned one of its arguments would fail.
TEST(HealthGrading, WorseIsTheLaterLevel) {
    EXPECT_EQ(worse(HealthLevel::nominal, HealthLevel::warn), HealthLevel::warn);
    EXPECT_EQ(worse(HealthLevel::warn, HealthLevel::watch), HealthLevel::warn);
    EXPECT_EQ(worse(HealthLevel::watch, HealthLevel::nominal), HealthLevel::watch);
}

// Sustained load counts only after more than 30 s, judged by the smoothed value, and heat adds
// its own grade and a floor under the ring.
TEST(HealthGrading, LoadLevelAndRing) {
    // Each row changes a fresh copy of the calm inputs and states both results of the load: its
    // level and the value its ring draws.
    struct Case {
        const char* what;
        std::function<void(HealthInputs&)> set;
        HealthLevel level;
        double ring;
    };
    // A sustained load above 0.9 is warn and one above 0.75 is watch, but only once the time is
    // above 30 s; all three limits are strict. The ring ignores the time and shows the load held
    // between 0 and 1, so 0.95 after 20 s already draws 0.95 while the level is still nominal.
    const Case cases[] = {
        {"0.95 for 20 s", [](auto& in) { overThresholdFor(in, 0.95, 20'000); },
         HealthLevel::nominal, 0.95},
        {"0.95 for exactly 30 s", [](auto& in) { overThresholdFor(in, 0.95, 30'000); },
         HealthLevel::nominal, 0.95},
        {"0.95 for 30.001 s", [](auto& in) { overThresholdFor(in, 0.95, 30'001); },
         HealthLevel::warn, 0.95},
        {"0.95 for 31 s", [](auto& in) { overThresholdFor(in, 0.95, 31'000); }, HealthLevel::warn,
         0.95},
        {"exactly 0.9 for 31 s", [](auto& in) { overThresholdFor(in, 0.9, 31'000); },
         HealthLevel::watch, 0.9},
        {"0.8 for 31 s", [](auto& in) { overThresholdFor(in, 0.8, 31'000); }, HealthLevel::watch,
         0.8},
        {"exactly 0.75 for 31 s", [](auto& in) { overThresholdFor(in, 0.75, 31'000); },
         HealthLevel::nominal, 0.75},
        {"stamp in the future", [](auto& in) { overThresholdFor(in, 0.95, -60'000); },
         HealthLevel::nominal, 0.95},
        {"no stamp at 1.0", [](auto& in) { in.smoothedCPU = 1.0; }, HealthLevel::nominal, 1.0},
        {"above 1 is clamped", [](auto& in) { in.smoothedCPU = 1.7; }, HealthLevel::nominal, 1.0},
        {"negative is clamped", [](auto& in) { in.smoothedCPU = -0.2; }, HealthLevel::nominal, 0},
        {"NaN counts as 0",
         [](auto& in) { overThresholdFor(in, std::numeric_limits<double>::quiet_NaN(), 60'000); },
         HealthLevel::nominal, 0},
        {"critical heat, idle",
         [](auto& in) {
             // The ring takes the larger of the load and a floor set by the heat. With critical
             // heat the floor is 0.9, so a load of 0.05 draws 0.9, and the heat alone makes the
             // level warn without any sustained load.
             in.smoothedCPU = 0.05;
             in.thermalState = ThermalLevel::critical;
         },
         HealthLevel::warn, 0.9},
        {"serious heat, idle",
         [](auto& in) {
             // Serious heat has a floor of 0.65 and grades watch by itself.
             in.smoothedCPU = 0.05;
             in.thermalState = ThermalLevel::serious;
         },
         HealthLevel::watch, 0.65},
        {"fair heat, idle",
         [](auto& in) {
             // Fair heat lifts the ring to 0.3 but leaves the level nominal, so a ring above the
             // actual load does not imply a raised grade.
             in.smoothedCPU = 0.05;
             in.thermalState = ThermalLevel::fair;
         },
         HealthLevel::nominal, 0.3},
        {"fair heat under load above the floor",
         [](auto& in) {
             // The floor is a minimum and not an addition: max(0.5, 0.3) stays 0.5.
             in.smoothedCPU = 0.5;
             in.thermalState = ThermalLevel::fair;
         },
         HealthLevel::nominal, 0.5},
        {"serious heat and sustained 0.95: the worse wins",
         [](auto& in) {
             // The load gives warn and the heat gives watch, and the level is the worse of the
             // two. The ring is max(0.95, 0.65) = 0.95.
             overThresholdFor(in, 0.95, 40'000);
             in.thermalState = ThermalLevel::serious;
         },
         HealthLevel::warn, 0.95},
    };
    for (const Case& c : cases) {
        // Starting from calm inputs in every pass keeps one row's changes from leaking into the
        // next.
        HealthInputs in = calm();
        c.set(in);
        const HealthGrading g(in);
        EXPECT_EQ(g.cpuLevel(), c.level) << c.what;
        EXPECT_DOUBLE_EQ(g.cpuValue(), c.ring) << c.what;
    }
}

// A health figure, when there is one, decides both the level and the ring, and the charge is then
// ignored: below 0.6 is warn, below 0.8 is watch. Without it the charge decides, with warn below
// 0.1 and watch below 0.2, except while charging, which is nominal however low the charge is.
TEST(HealthGrading, BatteryLevelAndRing) {
    struct Case {
        const char* what;
        BatteryState state;
        double level;
        std::optional<double> health;
        HealthLevel expected;
        double ring;
    };
    // Rows with a health figure pair it with a charge that would lead to another result, such as
    // health 0.59 at full charge or 0.8 at a charge of 0.05, so reading the wrong figure fails the
    // row. The limits are strict: exactly 0.6 is watch, and a charge of exactly 0.2 is nominal.
    const Case cases[] = {
        {"health 0.59 on a full charge", BatteryState::full, 1.0, 0.59, HealthLevel::warn, 0.59},
        {"health exactly 0.6", BatteryState::discharging, 1.0, 0.6, HealthLevel::watch, 0.6},
        {"health 0.79", BatteryState::charging, 0.05, 0.79, HealthLevel::watch, 0.79},
        {"health exactly 0.8 at 5 %", BatteryState::discharging, 0.05, 0.8, HealthLevel::nominal,
         0.8},
        {"health above 1 is clamped", BatteryState::discharging, 0.5, 1.04, HealthLevel::nominal,
         1.0},
        {"no health, charging at 5 %", BatteryState::charging, 0.05, std::nullopt,
         HealthLevel::nominal, 0.05},
        {"no health, full at 0.15", BatteryState::full, 0.15, std::nullopt, HealthLevel::watch,
         0.15},
        {"no health, discharging at 0.09", BatteryState::discharging, 0.09, std::nullopt,
         HealthLevel::warn, 0.09},
        {"no health, discharging at exactly 0.1", BatteryState::discharging, 0.1, std::nullopt,
         HealthLevel::watch, 0.1},
        {"no health, unknown state at exactly 0.2", BatteryState::unknown, 0.2, std::nullopt,
         HealthLevel::nominal, 0.2},
    };
    for (const Case& c : cases) {
        HealthInputs in = calm();
        in.battery.state = c.state;
        in.battery.level = c.level;
        in.battery.healthPercent = c.health;
        const HealthGrading g(in);
        EXPECT_EQ(g.batteryLevel(), c.expected) << c.what;
        EXPECT_DOUBLE_EQ(g.batteryValue(), c.ring) << c.what;
    }
}

// Storage and graphics share the strict limits of 0.85 and 0.95 that the memory fraction uses.
TEST(HealthGrading, StorageAndGraphicsLevels) {
    struct Case {
        std::optional<HealthInputs::Volume> volume;
        HealthLevel expected;
        double used;
    };
    // No volume and a volume with a total of zero both count as nothing used. The row with 0 total
    // and 500 used shows that the total decides this, so no division by zero can reach the grade.
    const Case storage[] = {
        {std::nullopt, HealthLevel::nominal, 0},
        {HealthInputs::Volume{0, 0}, HealthLevel::nominal, 0},
        {HealthInputs::Volume{0, 500}, HealthLevel::nominal, 0},
        {HealthInputs::Volume{1000, 850}, HealthLevel::nominal, 0.85},
        {HealthInputs::Volume{1000, 851}, HealthLevel::watch, 0.851},
        {HealthInputs::Volume{1000, 950}, HealthLevel::watch, 0.95},
        {HealthInputs::Volume{1000, 951}, HealthLevel::warn, 0.951},
    };
    for (const Case& c : storage) {
        HealthInputs in = calm();
        in.firstVolume = c.volume;
        const HealthGrading g(in);
        EXPECT_EQ(g.storageLevel(), c.expected) << c.used;
        EXPECT_DOUBLE_EQ(g.usedStorage(), c.used);
    }

    // An absent figure yields no level at all rather than nominal, which is what keeps graphics
    // out of the signal list on a machine that reports none.
    const std::pair<std::optional<double>, std::optional<HealthLevel>> gpu[] = {
        {std::nullopt, std::nullopt}, {0.85, HealthLevel::nominal}, {0.9, HealthLevel::watch},
        {0.95, HealthLevel::watch},   {0.96, HealthLevel::warn},
    };
    for (const auto& [utilization, expected] : gpu) {
        HealthInputs in = calm();
        in.gpuUtilization = utilization;
        // The -1 is only for the failure message, where it marks the row without a figure.
        EXPECT_EQ(HealthGrading(in).gpuLevel(), expected) << utilization.value_or(-1);
    }
}

// Level and ring come from the same fraction but treat it differently: the level uses it as it is,
// the ring holds it to 1 at most.
TEST(HealthGrading, MemoryRingAndZeroTotal) {
    HealthInputs in = calm();
    setUsedMemory(in, 970);
    EXPECT_DOUBLE_EQ(HealthGrading(in).memoryValue(), 0.97);
    EXPECT_EQ(HealthGrading(in).memoryLevel(), HealthLevel::warn);

    // More in use than the total (a racing read) grades unclamped but draws a full ring.
    in.memory.appBytes = 1200;
    EXPECT_DOUBLE_EQ(HealthGrading(in).memoryValue(), 1.0);
    EXPECT_EQ(HealthGrading(in).memoryLevel(), HealthLevel::warn);

    // A zero total reads as nothing used rather than a division by zero.
    in.memory = {};
    in.memory.appBytes = 5000;
    // 5000 bytes in use with a total of zero would be infinite if divided; the fraction is taken
    // as 0, so the memory adds nothing to the headline either.
    const HealthGrading empty(in);
    EXPECT_EQ(empty.memoryValue(), 0);
    EXPECT_EQ(empty.memoryLevel(), HealthLevel::nominal);
    EXPECT_EQ(empty.summary(), QStringLiteral("All clear."));
}

TEST(HealthGrading, MetricsWithAndWithoutBattery) {
    HealthInputs in = calm();
    // The health of 0.7 differs from the charge of 0.8 left by the calm inputs, so the third ring
    // shows which of the two it draws.
    in.battery.healthPercent = 0.7;
    // 900 of 1000 is above 0.85 and so graded watch, which the second half needs in order to tell
    // a graded storage ring from a calm default.
    in.firstVolume = HealthInputs::Volume{1000, 900};
    {
        // The order of the three metrics is fixed, load, memory, then battery or storage, and
        // other tests index into it.
        const auto m = HealthGrading(in).metrics();
        ASSERT_EQ(m.size(), 3u);
        EXPECT_EQ(m[0].id, "load");
        EXPECT_EQ(m[0].label, "System Load");
        EXPECT_EQ(m[0].colorKey, "cpu");
        EXPECT_EQ(m[0].direction, MetricDirection::higherIsWorse);
        EXPECT_EQ(m[1].id, "memory");
        EXPECT_EQ(m[1].label, "Memory Load");
        EXPECT_EQ(m[1].colorKey, "memory");
        EXPECT_DOUBLE_EQ(m[1].value, 0.5);
        EXPECT_EQ(m[2].id, "battery");
        EXPECT_EQ(m[2].label, "Battery Health");
        EXPECT_EQ(m[2].colorKey, "battery");
        EXPECT_DOUBLE_EQ(m[2].value, 0.7);
        EXPECT_EQ(m[2].level, HealthLevel::watch);
        // Battery health is the one ring that gets worse as it falls; the storage ring that
        // replaces it below runs the other way.
        EXPECT_EQ(m[2].direction, MetricDirection::higherIsBetter);
    }

    // No battery: the third ring is the used storage, graded as storage; no battery signal, and
    // the storage signal is there once.
    in.battery.state = BatteryState::notInstalled;
    // The inputs still hold a health of 0.7, which would be watch, yet the battery level is
    // expected to be nominal: a battery that is not installed is not graded by figures left
    // behind.
    const HealthGrading g(in);
    const auto m = g.metrics();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2].id, "storage");
    EXPECT_EQ(m[2].label, "Storage");
    EXPECT_EQ(m[2].colorKey, "disk");
    EXPECT_DOUBLE_EQ(m[2].value, 0.9);
    EXPECT_EQ(m[2].level, HealthLevel::watch);
    EXPECT_EQ(m[2].direction, MetricDirection::higherIsWorse);
    EXPECT_EQ(g.batteryLevel(), HealthLevel::nominal);
    // Comparing whole vectors checks the order, the levels and the absence of further entries at
    // once. Graphics has no figure and the network is connected, so neither appears.
    const std::vector<HealthSignal> expected{{"load", HealthLevel::nominal},
                                             {"memory", HealthLevel::nominal},
                                             {"storage", HealthLevel::watch}};
    EXPECT_EQ(g.gradedSignals(), expected);

    // No battery and no volume either: an empty storage ring, graded calm.
    in.firstVolume.reset();
    // A missing volume still leaves three metrics, so index 2 stays valid.
    EXPECT_EQ(HealthGrading(in).metrics()[2].value, 0);
    EXPECT_EQ(HealthGrading(in).summary(), QStringLiteral("All clear."));
}

// Each metric carries a colour key, cpu and battery for the two checked here, and given a theme
// service it takes the colour that the service returns for that key.
TEST(HealthGrading, MetricColoursComeFromTheTheme) {
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    VirtualTime time;
    ThemeService theme(defaults, shared, time, time);
    const auto m = HealthGrading(calm()).metrics(&theme);
    EXPECT_EQ(m[0].color, theme.color(QStringLiteral("cpu")));
    EXPECT_EQ(m[2].color, theme.color(QStringLiteral("battery")));
}

// Hub states to signals and the headline sentence. Unless a row says otherwise, every other
// resource is calm.
TEST(HealthGrading, SignalsAndSummary) {
    using L = HealthLevel;
    // The expected signals are compared in order: load, memory, battery, storage, then gpu and
    // network when they apply. The summary must agree with them, so a row covers both steps,
    // grading and wording.
    struct Case {
        const char* what;
        std::function<void(HealthInputs&)> set;
        std::vector<HealthSignal> expectedSignals;
        QString summary;
    };
    // The headline follows from the count of raised levels. With several warns it is the general
    // sentence for multiple areas; with one warn it is that signal's fixed headline, whatever is
    // on watch. Without a warn, several watches give the sentence about a few areas, a single
    // watch gives its own detail text, and none gives all clear.
    const Case cases[] = {
        {"calm",
         [](auto&) {},
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::nominal}},
         "All clear."},
        {"storage 0.97 and memory 0.96",
         [](auto& in) {
             // 0.97 and 0.96 both exceed 0.95, so two warns are counted and neither resource is
             // named.
             in.firstVolume = HealthInputs::Volume{1000, 970};
             setUsedMemory(in, 960);
         },
         {{"load", L::nominal}, {"memory", L::warn}, {"battery", L::nominal}, {"storage", L::warn}},
         "Multiple areas need attention."},
        {"network offline",
         [](auto& in) { in.networkConnected = false; },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::nominal},
          {"network", L::watch}},
         "Network is offline."},
        {"network offline and storage 0.9",
         [](auto& in) {
             // An offline network is never more than a watch in these rows, so together with
             // storage at 0.9 there are two watches and no warn.
             in.networkConnected = false;
             in.firstVolume = HealthInputs::Volume{1000, 900};
         },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::watch},
          {"network", L::watch}},
         "A few areas to watch."},
        {"one warn outranks watches",
         [](auto& in) {
             // Graphics at 0.9 and the offline network are two watches, and the charge of 0.05 is
             // the only warn. If all raised signals were counted together, the sentence would
             // speak of several areas instead of the battery.
             in.networkConnected = false;
             in.gpuUtilization = 0.9;
             in.battery.level = 0.05;
         },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::warn},
          {"storage", L::nominal},
          {"gpu", L::watch},
          {"network", L::watch}},
         "Battery is critically low."},
        {"memory 0.97 alone",
         [](auto& in) { setUsedMemory(in, 970); },
         {{"load", L::nominal},
          {"memory", L::warn},
          {"battery", L::nominal},
          {"storage", L::nominal}},
         "Memory is under pressure."},
        {"heavy load",
         [](auto& in) { overThresholdFor(in, 0.95, 31'000); },
         {{"load", L::warn},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::nominal}},
         "Heavy system load."},
        {"storage 0.96",
         [](auto& in) {
             // 0.96 is just past the warn limit, so storage gets its warn headline; the row with
             // 900 below stays on watch and gets the milder detail text.
             in.firstVolume = HealthInputs::Volume{1000, 960};
         },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::warn}},
         "Storage is nearly full."},
        {"graphics maxed",
         [](auto& in) { in.gpuUtilization = 0.99; },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::nominal},
          {"gpu", L::warn}},
         "GPU is maxed out."},
        {"graphics busy",
         [](auto& in) { in.gpuUtilization = 0.9; },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::nominal},
          {"gpu", L::watch}},
         "Sustained GPU activity."},
        {"battery low",
         [](auto& in) { in.battery.level = 0.15; },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::watch},
          {"storage", L::nominal}},
         "Battery is running low."},
        {"storage filling",
         [](auto& in) {
             in.firstVolume = HealthInputs::Volume{1000, 900};
         },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::nominal},
          {"storage", L::watch}},
         "Storage is filling up."},
        {"memory pressure, no processes",
         [](auto& in) { in.memory.pressure = MemoryPressure::warning; },
         {{"load", L::nominal},
          {"memory", L::watch},
          {"battery", L::nominal},
          {"storage", L::nominal}},
         "Memory is getting tight."},
        // A battery graded by its health speaks of its health, not of its charge.
        {"health 0.55 while charging",
         [](auto& in) {
             // Charging at a full charge would be nominal by the charge alone. The health of 0.55
             // is below 0.6 and takes over the level, and the sentence has to name the same cause.
             in.battery.state = BatteryState::charging;
             in.battery.level = 1.0;
             in.battery.healthPercent = 0.55;
         },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::warn},
          {"storage", L::nominal}},
         "Battery health is poor."},
        {"no health reading, charge 0.05",
         [](auto& in) { in.battery.level = 0.05; },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::warn},
          {"storage", L::nominal}},
         "Battery is critically low."},
        {"health 0.7, charge full",
         [](auto& in) {
             // A charge of 0.95 gives no reason for concern, so the watch can come only from the
             // health of 0.7, which lies between 0.6 and 0.8.
             in.battery.level = 0.95;
             in.battery.healthPercent = 0.7;
         },
         {{"load", L::nominal},
          {"memory", L::nominal},
          {"battery", L::watch},
          {"storage", L::nominal}},
         "Battery health is declining."},
        {"health 0.5 beside a second warn",
         [](auto& in) {
             // The special wording for poor health applies only when the battery is the single
             // warn. Beside memory at 0.96 the general sentence wins.
             in.battery.healthPercent = 0.5;
             setUsedMemory(in, 960);
         },
         {{"load", L::nominal}, {"memory", L::warn}, {"battery", L::warn}, {"storage", L::nominal}},
         "Multiple areas need attention."},
        {"no battery, no volume, everything absent",
         [](auto& in) {
             // Taking the battery away removes its signal, but taking the volume away does not
             // remove storage: it stays in the list as nominal.
             in.battery.state = BatteryState::notInstalled;
             in.firstVolume.reset();
         },
         {{"load", L::nominal}, {"memory", L::nominal}, {"storage", L::nominal}},
         "All clear."},
    };
    for (const Case& c : cases) {
        HealthInputs in = calm();
        c.set(in);
        const HealthGrading g(in);
        EXPECT_EQ(g.gradedSignals(), c.expectedSignals) << c.what;
        EXPECT_EQ(g.summary(), c.summary) << c.what;
    }
}

// The headline can be asked for by id without any inputs, so for the battery it gives the charge
// wording; choosing the health wording needs the readings. An id it does not know, fan here, gets
// a general sentence.
TEST(HealthGrading, FixedTexts) {
    const std::pair<const char*, const char*> headlines[] = {
        {"load", "Heavy system load."},
        {"memory", "Memory is under pressure."},
        {"battery", "Battery is critically low."},
        {"storage", "Storage is nearly full."},
        {"gpu", "GPU is maxed out."},
        {"network", "Network is offline."},
        {"fan", "Something needs attention."},
    };
    for (const auto& [id, text] : headlines)
        EXPECT_EQ(HealthGrading::headline(QString::fromUtf8(id)), QString::fromUtf8(text)) << id;
    // The detail text has a fallback of its own for unknown ids, milder than that of the headline
    // because it belongs to the watch level.
    EXPECT_EQ(HealthGrading(calm()).detail(QStringLiteral("fan")),
              QStringLiteral("Something to keep an eye on."));
}

// The busiest process names the load when it takes more than one and a half processors.
TEST(HealthGrading, LoadDetailNamesTheBusiestProcess) {
    // The share is multiplied by the processor count and must exceed 1.5: 0.2 * 8 = 1.6 names the
    // process, 0.18 * 8 = 1.44 does not, and 0.75 * 2 = 1.5 is exactly on the limit and does not.
    struct Case {
        double cpuPercent;
        double processors;
        const char* expected;
    };
    const Case cases[] = {
        {0.2, 8, "Compiler is driving the CPU."},  // 1.6 processors
        {0.18, 8, "Sustained system load."},       // 1.44
        {0.75, 2, "Sustained system load."},       // exactly 1.5
        {0.76, 2, "Compiler is driving the CPU."},
    };
    for (const Case& c : cases) {
        HealthInputs in = calm();
        // 0.8 for 31 s is a watch. A load above 0.9 would be a warn, and the summary would then
        // show the fixed headline instead of the detail text under test.
        overThresholdFor(in, 0.8, 31'000);
        in.processorCount = c.processors;
        // Only the first entry counts, even when a later one is busier.
        const std::vector<ProcessRecord> procs{
            StaticSamplers::process(1, QStringLiteral("Compiler"), c.cpuPercent, 10),
            StaticSamplers::process(2, QStringLiteral("Other"), 0.9, 10)};
        // The second process takes 0.9 of the machine, 7.2 of 8 processors, yet is never named.
        // The grading relies on the list arriving with the busiest process first and does not
        // search it.
        in.processes = procs;
        EXPECT_EQ(HealthGrading(in).summary(), QString::fromUtf8(c.expected))
            << c.cpuPercent << " on " << c.processors;
    }
    // With no process list the same watch falls back to the general sentence.
    HealthInputs in = calm();
    overThresholdFor(in, 0.8, 31'000);
    EXPECT_EQ(HealthGrading(in).summary(), QStringLiteral("Sustained system load."));
}

// The largest footprint names the memory shortage when it holds more than 15 % of memory; on a
// tie the earlier process in the table wins.
TEST(HealthGrading, MemoryDetailNamesTheLargestFootprint) {
    // Unlike the load, the memory detail searches the whole list for the largest footprint, so it
    // does not depend on how the table is sorted.
    struct Case {
        const char* what;
        uint64_t total;
        std::vector<std::pair<QString, uint64_t>> footprints;
        QString expected;
    };
    // The share must be above 0.15 of the total: 150 of 1000 is exactly on the limit and stays
    // unnamed, 151 is named. With a total of zero the divisor becomes 1, so a footprint of 1 byte
    // counts as a share of 1.
    const Case cases[] = {
        {"largest is later",
         1000,
         {{"Small", 100}, {"Big", 400}, {"Mid", 300}},
         QStringLiteral("Memory is tight \u2014 Big is using a lot.")},
        {"tie keeps the earlier",
         1000,
         {{"Small", 10}, {"First", 400}, {"Second", 400}},
         QStringLiteral("Memory is tight \u2014 First is using a lot.")},
        {"exactly 15 %", 1000, {{"Edge", 150}}, QStringLiteral("Memory is getting tight.")},
        {"just above 15 %",
         1000,
         {{"Edge", 151}},
         QStringLiteral("Memory is tight \u2014 Edge is using a lot.")},
        {"zero total divides by 1",
         0,
         {{"Any", 1}},
         QStringLiteral("Memory is tight \u2014 Any is using a lot.")},
        {"no processes", 1000, {}, QStringLiteral("Memory is getting tight.")},
    };
    for (const Case& c : cases) {
        HealthInputs in = calm();
        in.memory = {};
        // The memory was cleared first, so no bytes are in use and only the pressure set next
        // speaks for a shortage.
        in.memory.totalBytes = c.total;
        in.memory.pressure = MemoryPressure::warning;
        std::vector<ProcessRecord> procs;
        // Process ids rise in table order, so in the tie row the earlier entry is also the one
        // with the lower id.
        int pid = 1;
        for (const auto& [name, footprint] : c.footprints)
            procs.push_back(StaticSamplers::process(pid++, name, 0.01, footprint));
        in.processes = procs;
        EXPECT_EQ(HealthGrading(in).detail(QStringLiteral("memory")), c.expected) << c.what;
    }
    // The dash is an em dash with a space on each side.
    HealthInputs in = calm();
    // Urgent pressure with half the memory used is a watch, which makes the summary take the
    // detail text. The single process holds the full 16 GiB, far above the 15 % share.
    in.memory.pressure = MemoryPressure::urgent;
    const std::vector<ProcessRecord> procs{
        StaticSamplers::process(1, QStringLiteral("X"), 0, in.memory.totalBytes)};
    in.processes = procs;
    // Comparing UTF-8 bytes fixes the exact character, so a hyphen or an en dash that looks alike
    // in a failure message would still fail.
    EXPECT_EQ(HealthGrading(in).summary().toUtf8(),
              QByteArray("Memory is tight \xE2\x80\x94 X is using a lot."));
}

// The level is looked at before the value: warn and watch have fixed colours of the palette
// whatever the metric is, and only a nominal metric looks further.
TEST(HealthGrading, WellnessColourByLevel) {
    const ThemePalette& palette = ThemePalette::tide();
    // Builds a metric by hand, so level and value can be combined in ways the grading itself would
    // not produce. Fields not set keep their defaults, which count as read; a metric that is not
    // read would come out grey.
    auto metric = [](const char* id, double value, HealthLevel level) {
        HealthMetric m;
        m.id = QString::fromUtf8(id);
        m.value = value;
        m.level = level;
        return m;
    };
    EXPECT_EQ(wellnessColor(metric("memory", 0.97, HealthLevel::warn), palette),
              ColorPair(0xFF566A, 0xFF6B7C));
    EXPECT_EQ(wellnessColor(metric("battery", 0.7, HealthLevel::watch), palette),
              ColorPair(0xF5B23C, 0xF7BE55));
    // A nominal battery has its own fixed colour. On the load ramp a healthy 0.9 would look like a
    // high load.
    EXPECT_EQ(wellnessColor(metric("battery", 0.9, HealthLevel::nominal), palette),
              ColorPair(0x5BC79A, 0x5FD0A2));
    // A calm ring follows the palette's load ramp: the accent when low, the load colour when high.
    EXPECT_EQ(wellnessColor(metric("load", 0.2, HealthLevel::nominal), palette), palette.accent());
    // Storage at 0.96 would be graded warn, but it is marked nominal here to reach the top of the
    // ramp and show that it ends in the load colour.
    EXPECT_EQ(wellnessColor(metric("storage", 0.96, HealthLevel::nominal), palette),
              palette.loadPair());
    EXPECT_EQ(wellnessColor(metric("memory", 0.8, HealthLevel::nominal), palette),
              palette.loadColor(0.8));
}

// The hub's own over-threshold stamp and the injected clock drive the load grade: a processor
// kept busy grades calm until more than 30 s have passed since the first busy pass, also when
// it was busy from the first measured pass. Meanwhile the headline says what the other figures
// say (a nearly full disk here) and does not wait for the load.
TEST(HealthGrading, SustainedLoadFromTheHubOnVirtualTime) {
    // One VirtualTime is passed for all three time arguments of the hub, so the clock behind the
    // stamp and the timer behind the passes move together when it is advanced.
    VirtualTime time;
    StaticSamplers samplers;
    samplers.cpu = StaticSamplers::busyCPU(1.0);
    // Used and free are changed together so that they still add up to 1000. At 0.97 the disk is a
    // warn from the first pass, which gives the headline something to say while the load is still
    // waiting.
    samplers.disk.volumes.front().usedBytes = 970;
    samplers.disk.volumes.front().freeBytes = 30;
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    hub.start();
    // The start makes a pass at once, and the busy reading in it sets the stamp at time zero. The
    // counts of 30 and 31 s below are measured from there.
    ASSERT_TRUE(hub.cpuOverThresholdSince());

    // Takes new inputs from the hub on each call; a grading built earlier would keep showing the
    // readings it was built from.
    auto grade = [&] { return HealthGrading(HealthInputs::from(hub, time)); };
    // The static sampler reports a load in its very first reading, so the inputs count as measured
    // without a second pass.
    EXPECT_TRUE(HealthInputs::from(hub, time).measured);
    EXPECT_EQ(grade().cpuLevel(), HealthLevel::nominal);
    EXPECT_EQ(grade().summary(), QStringLiteral("Storage is nearly full."));
    time.advance(30s);  // 30 passes later: exactly 30 s since the stamp
    // The smoothed load is already above the warn limit here, so only the elapsed time, exactly 30
    // s and not more, holds the grade at nominal.
    EXPECT_GT(hub.smoothedCPU(), 0.9);
    EXPECT_EQ(grade().cpuLevel(), HealthLevel::nominal);
    EXPECT_EQ(grade().summary(), QStringLiteral("Storage is nearly full."));
    // At 31 s the load becomes a warn next to the one for storage, and two warns switch the
    // headline to the general sentence.
    time.advance(1s);
    EXPECT_EQ(grade().cpuLevel(), HealthLevel::warn);
    EXPECT_EQ(grade().summary(), QStringLiteral("Multiple areas need attention."));

    // The load drops: the hub clears its stamp and the grade is calm at once, though the
    // smoothed value is still high.
    samplers.cpu = StaticSamplers::busyCPU(0.5);
    // The hub keeps reading the samplers after it was made, so this pass sees the new load of 0.5
    // and clears the stamp. The smoothed value is still above 0.75, so a grade judged by it alone
    // would remain raised.
    time.advance(1s);
    EXPECT_FALSE(hub.cpuOverThresholdSince());
    EXPECT_GT(hub.smoothedCPU(), 0.75);
    EXPECT_EQ(grade().cpuLevel(), HealthLevel::nominal);
}

// Sustained load is timed on the continuous clock: a wall clock set back does not hold the alert
// off for the hour it went back, and one set forward does not raise it at once. The stamp the hub
// publishes is the continuous clock's reading at the first busy pass.
TEST(HealthGrading, SustainedLoadCountsRealTimeAcrossAWallClockChange) {
    // An hour in either direction is far more than the 30-second limit, so counting by the wall
    // clock would give a clearly wrong level in one of the two runs.
    for (const auto step : {-1h, 1h}) {
        SCOPED_TRACE(step.count());
        VirtualTime time;
        StaticSamplers samplers;
        samplers.cpu = StaticSamplers::busyCPU(1.0);
        velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
        hub.start();
        // No time passes between the start and this reading, so it equals the stamp of the first
        // busy pass.
        const auto since = time.monotonic();
        auto level = [&] { return HealthGrading(HealthInputs::from(hub, time)).cpuLevel(); };
        time.advance(10s);
        // Moves only the wall clock, in the middle of the busy stretch. The continuous clock stays
        // at 10 s, and the next steps bring it to 30 and then 31 s.
        time.shiftWall(step);
        EXPECT_EQ(level(), HealthLevel::nominal);
        time.advance(20s);  // 30 s of load
        EXPECT_EQ(level(), HealthLevel::nominal);
        time.advance(1s);
        EXPECT_EQ(level(), HealthLevel::warn);
        // The step must not make the hub renew its stamp either; a new stamp at 10 s would have
        // delayed the alert.
        EXPECT_EQ(hub.cpuOverThresholdSince(), since);
    }
}

// The headline from the first frame: nothing to judge before the processor's figures cover an
// interval (the real sampler's first reading has none); from the first measured pass on, a load
// follows the 30-second rule whether it was there from the start or came later.
TEST(HealthGrading, TheHeadlineWaitsOnlyForTheFirstMeasuredPass) {
    // Seconds are absolute, counted from launch, and a null headline stands for the waiting one.
    struct Step {
        int second;  // since launch
        const char* headline;
    };
    struct Case {
        const char* what;
        double busyBefore, busyAfter;  // the load before and from `changeAt`
        int changeAt;
        std::vector<Step> steps;
    };
    const QString waiting = HealthGrading::waitingHeadline();
    // The first reading at 0 s covers no interval, so the first measured pass is at 1 s and sets
    // the stamp there for a load busy from launch. At 31 s exactly 30 s have passed, still calm;
    // at 32 s it is 31 s, so the alert appears. A load that begins at second 20 is first seen by
    // the pass at 21 s: at 50 s it has lasted 29 s, at 52 s it has lasted 31 s.
    const Case cases[] = {
        {"idle", 0.1, 0.1, 0, {{0, nullptr}, {1, "All clear."}, {40, "All clear."}}},
        {"busy from launch",
         0.99,
         0.99,
         0,
         {{0, nullptr},
          {1, "All clear."},
          {30, "All clear."},
          {31, "All clear."},
          {32, "Heavy system load."}}},
        {"busy from launch, then calm within the half minute",
         0.99,
         0.2,
         10,
         {{1, "All clear."}, {9, "All clear."}, {11, "All clear."}, {45, "All clear."}}},
        {"busy from the 20th second",
         0.1,
         0.99,
         20,
         {{1, "All clear."}, {21, "All clear."}, {50, "All clear."}, {52, "Heavy system load."}}},
    };
    constexpr int kTicksPerSecond = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualTime time;
        const auto began = time.monotonic();
        // Shared with the sampler, so the ticks set by the test are those the sampler reads next.
        auto kernel = std::make_shared<velnor::test::FakeKernelStats>();
        velnor::engine::CPUMonitor cpu(QStringLiteral("/nonexistent"), kernel,
                                       std::make_shared<velnor::test::FakeThermalSensors>());
        StaticSamplers samplers;
        velnor::engine::Samplers s = samplers.make();
        // Replaces the static processor reading with the real sampler over made-up tick counters.
        // The lambda captures by reference, so the clock, the kernel and the sampler have to
        // outlive the hub; they are declared before it and are therefore destroyed after it.
        s.cpu = [&] {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(time.monotonic() - began).count();
            // The counter is rebuilt from launch on each call, so it depends only on the elapsed
            // time and not on how often it is read. Adding one half before the cast rounds to the
            // nearest tick, so a product just below a whole number does not lose one.
            uint64_t busy = 0;
            for (qint64 second = 0; second < seconds; ++second)
                busy += uint64_t(
                    (second < c.changeAt ? c.busyBefore : c.busyAfter) * kTicksPerSecond + 0.5);
            velnor::platform::CpuTimes times;
            times.user = busy;
            // Idle is the remainder, so both counters together grow by exactly 100 a second. At
            // 0.99 that is 99 busy and 1 idle; at second 0 both are zero.
            times.idle = uint64_t(seconds) * kTicksPerSecond - busy;
            // The ticks have to be in place before the sampler reads them. The same times serve as
            // the total and as the only processor, so the two agree.
            kernel->setTicks(times, {times});
            return cpu.sample();
        };
        velnor::engine::SystemMonitor hub(std::move(s), time, time, time);
        hub.start();
        int at = 0;
        for (const Step& step : c.steps) {
            // Steps hold absolute seconds, so only the distance from the previous step is
            // advanced. A first step at 0 advances nothing and sees the state right after the
            // start.
            time.advance(std::chrono::seconds(step.second - at));
            at = step.second;
            const HealthGrading g(HealthInputs::from(hub, time));
            EXPECT_EQ(g.summary(), step.headline ? QString::fromLatin1(step.headline) : waiting)
                << "at " << step.second << " s";
        }
    }
}

// One load, graded at each refresh rate: the processor's tick counters follow the load over
// time and the real processor sampler reads them at every pass. The smoothed load and the
// "busy for more than 30 s" rule follow elapsed time, so at the moments every rate samples, the
// smoothed load and the grade are the same.
TEST(HealthGrading, TheSameLoadGradesTheSameAtEveryRefreshRate) {
    // The busy fraction in each ten seconds of the run: calm, a long heavy stretch, calm again.
    const double load[] = {0.2, 0.93, 0.93, 0.93, 0.93, 0.93, 0.93, 0.3, 0.3, 0.3};
    // Entry i belongs to the moment (i + 1) * 10 s. The heavy stretch starts at second 10 and is
    // first seen at 11, 12 or 15 s with periods of 1, 2 and 5 s. At 40 s it has lasted 29, 28 or
    // 25 s, at 50 s it has lasted 39, 38 or 35 s, so every rate crosses the limit between the same
    // two checks.
    const HealthLevel expected[] = {
        HealthLevel::nominal, HealthLevel::nominal, HealthLevel::nominal,  // 10, 20, 30 s
        HealthLevel::nominal,  // 40 s: busy for less than 30 s at every rate
        HealthLevel::warn,    HealthLevel::warn,    HealthLevel::warn,  // 50, 60, 70 s
        HealthLevel::nominal, HealthLevel::nominal, HealthLevel::nominal};
    constexpr int kTicksPerSecond = 100;
    std::map<int, std::vector<double>> smoothedAt;  // period -> the smoothed load every 10 s

    // Each period divides 10, so each rate has a pass exactly at the moments compared. A period of
    // 3 would be read at 9 s instead and could not match.
    for (const int period : {1, 2, 5}) {
        SCOPED_TRACE(period);
        VirtualTime time;
        const auto began = time.monotonic();
        auto kernel = std::make_shared<velnor::test::FakeKernelStats>();
        velnor::engine::CPUMonitor cpu(QStringLiteral("/nonexistent"), kernel,
                                       std::make_shared<velnor::test::FakeThermalSensors>());
        StaticSamplers samplers;
        velnor::engine::Samplers s = samplers.make();
        // The real sampler derives the load from the tick difference between passes, so a longer
        // period gives it one longer interval rather than a different load.
        s.cpu = [&] {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(time.monotonic() - began).count();
            // Second 25, for example, falls in slice 25 / 10 = 2 and adds 93 ticks; after 20 s the
            // counter stands at 10 * 20 + 10 * 93 = 1130. The index is held to 9, so a reading
            // past the last slice repeats it instead of running off the array.
            uint64_t busy = 0;
            for (qint64 second = 0; second < seconds; ++second)
                busy += uint64_t(load[std::min<qint64>(second / 10, 9)] * kTicksPerSecond + 0.5);
            velnor::platform::CpuTimes times;
            times.user = busy;
            times.idle = uint64_t(seconds) * kTicksPerSecond - busy;
            kernel->setTicks(times, {times});
            return cpu.sample();
        };
        velnor::platform::MemoryUserDefaults defaults;
        // The period is stored as a double under the key the hub follows.
        defaults.setValue(velnor::engine::kRefreshIntervalKey, double(period));
        velnor::engine::SystemMonitor hub(std::move(s), time, time, time);
        // Called before the start, so the chosen period is in force for the run and not just for a
        // part of it.
        hub.followRefreshInterval(defaults);
        hub.start();
        for (size_t i = 0; i < std::size(expected); ++i) {
            time.advance(10s);
            const HealthGrading g(HealthInputs::from(hub, time));
            EXPECT_EQ(g.cpuLevel(), expected[i]) << "at " << (i + 1) * 10 << " s";
            smoothedAt[period].push_back(hub.smoothedCPU());
        }
    }
    // The 1 s run is the reference. The smoothed value is reached in ten, five or two updates per
    // ten seconds, so rounding may differ slightly, and the tolerance of 1e-9 allows for that and
    // nothing more.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_NEAR(smoothedAt[2][i], smoothedAt[1][i], 1e-9) << "at " << (i + 1) * 10 << " s";
        EXPECT_NEAR(smoothedAt[5][i], smoothedAt[1][i], 1e-9) << "at " << (i + 1) * 10 << " s";
    }
    // Without this the comparison above could pass on values that never moved; it shows that the
    // smoothing followed the load up.
    EXPECT_GT(smoothedAt[1][4], 0.9);  // 50 s: the heavy stretch has reached the smoothed load
}

// The inputs taken from the hub: the first volume, no graphics, an offline network.
TEST(HealthGrading, InputsFromTheHub) {
    VirtualTime time;
    StaticSamplers samplers;
    // The second volume has 990 of 1000 bytes used and would be a warn if it were graded, so a
    // calm storage signal proves that it is left out.
    samplers.disk.volumes.push_back(velnor::engine::DiskVolume{
        QStringLiteral("Data"), QStringLiteral("/data"), 1000, 990, 10, false, false});
    samplers.battery.state = BatteryState::notInstalled;
    samplers.network.isConnected = false;
    samplers.processorCount = 4;
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    // Asked for before the start, so the first pass already reads the process table and, with it,
    // the processor count checked below.
    hub.requestProcessData();
    hub.start();
    const HealthGrading g(HealthInputs::from(hub, time));
    EXPECT_EQ(g.inputs().processorCount, 4);  // the count read with the process table
    EXPECT_DOUBLE_EQ(g.usedStorage(), 0.4);   // the first volume only
    EXPECT_FALSE(g.gpuLevel());
    // The removed battery has no signal, and the missing graphics figure adds none. The offline
    // network is the single watch, so the headline is its own sentence.
    const std::vector<HealthSignal> expected{{"load", HealthLevel::nominal},
                                             {"memory", HealthLevel::nominal},
                                             {"storage", HealthLevel::nominal},
                                             {"network", HealthLevel::watch}};
    EXPECT_EQ(g.gradedSignals(), expected);
    EXPECT_EQ(g.summary(), QStringLiteral("Network is offline."));
}
