#pragma once

// The small pieces the remote device page's tiles are put together from: the header with its
// status pill, value texts, the power figure, the throughput pair, the thermal reading, the
// usage ring, the history chart, the used row, rate rows and labels, and the fill bar. Each
// block adds its items to the caller's row or column and keeps pointers to them, so a new record
// changes the figures in place.

#include <QWidget>
#include <optional>
#include <vector>

#include "features/remote/model/RemoteTileLayout.h"
#include "theme/Color.h"

class QBoxLayout;
class QHBoxLayout;

namespace velnor::ui {

class LevelBar;
class Sparkline;
class SpringAnimation;
class StatusPill;
class SymbolView;
class TileText;

namespace remotetiles {

// Text sizes in pixels.
inline constexpr double kCaption2 = 11;
inline constexpr double kCaption = 12;
inline constexpr double kCallout = 13;
inline constexpr double kTitle3 = 15;

// The header row: the key's symbol in the colour at 85 %, its title in spaced capitals, a flexible
// space and the status pill.
struct TileHeader {
    SymbolView* symbol = nullptr;
    TileText* title = nullptr;
    StatusPill* pill = nullptr;
    // A badge colour of none hides the pill.
    void set(const theme::ColorPair& color, const std::optional<theme::ColorPair>& badgeColor,
             const QString& badgeText) const;
};
TileHeader addTileHeader(QHBoxLayout* row, remote::RTileKey key);

// A figure at 38 (large) or 28 (medium) points, bold, digits of one width.
TileText* addLargeValue(QBoxLayout* parent);
TileText* addMediumValue(QBoxLayout* parent);

// The power figure and its caption, for a column.
struct PowerFigure {
    TileText* figure = nullptr;
    TileText* unit = nullptr;
    TileText* caption = nullptr;
    void set(const std::optional<double>& watts, const theme::ColorPair& color, bool isCharging,
             double batteryLevel) const;
};
PowerFigure addPowerFigure(QBoxLayout* column);

// "Down" and "Up" columns with their rates, then a flexible space, for a row.
struct ThroughputPair {
    SymbolView* downSymbol = nullptr;
    TileText* down = nullptr;
    TileText* up = nullptr;
    void set(const theme::ColorPair& color, double download, double upload) const;
};
ThroughputPair addThroughputPair(QHBoxLayout* row);

// The thermometer, a flexible space and the state text, for a row.
struct ThermalReading {
    SymbolView* symbol = nullptr;
    TileText* state = nullptr;
    void set(const theme::ColorPair& color, const QString& state) const;
};
ThermalReading addThermalReading(QHBoxLayout* row);

// The usage ring: a faint track, an arc from the top clockwise over the fraction (held to
// 0.001...1, a dot at least) and the whole percent with "in use" in the middle. A new fraction
// moves the arc with a critically damped spring of 0.4 s (at once under reduce motion or off
// screen).
class UsageRing final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLineWidth = 11;

    explicit UsageRing(QWidget* parent = nullptr);
    void setFraction(double fraction);
    void setColor(const theme::ColorPair& color);
    double fraction() const { return fraction_; }
    // The share of the circle the arc covers once settled, and right now.
    double arcTarget() const;
    double arcShown() const { return shown_; }
    const TileText* label() const { return percent_; }

    QSize sizeHint() const override { return QSize(88, 88); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double drawnArc(double shown) const;

    double fraction_ = 0;
    double shown_ = 0.001;
    double paintedArc_ = -1;
    theme::ColorPair color_;
    SpringAnimation* spring_;
    TileText* percent_;
    TileText* caption_;
};

// A sparkline of a history in a fixed 0...1 range, 40 points high, and an optional caption.
struct HistoryChart {
    Sparkline* chart = nullptr;
    TileText* caption = nullptr;
    void set(const std::vector<double>& values, const theme::ColorPair& color,
             const std::optional<QString>& caption) const;
};
HistoryChart addHistoryChart(QBoxLayout* column);

// "Used", a flexible space and the whole percent, for a row.
struct UsedRow {
    TileText* label = nullptr;
    TileText* percent = nullptr;
    void set(double fraction) const;
};
UsedRow addUsedRow(QHBoxLayout* row);

// A symbol, a label, a flexible space and a rate, for a row.
struct RateRow {
    SymbolView* symbol = nullptr;
    TileText* label = nullptr;
    TileText* rate = nullptr;
    void set(const theme::ColorPair& color, double bytesPerSecond) const;
};
RateRow addRateRow(QHBoxLayout* row, const QString& symbol, const QString& label);

// A symbol and a label, for a row.
struct RateLabel {
    SymbolView* symbol = nullptr;
    TileText* label = nullptr;
    void setColor(const theme::ColorPair& color) const;
};
RateLabel addRateLabel(QHBoxLayout* row, const QString& symbol, const QString& label);

// Shows a history (oldest first) in a sparkline of a colour.
void plotSeries(Sparkline* chart, const std::vector<double>& values, const theme::ColorPair& color);

// The fill bar: a faint rounded track and a fill over the fraction (below 0 none, 1 or more and
// not a number full), its width moving with a spring of 0.5 s.
LevelBar* addFillBar(QBoxLayout* parent, double height);
void setFillBar(LevelBar* bar, const theme::ColorPair& color, double fraction);

}  // namespace remotetiles
}  // namespace velnor::ui
