// What a remote device's tile shows in each layout: rings, bars, sparklines and large texts
// built from the shared tile blocks.

#include <QBoxLayout>

#include "features/remote/view/RemoteTileBlocks.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "kit/KitColors.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using remote::RTileKey;
using remote::TileLayout;

namespace remotetiles {

namespace {

// Thin forwarders to the shared tile block helpers, so the builders below read as a short outline
// of nested columns and rows.
QVBoxLayout* column(QBoxLayout* parent, int spacing) {
    return tileblocks::vcol(parent, spacing);
}

QHBoxLayout* row(QBoxLayout* parent, int spacing) {
    return tileblocks::hrow(parent, spacing);
}

Sparkline* spark(QBoxLayout* parent, int height, std::optional<ValueRange> range) {
    return tileblocks::addSpark(parent, height, range);
}

void plot(Sparkline* chart, const std::vector<double>& values, const theme::ColorPair& color) {
    plotSeries(chart, values, color);
}

// The usage ring beside the history chart.
void buildRing(TileContentView* view, QVBoxLayout* top, RTileKey key) {
    // The order of additions matters here: the ring becomes item 0 of the row and the side column
    // item 1, which the stretch call below addresses by index.
    QHBoxLayout* r = row(top, 14);
    auto* ring = new UsageRing;
    r->addWidget(ring, 0, Qt::AlignVCenter);
    QVBoxLayout* side = column(r, 5);
    const HistoryChart chart = addHistoryChart(side);
    // Gives the spare width to item 1, the chart column, while the ring at index 0 keeps a stretch
    // of 0.
    r->setStretch(1, 1);
    // The closure copies the widget pointers and the small struct of pointers, not the widgets.
    // These belong to the view through its layout, so they live as long as the view that keeps the
    // closure. TileCard::showRecord triggers it with the new record, its history and the card's
    // colour.
    view->setRefresh([=](const auto& stats, const auto& history, const theme::ColorPair& c) {
        const double f = remote::gaugeFraction(key, stats);
        ring->setColor(c);
        ring->setFraction(f);
        // The byte units are looked up in each refresh instead of being captured once, so a
        // changed setting is picked up with the next record.
        chart.set(remote::gaugeSeries(key, history), c,
                  remote::gaugeCaption(key, stats, byteUnits(*view)));
    });
}

// Stacks the used row, the fill bar, the sparkline and a caption. One gauge fraction feeds both
// the percent and the bar, so the two agree within a refresh.
void buildBar(TileContentView* view, QVBoxLayout* top, RTileKey key) {
    QVBoxLayout* col = column(top, 8);
    const UsedRow used = addUsedRow(row(col, 6));
    LevelBar* bar = addFillBar(col, 6);
    Sparkline* chart = spark(col, 32, ValueRange{0, 1});
    auto* caption = new TileText(QString(), tilefont::make(kCaption2), secondaryLabelColor(), view);
    // With an ignored horizontal policy the layout disregards the text's width hint, so a long
    // caption can't force the tile wider.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    col->addWidget(caption);
    view->setRefresh([=](const auto& stats, const auto& history, const theme::ColorPair& c) {
        const double f = remote::gaugeFraction(key, stats);
        used.set(f);
        setFillBar(bar, c, f);
        plot(chart, remote::gaugeSeries(key, history), c);
        const std::optional<QString> text = remote::gaugeCaption(key, stats, byteUnits(*view));
        // Without a caption the label is hidden, which also frees its room in the column, and its
        // text is emptied so that no old wording stays behind.
        caption->setVisible(text.has_value());
        caption->setText(text.value_or(QString()));
    });
}

void buildSpark(TileContentView* view, QVBoxLayout* top, RTileKey key) {
    QVBoxLayout* col = column(top, 4);
    TileText* value = addMediumValue(col);
    Sparkline* chart = spark(col, 40, ValueRange{0, 1});
    view->setRefresh([=](const auto& stats, const auto& history, const theme::ColorPair& c) {
        value->setColor(c);
        const double fraction = remote::gaugeFraction(key, stats);
        // The figure takes the raw number along with its finished text; both come from the same
        // fraction.
        value->setFigure(fraction, remote::percentText(fraction));
        plot(chart, remote::gaugeSeries(key, history), c);
    });
}

// A large text; with `valueOf`, a figure that rolls to each new value.
void buildLargeText(TileContentView* view, QVBoxLayout* top,
                    std::function<QString(const remote::RemoteDeviceStats&)> textOf,
                    std::function<double(const remote::RemoteDeviceStats&)> valueOf = {}) {
    // Both functions are copied into the refresh closure, so callers may pass temporary lambdas.
    // The closure outlives this call, so those lambdas must not capture the caller's locals by
    // reference.
    TileText* value = addLargeValue(top);
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    view->setRefresh([=](const auto& stats, const auto&, const theme::ColorPair& c) {
        value->setColor(c);
        // An empty std::function tests false, so a tile without a number, such as the thermal
        // state, has its text set directly.
        if (valueOf)
            value->setFigure(valueOf(stats), textOf(stats));
        else
            value->setText(textOf(stats));
    });
}

// Puts the power figure in a row with a flexible space after it, and the sparkline below in the
// outer column, across the full width.
void buildPowerSpark(TileContentView* view, QVBoxLayout* top) {
    QHBoxLayout* r = row(top, 20);
    QVBoxLayout* figureColumn = column(r, 4);
    const PowerFigure figure = addPowerFigure(figureColumn);
    r->addStretch(1);
    // The range given here is just a start: each refresh replaces it before plotting.
    Sparkline* chart = spark(top, 40, ValueRange{0, 1});
    view->setRefresh([=](const auto& stats, const auto& history, const theme::ColorPair& c) {
        figure.set(stats.systemPowerWatts, c, stats.isCharging, stats.batteryLevel);
        const std::vector<double>& series = remote::powerSeries(history);
        // Watts have no fixed ceiling as a fraction does, so the upper end is worked out again
        // from the current reading and the history, while the lower end stays at 0.
        chart->setRange(ValueRange{0, remote::powerRangeUpper(stats.systemPowerWatts, series)});
        plot(chart, series, c);
    });
}

// Builds two like-shaped blocks, each a rate row over its bar, and scales both bars against one
// shared peak.
void buildNetworkBar(TileContentView* view, QVBoxLayout* top) {
    QVBoxLayout* col = column(top, 10);
    struct Line {
        RateRow rate;
        LevelBar* bar;
    };
    // Captures by reference, which is fine because it runs only while this function does; the
    // refresh closure below copies the finished lines instead.
    auto line = [&](const QString& symbol, const QString& label) {
        QVBoxLayout* lineColumn = column(col, 4);
        const RateRow rate = addRateRow(row(lineColumn, 4), symbol, label);
        return Line{rate, addFillBar(lineColumn, 8)};
    };
    const Line down = line(QStringLiteral("arrow.down"), QStringLiteral("Download"));
    const Line up = line(QStringLiteral("arrow.up"), QStringLiteral("Upload"));
    view->setRefresh([=](const auto& stats, const auto&, const theme::ColorPair& c) {
        // Dividing both rates by the same peak keeps the bar lengths comparable. With a peak of
        // 4000 bytes per second, a download of 4000 gives 1.0 and an upload of 1000 gives 0.25.
        const double peak = remote::networkPeak(stats.downloadBytesPerSec, stats.uploadBytesPerSec);
        const theme::ColorPair orange = tiles::systemOrange();
        down.rate.set(c, stats.downloadBytesPerSec);
        setFillBar(down.bar, c, stats.downloadBytesPerSec / peak);
        up.rate.set(orange, stats.uploadBytesPerSec);
        setFillBar(up.bar, orange, stats.uploadBytesPerSec / peak);
    });
}

void buildNetworkMinimal(TileContentView* view, QVBoxLayout* top) {
    QHBoxLayout* r = row(top, 20);
    const ThroughputPair pair = addThroughputPair(r);
    view->setRefresh([=](const auto& stats, const auto&, const theme::ColorPair& c) {
        pair.set(c, stats.downloadBytesPerSec, stats.uploadBytesPerSec);
    });
}

// Two equal columns with a divider between them, each with its own label, rolling rate and
// sparkline. Download takes the tile's colour and upload a fixed orange, so the two directions
// stay distinct.
void buildNetworkDual(TileContentView* view, QVBoxLayout* top) {
    QHBoxLayout* r = row(top, 16);
    struct Column {
        RateLabel label;
        TileText* rate;
        Sparkline* chart;
    };
    auto side = [&](const QString& symbol, const QString& label) {
        QVBoxLayout* col = column(r, 4);
        const RateLabel head = addRateLabel(row(col, 4), symbol, label);
        auto* rate = new TileText(QString(), tilefont::make(20, QFont::DemiBold, true),
                                  primaryLabelColor(), view);
        // Ignoring the text's width keeps a longer rate from pushing its column wider than the
        // other.
        rate->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        col->addWidget(rate);
        // No fixed range is passed, since byte rates, unlike the gauge fractions, have no natural
        // upper bound of 1.
        Sparkline* chart = spark(col, 36, std::nullopt);
        return Column{head, rate, chart};
    };
    const Column down = side(QStringLiteral("arrow.down"), QStringLiteral("Download"));
    r->addWidget(new TileDivider(Qt::Vertical, 0, view));
    const Column up = side(QStringLiteral("arrow.up"), QStringLiteral("Upload"));
    // Row items are download at 0, the divider at 1 and upload at 2. Equal stretch on 0 and 2
    // splits the spare width between the columns; adding another item before them would shift
    // these indices.
    r->setStretch(0, 1);
    r->setStretch(2, 1);
    view->setRefresh([=](const auto& stats, const auto& history, const theme::ColorPair& c) {
        const theme::ColorPair orange = tiles::systemOrange();
        down.label.setColor(c);
        down.rate->setFigure(stats.downloadBytesPerSec,
                             theme::formatRate(stats.downloadBytesPerSec, byteUnits(*view)));
        plot(down.chart, history.download.values(), c);
        up.label.setColor(orange);
        up.rate->setFigure(stats.uploadBytesPerSec,
                           theme::formatRate(stats.uploadBytesPerSec, byteUnits(*view)));
        plot(up.chart, history.upload.values(), orange);
    });
}

void buildThermalState(TileContentView* view, QVBoxLayout* top) {
    QHBoxLayout* r = row(top, 10);
    const ThermalReading reading = addThermalReading(r);
    view->setRefresh([=](const auto& stats, const auto&, const theme::ColorPair& c) {
        // The state text is shown as it arrives. The colour fits it because TileCard::showRecord
        // derives the thermal tile's colour from the same state.
        reading.set(c, stats.thermalState);
    });
}

}  // namespace

// Creates the content for one layout and registers the refresh that fills it. The view is returned
// without a parent, so the caller must adopt it and then call refresh, as TileCard::showRecord
// does. A view keeps its layout for life: when the style asks for another, the card discards it
// and calls this again. The key matters just for the gauge layouts; the power, network and thermal
// ones read fixed fields of the record.
TileContentView* makeTileContent(RTileKey key, TileLayout layout) {
    auto* view = new TileContentView(layout);
    // Installing the layout on the view first means that widgets added later, even through nested
    // rows, become the view's children.
    auto* top = new QVBoxLayout(view);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    // There is no default case, so compilers can warn when a new layout is left out. Such a layout
    // would give an empty view with no refresh registered.
    switch (layout) {
        case TileLayout::gaugeRing:
            buildRing(view, top, key);
            break;
        case TileLayout::gaugeBar:
            buildBar(view, top, key);
            break;
        case TileLayout::gaugeSpark:
            buildSpark(view, top, key);
            break;
        case TileLayout::gaugeMinimal:
            buildLargeText(
                view, top,
                [key](const remote::RemoteDeviceStats& s) {
                    return remote::percentText(remote::gaugeFraction(key, s));
                },
                [key](const remote::RemoteDeviceStats& s) {
                    return remote::gaugeFraction(key, s);
                });
            break;
        case TileLayout::powerSpark:
            buildPowerSpark(view, top);
            break;
        case TileLayout::powerMinimal:
            buildLargeText(
                view, top,
                [](const remote::RemoteDeviceStats& s) {
                    return remote::powerMinimalText(
                        s.systemPowerWatts, s.batteryLevel,
                        remote::hasBattery(s.batteryLevel, s.isCharging));
                },
                [](const remote::RemoteDeviceStats& s) {
                    // The number is the power reading if there is one, otherwise the battery
                    // level: 12.5 W gives 12.5, and no reading with a level of 0.8 gives 0.8.
                    return s.systemPowerWatts.value_or(s.batteryLevel);
                });
            break;
        case TileLayout::networkDual:
            buildNetworkDual(view, top);
            break;
        case TileLayout::networkBar:
            buildNetworkBar(view, top);
            break;
        case TileLayout::networkMinimal:
            buildNetworkMinimal(view, top);
            break;
        case TileLayout::thermalState:
            buildThermalState(view, top);
            break;
        case TileLayout::thermalMinimal:
            // Leaves out the number function, so the state word is set as plain text and doesn't
            // roll.
            buildLargeText(view, top,
                           [](const remote::RemoteDeviceStats& s) { return s.thermalState; });
            break;
    }
    return view;
}

}  // namespace remotetiles

}  // namespace velnor::ui
