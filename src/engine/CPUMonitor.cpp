/*
 * Turns the kernel's running tick counters into shares of time since the previous sample. A locked
 * sample() reads the counters into ticks_, then the machine-wide and the per-processor paths each
 * difference them against their own stored baseline and replace it. A failed read leaves its
 * baseline alone, so the next good sample covers the longer span. Load averages and the thermal
 * level are read afresh and need no baseline. The private readers take no lock themselves and rely
 * on sample() holding mutex_.
 */
#include "engine/CPUMonitor.h"

#include <algorithm>
#include <cmath>

#include "platform/TextParse.h"
#include "platform/ThermalSensors.h"

namespace velnor::engine {

namespace {

using platform::counterDelta;
using platform::CpuTimes;

// Tick deltas folded into the four states: system takes interrupts and time stolen by the
// hypervisor, idle takes time waiting for I/O. Each raw counter is differenced on its own, so
// one that steps back (iowait does) adds 0 instead of cancelling another's progress.
struct Deltas {
    uint64_t user = 0, system = 0, idle = 0, nice = 0;
    uint64_t total() const { return user + system + idle + nice; }
};

Deltas deltasOf(const CpuTimes& now, const CpuTimes& before) {
    Deltas d;
    d.user = counterDelta(now.user, before.user);
    d.nice = counterDelta(now.nice, before.nice);
    // Deltas of 5 system, 1 irq, 2 softirq and 2 steal ticks give 10 here.
    d.system = counterDelta(now.system, before.system) + counterDelta(now.irq, before.irq) +
               counterDelta(now.softirq, before.softirq) + counterDelta(now.steal, before.steal);
    d.idle = counterDelta(now.idle, before.idle) + counterDelta(now.iowait, before.iowait);
    return d;
}

bool sameProcessors(const std::vector<platform::ProcessorTimes>& a,
                    const std::vector<platform::ProcessorTimes>& b) {
    // The four-iterator form compares lengths too, so a processor added or removed at the end
    // counts as a change and the shorter list is never overrun. Order matters as well, because the
    // caller pairs entries by index.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.id == y.id; });
}

}  // namespace

// A source passed in is used as it is; root serves only to build one that is missing.
CPUMonitor::CPUMonitor(const QString& root, std::shared_ptr<platform::KernelStats> kernel,
                       std::shared_ptr<platform::ThermalSensors> thermal)
    : kernel_(kernel ? std::move(kernel) : platform::makeKernelStats(root)),
      thermal_(thermal ? std::move(thermal) : platform::makeThermalSensors(root)) {}

CPUMonitor::~CPUMonitor() = default;

CPUStats CPUMonitor::sample() {
    std::lock_guard lock(mutex_);
    // Both the machine-wide and the per-processor counters come from one reading.
    kernel_->readProcessorTicks(ticks_);
    CPUStats stats;
    // Must come before readCPULoad(), which stores the baseline and would make the first sample
    // look as if it covered an interval.
    stats.coversInterval = previousCPULoad_.has_value() && ticks_.total.has_value();
    const Load load = readCPULoad(ticks_);
    stats.user = load.user;
    stats.system = load.system;
    stats.idle = load.idle;
    stats.nice = load.nice;
    stats.perCore = readPerCoreLoad(ticks_);
    stats.loadAverage = readLoadAverage();
    stats.thermalState = readThermalState();
    return stats;
}

size_t CPUMonitor::onlineProcessors() {
    std::lock_guard lock(mutex_);
    platform::ProcessorTicks ticks;
    kernel_->readProcessorTicks(ticks);
    return ticks.perProcessorRead ? ticks.perProcessor.size() : 0;
}

// An empty result is a default Load, whose idle is 1, so the shares still add up to 1. Deltas of
// 30 user, 10 system, 60 idle and 0 nice give 0.3, 0.1, 0.6 and 0.
CPUMonitor::Load CPUMonitor::readCPULoad(const platform::ProcessorTicks& ticks) {
    if (!ticks.total)
        return {};  // failed read: previous counters kept
    if (!previousCPULoad_) {
        previousCPULoad_ = *ticks.total;
        return {};
    }
    const Deltas d = deltasOf(*ticks.total, *previousCPULoad_);
    previousCPULoad_ = *ticks.total;
    const uint64_t total = d.total();
    // Two calls within one tick see no progress; dividing would give NaN.
    if (total == 0)
        return {};
    const double t = static_cast<double>(total);
    return {static_cast<double>(d.user) / t, static_cast<double>(d.system) / t,
            static_cast<double>(d.idle) / t, static_cast<double>(d.nice) / t};
}

std::vector<double> CPUMonitor::readPerCoreLoad(const platform::ProcessorTicks& ticks) {
    if (!ticks.perProcessorRead)
        return {};  // failed read: previous counters kept
    const auto& current = ticks.perProcessor;
    std::vector<double> result;
    result.reserve(current.size());
    if (!current.empty() && sameProcessors(current, previousPerCoreLoads_)) {
        for (size_t i = 0; i < current.size(); ++i) {
            const Deltas d = deltasOf(current[i].times, previousPerCoreLoads_[i].times);
            const uint64_t busy = d.user + d.system + d.nice;
            const uint64_t total = busy + d.idle;
            // With 20 user, 5 system and 75 idle ticks the processor was 0.25 busy.
            result.push_back(total == 0 ? 0.0
                                        : static_cast<double>(busy) / static_cast<double>(total));
        }
    } else {
        // First call, or processors went on- or offline: nothing to compare with yet.
        result.assign(current.size(), 0.0);
    }
    // Replaced after a mismatch too, so the next sample of the same set has figures again.
    previousPerCoreLoads_.assign(current.begin(), current.end());
    return result;
}

LoadAverage CPUMonitor::readLoadAverage() {
    const auto averages = kernel_->loadAverages();
    if (!averages)
        return {};
    return {averages->oneMinute, averages->fiveMinute, averages->fifteenMinute};
}

ThermalLevel CPUMonitor::readThermalState() {
    switch (thermal_->thermalState()) {
        case platform::thermal::fair:
            return ThermalLevel::fair;
        case platform::thermal::serious:
            return ThermalLevel::serious;
        case platform::thermal::critical:
            return ThermalLevel::critical;
        // Any value but the three above counts as nominal.
        default:
            return ThermalLevel::nominal;
    }
}

}  // namespace velnor::engine
