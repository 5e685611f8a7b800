/*
 * Rates a zone by comparing its reading with the lowest usable trip of each kind, worst state
 * first, so the first match decides; the machine takes the worst rating among its zones.
 */
#include "platform/ThermalSensors.h"

#include <algorithm>
#include <optional>

namespace velnor::platform {

namespace {
constexpr long long kCriticalMargin =
    5000;  // milli-degrees below a critical trip that already count
constexpr long long kPassiveMargin =
    10000;  // milli-degrees below a passive trip that count as fair

// An empty optional takes the first value, so a kind without trips stays distinct from one that
// has a temperature.
void keepLowest(std::optional<long long>& lowest, long long value) {
    if (!lowest || value < *lowest)
        lowest = value;
}
}  // namespace

int thermalStateOf(const ThermalZoneReading& zone) {
    std::optional<long long> hot, critical, passive, active;
    for (const TripPoint& trip : zone.trips) {
        if (trip.milliCelsius <= 0)
            continue;
        switch (trip.type) {
            case TripType::hot:
                keepLowest(hot, trip.milliCelsius);
                break;
            case TripType::critical:
                keepLowest(critical, trip.milliCelsius);
                break;
            case TripType::passive:
                keepLowest(passive, trip.milliCelsius);
                break;
            case TripType::active:
                keepLowest(active, trip.milliCelsius);
                break;
            case TripType::other:
                break;
        }
    }
    const long long t = zone.milliCelsius;
    // With a critical trip at 105000 and a passive one at 95000, a reading of 100000 is already
    // critical, 96000 serious and 85000 fair. Each optional is tested before it is dereferenced.
    if ((hot && t >= *hot) || (critical && t >= *critical - kCriticalMargin))
        return thermal::critical;
    if (passive && t >= *passive)
        return thermal::serious;
    if ((passive && t >= *passive - kPassiveMargin) || (active && t >= *active))
        return thermal::fair;
    return thermal::nominal;
}

int thermalStateOf(const std::vector<ThermalZoneReading>& zones) {
    int worst = thermal::nominal;
    // std::max works because the state numbers rise with severity.
    for (const auto& zone : zones)
        worst = std::max(worst, thermalStateOf(zone));
    return worst;
}

}  // namespace velnor::platform
