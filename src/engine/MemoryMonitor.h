#pragma once

#include <QString>
#include <memory>
#include <mutex>

#include "engine/Stats.h"
#include "platform/KernelStats.h"

namespace velnor::engine {

// The memory sampler. Used memory (app + wired + compressed) is total minus available, the
// figure `free` shows as "used"; wired is what the kernel holds for itself (unreclaimable slab,
// kernel stacks, page tables), compressed what zswap and zram hold, app the rest.
// Keeps no state between calls.
class MemoryMonitor {
public:
    explicit MemoryMonitor(const QString& root,
                           std::shared_ptr<platform::KernelStats> kernel = nullptr);

    // Blocking; safe to call from any thread.
    MemoryStats sample();
    MemoryPressure readPressureLevel();

    // The pressure level of the memory stall averages (percent of the last 10 s).
    static MemoryPressure pressureOf(const platform::PressureStall& stall);

private:
    std::shared_ptr<platform::KernelStats> kernel_;
    std::mutex mutex_;
};

}  // namespace velnor::engine
