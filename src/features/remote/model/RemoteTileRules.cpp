/*
 * Turns another device's record and histories into what its tiles display: colours, badge words,
 * captions, chart fractions and series, content layouts and grid rows. The functions keep no
 * state, so a tile can ask again at each refresh. Fixed texts come from one table indexed by the
 * tile key; figures go through a switch on the key, with a neutral answer for tiles a rule does
 * not cover. Status colours take two steps: a text or figure first picks a tone, then toneColor
 * maps the tone to a colour pair. The grid part leaves slot counts, spans and packing to the
 * dashboard's rules and only translates between tiles and indexes.
 */
#include "features/remote/model/RemoteTileRules.h"

#include <algorithm>
#include <cmath>

#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "zones/RowPacking.h"
#include "zones/TileRules.h"

namespace velnor::remote {

namespace {

struct TileFacts {
    const char* colorKey;
    const char* symbol;
    const char* title;
};

// One row per RTileKey, in its declaration order, because facts() uses the enum value as the
// index. Moving a key there without moving its row here gives tiles each other's texts, and a key
// without a row reads past the end.
constexpr TileFacts kFacts[] = {
    {"cpu", "cpu", "CPU"},
    {"memory", "memorychip", "MEMORY"},
    {"gpu", "rectangle.3.group", "GPU"},
    {"energy", "bolt.fill", "POWER"},
    {"disk", "internaldrive", "DISK"},
    {"battery", "battery.75", "BATTERY"},
    {"network", "wifi", "NETWORK"},
    {"thermal", "thermometer.medium", "THERMAL"},
};

// There is no range check: the key must be one of the declared values, 0 (cpu) to 7 (thermal).
const TileFacts& facts(RTileKey key) {
    return kFacts[static_cast<size_t>(key)];
}

StatusBadge badge(BadgeTone tone, const char* word) {
    return {tone, QString::fromLatin1(word)};
}

// An empty series with static lifetime, so that gaugeSeries can return a reference for tiles that
// have no history of their own.
const std::vector<double>& noValues() {
    static const std::vector<double> empty;
    return empty;
}

}  // namespace

QString tileColorKey(RTileKey key) {
    return QString::fromLatin1(facts(key).colorKey);
}

QString tileSymbol(RTileKey key) {
    return QString::fromLatin1(facts(key).symbol);
}

QString tileTitle(RTileKey key) {
    return QString::fromLatin1(facts(key).title);
}

theme::ColorPair tileColor(RTileKey key, const theme::ThemeService* theme) {
    const QString colorKey = tileColorKey(key);
    if (theme)
        return theme->color(colorKey);
    if (key == RTileKey::battery)
        return theme::batteryGreenColor();
    return theme::ThemePalette::tide().accent();
}

theme::ColorPair toneColor(BadgeTone tone) {
    switch (tone) {
        case BadgeTone::red:
            return ui::tiles::systemRed();
        case BadgeTone::orange:
            return ui::tiles::systemOrange();
        case BadgeTone::yellow:
            return theme::ColorPair(0xFFCC00u, 0xFFD60Au);
        case BadgeTone::green:
            break;
    }
    return ui::tiles::systemGreen();
}

// Looks for word fragments anywhere in the text, the most severe first, so a text holding both
// "crit" and "fair" is red. An empty or unknown text ends up green.
BadgeTone thermalTone(const QString& state) {
    const QString lower = state.toLower();
    if (lower.contains(QLatin1String("crit")))
        return BadgeTone::red;
    if (lower.contains(QLatin1String("seri")))
        return BadgeTone::orange;
    if (lower.contains(QLatin1String("fair")))
        return BadgeTone::yellow;
    return BadgeTone::green;
}

theme::ColorPair thermalColor(const QString& state) {
    return toneColor(thermalTone(state));
}

StatusBadge statusBadge(RTileKey key, const RemoteDeviceStats& s) {
    // Every comparison is strict and false for a value that is not a number.
    switch (key) {
        // Figures are fractions of 1, and thresholds run from the highest down because the first
        // match returns. A load of 0.96 is "Critical", while exactly 0.75 fails the "High" test
        // and reads "Moderate". Testing 0.5 first would hide the two graver words.
        case RTileKey::cpu:
            if (s.cpuPercent > 0.95)
                return badge(BadgeTone::red, "Critical");
            if (s.cpuPercent > 0.75)
                return badge(BadgeTone::orange, "High");
            if (s.cpuPercent > 0.5)
                return badge(BadgeTone::yellow, "Moderate");
            return badge(BadgeTone::green, "Normal");
        case RTileKey::memory:
            if (s.memoryPercent > 0.9)
                return badge(BadgeTone::red, "Critical");
            if (s.memoryPercent > 0.75)
                return badge(BadgeTone::orange, "Watch");
            return badge(BadgeTone::green, "Normal");
        case RTileKey::gpu: {
            // The 0 only gives the comparisons a number to work with; a missing reading fails the
            // tests below and reads "Normal".
            const double gpu = s.gpuPercent.value_or(0);
            if (s.gpuPercent && gpu > 0.85)
                return badge(BadgeTone::red, "High");
            if (s.gpuPercent && gpu > 0.6)
                return badge(BadgeTone::orange, "Active");
            return badge(BadgeTone::green, "Normal");
        }
        case RTileKey::power: {
            const double watts = s.systemPowerWatts.value_or(0);
            if (s.systemPowerWatts && watts > 40)
                return badge(BadgeTone::red, "High Draw");
            if (s.systemPowerWatts && watts > 20)
                return badge(BadgeTone::orange, "Elevated");
            return badge(BadgeTone::green, "Normal");
        }
        case RTileKey::disk:
            if (s.diskPercent > 0.95)
                return badge(BadgeTone::red, "Critical");
            if (s.diskPercent > 0.8)
                return badge(BadgeTone::orange, "Low Space");
            return badge(BadgeTone::green, "Normal");
        case RTileKey::battery:
            // The low levels are tested before charging, so 0.05 on the charger still reads
            // "Critical". "Charging" can appear only once neither low-level test matches, as at
            // exactly 0.2.
            if (s.batteryLevel < 0.1)
                return badge(BadgeTone::red, "Critical");
            if (s.batteryLevel < 0.2)
                return badge(BadgeTone::orange, "Low");
            return badge(BadgeTone::green, s.isCharging ? "Charging" : "Normal");
        case RTileKey::network:
            return badge(BadgeTone::green, "Connected");
        case RTileKey::thermal: {
            const BadgeTone tone = thermalTone(s.thermalState);
            switch (tone) {
                case BadgeTone::red:
                    return badge(tone, "Critical");
                case BadgeTone::orange:
                    return badge(tone, "Hot");
                case BadgeTone::yellow:
                    return badge(tone, "Warm");
                case BadgeTone::green:
                    break;
            }
            return badge(BadgeTone::green, "Normal");
        }
    }
    // Each case above returns, so this is reached only by a value outside the enum.
    return badge(BadgeTone::green, "Normal");
}

QString wholePercentText(double fraction) {
    const double rounded = std::round(fraction * 100);  // halves away from zero
    // 2^63 itself does not fit; the negative end does.
    constexpr double kLimit = 9223372036854775808.0;
    // This test has to precede the cast, since converting a double outside the qint64 range is
    // undefined behaviour. Ordinary values pass: 0.125 becomes 12.5, rounds to 13 and gives "13%".
    if (!std::isfinite(rounded) || rounded >= kLimit || rounded < -kLimit)
        return QStringLiteral("\u2014");
    return QString::number(static_cast<qint64>(rounded)) + QLatin1Char('%');
}

QString percentText(double fraction) {
    return theme::formatPercent(fraction, 0);
}

QString wattsText(double watts) {
    return ui::tiles::fixed(std::abs(watts), 1);
}

// Charging proves a battery even at level 0. The comparison with 0 is exact, so a tiny level such
// as 0.001 still counts as one.
bool hasBattery(double batteryLevel, bool isCharging) {
    return isCharging || batteryLevel != 0;
}

QString powerCaption(bool hasWatts, bool isCharging, bool hasBattery) {
    // Charging is tested first and wins whatever the other two arguments say.
    if (isCharging)
        return QStringLiteral("Charging");
    if (!hasBattery)
        return QStringLiteral("No Battery");
    return hasWatts ? QStringLiteral("Discharging") : QStringLiteral("Battery");
}

QString powerMinimalText(const std::optional<double>& watts, double batteryLevel, bool hasBattery) {
    if (!watts)
        return hasBattery ? percentText(batteryLevel) : QStringLiteral("No Battery");
    // "%.1f W" of the figure as it stands.
    return ui::tiles::fixed(*watts, 1) + QStringLiteral(" W");
}

std::optional<QString> usedTotalCaption(uint64_t used, uint64_t total, theme::ByteUnits units) {
    // Only the total is tested; a used count above the total is shown as it is.
    if (total == 0)
        return std::nullopt;
    return theme::formatBytes(quint64(used), units) + QStringLiteral(" / ") +
           theme::formatBytes(quint64(total), units);
}

double ringArcFraction(double fraction) {
    // The test is negated on purpose: written as "fraction <= 0.001" it would be false for a value
    // that is not a number, and std::min would then hand that value on to the drawing. 0 gives
    // 0.001, 0.4 stays, 1.2 gives 1.
    if (!(fraction > 0.001))  // not a number included
        return 0.001;
    return std::min(fraction, 1.0);
}

double fillBarFraction(double fraction) {
    // A value that is not a number needs its own test, because it fails both comparisons and would
    // be returned unchanged.
    if (std::isnan(fraction) || fraction >= 1)
        return 1;
    return fraction < 0 ? 0 : fraction;
}

double gaugeFraction(RTileKey key, const RemoteDeviceStats& stats) {
    switch (key) {
        case RTileKey::cpu:
            return stats.cpuPercent;
        case RTileKey::memory:
            return stats.memoryPercent;
        case RTileKey::gpu:
            return stats.gpuPercent.value_or(0);
        case RTileKey::disk:
            return stats.diskPercent;
        case RTileKey::battery:
            return stats.batteryLevel;
        // Power, network and thermal end here; tileLayout never gives them a gauge layout.
        default:
            return 0;
    }
}

// The reference can point into the history, so the caller must keep that history alive and
// unchanged while using it.
const std::vector<double>& gaugeSeries(RTileKey key, const RemoteDeviceHistory& history) {
    switch (key) {
        case RTileKey::cpu:
            return history.cpu.values();
        case RTileKey::memory:
            return history.memory.values();
        case RTileKey::gpu:
            return history.gpu.values();
        case RTileKey::disk:
            return history.disk.values();
        case RTileKey::battery:
            return history.battery.values();
        default:
            return noValues();
    }
}

std::optional<QString> gaugeCaption(RTileKey key, const RemoteDeviceStats& stats,
                                    theme::ByteUnits units) {
    switch (key) {
        case RTileKey::memory:
            return usedTotalCaption(stats.memoryUsedBytes, stats.memoryTotalBytes, units);
        case RTileKey::disk:
            return usedTotalCaption(stats.diskUsedBytes, stats.diskTotalBytes, units);
        case RTileKey::battery:
            if (stats.isCharging)
                return QStringLiteral("Charging");
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

const std::vector<double>& powerSeries(const RemoteDeviceHistory& history) {
    const auto& power = history.power.values();
    // An empty history, or one holding only zeros and negative values, counts as not drawn and
    // gives way to the battery's.
    const bool drawn = std::any_of(power.begin(), power.end(), [](double v) { return v > 0; });
    return drawn ? power : history.battery.values();
}

double powerRangeUpper(const std::optional<double>& watts, const std::vector<double>& series) {
    if (!watts)
        return 1;
    // The floor keeps the range above zero for an empty or all-zero series. With watts present,
    // the values 5, infinity and 12.5 give 12.5.
    double upper = 0.1;
    for (double v : series) {
        // Values that are not finite never make the range unusable.
        if (std::isfinite(v) && v > upper)
            upper = v;
    }
    return upper;
}

double networkPeak(double download, double upload) {
    // Starting at 1 gives idle bars a scale that is not zero. Rates of 300 and 1200 give 1200; a
    // rate that is not a number fails its comparison and leaves the peak alone.
    double peak = 1;
    if (download > peak)
        peak = download;
    if (upload > peak)
        peak = upload;
    return peak;
}

TileLayout tileLayout(RTileKey key, TileStyleVariant style) {
    using S = TileStyleVariant;
    // Power, network and thermal are settled here with their own layouts; the five gauge keys fall
    // through to the second switch. A power tile stored as bar therefore gets powerSpark, while a
    // cpu tile stored as bar gets gaugeBar.
    switch (key) {
        case RTileKey::power:
            return style == S::minimal ? TileLayout::powerMinimal : TileLayout::powerSpark;
        case RTileKey::network:
            if (style == S::bar)
                return TileLayout::networkBar;
            return style == S::minimal ? TileLayout::networkMinimal : TileLayout::networkDual;
        case RTileKey::thermal:
            return style == S::minimal ? TileLayout::thermalMinimal : TileLayout::thermalState;
        default:
            break;
    }
    switch (style) {
        case S::minimal:
            return TileLayout::gaugeMinimal;
        case S::spark:
            return TileLayout::gaugeSpark;
        case S::bar:
            return TileLayout::gaugeBar;
        default:
            return TileLayout::gaugeRing;
    }
}

int gridSlotsPerRow(double containerWidth) {
    return dashboard::slotsPerRow(containerWidth);
}

int tileSpan(TileSize size, int slotsPerRow) {
    // A row of one slot, or a count of 0 or less, is answered here without asking the dashboard's
    // rule.
    return slotsPerRow <= 1 ? 1 : dashboard::spanFor(size, slotsPerRow);
}

QList<TileRow> tileRows(const QList<RTileKey>& keys, const QList<TileSize>& sizes,
                        int slotsPerRow) {
    QList<int> spans;
    spans.reserve(keys.size());
    // Sizes belong to keys by position. A key beyond the end of the sizes counts as a third, and
    // surplus sizes are ignored.
    for (qsizetype i = 0; i < keys.size(); ++i)
        spans.append(tileSpan(i < sizes.size() ? sizes[i] : TileSize::third, slotsPerRow));
    QList<TileRow> rows;
    // The packer returns positions, valid for keys and spans alike. With three slots and spans 2,
    // 2, 1 the rows are positions 0 and 2, then 1, so a later tile can stand above an earlier one.
    for (const QList<int>& indexes : dashboard::packRowIndexes(spans, slotsPerRow)) {
        TileRow row;
        for (int i : indexes) {
            row.keys.append(keys[i]);
            row.spans.append(spans[i]);
        }
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace velnor::remote
