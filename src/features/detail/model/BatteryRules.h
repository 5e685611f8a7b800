#pragma once

// What the battery screen shows, as plain functions of the battery record: its colours, words,
// the rows of the stats column and of the health card.

#include <QString>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "features/detail/model/DetailRules.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail {

// Titles mentioning the battery, charging, power or health.
bool batteryInsightFilter(const Issue& issue);

// The state's raw value with only its first letter in capitals ("Charging", "Full").
QString batteryStateWord(engine::BatteryState state);

// The level as the screen reads it: a figure that is not a finite number counts as 0.
double batteryLevel(const engine::BatteryStats& battery);

// Green while charging, whatever the level; else red below 0.1, amber below 0.2, the load
// colour below 0.4 and green from there.
ColorPair batteryColor(const engine::BatteryStats& battery, const DetailColors& colors);

// The measured figures the screen shows; figures that are not finite numbers count as unknown.
std::optional<double> batteryPowerDraw(const engine::BatteryStats& battery);
std::optional<double> batteryHealth(const engine::BatteryStats& battery);

// Whether the health card shows: a cycle count or a health figure is known.
bool hasHealthInfo(const engine::BatteryStats& battery);

// A label over a value in the hero's stats column.
struct BatteryStatRow {
    QString label;
    QString value;
    bool operator==(const BatteryStatRow&) const = default;
};
// The time row (time remaining before time to full), the power row and the state row; rows
// without a figure are left out.
std::vector<BatteryStatRow> batteryStatRows(const engine::BatteryStats& battery);
// The size of a power draw, "%.1f W" in the C locale.
QString powerDrawText(double watts);

// What the status hero shows. Before the battery's record is read nothing is known of its
// charge: the calm green, "Sampling…" on the badge and under the percentage, "—" for the level,
// an empty ring and no stat rows.
struct BatteryHeroFigures {
    ColorPair color;  // the card's accent, the header, the ring and the sparkline
    StateBadge badge;
    double ring = 0;   // the ring's fill
    double level = 0;  // the percentage's figure; not a number before the record is read
    QString percentText;
    QString stateWord;  // under the percentage
    std::vector<BatteryStatRow> rows;
};
BatteryHeroFigures batteryHero(const engine::BatteryStats& battery, bool read,
                               const DetailColors& colors);

// The health bar's tints are the desktop's standard green, orange and red.
using tiles::systemGreen;
// Green above 0.8, orange above 0.6, else red.
ColorPair batteryHealthColor(double health);
// The health bar's value: the health limited to 0...1.
double healthBarFraction(double health);

}  // namespace velnor::ui::detail
