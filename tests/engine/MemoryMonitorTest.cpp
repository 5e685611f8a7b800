/*
 * Checks how memory counters become a MemoryStats record, both from captured machine folders and
 * from FakeKernelStats, whose counters a test sets directly. While the counters agree with each
 * other, the total splits into free, application, kernel (wired) and compressed memory, with swap
 * and pressure beside them. A sample needs the total, the available figure and three kernel parts;
 * lacking one of them, it reports the memory as free. The fake is shared with the monitor, so a
 * change to it shows in the next sample.
 */
#include <gtest/gtest.h>

#include "engine/MemoryMonitor.h"
#include "support/FakeKernelStats.h"
#include "support/Fixtures.h"

using namespace velnor::engine;
using velnor::platform::MemoryCounters;
using velnor::platform::PressureStall;
using velnor::test::FakeKernelStats;
using velnor::test::fixture;

namespace {

constexpr uint64_t kB = 1024;
constexpr uint64_t GiB = 1024ull * 1024 * 1024;

// A complete, consistent set of counters, from which the tests below remove or bend parts. It
// works out to 6 GiB in use, 400'000 kB of kernel memory (300'000 + 20'000 + 80'000), 150'000 kB
// compressed and 2 GiB of swap used.
MemoryCounters fullCounters() {
    MemoryCounters c;
    c.total = 16 * GiB;
    c.available = 10 * GiB;
    c.slabUnreclaimable = 300'000 * kB;
    c.kernelStack = 20'000 * kB;
    c.pageTables = 80'000 * kB;
    c.zswap = 50'000 * kB;
    c.zramUsed = 100'000 * kB;
    c.swapTotal = 8 * GiB;
    c.swapFree = 6 * GiB;
    return c;
}

}  // namespace

