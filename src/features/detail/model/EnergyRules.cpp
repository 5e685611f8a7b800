/*
 * Works out what the energy screen shows: power and cost figures, an efficiency grade with tips,
 * and rows for processes and port devices. effectiveWatts chooses between the user's wattage and
 * the estimate, dailyEnergyKWh turns watts into energy, and the cost tiles multiply that by the
 * rate. The functions keep no state between calls; settings and records come in as arguments. A
 * `read` flag puts placeholders in place of figures while the record has not been read.
 */
#include "features/detail/model/EnergyRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/NumberText.h"
#include "platform/UserDefaults.h"

namespace velnor::ui::detail {

using engine::BatteryState;
using engine::ThermalLevel;
using platform::formatFixed;

// ---- Settings --------------------------------------------------------------------------------

EnergySettings EnergySettings::read(const platform::UserDefaults& defaults) {
    // A default-constructed EnergySettings supplies the fallback for each key, so the defaults are
    // kept in one place. The values below are matched to members by position and are all doubles:
    // reordering the members would mix them up without an error. Nothing is clamped here.
    const EnergySettings fallback;
    return {defaults.doubleValue(kRateKey, fallback.kwhRate),
            defaults.doubleValue(kDailyHoursKey, fallback.dailyHours),
            defaults.doubleValue(kWattOverrideKey, fallback.wattOverride)};
}

// Has to name the same keys as EnergySettings::read; a setting added there but not here would not
// be recognised as an energy setting.
bool isEnergySettingKey(const QString& key) {
    return key == kRateKey || key == kDailyHoursKey || key == kWattOverrideKey;
}

// The rate runs from 0.01 to 1 in steps of 0.01, kept to two decimals, so stepping can never bring
// it down to 0.
StepperRange rateStepper() {
    return {kRateKey, 0.01, 1, 0.01, 2};
}
StepperRange hoursStepper() {
    return {kDailyHoursKey, 1, 24, 1, 0};
}
// The minimum of 0 is a meaning of its own: no override, so effectiveWatts goes back to the
// estimate and the title reads "Auto".
StepperRange wattageStepper() {
    return {kWattOverrideKey, 0, 500, 5, 0};
}

// Clamps twice, before the step and after it. A stored rate of 1.5 is first pulled to 1, so one
// step down gives 0.99 rather than 1.49. The value is not snapped to multiples of the step: a
// wattage of 7 steps up to 12.
double steppedValue(double value, const StepperRange& range, bool up) {
    // A value that is not finite starts from the minimum, because std::clamp would let NaN through
    // into the stored setting.
    const double from =
        std::isfinite(value) ? std::clamp(value, range.minimum, range.maximum) : range.minimum;
    const double moved =
        std::clamp(from + (up ? range.step : -range.step), range.minimum, range.maximum);
    // The range's decimals decide the rounding: with 0 the scale is 1, so hours of 7.5 stepped up
    // to 8.5 are stored as 9.
    const double scale = std::pow(10.0, range.decimals);
    // Stored as the decimal the user sees (0.12 + 0.01 is 0.13, not 0.13000000000000001).
    return std::round(moved * scale) / scale;
}

// Shows one decimal more than the stepper moves, so a stored rate such as 0.125 is visible in
// full.
QString rateStepperTitle(double kwhRate) {
    return QStringLiteral("$") + formatFixed(kwhRate, 3);
}

QString hoursStepperTitle(double dailyHours) {
    return formatFixed(dailyHours, 0) + QStringLiteral(" h");
}

// Uses the same test as effectiveWatts: 0, a negative number or NaN means no override, and the
// title then shows the estimate in use.
QString wattageStepperTitle(double wattOverride, double estimatedWatts) {
    if (wattOverride > 0)
        return formatFixed(wattOverride, 0) + QStringLiteral(" W");
    return QStringLiteral("Auto (~") + formatFixed(estimatedWatts, 0) + QStringLiteral(" W)");
}

// ---- Power and cost --------------------------------------------------------------------------

double effectiveWatts(double estimatedWatts, const EnergySettings& settings) {
    return settings.wattOverride > 0 ? settings.wattOverride : estimatedWatts;
}

// 50 W over 8 hours a day gives 50 / 1000 * 8 = 0.4 kWh. The daily, monthly and annual tiles all
// start from this figure.
double dailyEnergyKWh(double watts, const EnergySettings& settings) {
    return watts / 1000.0 * settings.dailyHours;
}

KPI nowKPI(double watts, bool isPowerMeasured, const ColorPair& energyColor) {
    return {QStringLiteral("bolt.fill"), QStringLiteral("Now"),
            formatFixed(watts, 1) + QStringLiteral(" W"),
            isPowerMeasured ? QStringLiteral("measured draw") : QStringLiteral("estimated draw"),
            energyColor};
}

// With 0.4 kWh a day and a rate of 0.15 the tile shows $0.060 over "0.40 kWh / 8h". The third
// decimal keeps small daily amounts from vanishing.
KPI dailyCostKPI(double watts, const EnergySettings& settings) {
    const double energy = dailyEnergyKWh(watts, settings);
    return {QStringLiteral("sun.max.fill"), QStringLiteral("Daily Cost"),
            QStringLiteral("$") + formatFixed(energy * settings.kwhRate, 3),
            formatFixed(energy, 2) + QStringLiteral(" kWh / ") +
                formatFixed(settings.dailyHours, 0) + QStringLiteral("h"),
            systemGreen()};
}

// A month is a flat 30 days: 0.4 kWh a day becomes 12 kWh, which at a rate of 0.15 costs $1.80.
KPI monthlyCostKPI(double watts, const EnergySettings& settings) {
    const double energy = dailyEnergyKWh(watts, settings) * 30;
    return {QStringLiteral("calendar"), QStringLiteral("Monthly Cost"),
            QStringLiteral("$") + formatFixed(energy * settings.kwhRate, 2),
            formatFixed(energy, 1) + QStringLiteral(" kWh / 30d"), systemGreen()};
}

// Counts 365 days from the daily figure, not twelve of the 30-day months, so it comes out above
// twelve times the monthly cost: 146 kWh and $21.90 against 12 * 1.80 = $21.60.
KPI annualCostKPI(double watts, const EnergySettings& settings) {
    const double energy = dailyEnergyKWh(watts, settings) * 365;
    return {QStringLiteral("calendar.badge.clock"), QStringLiteral("Annual Cost"),
            QStringLiteral("$") + formatFixed(energy * settings.kwhRate, 2),
            formatFixed(energy, 0) + QStringLiteral(" kWh / 365d"), systemGreen()};
}

// NaN survives each multiplication that follows, so the energy and cost figures of an unread
// record all become non-numbers without the tiles having to know the flag.
double shownWatts(double watts, bool read) {
    return read ? watts : std::numeric_limits<double>::quiet_NaN();
}

std::array<KPI, 4> energyKPIs(double watts, bool isPowerMeasured, bool read,
                              const EnergySettings& settings, const ColorPair& energyColor) {
    const double shown = shownWatts(watts, read);
    std::array<KPI, 4> kpis{nowKPI(shown, isPowerMeasured, energyColor),
                            dailyCostKPI(shown, settings), monthlyCostKPI(shown, settings),
                            annualCostKPI(shown, settings)};
    // The first tile's subtitle holds no figure and would go on claiming a measured or estimated
    // draw, so it is replaced by hand.
    if (!read)
        kpis.front().subtitle = kSampling;
    return kpis;
}

// The finite test comes first so that a missing figure gets no "~". After it, 23.46 W reads "~23"
// without a battery, where the figure is a CPU-based estimate, and "23.5" otherwise.
QString powerValueText(double watts, BatteryState state) {
    if (!std::isfinite(watts))
        return formatFixed(watts, 0);
    if (state == BatteryState::notInstalled)
        return QStringLiteral("~") + formatFixed(watts, 0);
    return formatFixed(watts, 1);
}

QString powerSourceCaption(const engine::BatteryStats& battery) {
    switch (battery.state) {
        // The adapter's rating is cut to whole watts, not rounded, so 67.8 reads 67. Without a
        // usable rating the caption leaves it out.
        case BatteryState::charging:
            // An adapter figure that is not a number counts as unknown.
            if (battery.adapterWatts && std::isfinite(*battery.adapterWatts))
                return QStringLiteral("Estimated on AC (adapter ") +
                       formatFixed(std::trunc(*battery.adapterWatts), 0) + QStringLiteral(" W)");
            return QStringLiteral("Estimated system draw on AC");
        case BatteryState::discharging:
            return QStringLiteral("System draw from battery");
        case BatteryState::full:
            return QStringLiteral("Estimated system draw on AC");
        case BatteryState::unknown:
            return QStringLiteral("Estimated system draw");
        case BatteryState::notInstalled:
            return QStringLiteral("CPU-based estimate \u2014 no battery");
    }
    // Reached only by a state outside the enumerators, which is worded like the unknown one.
    return QStringLiteral("Estimated system draw");
}

QString powerSourceCaption(const engine::BatteryStats& battery, bool read) {
    return read ? powerSourceCaption(battery) : kSampling;
}

// ---- Efficiency ------------------------------------------------------------------------------

double efficiencyImpactScore(double busy, ThermalLevel thermal) {
    // The tiers are matched to the limits in efficiencyGrade: 0.1 lands in B, 0.25 in C, 0.45 in D
    // and 0.7 in F. Moving a tier or a limit alone shifts the grades. A busy share below 0.4 stays
    // at 0.
    double cpuTier = 0;
    if (busy >= 0.9)
        cpuTier = 0.7;
    else if (busy >= 0.75)
        cpuTier = 0.45;
    else if (busy >= 0.6)
        cpuTier = 0.25;
    else if (busy >= 0.4)
        cpuTier = 0.1;
    double thermalTier = 0;
    switch (thermal) {
        case ThermalLevel::nominal:
            thermalTier = 0;
            break;
        case ThermalLevel::fair:
            thermalTier = 0.15;
            break;
        case ThermalLevel::serious:
            thermalTier = 0.4;
            break;
        case ThermalLevel::critical:
            thermalTier = 0.7;
            break;
    }
    // The worse of the two decides and they are not added up: a busy share of 0.8 scores 0.45 and
    // fair heat 0.15, so the result is 0.45, grade D.
    return std::max(cpuTier, thermalTier);
}

// Each limit is exclusive, so a score equal to it falls into the next worse grade. From
// efficiencyImpactScore, F is reached only through a tier of 0.7: a busy share of 0.9 or more, or
// critical heat.
EfficiencyGrade efficiencyGrade(double score, const ColorPair& batteryColor) {
    if (score < 0.1)
        return {QStringLiteral("A"), QStringLiteral("Excellent"),
                QStringLiteral("Your device is running efficiently with minimal energy draw."),
                batteryColor};
    if (score < 0.25)
        return {QStringLiteral("B"), QStringLiteral("Good"),
                QStringLiteral("Normal operation. Energy usage is within expected range."),
                batteryColor.withAlpha(0.8)};
    if (score < 0.45)
        return {QStringLiteral("C"), QStringLiteral("Moderate"),
                QStringLiteral("Moderate workload detected. Some processes are consuming extra "
                               "energy."),
                ColorPair(0xE0A55A, 0xE0A55A)};
    if (score < 0.65)
        return {QStringLiteral("D"), QStringLiteral("High Impact"),
                QStringLiteral("High energy usage. Consider closing unused apps."),
                ColorPair(0xE07898, 0xE07898)};
    return {QStringLiteral("F"), QStringLiteral("Critical"),
            QStringLiteral("Critical energy impact. Device is under heavy load and thermal "
                           "pressure."),
            ColorPair(0xD05058, 0xD05058)};
}

// The order of the tests is the order of importance, because the list is cut from the end. A busy
// share above 0.5 adds both of the first two tips, leaving less room for the later ones.
QStringList energyTips(double busy, const engine::BatteryStats& battery, ThermalLevel thermal,
                       double watts) {
    QStringList tips;
    if (busy > 0.5)
        tips << QStringLiteral("Quit background apps consuming CPU");
    if (busy > 0.3)
        tips << QStringLiteral("Check for busy processes in the Processes section");
    // The level is a fraction, 0.2 being 20 %. The state is tested as well, so that a machine
    // without a battery is not told to plug in because of a low level in its record.
    if (battery.state != BatteryState::notInstalled && battery.level < 0.2 &&
        battery.state != BatteryState::charging)
        tips << QStringLiteral("Connect to power soon \u2014 battery below 20%");
    if (thermal == ThermalLevel::serious || thermal == ThermalLevel::critical)
        tips << QStringLiteral("Allow device to cool \u2014 thermal throttling active");
    if (watts > 50)
        tips << QStringLiteral("Reduce display brightness to lower power draw");
    return tips.mid(0, kMaxEnergyTips);
}

EfficiencyFigures efficiencyFigures(const engine::CPUStats& cpu,
                                    const engine::BatteryStats& battery, double watts, bool read,
                                    const ColorPair& batteryColor) {
    // An unread record must not be graded: a busy share of 0 at nominal heat would score 0 and be
    // praised as an "A".
    if (!read)
        return {
            .letter = kNotRead,
            .rating = kSampling,
            .sentence = kNotRead,
            .tint = tiles::Tint::secondary(),
            .tips = {},
        };
    // Read once and used for both grade and tips, so the two judge the same figure.
    const double busy = cpu.busyFraction();
    const EfficiencyGrade grade =
        efficiencyGrade(efficiencyImpactScore(busy, cpu.thermalState), batteryColor);
    return {
        .letter = grade.letter,
        .rating = grade.rating,
        .sentence = grade.sentence,
        .tint = tiles::Tint::of(grade.color),
        .tips = energyTips(busy, battery, cpu.thermalState, watts),
    };
}

// ---- Processes -------------------------------------------------------------------------------

double processEnergyBarFraction(double share, double busiestShare) {
    // The floor of 0.001 avoids a division by 0 when even the busiest process is idle. With a
    // busiest share of 0.5, a share of 0.2 fills 0.4 of the bar.
    const double divisor = std::isfinite(busiestShare) ? std::max(0.001, busiestShare) : 0.001;
    return drawableFraction(share / divisor);
}

std::vector<ProcessEnergyRow> processEnergyRows(const std::vector<engine::ProcessRecord>& processes,
                                                const DetailColors& colors,
                                                const ColorPair& energy) {
    std::vector<ProcessEnergyRow> rows;
    if (processes.empty())
        return rows;
    // The first process is taken as the busiest, so the list must be sorted by cpuPercent, highest
    // first; otherwise later bars would exceed a full one. Despite its name the value is used as a
    // fraction: 0.35 reads "High".
    const double busiest = processes.front().cpuPercent;
    const size_t count = std::min(processes.size(), kEnergyProcessCount);
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const engine::ProcessRecord& p = processes[i];
        rows.push_back({p.pid, p.name, impactWord(p.cpuPercent),
                        processEnergyBarFraction(p.cpuPercent, busiest),
                        impactColor(p.cpuPercent, colors, energy)});
    }
    return rows;
}

