// Thermal state from /sys/class/thermal: every thermal_zoneN with its temperature and trip points.
// Trip points hardly ever change, so the zone list and the trips are read once and again every
// kRescanEvery readings; each reading then costs one temperature file per zone with a usable trip.

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/RootFs.h"
#include "platform/TextParse.h"
#include "platform/ThermalSensors.h"
#include "platform/linux/KeptFile.h"

namespace velnor::platform {

namespace {

constexpr int kRescanEvery = 60;
constexpr std::string_view kThermalDir = "sys/class/thermal";

TripType tripTypeOf(std::string_view text) {
    text = trim(text);
    if (text == "critical")
        return TripType::critical;
    if (text == "hot")
        return TripType::hot;
    if (text == "passive")
        return TripType::passive;
    if (text == "active")
        return TripType::active;
    return TripType::other;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

class LinuxThermalSensors final : public ThermalSensors {
public:
    explicit LinuxThermalSensors(const QString& root) : fs_(root) {}

    int thermalState() override {
        std::lock_guard lock(mutex_);
        if (readsUntilRescan_ <= 0) {
            rescan();
            readsUntilRescan_ = kRescanEvery;
        }
        --readsUntilRescan_;
        int worst = thermal::nominal;
        for (Zone& zone : zones_) {
            const auto text = zone.temp.read(buffer_, 64);
            const auto temp = text ? parseInt(*text) : std::nullopt;
            if (!temp)
                continue;  // a sensor that cannot be read right now says nothing
            zone.reading.milliCelsius = *temp;
            worst = std::max(worst, thermalStateOf(zone.reading));
            if (worst == thermal::critical)
                break;
        }
        return worst;
    }

private:
    struct Zone {
        KeptFile temp;
        ThermalZoneReading reading;
    };

    void rescan() {
        zones_.clear();
        std::vector<std::string> names = fs_.listDir(kThermalDir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!startsWith(name, "thermal_zone"))
                continue;
            const std::string dir = std::string(kThermalDir) + '/' + name + '/';
            Zone zone;
            zone.temp = KeptFile(fs_.absolute(dir + "temp"));
            for (const std::string& entry : fs_.listDir(dir)) {
                // trip_point_N_type next to trip_point_N_temp
                constexpr std::string_view prefix = "trip_point_", suffix = "_type";
                if (!startsWith(entry, prefix) || entry.size() <= prefix.size() + suffix.size() ||
                    entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
                    continue;
                const auto type = fs_.readLine(dir + entry);
                if (!type)
                    continue;
                const std::string tempName =
                    entry.substr(0, entry.size() - suffix.size()) + "_temp";
                const auto temp = fs_.readInt(dir + tempName);
                if (!temp || *temp <= 0)
                    continue;
                const TripType tripType = tripTypeOf(*type);
                if (tripType == TripType::other)
                    continue;
                zone.reading.trips.push_back({tripType, *temp});
            }
            // A zone without a usable trip can never leave nominal: not worth reading.
            if (!zone.reading.trips.empty())
                zones_.push_back(std::move(zone));
        }
    }

    RootFs fs_;
    std::mutex mutex_;
    std::string buffer_;
    std::vector<Zone> zones_;
    int readsUntilRescan_ = 0;
};

}  // namespace

std::shared_ptr<ThermalSensors> makeThermalSensors(const QString& root) {
    return std::make_shared<LinuxThermalSensors>(root);
}

}  // namespace velnor::platform
