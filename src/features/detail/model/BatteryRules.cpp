/*
 * Turns a battery record into the colours, words and rows of the battery screen. batteryHero
 * combines the smaller rules and separates a record that is read from one that is not; the others
 * take the record as it stands. Figures that are not finite are handled on the way in: the level
 * becomes 0, whereas power and health become unknown.
 */
#include "features/detail/model/BatteryRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/NumberText.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail {

using engine::BatteryState;

namespace {

// An empty optional, a NaN and an infinity all come out as nullopt, so callers have a single case
// to test.
std::optional<double> finite(const std::optional<double>& value) {
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

}  // namespace

bool batteryInsightFilter(const Issue& issue) {
    // Built on the first call and reused afterwards. The keywords are in lower case because the
    // filter lowers the title before searching it.
    static const IssueFilter filter =
        titleKeywordFilter({QStringLiteral("battery"), QStringLiteral("charge"),
                            QStringLiteral("power"), QStringLiteral("health")});
    return filter(issue);
}

QString batteryStateWord(BatteryState state) {
    const QString raw = engine::toRaw(state);
    if (raw.isEmpty())
        return raw;
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

double batteryLevel(const engine::BatteryStats& battery) {
    return std::isfinite(battery.level) ? battery.level : 0.0;
}

ColorPair batteryColor(const engine::BatteryStats& battery, const DetailColors& colors) {
    if (battery.state == BatteryState::charging)
        return green();
    // Only a battery that is not charging gets here. The bounds are strict, so a level of exactly
    // 0.1 is amber and 0.2 takes the load colour. A level that is not finite counts as 0 and turns
    // red.
    const double level = batteryLevel(battery);
    if (level < 0.1)
        return red();
    if (level < 0.2)
        return amber();
    if (level < 0.4)
        return colors.load;
    return green();
}

std::optional<double> batteryPowerDraw(const engine::BatteryStats& battery) {
    return finite(battery.powerDrawWatts);
}

std::optional<double> batteryHealth(const engine::BatteryStats& battery) {
    return finite(battery.healthPercent);
}

bool hasHealthInfo(const engine::BatteryStats& battery) {
    return battery.cycleCount.has_value() || batteryHealth(battery).has_value();
}

std::vector<BatteryStatRow> batteryStatRows(const engine::BatteryStats& battery) {
    std::vector<BatteryStatRow> rows;
    // At most one time row is added; when both times are known, the time to empty wins.
    if (battery.timeToEmptyMinutes)
        rows.push_back(
            {QStringLiteral("Time remaining"), theme::formatMinutes(*battery.timeToEmptyMinutes)});
    else if (battery.timeToFullMinutes)
        rows.push_back(
            {QStringLiteral("Time to full"), theme::formatMinutes(*battery.timeToFullMinutes)});
    // The sign is dropped in the text, so a draw of -12.34 reads "12.3 W".
    if (const auto watts = batteryPowerDraw(battery))
        rows.push_back({QStringLiteral("Power draw"), powerDrawText(*watts)});
    rows.push_back({QStringLiteral("State"), batteryStateWord(battery.state)});
    return rows;
}

QString powerDrawText(double watts) {
    return platform::formatFixed(std::fabs(watts), 1) + QStringLiteral(" W");
}

BatteryHeroFigures batteryHero(const engine::BatteryStats& battery, bool read,
                               const DetailColors& colors) {
    // Nothing is taken from the record here. The level is NaN to mark it as unknown, while the
    // ring gets 0, a value it can draw.
    if (!read)
        return {
            .color = green(),
            .badge = samplingBadge(),
            .ring = 0,
            .level = std::numeric_limits<double>::quiet_NaN(),
            .percentText = kNotRead,
            .stateWord = kSampling,
            .rows = {},
        };
    // Colour and word are worked out once, so the badge matches the accent and the text under the
    // percentage.
    const ColorPair color = batteryColor(battery, colors);
    const QString word = batteryStateWord(battery.state);
    const double level = batteryLevel(battery);
    return {
        .color = color,
        .badge = {word, tiles::Tint::of(color)},
        .ring = level,
        .level = level,
        .percentText = theme::formatPercent(level, 0),
        .stateWord = word,
        .rows = batteryStatRows(battery),
    };
}

// Strict bounds again: exactly 0.8 is orange and exactly 0.6 is red.
ColorPair batteryHealthColor(double health) {
    if (health > 0.8)
        return systemGreen();
    if (health > 0.6)
        return tiles::systemOrange();
    return tiles::systemRed();
}

// The finiteness test comes first because clamping would let a NaN through. A health of 1.04 gives
// a full bar.
double healthBarFraction(double health) {
    return std::isfinite(health) ? std::clamp(health, 0.0, 1.0) : 0.0;
}

}  // namespace velnor::ui::detail
