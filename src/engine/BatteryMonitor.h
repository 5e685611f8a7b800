#pragma once

#include <QString>
#include <memory>
#include <mutex>

#include "engine/Stats.h"

namespace velnor::platform {
class PowerSupplySource;
struct PowerSupply;
}  // namespace velnor::platform

namespace velnor::engine {

// Reads the internal battery and the power adapter once per sampling pass. Keeps no state
// between samples: every call reads the supplies afresh.
class BatteryMonitor {
public:
    explicit BatteryMonitor(const QString& root,
                            std::shared_ptr<platform::PowerSupplySource> source = nullptr);
    ~BatteryMonitor();

    // Blocking; never fails. A machine without an internal battery gives notInstalled().
    BatteryStats sample();

    // Whether the machine has an internal battery, read at once from the supplies (a few small
    // files): what sample() would give notInstalled() for.
    bool isInstalled();

    static BatteryStats notInstalled();
    // Draws below this give no time estimates: the charge divided by almost nothing would be
    // an estimate of weeks (a charger holding a charge limit reports a few milliwatts).
    static constexpr double kMinEstimateWatts = 0.5;
    // Longer estimates are taken as garbage figures rather than shown.
    static constexpr int64_t kMaxEstimateMinutes = 10 * 24 * 60;

private:
    std::mutex mutex_;
    std::shared_ptr<platform::PowerSupplySource> source_;
};

}  // namespace velnor::engine