TEST(MemoryMonitor, CapturedMachines) {
    struct Case {
        const char* machine;
        // Figures in kB, multiplied by 1024 when compared. The desktop's compressed figure was
        // captured in bytes, so the table divides it: 285212672 / 1024 = 278528 kB.
        uint64_t totalKb, availableKb, wiredKb, compressedKb, swapTotalKb, swapUsedKb;
        MemoryPressure pressure;
    };
    // wired = SUnreclaim + KernelStack + PageTables; compressed = Zswap + zram mem_used_total.
    const Case cases[] = {
        {"laptop", 16107496, 8954012, 198764 + 21888 + 78320, 51200, 8388604, 8388604 - 7812092,
         MemoryPressure::normal},
        {"desktop", 65768372, 52873520, 772904 + 40576 + 152080, 285212672 / kB, 8388604,
         8388604 - 7340028, MemoryPressure::warning},
        {"vm", 4005104, 2956720, 82804 + 6080 + 14232, 0, 0, 0, MemoryPressure::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        MemoryMonitor monitor(fixture(c.machine));
        const MemoryStats s = monitor.sample();
        EXPECT_EQ(s.totalBytes, c.totalKb * kB);
        EXPECT_EQ(s.wiredBytes, c.wiredKb * kB);
        EXPECT_EQ(s.compressedBytes, c.compressedKb * kB);
        EXPECT_EQ(s.freeBytes, c.availableKb * kB);
        // The application part is what remains of the used memory: for the laptop 16107496 -
        // 8954012 - 298972 - 51200 = 6803312 kB.
        EXPECT_EQ(s.appBytes, (c.totalKb - c.availableKb - c.wiredKb - c.compressedKb) * kB);
        // The used figure is what `free` calls used: total minus available.
        EXPECT_EQ(s.usedBytes(), (c.totalKb - c.availableKb) * kB);
        EXPECT_EQ(s.swapTotalBytes, c.swapTotalKb * kB);
        EXPECT_EQ(s.swapUsedBytes, c.swapUsedKb * kB);
        EXPECT_EQ(s.pressure, c.pressure);
    }
}

TEST(MemoryMonitor, UnreadableCountersGiveAllFree) {
    auto kernel = std::make_shared<FakeKernelStats>();
    kernel->physicalMemory = 8 * GiB;
    // Were these figures read, 90 would mean critical pressure.
    kernel->pressure = PressureStall{90, 90};
    MemoryMonitor monitor(QString(), kernel);

    MemoryStats expected;
    expected.totalBytes = 8 * GiB;
    expected.freeBytes = 8 * GiB;
    EXPECT_EQ(monitor.sample(), expected);  // nothing read at all: the installed memory
    EXPECT_EQ(kernel->pressureReads, 0);    // nor the pressure, nor the swap

    // One needed field missing (a kernel without MemAvailable): the total it did report, all free.
    for (auto field : {&MemoryCounters::available, &MemoryCounters::slabUnreclaimable,
                       &MemoryCounters::kernelStack, &MemoryCounters::pageTables}) {
        MemoryCounters c = fullCounters();
        // The other fields, swap included, stay filled in, yet the expected record sets just total
        // and free: one gap discards the rest, not merely the part it belongs to.
        c.*field = std::nullopt;
        kernel->memory = c;
        MemoryStats partial;
        partial.totalBytes = 16 * GiB;
        partial.freeBytes = 16 * GiB;
        EXPECT_EQ(monitor.sample(), partial);
    }
    EXPECT_EQ(kernel->pressureReads, 0);
}

TEST(MemoryMonitor, OptionalPartsAndImpossibleFigures) {
    auto kernel = std::make_shared<FakeKernelStats>();
    MemoryMonitor monitor(QString(), kernel);

    // No zswap, no zram, no swap lines: those read 0, the rest as read.
    MemoryCounters c = fullCounters();
    c.zswap.reset();
    c.zramUsed = 0;
    c.swapTotal.reset();
    kernel->memory = c;
    MemoryStats s = monitor.sample();
    EXPECT_EQ(s.compressedBytes, 0u);
    EXPECT_EQ(s.swapTotalBytes, 0u);
    EXPECT_EQ(s.swapUsedBytes, 0u);
    EXPECT_EQ(s.usedBytes(), 6 * GiB);

    // More free swap than swap, more available than installed: nothing goes below 0 or above total.
    c = fullCounters();
    // Plain unsigned subtraction would wrap here: 8 - 9 GiB of used swap and 16 - 17 GiB in use
    // must come out as 0, not as huge numbers.
    c.swapFree = 9 * GiB;
    c.available = 17 * GiB;
    kernel->memory = c;
    s = monitor.sample();
    EXPECT_EQ(s.swapUsedBytes, 0u);
    EXPECT_EQ(s.swapTotalBytes, 8 * GiB);
    EXPECT_EQ(s.freeBytes, 16 * GiB);
    EXPECT_EQ(s.appBytes, 0u);

    // Kernel and compressed memory larger than what is in use: the application part stops at 0.
    c = fullCounters();
    // 200'000 kB are in use, against 400'000 + 150'000 kB of kernel and compressed memory. Those
    // two keep their values and the application part gives way, so the parts add up to more than
    // what is in use.
    c.available = 16 * GiB - 200'000 * kB;
    kernel->memory = c;
    s = monitor.sample();
    EXPECT_EQ(s.appBytes, 0u);
    EXPECT_EQ(s.wiredBytes, 400'000 * kB);
    EXPECT_EQ(s.compressedBytes, 150'000 * kB);
}

TEST(MemoryMonitor, PressureThresholds) {
    struct Case {
        std::optional<double> some, full;
        MemoryPressure expected;
    };
    // Some above 5 is warning and above 25 urgent; full above 5 is urgent and above 10 critical.
    // The worse result wins, so 6 / 5.01 is urgent through full although some alone gives warning.
    // A missing figure leaves the decision to the other one.
    const Case cases[] = {
        {0, 0, MemoryPressure::normal},
        {5, 0, MemoryPressure::normal},  // thresholds compare strictly
        {5.01, 0, MemoryPressure::warning},
        {25, 0, MemoryPressure::warning},
        {25.01, 0, MemoryPressure::urgent},
        {6, 5, MemoryPressure::warning},
        {6, 5.01, MemoryPressure::urgent},
        {30, 10, MemoryPressure::urgent},
        {30, 10.01, MemoryPressure::critical},
        {0, 50, MemoryPressure::critical},
        {std::nullopt, 7, MemoryPressure::urgent},
        {40, std::nullopt, MemoryPressure::urgent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.some.value_or(-1) << " / " << c.full.value_or(-1));
        EXPECT_EQ(MemoryMonitor::pressureOf(PressureStall{c.some, c.full}), c.expected);
    }

    auto kernel = std::make_shared<FakeKernelStats>();
    MemoryMonitor monitor(QString(), kernel);
    kernel->memory = fullCounters();
    EXPECT_EQ(monitor.sample().pressure, MemoryPressure::normal);  // no pressure figures
    kernel->pressure = PressureStall{30, 1};
    EXPECT_EQ(monitor.sample().pressure, MemoryPressure::urgent);
}

TEST(MemoryMonitor, BrokenFilesGiveTheFallbackValues) {
    struct Case {
        const char* machine;
        uint64_t total;
        MemoryPressure pressure;
    };
    const Case cases[] = {
        {"bad/empty", 0, MemoryPressure::normal},
        {"bad/truncated", 16107496 * kB,
         MemoryPressure::normal},  // MemTotal whole, MemAvailable cut off
        {"bad/garbage", 0, MemoryPressure::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        MemoryMonitor monitor(fixture(c.machine));
        // Free equals the total, so used memory reads 0 instead of being guessed from half a file.
        MemoryStats expected;
        expected.totalBytes = c.total;
        expected.freeBytes = c.total;
        expected.pressure = c.pressure;
        EXPECT_EQ(monitor.sample(), expected);
    }
}