// ---- Ports -----------------------------------------------------------------------------------

double portDeviceWatts(const engine::PortPowerInfo& device) {
    // Milliamps become amps before the multiplication: 900 mA at 5 V is 4.5 W.
    return static_cast<double>(device.allocatedMilliamps) / 1000.0 * device.voltage;
}

// Starting at 0.1 keeps the divisor above 0 with no devices or only idle ones, and keeps a tiny
// load from filling its bar: a lone device at 0.05 W fills half. Non-finite wattages are skipped,
// since an infinite scale would flatten the other bars to 0.
double portBarScale(const std::vector<engine::PortPowerInfo>& devices) {
    double scale = 0.1;
    for (const auto& d : devices) {
        const double w = portDeviceWatts(d);
        if (std::isfinite(w))
            scale = std::max(scale, w);
    }
    return scale;
}

// One scale serves all rows, so the bars compare devices with each other and not with the port's
// capacity: beside a device at 4.5 W, one at 2.25 W fills half its bar.
std::vector<PortPowerRow> portPowerRows(const engine::PortPowerStats& ports) {
    const auto devices = ports.externalDevices();
    const double scale = portBarScale(devices);
    std::vector<PortPowerRow> rows;
    rows.reserve(devices.size());
    for (const auto& d : devices) {
        PortPowerRow row;
        row.id = d.id;
        row.name = d.name;
        // The vendor is left out when it is missing, empty or equal to the name, so a row does not
        // show the same word twice.
        if (d.vendor && !d.vendor->isEmpty() && *d.vendor != d.name)
            row.vendor = *d.vendor;
        // An allocation of 0 mA gives no wattage to show, so the row carries a phrase in place of
        // "0.00 W" and its bar fraction stays at the default.
        row.allocated = d.allocatedMilliamps > 0;
        if (row.allocated) {
            const double watts = portDeviceWatts(d);
            row.barFraction = drawableFraction(watts / scale);
            row.valueText = formatFixed(watts, 2) + QStringLiteral(" W");
        } else {
            row.valueText = QStringLiteral("PD-negotiated");
        }
        rows.push_back(row);
    }
    return rows;
}

// An unknown capacity gives no text at all, which lets the caller drop the line instead of showing
// a figure of 0 W.
std::optional<QString> portBudgetText(const engine::PortPowerStats& ports) {
    if (!ports.portCapacityWatts)
        return std::nullopt;
    return QStringLiteral("Port supplies up to ") + formatFixed(*ports.portCapacityWatts, 0) +
           QStringLiteral(" W");
}

}  // namespace velnor::ui::detail
