#pragma once

// What the tiles of the remote device page show: their colours, status badges, texts, chart
// series and the packing of the grid, as plain functions of another device's record and
// histories. The tile widgets only lay these values out.

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "features/remote/model/RemoteTileLayout.h"
#include "remote/RemoteDevice.h"
#include "theme/Color.h"
#include "theme/Formatters.h"
#include "zones/DashboardModel.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::remote {

// ---- Per tile ---------------------------------------------------------------------------------

// The theme key a tile's colour is asked for ("energy" for power).
QString tileColorKey(RTileKey key);
QString tileSymbol(RTileKey key);
// The header's title, in capitals and never localised.
QString tileTitle(RTileKey key);
// The tile's colour from the theme: green for battery, the accent for the others. Without a
// theme store, the built-in palette's.
theme::ColorPair tileColor(RTileKey key, const theme::ThemeService* theme);

// ---- Status badge -----------------------------------------------------------------------------

enum class BadgeTone { red, orange, yellow, green };
// The desktop's red, orange, yellow and green.
theme::ColorPair toneColor(BadgeTone tone);

struct StatusBadge {
    BadgeTone tone = BadgeTone::green;
    QString word;
    bool operator==(const StatusBadge&) const = default;
};

// The state of a tile's figure in one word: its key's rules tried in order, every comparison
// strict; a figure that is not a number satisfies none.
StatusBadge statusBadge(RTileKey key, const RemoteDeviceStats& stats);
// The tone of a thermal state text, case ignored: "crit" red, "seri" orange, "fair" yellow,
// otherwise green.
BadgeTone thermalTone(const QString& state);
theme::ColorPair thermalColor(const QString& state);

// ---- Texts and figures ------------------------------------------------------------------------

// The fraction × 100 rounded half away from zero, then "%", not limited (1.2 gives "120%"); "—"
// when the product is not a finite number within the 64-bit range.
QString wholePercentText(double fraction);
// The other percentages: formatPercent with no fraction digits.
QString percentText(double fraction);
// The power figure: the absolute watts with one decimal in the C locale (−12.34 gives "12.3").
QString wattsText(double watts);
// Whether the record's device has a battery. A computer without one publishes a level of 0 while
// not charging; a running computer with a battery never reads an empty one.
bool hasBattery(double batteryLevel, bool isCharging);
// The caption under the power figure: "Charging", "No Battery" for a device without one, else
// "Discharging" with watts and "Battery" without.
QString powerCaption(bool hasWatts, bool isCharging, bool hasBattery = true);
// The power tile's minimal text: "12.4 W", or without watts the battery percentage ("No Battery"
// for a device without one).
QString powerMinimalText(const std::optional<double>& watts, double batteryLevel,
                         bool hasBattery = true);
// "used / total" of two byte counts; none when the total is 0.
std::optional<QString> usedTotalCaption(uint64_t used, uint64_t total, theme::ByteUnits units);

// The drawn share of the usage ring: the fraction held to 0.001...1 (a dot at least; not a
// number draws the dot).
double ringArcFraction(double fraction);
// The drawn share of a fill bar: below 0 none, 1 or more (or not a number) full.
double fillBarFraction(double fraction);

// ---- Gauge tiles: cpu, memory, gpu, disk, battery -----------------------------------------------

double gaugeFraction(RTileKey key, const RemoteDeviceStats& stats);
const std::vector<double>& gaugeSeries(RTileKey key, const RemoteDeviceHistory& history);
std::optional<QString> gaugeCaption(RTileKey key, const RemoteDeviceStats& stats,
                                    theme::ByteUnits units);

// ---- Power and network ------------------------------------------------------------------------

// The power chart's series: the power history when one of its values is above 0, else the
// battery history.
const std::vector<double>& powerSeries(const RemoteDeviceHistory& history);
// The upper end of the power chart's range (from 0): 1 without watts; else the largest finite
// value of the series, at least 0.1.
double powerRangeUpper(const std::optional<double>& watts, const std::vector<double>& series);
// The network bars' scale: the largest of 1 and the two rates.
double networkPeak(double download, double upload);

// ---- Layouts ----------------------------------------------------------------------------------

// What a tile's content looks like: a stored style the key does not offer falls back to the
// key's last layout (ring, spark, dual, state).
enum class TileLayout {
    gaugeRing,
    gaugeBar,
    gaugeSpark,
    gaugeMinimal,
    powerSpark,
    powerMinimal,
    networkDual,
    networkBar,
    networkMinimal,
    thermalState,
    thermalMinimal,
};
TileLayout tileLayout(RTileKey key, TileStyleVariant style);

// ---- Grid -------------------------------------------------------------------------------------

// Gap between the grid's rows and between neighbouring tiles, in points.
inline constexpr int kGridSpacing = 12;

// Slots in a row for the content width: 3 until measured (0 or less), 1 below 500, 2 below 760,
// else 3.
int gridSlotsPerRow(double containerWidth);
// The slots a tile of `size` covers: its slot count, capped at the row; 1 in rows of one slot.
int tileSpan(TileSize size, int slotsPerRow);

struct TileRow {
    QList<RTileKey> keys;
    QList<int> spans;
    bool operator==(const TileRow&) const = default;
};
// The tiles packed into rows in display order: each row opens with the first remaining tile and
// takes every later tile that still fits (first fit, no look-ahead). Rows are never over-full and
// tiles never stretched.
QList<TileRow> tileRows(const QList<RTileKey>& keys, const QList<TileSize>& sizes, int slotsPerRow);

}  // namespace velnor::remote
