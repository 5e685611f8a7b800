#pragma once

// What the energy screen shows, as plain functions of the hub's figures and the three cost
// settings: the wattage, energy and cost figures, the texts of the power value and its caption,
// the efficiency grade, the tips, the process energy levels and the port-power rows. Every
// number is written in the C locale (a point, no grouping).

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "features/detail/model/DetailRules.h"
#include "zones/TileRules.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::ui::detail {

// ---- Settings --------------------------------------------------------------------------------

inline const QString kRateKey = QStringLiteral("electricityRatePerKWh");
inline const QString kDailyHoursKey = QStringLiteral("dailyUsageHours");
inline const QString kWattOverrideKey = QStringLiteral("deviceWattOverride");

// The cost settings as stored. A stored value that is not a finite number reads as its default;
// one outside its stepper's range is used as stored.
struct EnergySettings {
    double kwhRate = 0.12;
    double dailyHours = 8.0;
    double wattOverride = 0;  // 0 or below: automatic
    bool operator==(const EnergySettings&) const = default;

    static EnergySettings read(const platform::UserDefaults& defaults);
};
bool isEnergySettingKey(const QString& key);

// One stepper of the cost settings: its stored key, range and step.
struct StepperRange {
    QString key;
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    int decimals = 0;  // a stored result is rounded to this many fraction digits
};
StepperRange rateStepper();     // 0.01 to 1 by 0.01
StepperRange hoursStepper();    // 1 to 24 by 1
StepperRange wattageStepper();  // 0 to 500 by 5
// One press: the value moved by one step (up when `up`), kept inside the range and rounded to
// the step's decimals. A value outside the range lands inside it.
double steppedValue(double value, const StepperRange& range, bool up);

QString rateStepperTitle(double kwhRate);      // "$%.3f"
QString hoursStepperTitle(double dailyHours);  // "%.0f h"
// "%.0f W" of an override above 0, else "Auto (~N W)" of the hub's estimate.
QString wattageStepperTitle(double wattOverride, double estimatedWatts);

// ---- Power and cost --------------------------------------------------------------------------

// The user's override when above 0 (even over a measured figure), else the hub's figure.
double effectiveWatts(double estimatedWatts, const EnergySettings& settings);
// Kilowatt-hours a day: W / 1000 times the daily hours.
double dailyEnergyKWh(double watts, const EnergySettings& settings);

// One key-figure tile.
struct KPI {
    QString icon;
    QString label;
    QString value;
    QString subtitle;
    ColorPair tone;
    bool operator==(const KPI&) const = default;
};
// The cost tiles take the desktop's standard green.
using tiles::systemGreen;

KPI nowKPI(double watts, bool isPowerMeasured, const ColorPair& energyColor);
KPI dailyCostKPI(double watts, const EnergySettings& settings);
KPI monthlyCostKPI(double watts, const EnergySettings& settings);
KPI annualCostKPI(double watts, const EnergySettings& settings);

// The power figure follows the processor's, the graphics processor's and the battery's records;
// it is read once all three are. Before, it is not a number: every figure made of it reads "—".
double shownWatts(double watts, bool read);
// The four key figures: now, daily, monthly and annual cost. Before the power figure is read the
// draw's source reads "Sampling…".
std::array<KPI, 4> energyKPIs(double watts, bool isPowerMeasured, bool read,
                              const EnergySettings& settings, const ColorPair& energyColor);

// The large power figure: "~%.0f" without a battery, else "%.1f"; "—" for a figure that is not
// a number.
QString powerValueText(double watts, engine::BatteryState state);
inline const QString kEstimateMarker = QStringLiteral("est.");
// Where the figure comes from, by the battery's state.
QString powerSourceCaption(const engine::BatteryStats& battery);
// As above once the power figure is read, "Sampling…" before.
QString powerSourceCaption(const engine::BatteryStats& battery, bool read);

// ---- Efficiency ------------------------------------------------------------------------------

// The larger of the processor tier (from the busy fraction) and the thermal tier: 0 to 0.7.
double efficiencyImpactScore(double busy, engine::ThermalLevel thermal);

struct EfficiencyGrade {
    QString letter;
    QString rating;
    QString sentence;
    ColorPair color;
    bool operator==(const EfficiencyGrade&) const = default;
};
// The grade of a score; `batteryColor` is the theme colour of "battery".
EfficiencyGrade efficiencyGrade(double score, const ColorPair& batteryColor);

// Up to three tips, in their fixed order.
QStringList energyTips(double busy, const engine::BatteryStats& battery,
                       engine::ThermalLevel thermal, double watts);
inline constexpr int kMaxEnergyTips = 3;

// What the efficiency card shows: the grade of the processor's figures and the tips. Before the
// power figure is read nothing is graded: "—" for the letter and the sentence, "Sampling…" for
// the rating, in the secondary grey, and no tips.
struct EfficiencyFigures {
    QString letter;
    QString rating;
    QString sentence;
    tiles::Tint tint;
    QStringList tips;
};
EfficiencyFigures efficiencyFigures(const engine::CPUStats& cpu,
                                    const engine::BatteryStats& battery, double watts, bool read,
                                    const ColorPair& batteryColor);

// ---- Processes -------------------------------------------------------------------------------

// A share over the larger of 0.001 and the busiest process's share.
double processEnergyBarFraction(double share, double busiestShare);

struct ProcessEnergyRow {
    int32_t pid = 0;
    QString name;
    QString level;
    double barFraction = 0;
    ColorPair color;
    bool operator==(const ProcessEnergyRow&) const = default;
};
inline constexpr size_t kEnergyProcessCount = 5;
// The first five records (the hub lists the busiest first).
std::vector<ProcessEnergyRow> processEnergyRows(const std::vector<engine::ProcessRecord>& processes,
                                                const DetailColors& colors,
                                                const ColorPair& energy);

// ---- Ports -----------------------------------------------------------------------------------

// Allocated milliamps / 1000 times the voltage.
double portDeviceWatts(const engine::PortPowerInfo& device);
// The largest device watts, never below 0.1.
double portBarScale(const std::vector<engine::PortPowerInfo>& devices);

struct PortPowerRow {
    QString id;
    QString name;
    // The vendor when present, not empty and different from the name.
    std::optional<QString> vendor;
    bool allocated = false;  // allocated current above 0: a bar and a watt figure
    double barFraction = 0;
    QString valueText;  // "%.2f W", or "PD-negotiated"
    bool operator==(const PortPowerRow&) const = default;
};
// One row per external device, in the hub's order.
std::vector<PortPowerRow> portPowerRows(const engine::PortPowerStats& ports);
// "Port supplies up to %.0f W" when the port budget is known.
std::optional<QString> portBudgetText(const engine::PortPowerStats& ports);

}  // namespace velnor::ui::detail
