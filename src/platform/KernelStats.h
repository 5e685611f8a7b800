#pragma once

// The kernel figures behind the processor and memory samplers: processor tick counters, load
// averages, memory and swap counters and memory-pressure stall figures. One interface so the
// samplers can run against a fake in tests; the Linux implementation reads <root>/proc.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velnor::platform {

// Cumulative time counters of one /proc/stat "cpu" line, in clock ticks, as the kernel wrote them.
// `user` already holds guest time and `nice` guest-nice time.
struct CpuTimes {
    uint64_t user = 0;
    uint64_t nice = 0;
    uint64_t system = 0;
    uint64_t idle = 0;
    uint64_t iowait = 0;
    uint64_t irq = 0;
    uint64_t softirq = 0;
    uint64_t steal = 0;
    bool operator==(const CpuTimes&) const = default;
};

// The counters of one online logical processor; `id` is N of its "cpuN" line.
struct ProcessorTimes {
    int id = 0;
    CpuTimes times;
    bool operator==(const ProcessorTimes&) const = default;
};

// One reading of the processor counters: the machine-wide line and one entry per online processor
// in the kernel's order. Offline processors have no entry.
struct ProcessorTicks {
    std::optional<CpuTimes> total;  // absent when the machine-wide line is missing or malformed
    bool perProcessorRead = false;  // false when the per-processor lines could not be read
    std::vector<ProcessorTimes> perProcessor;
};

struct LoadAverages {
    double oneMinute = 0;
    double fiveMinute = 0;
    double fifteenMinute = 0;
};

// Memory counters in bytes. A field the kernel did not report is absent.
struct MemoryCounters {
    std::optional<uint64_t> total;              // MemTotal
    std::optional<uint64_t> available;          // MemAvailable
    std::optional<uint64_t> slabUnreclaimable;  // SUnreclaim
    std::optional<uint64_t> kernelStack;        // KernelStack
    std::optional<uint64_t> pageTables;         // PageTables
    std::optional<uint64_t> zswap;              // Zswap: the compressed pool of zswap
    uint64_t zramUsed = 0;              // memory used by every zram device (mm_stat mem_used_total)
    std::optional<uint64_t> swapTotal;  // SwapTotal
    std::optional<uint64_t> swapFree;   // SwapFree
};

// The 10-second averages of the memory pressure stall information, in percent.
struct PressureStall {
    std::optional<double> someAvg10;
    std::optional<double> fullAvg10;
};

class KernelStats {
public:
    virtual ~KernelStats() = default;

    // Fills `out` (its vector is reused between calls). Returns false when nothing could be read;
    // `out` then says which parts are missing as well.
    virtual bool readProcessorTicks(ProcessorTicks& out) = 0;
    // The 1-, 5- and 15-minute load averages; absent unless all three were read.
    virtual std::optional<LoadAverages> loadAverages() = 0;
    // Absent when the counters cannot be read at all.
    virtual std::optional<MemoryCounters> memoryCounters() = 0;
    // Installed memory in bytes, for when the memory counters cannot be read; 0 when unknown.
    virtual uint64_t physicalMemoryBytes() = 0;
    // Absent when the kernel keeps no pressure figures (no PSI) or they cannot be read.
    virtual std::optional<PressureStall> memoryPressure() = 0;
};

// The kernel statistics of the machine whose /proc lies under `root` ("/" on a live machine).
std::shared_ptr<KernelStats> makeKernelStats(const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
