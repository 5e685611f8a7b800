/*
 * Checks how kernel counters and thermal states are read from a folder that takes the place of a
 * Linux machine's root. The root given to makeKernelStats or makeThermalSensors is a captured or
 * broken fixture, or a temporary folder filled by writeFile, so the expected figures come from
 * files and not from the machine running the tests. The thermal rules are first checked with
 * thermalStateOf on readings built in memory, then again through files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/KernelStats.h"
#include "platform/ThermalSensors.h"
#include "support/Files.h"
#include "support/Fixtures.h"

using namespace velnor::platform;
using velnor::test::fixture;
using velnor::test::writeFile;

namespace {

// The table below holds memory sizes in units of 1024 bytes; the reader reports bytes.
constexpr uint64_t kB = 1024;

}  // namespace

TEST(LinuxKernelStats, ReadsTheCapturedMachines) {
    struct Case {
        const char* machine;
        size_t processors;
        // Left as {} where the aggregate is not compared; the loop tells this by the user counter
        // being zero.
        CpuTimes total;
        LoadAverages loads;
        uint64_t memTotalKb, availableKb, swapTotalKb, swapFreeKb;
        std::optional<uint64_t> zswapKb;
        // Already in bytes, unlike the memory columns above, so it is compared without kB:
        // 285212672 is 272 MiB.
        uint64_t zramUsed;
        std::optional<PressureStall> pressure;
    };
    const Case cases[] = {
        {"laptop",
         8,
         {2437994, 15116, 628299, 19616989, 42236, 38591, 42039, 0},
         {1.84, 1.52, 1.21},
         16107496,
         8954012,
         8388604,
         7812092,
         51200,
         0,
         PressureStall{1.52, 0.31}},
        {"desktop",
         16,
         {},
         {6.02, 4.77, 3.95},
         65768372,
         52873520,
         8388604,
         7340028,
         std::nullopt,
         285212672,
         PressureStall{6.20, 2.40}},
        {"vm", 4, {}, {0.08, 0.03, 0.01}, 4005104, 2956720, 0, 0, std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        auto kernel = makeKernelStats(fixture(c.machine));
        ProcessorTicks ticks;
        ASSERT_TRUE(kernel->readProcessorTicks(ticks));
        ASSERT_TRUE(ticks.total);
        if (c.total.user) {
            EXPECT_EQ(*ticks.total, c.total);
        }
        EXPECT_TRUE(ticks.perProcessorRead);
        ASSERT_EQ(ticks.perProcessor.size(), c.processors);
        for (size_t i = 0; i < ticks.perProcessor.size(); ++i)
            EXPECT_EQ(ticks.perProcessor[i].id, int(i));

        const auto loads = kernel->loadAverages();
        ASSERT_TRUE(loads);
        EXPECT_EQ(loads->oneMinute, c.loads.oneMinute);
        EXPECT_EQ(loads->fiveMinute, c.loads.fiveMinute);
        EXPECT_EQ(loads->fifteenMinute, c.loads.fifteenMinute);

        const auto memory = kernel->memoryCounters();
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory->total, c.memTotalKb * kB);
        EXPECT_EQ(memory->available, c.availableKb * kB);
        EXPECT_TRUE(memory->slabUnreclaimable && memory->kernelStack && memory->pageTables);
        EXPECT_EQ(memory->swapTotal, c.swapTotalKb * kB);
        EXPECT_EQ(memory->swapFree, c.swapFreeKb * kB);
        EXPECT_EQ(memory->zswap,
                  c.zswapKb ? std::optional<uint64_t>(*c.zswapKb * kB) : std::nullopt);
        EXPECT_EQ(memory->zramUsed, c.zramUsed);
        // A separate call that must agree with the total above: the laptop's 16107496 kB are
        // 16494075904 bytes.
        EXPECT_EQ(kernel->physicalMemoryBytes(), c.memTotalKb * kB);

        const auto pressure = kernel->memoryPressure();
        ASSERT_EQ(pressure.has_value(), c.pressure.has_value());
        if (pressure) {
            EXPECT_EQ(pressure->someAvg10, c.pressure->someAvg10);
            EXPECT_EQ(pressure->fullAvg10, c.pressure->fullAvg10);
        }
    }
}

// The counters compared are the first eight of the line, in its order, so 4863 is iowait. The last
// two are left out: the kernel already counts guest time in user and nice, and adding it would
// count it twice.
TEST(LinuxKernelStats, LaptopProcessorLineKeepsEveryCounter) {
    // cpu0 of the laptop capture: user nice system idle iowait irq softirq steal guest guest_nice.
    auto kernel = makeKernelStats(fixture("laptop"));
    ProcessorTicks ticks;
    ASSERT_TRUE(kernel->readProcessorTicks(ticks));
    ASSERT_FALSE(ticks.perProcessor.empty());
    EXPECT_EQ(ticks.perProcessor[0].times,
              (CpuTimes{185222, 2331, 48271, 2267459, 4863, 8117, 6733, 0}));
}

// Counters missing from a line read as 0, so the total ends in four zeros. A position in
// perProcessor is not an id: with cpu1 offline, index 1 holds id 2, and two readings have to be
// matched by id.
TEST(LinuxKernelStats, OfflineProcessorsAndOldKernels) {
    QTemporaryDir dir;
    // cpu1 offline; a kernel that writes only the first four counters.
    writeFile(dir.filePath("proc/stat"),
              "cpu  30 1 20 400\ncpu0 10 0 5 100\ncpu2 10 1 5 100\ncpu3 10 0 10 200\nintr 5 0 0\n");
    auto kernel = makeKernelStats(dir.path());
    ProcessorTicks ticks;
    ASSERT_TRUE(kernel->readProcessorTicks(ticks));
    EXPECT_EQ(*ticks.total, (CpuTimes{30, 1, 20, 400, 0, 0, 0, 0}));
    ASSERT_EQ(ticks.perProcessor.size(), 3u);
    EXPECT_EQ(ticks.perProcessor[1].id, 2);
    EXPECT_EQ(ticks.perProcessor[2].id, 3);
}

// A bad value must come out as absent, or the call must give nothing, since a zero would pass for
// a real reading. The zram figure is the exception: it is 0 in the first three cases.
TEST(LinuxKernelStats, BadFilesGiveNothingRatherThanInventedFigures) {
    // empty: nothing at all.
    {
        auto kernel = makeKernelStats(fixture("bad/empty"));
        ProcessorTicks ticks;
        EXPECT_FALSE(kernel->readProcessorTicks(ticks));
        EXPECT_FALSE(ticks.total);
        EXPECT_FALSE(kernel->loadAverages());
        // Still gives an object, with the total, available and swap total absent. The root without
        // files, at the end of this test, gives no object.
        const auto memory = kernel->memoryCounters();
        ASSERT_TRUE(memory);
        EXPECT_FALSE(memory->total || memory->available || memory->swapTotal);
        EXPECT_EQ(memory->zramUsed, 0u);
        EXPECT_EQ(kernel->physicalMemoryBytes(),
                  0u);  // a copied tree never falls back to this machine
        EXPECT_FALSE(kernel->memoryPressure());
    }
    // truncated: what was read whole counts, the cut-off line does not.
    {
        auto kernel = makeKernelStats(fixture("bad/truncated"));
        ProcessorTicks ticks;
        // True because the aggregate was read. The processor lines are judged apart: when they are
        // not read whole, perProcessorRead is false and the list stays empty, so a caller that
        // needs them must check that flag too.
        EXPECT_TRUE(kernel->readProcessorTicks(ticks));
        EXPECT_TRUE(ticks.total);
        EXPECT_FALSE(ticks.perProcessorRead);
        EXPECT_TRUE(ticks.perProcessor.empty());
        EXPECT_FALSE(kernel->loadAverages());
        const auto memory = kernel->memoryCounters();
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory->total, 16107496 * kB);
        EXPECT_FALSE(memory->available);
        EXPECT_EQ(memory->zramUsed, 0u);
        const auto pressure = kernel->memoryPressure();
        ASSERT_TRUE(pressure);
        EXPECT_EQ(pressure->someAvg10, 7.52);
        EXPECT_FALSE(pressure->fullAvg10);
    }
    // garbage: negative, non-numeric, overflowing, decimal-comma and non-finite values are absent.
    {
        auto kernel = makeKernelStats(fixture("bad/garbage"));
        ProcessorTicks ticks;
        EXPECT_FALSE(kernel->readProcessorTicks(ticks));
        EXPECT_FALSE(kernel->loadAverages());
        const auto memory = kernel->memoryCounters();
        ASSERT_TRUE(memory);
        EXPECT_FALSE(memory->total);
        EXPECT_FALSE(memory->available);
        EXPECT_FALSE(memory->slabUnreclaimable);
        EXPECT_FALSE(memory->kernelStack);
        EXPECT_FALSE(memory->pageTables);
        EXPECT_FALSE(memory->swapTotal);
        EXPECT_FALSE(memory->swapFree);
        EXPECT_EQ(memory->zramUsed, 0u);
        EXPECT_FALSE(kernel->memoryPressure());
    }
    // missing: a root with no files at all.
    {
        QTemporaryDir dir;
        auto kernel = makeKernelStats(dir.path());
        ProcessorTicks ticks;
        EXPECT_FALSE(kernel->readProcessorTicks(ticks));
        EXPECT_FALSE(kernel->loadAverages());
        EXPECT_FALSE(kernel->memoryCounters());
        EXPECT_FALSE(kernel->memoryPressure());
    }
}

// Temperatures and trips are in thousandths of a degree Celsius. A state begins exactly at its
// threshold, which is why many rows come in pairs one unit apart.
TEST(ThermalRules, OneZone) {
    using T = TripType;
    // Gives fair from 95000 - 10000 = 85000, serious from 95000 and critical from 105000 - 5000 =
    // 100000. That margin is reached before the hot trip at 102000, which therefore decides
    // nothing here.
    const std::vector<TripPoint> laptopCpu = {
        {T::critical, 105000}, {T::hot, 102000}, {T::passive, 95000}};
    struct Case {
        long long temp;
        std::vector<TripPoint> trips;
        int expected;
    };
    // A hot trip has no margin: alone at 70000, it goes from nominal at 69999 straight to
    // critical. Of two passive trips the lower decides, so 80000 is serious with trips at 90000
    // and 80000. Trips at zero or below must be skipped, or a passive trip at 0 would make 71000
    // serious. Without a usable trip even 150000 is nominal.
    const Case cases[] = {
        {84999, laptopCpu, thermal::nominal},
        {85000, laptopCpu, thermal::fair},  // 10 °C below passive
        {94999, laptopCpu, thermal::fair},
        {95000, laptopCpu, thermal::serious},
        {99999, laptopCpu, thermal::serious},
        {100000, laptopCpu, thermal::critical},  // within 5 °C of critical
        {69999, {{T::hot, 70000}}, thermal::nominal},
        {70000, {{T::hot, 70000}}, thermal::critical},
        {64999, {{T::critical, 70000}}, thermal::nominal},
        {65000, {{T::critical, 70000}}, thermal::critical},
        {49999,
         {{T::active, 70000}, {T::active, 50000}},
         thermal::nominal},  // the lowest active trip counts
        {50000, {{T::active, 70000}, {T::active, 50000}}, thermal::fair},
        {90000, {{T::active, 50000}}, thermal::fair},  // active trips alone never go past fair
        {80000, {{T::passive, 90000}, {T::passive, 80000}}, thermal::serious},
        {71000, {{T::passive, 0}, {T::passive, 0}}, thermal::nominal},  // parked trips are disabled
        {42000, {{T::passive, -32768000}}, thermal::nominal},
        {150000, {}, thermal::nominal},
        {150000, {{T::other, 1000}}, thermal::nominal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temp);
        EXPECT_EQ(thermalStateOf(ThermalZoneReading{c.temp, c.trips}), c.expected);
    }
}

// Taken alone, the zones give nominal, serious and fair. The worst one sits in the middle, so an
// implementation that kept the first or the last result would fail. An empty list counts as
// nominal.
TEST(ThermalRules, WorstZoneWins) {
    EXPECT_EQ(thermalStateOf(std::vector<ThermalZoneReading>{}), thermal::nominal);
    const std::vector<ThermalZoneReading> zones = {
        {40000, {{TripType::critical, 105000}}},
        {96000, {{TripType::passive, 95000}}},
        {51000, {{TripType::active, 50000}}},
    };
    EXPECT_EQ(thermalStateOf(zones), thermal::serious);
}

// Broken captures give nominal, the same answer as a machine without zones, so nominal alone does
// not prove that a temperature was read. The second call checks that the answer repeats.
TEST(LinuxThermalSensors, CapturedAndBrokenMachines) {
    struct Case {
        const char* machine;
        int expected;
    };
    // The laptop's processor zone is within 10 °C of its passive trip; its package zone is hotter
    // but has only parked trips. The VM has no thermal zones.
    const Case cases[] = {{"laptop", thermal::fair},
                          {"desktop", thermal::nominal},
                          {"vm", thermal::nominal},
                          {"bad/empty", thermal::nominal},
                          {"bad/truncated", thermal::nominal},
                          {"bad/garbage", thermal::nominal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        auto sensors = makeThermalSensors(fixture(c.machine));
        EXPECT_EQ(sensors->thermalState(), c.expected);
        EXPECT_EQ(sensors->thermalState(), c.expected);
    }
}

// One sensors object serves the three readings, so the temperature has to be read afresh at each
// call. With the passive trip at 95000, fair begins at 85000: 60000 is nominal, 96000 serious, and
// 87000 brings the state back down to fair.
TEST(LinuxThermalSensors, FollowsTheTemperatureAndSkipsUnreadableZones) {
    QTemporaryDir dir;
    const QString zone = dir.filePath("sys/class/thermal/thermal_zone0/");
    writeFile(zone + "trip_point_0_type", "passive\n");
    writeFile(zone + "trip_point_0_temp", "95000\n");
    writeFile(zone + "temp", "60000\n");
    writeFile(dir.filePath("sys/class/thermal/thermal_zone1/trip_point_0_type"), "critical\n");
    writeFile(dir.filePath("sys/class/thermal/thermal_zone1/trip_point_0_temp"), "100000\n");
    // thermal_zone1 has no temperature file: it says nothing.
    auto sensors = makeThermalSensors(dir.path());
    EXPECT_EQ(sensors->thermalState(), thermal::nominal);
    writeFile(zone + "temp", "96000\n");
    EXPECT_EQ(sensors->thermalState(), thermal::serious);
    writeFile(zone + "temp", "87000\n");
    EXPECT_EQ(sensors->thermalState(), thermal::fair);
}
