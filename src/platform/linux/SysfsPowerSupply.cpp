/*
 * Takes a snapshot of the power supplies listed under sysfs. supplies() goes through the class
 * directory by name and reads each entry's type and scope first, since these decide what else is
 * read: nothing more for a peripheral, the uevent file for a battery, the online state and limits
 * for external power. parseUevent() then fills a battery's fields from that one file. Entries
 * whose files can't be read still appear, with those fields left as they were.
 */
#include <algorithm>
#include <mutex>

#include "platform/PowerSupply.h"
#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::platform {
namespace {

constexpr std::string_view kClassDir = "sys/class/power_supply/";

// Fills the fields of `s` from the lines of a supply's uevent file ("POWER_SUPPLY_X=value").
void parseUevent(std::string_view text, PowerSupply& s) {
    struct Field {
        std::string_view key;
        std::optional<long long> PowerSupply::*member;
    };
    // Pairs a key, written without its prefix, with the field it fills, so another number needs
    // only a row here. Keys that are neither in this table nor handled by name below are ignored.
    static constexpr Field kNumbers[] = {
        {"PRESENT", &PowerSupply::present},
        {"ONLINE", &PowerSupply::online},
        {"CAPACITY", &PowerSupply::capacity},
        {"ENERGY_NOW", &PowerSupply::energyNow},
        {"ENERGY_FULL", &PowerSupply::energyFull},
        {"ENERGY_FULL_DESIGN", &PowerSupply::energyFullDesign},
        {"CHARGE_NOW", &PowerSupply::chargeNow},
        {"CHARGE_FULL", &PowerSupply::chargeFull},
        {"CHARGE_FULL_DESIGN", &PowerSupply::chargeFullDesign},
        {"POWER_NOW", &PowerSupply::powerNow},
        {"CURRENT_NOW", &PowerSupply::currentNow},
        {"VOLTAGE_NOW", &PowerSupply::voltageNow},
        {"VOLTAGE_MAX", &PowerSupply::voltageMax},
        {"CURRENT_MAX", &PowerSupply::currentMax},
        {"TIME_TO_EMPTY_NOW", &PowerSupply::timeToEmptyNow},
        {"TIME_TO_FULL_NOW", &PowerSupply::timeToFullNow},
        {"CYCLE_COUNT", &PowerSupply::cycleCount},
    };
    constexpr std::string_view prefix = "POWER_SUPPLY_";
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        line.remove_prefix(prefix.size());
        // Splits at the first '=', so a value may contain more of them. "POWER_SUPPLY_CAPACITY=87"
        // has become "CAPACITY=87" here; eq is 8, the key "CAPACITY" and the value "87".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = trim(line.substr(eq + 1));
        if (key == "STATUS") {
            s.status = std::string(value);
        } else if (key == "SCOPE") {
            // A scope already read from its own file wins; the uevent line only fills a gap. The
            // type below follows the same rule, while the status takes the last line seen.
            if (s.scope.empty())
                s.scope = std::string(value);
        } else if (key == "TYPE") {
            if (s.type.empty())
                s.type = std::string(value);
        } else {
            for (const Field& f : kNumbers) {
                if (f.key == key) {
                    s.*(f.member) = parseInt(value);
                    break;
                }
            }
        }
    }
}

class SysfsPowerSupplySource final : public PowerSupplySource {
public:
    explicit SysfsPowerSupplySource(const QString& root) : fs_(root) {}

    std::vector<PowerSupply> supplies() override {
        // Held for the whole walk, so callers sharing this source take turns using fs_.
        std::lock_guard lock(mutex_);
        std::vector<PowerSupply> out;
        std::vector<std::string> names = fs_.listDir(kClassDir);
        // Keeps the result's order independent of the order in which the directory is listed.
        std::sort(names.begin(), names.end());
        out.reserve(names.size());
        for (const std::string& name : names) {
            PowerSupply s;
            s.name = name;
            const std::string base = std::string(kClassDir) + name + '/';
            // type and scope are fixed properties that never touch the hardware.
            if (auto type = fs_.readLine(base + "type"))
                s.type = *type;
            if (auto scope = fs_.readLine(base + "scope"))
                s.scope = *scope;
            // Name, type and scope are all these tests have to go on, so they must be filled in
            // before this point. The peripheral test stays first: a peripheral that also counts as
            // a battery must not reach the uevent read.
            if (s.isPeripheral()) {
                // A wireless mouse or headset answers a read of its charge with a radio
                // round trip; its battery is never the machine's, so leave it alone.
            } else if (s.isBattery()) {
                if (auto text = fs_.read(base + "uevent", 64 * 1024))
                    parseUevent(*text, s);
            } else if (s.isExternalPower()) {
                s.online = fs_.readInt(base + "online");
                // A missing online value counts as 0, and the limits then stay unset. Any positive
                // value passes, not just 1.
                if (s.online.value_or(0) > 0) {
                    s.voltageMax = fs_.readInt(base + "voltage_max");
                    s.currentMax = fs_.readInt(base + "current_max");
                }
            }
            out.push_back(std::move(s));
        }
        return out;
    }

private:
    std::mutex mutex_;
    RootFs fs_;
};

}  // namespace

std::shared_ptr<PowerSupplySource> makeSysfsPowerSupplySource(const QString& root) {
    return std::make_shared<SysfsPowerSupplySource>(root);
}

}  // namespace velnor::platform
