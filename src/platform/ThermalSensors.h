#pragma once

// The machine's thermal state from its thermal zones and their trip points. The state is a small
// number like the system thermal-state values: 0 nominal, 1 fair, 2 serious, 3 critical.

#include <QString>
#include <memory>
#include <vector>

namespace velnor::platform {

namespace thermal {
inline constexpr int nominal = 0;
inline constexpr int fair = 1;
inline constexpr int serious = 2;
inline constexpr int critical = 3;
}  // namespace thermal

enum class TripType { active, passive, hot, critical, other };

struct TripPoint {
    TripType type = TripType::other;
    long long milliCelsius = 0;
};

struct ThermalZoneReading {
    long long milliCelsius = 0;
    std::vector<TripPoint> trips;
};

// One zone: critical at or above its lowest "hot" trip or within 5 °C of its lowest "critical"
// trip; serious at or above its lowest "passive" trip; fair within 10 °C of that passive trip or
// at or above its lowest "active" trip; else nominal. Trips at or below 0 °C are disabled ones
// (drivers park unused trips there) and count for nothing.
int thermalStateOf(const ThermalZoneReading& zone);
// The worst zone wins; no zones give nominal.
int thermalStateOf(const std::vector<ThermalZoneReading>& zones);

class ThermalSensors {
public:
    virtual ~ThermalSensors() = default;
    // 0 to 3 as above; nominal when no zone can be read.
    virtual int thermalState() = 0;
};

// Thermal zones under <root>/sys/class/thermal.
std::shared_ptr<ThermalSensors> makeThermalSensors(const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
