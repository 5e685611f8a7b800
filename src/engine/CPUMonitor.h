#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "platform/KernelStats.h"

namespace velnor::platform {
class ThermalSensors;
}

namespace velnor::engine {

// The processor sampler: the share of time in each processor state since the previous call, for
// the whole machine and for every online logical processor, with the load averages and the
// thermal state. The first call has nothing to compare with and reports an idle machine.
class CPUMonitor {
public:
    struct Load {
        double user = 0;
        double system = 0;
        double idle = 1;
        double nice = 0;
        bool operator==(const Load&) const = default;
    };

    explicit CPUMonitor(const QString& root,
                        std::shared_ptr<platform::KernelStats> kernel = nullptr,
                        std::shared_ptr<platform::ThermalSensors> thermal = nullptr);
    ~CPUMonitor();
    CPUMonitor(const CPUMonitor&) = delete;
    CPUMonitor& operator=(const CPUMonitor&) = delete;

    // Blocking; safe to call from any thread (calls are serialised).
    CPUStats sample();
    // The online logical processors, counted from one reading of the counters without taking
    // it as the baseline of the next sample; 0 when they cannot be read.
    size_t onlineProcessors();

private:
    Load readCPULoad(const platform::ProcessorTicks& ticks);
    std::vector<double> readPerCoreLoad(const platform::ProcessorTicks& ticks);
    LoadAverage readLoadAverage();
    ThermalLevel readThermalState();

    std::shared_ptr<platform::KernelStats> kernel_;
    std::shared_ptr<platform::ThermalSensors> thermal_;
    std::mutex mutex_;
    platform::ProcessorTicks ticks_;
    std::optional<platform::CpuTimes> previousCPULoad_;
    std::vector<platform::ProcessorTimes> previousPerCoreLoads_;
};

}  // namespace velnor::engine
