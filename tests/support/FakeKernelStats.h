#pragma once

// Scriptable stand-ins for the kernel statistics and the thermal sensors. Tests set the next
// readings directly; an absent value plays a failed read.

#include <optional>

#include "platform/KernelStats.h"
#include "platform/ThermalSensors.h"

namespace velnor::test {

class FakeKernelStats final : public platform::KernelStats {
public:
    // The next processor reading; absent makes the whole read fail.
    std::optional<platform::ProcessorTicks> ticks;
    std::optional<platform::LoadAverages> loads;
    std::optional<platform::MemoryCounters> memory;
    uint64_t physicalMemory = 0;
    std::optional<platform::PressureStall> pressure;
    int pressureReads = 0;

    // Sets a reading whose machine-wide line and processors all carry the given counters.
    void setTicks(const platform::CpuTimes& total,
                  const std::vector<platform::CpuTimes>& processors) {
        platform::ProcessorTicks t;
        t.total = total;
        t.perProcessorRead = true;
        for (size_t i = 0; i < processors.size(); ++i)
            t.perProcessor.push_back({static_cast<int>(i), processors[i]});
        ticks = t;
    }

    bool readProcessorTicks(platform::ProcessorTicks& out) override {
        if (!ticks) {
            out = {};
            return false;
        }
        out = *ticks;
        return true;
    }
    std::optional<platform::LoadAverages> loadAverages() override { return loads; }
    std::optional<platform::MemoryCounters> memoryCounters() override { return memory; }
    uint64_t physicalMemoryBytes() override { return physicalMemory; }
    std::optional<platform::PressureStall> memoryPressure() override {
        ++pressureReads;
        return pressure;
    }
};

class FakeThermalSensors final : public platform::ThermalSensors {
public:
    int state = platform::thermal::nominal;
    int thermalState() override { return state; }
};

}  // namespace velnor::test
