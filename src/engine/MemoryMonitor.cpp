/*
 * Splits the kernel's memory counters into app, wired, compressed and free bytes and grades memory
 * pressure from stall averages. sample() reads the counters once, so its figures come from one
 * reading, and falls back to a bare total when a needed counter is absent.
 */
#include "engine/MemoryMonitor.h"

#include <algorithm>

namespace velnor::engine {

namespace {
uint64_t saturatingSub(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}
// An unsigned sum that wraps comes out smaller than either operand, which is how the overflow
// shows.
uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return a + b < a ? UINT64_MAX : a + b;
}
}  // namespace

MemoryMonitor::MemoryMonitor(const QString& root, std::shared_ptr<platform::KernelStats> kernel)
    : kernel_(kernel ? std::move(kernel) : platform::makeKernelStats(root)) {}

MemoryStats MemoryMonitor::sample() {
    std::lock_guard lock(mutex_);
    const auto counters = kernel_->memoryCounters();
    MemoryStats stats;
    const bool complete = counters && counters->total && counters->available &&
                          counters->slabUnreclaimable && counters->kernelStack &&
                          counters->pageTables;
    if (!complete) {
        // Without the full set of counters nothing can be split up: all of it reads as free.
        stats.totalBytes =
            counters && counters->total ? *counters->total : kernel_->physicalMemoryBytes();
        stats.freeBytes = stats.totalBytes;
        return stats;
    }
    const uint64_t total = *counters->total;
    // Capped so that free memory cannot exceed the total.
    const uint64_t available = std::min(*counters->available, total);
    const uint64_t wired = saturatingAdd(
        saturatingAdd(*counters->slabUnreclaimable, *counters->kernelStack), *counters->pageTables);
    const uint64_t compressed = saturatingAdd(counters->zswap.value_or(0), counters->zramUsed);

    stats.totalBytes = total;
    stats.wiredBytes = wired;
    stats.compressedBytes = compressed;
    // With 16 GB total, 10 available, 1 wired and 2 compressed, app gets 3; it stops at 0 when the
    // parts exceed what is used.
    stats.appBytes =
        saturatingSub(saturatingSub(saturatingSub(total, available), wired), compressed);
    stats.freeBytes = available;
    stats.pressure = readPressureLevel();
    if (counters->swapTotal && counters->swapFree) {
        stats.swapTotalBytes = *counters->swapTotal;
        stats.swapUsedBytes = saturatingSub(*counters->swapTotal, *counters->swapFree);
    }
    return stats;
}

// sample() calls this with mutex_ held, so taking that lock here would deadlock.
MemoryPressure MemoryMonitor::readPressureLevel() {
    const auto stall = kernel_->memoryPressure();
    return stall ? pressureOf(*stall) : MemoryPressure::normal;
}

// Levels are tested from the worst down, and limits are exclusive: full at exactly 10 is urgent,
// not critical. An absent average counts as 0.
MemoryPressure MemoryMonitor::pressureOf(const platform::PressureStall& stall) {
    const double some = stall.someAvg10.value_or(0);
    const double full = stall.fullAvg10.value_or(0);
    if (full > 10)
        return MemoryPressure::critical;
    if (some > 25 || full > 5)
        return MemoryPressure::urgent;
    if (some > 5)
        return MemoryPressure::warning;
    return MemoryPressure::normal;
}

}  // namespace velnor::engine
