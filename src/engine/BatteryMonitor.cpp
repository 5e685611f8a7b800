#include "engine/BatteryMonitor.h"

#include <cmath>
#include <cstdlib>

#include "platform/PowerSupply.h"

namespace velnor::engine {
namespace {

using platform::PowerSupply;

// A laptop draws tens of watts and a desktop charger brick a few hundred; beyond this a figure
// is a broken reading, not a power.
constexpr double kMaxPlausibleWatts = 1000.0;

// Charge level and capacity in one unit: energy (µWh) or charge (µAh), never a mix.
struct Reserve {
    double now = 0;
    double full = 0;
    bool isEnergy = false;
};

std::optional<Reserve> reserveOf(const PowerSupply& b) {
    if (b.energyNow && b.energyFull && *b.energyNow >= 0 && *b.energyFull > 0)
        return Reserve{static_cast<double>(*b.energyNow), static_cast<double>(*b.energyFull), true};
    if (b.chargeNow && b.chargeFull && *b.chargeNow >= 0 && *b.chargeFull > 0)
        return Reserve{static_cast<double>(*b.chargeNow), static_cast<double>(*b.chargeFull),
                       false};
    return std::nullopt;
}

double levelOf(const PowerSupply& b, const std::optional<Reserve>& reserve) {
    if (reserve)
        return reserve->now / reserve->full;
    if (b.capacity && *b.capacity >= 0)
        return static_cast<double>(*b.capacity) / 100.0;
    return 0.0;
}

BatteryState stateOf(const PowerSupply& b, bool externalPower) {
    if (b.status == "Full")
        return BatteryState::full;
    if (b.status == "Charging")
        return BatteryState::charging;
    // "Not charging" (held at a charge limit), "Unknown" or nothing: plugged in counts as
    // charging, as the adapter is what powers the machine.
    return externalPower ? BatteryState::charging : BatteryState::discharging;
}

std::optional<double> plausibleWatts(double watts) {
    if (!std::isfinite(watts) || watts <= 0 || watts > kMaxPlausibleWatts)
        return std::nullopt;
    return watts;
}

// The magnitude of the power flowing out of or into the battery.
std::optional<double> powerOf(const PowerSupply& b) {
    if (b.powerNow && *b.powerNow != 0)
        return plausibleWatts(std::fabs(static_cast<double>(*b.powerNow)) / 1e6);
    if (b.currentNow && b.voltageNow && *b.currentNow != 0 && *b.voltageNow != 0) {
        const double microamps = std::fabs(static_cast<double>(*b.currentNow));
        const double microvolts = std::fabs(static_cast<double>(*b.voltageNow));
        return plausibleWatts(microamps * microvolts / 1e12);
    }
    return std::nullopt;
}

std::optional<double> healthOf(const PowerSupply& b) {
    auto ratio = [](const std::optional<long long>& full,
                    const std::optional<long long>& design) -> std::optional<double> {
        if (*full <= 0 || *design <= 0)
            return std::nullopt;
        return static_cast<double>(*full) / static_cast<double>(*design);
    };
    if (b.energyFull && b.energyFullDesign)
        return ratio(b.energyFull, b.energyFullDesign);
    if (b.chargeFull && b.chargeFullDesign)
        return ratio(b.chargeFull, b.chargeFullDesign);
    return std::nullopt;
}

std::optional<int64_t> minutes(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::floor(value);
    if (whole < 1 || whole > static_cast<double>(BatteryMonitor::kMaxEstimateMinutes))
        return std::nullopt;
    return static_cast<int64_t>(whole);
}

// Minutes from the driver's own estimate (seconds), else from the stored energy over the draw.
std::optional<int64_t> estimate(const std::optional<long long>& driverSeconds, double wattHours,
                                double watts) {
    if (driverSeconds && *driverSeconds > 0)
        return minutes(static_cast<double>(*driverSeconds) / 60.0);
    if (wattHours <= 0)
        return std::nullopt;
    return minutes(wattHours / watts * 60.0);
}

// Watt-hours of a reserve amount; charge needs the present voltage to become energy.
double wattHours(const PowerSupply& b, const Reserve& reserve, double amount) {
    if (reserve.isEnergy)
        return amount / 1e6;
    if (b.voltageNow && *b.voltageNow > 0)
        return amount / 1e6 * (static_cast<double>(*b.voltageNow) / 1e6);
    return 0;
}

std::optional<double> adapterWattsOf(const std::vector<PowerSupply>& supplies) {
    for (const PowerSupply& s : supplies) {
        if (!s.isExternalPower() || s.isPeripheral() || s.online.value_or(0) <= 0)
            continue;
        if (!s.voltageMax || !s.currentMax || *s.voltageMax <= 0 || *s.currentMax <= 0)
            continue;
        if (auto watts = plausibleWatts(static_cast<double>(*s.voltageMax) *
                                        static_cast<double>(*s.currentMax) / 1e12))
            return watts;
    }
    return std::nullopt;
}

// The machine's battery: the first by name that is a battery of the system itself (not a mouse's
// or a headset's) and is not reported missing from its bay.
const PowerSupply* machineBattery(const std::vector<PowerSupply>& supplies) {
    for (const PowerSupply& s : supplies)
        if (s.isBattery() && !s.isPeripheral() && s.present.value_or(1) != 0)
            return &s;
    return nullptr;
}

}  // namespace

BatteryMonitor::BatteryMonitor(const QString& root,
                               std::shared_ptr<platform::PowerSupplySource> source)
    : source_(source ? std::move(source) : platform::makeSysfsPowerSupplySource(root)) {}

BatteryMonitor::~BatteryMonitor() = default;

BatteryStats BatteryMonitor::notInstalled() {
    BatteryStats stats;
    stats.level = 0;
    stats.state = BatteryState::notInstalled;
    return stats;
}

bool BatteryMonitor::isInstalled() {
    std::lock_guard lock(mutex_);
    return machineBattery(source_->supplies()) != nullptr;
}

BatteryStats BatteryMonitor::sample() {
    std::lock_guard lock(mutex_);
    const std::vector<PowerSupply> supplies = source_->supplies();

    const PowerSupply* battery = machineBattery(supplies);
    bool externalPower = false;
    for (const PowerSupply& s : supplies)
        if (s.isExternalPower() && !s.isPeripheral() && s.online.value_or(0) > 0)
            externalPower = true;
    if (!battery)
        return notInstalled();

    const PowerSupply& b = *battery;
    const std::optional<Reserve> reserve = reserveOf(b);
    BatteryStats stats;
    stats.level = levelOf(b, reserve);
    stats.state = stateOf(b, externalPower);
    stats.powerDrawWatts = powerOf(b);
    if (b.cycleCount && *b.cycleCount > 0)
        stats.cycleCount = *b.cycleCount;
    stats.healthPercent = healthOf(b);

    const double watts = stats.powerDrawWatts.value_or(0);
    if (watts >= kMinEstimateWatts) {
        if (stats.state == BatteryState::discharging) {
            const double left = reserve ? wattHours(b, *reserve, reserve->now) : 0;
            stats.timeToEmptyMinutes = estimate(b.timeToEmptyNow, left, watts);
        } else if (stats.state == BatteryState::charging) {
            const double missing =
                reserve ? wattHours(b, *reserve, reserve->full - reserve->now) : 0;
            stats.timeToFullMinutes = estimate(b.timeToFullNow, missing, watts);
        }
    }
    stats.adapterWatts = adapterWattsOf(supplies);
    return stats;
}

}  // namespace velnor::engine
