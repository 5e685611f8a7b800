/*
 * Builds the GPU tile for one style and registers a refresh callback that refills it from the hub.
 * All styles but workload own a second panel for the case that no utilisation figure exists; their
 * refresh first calls a shared lambda that swaps the two panels and tells whether to go on.
 * Workload stays visible and hides single parts instead. Renderer and tiler figures are optional
 * on their own, so the data lists hold only the present ones, and a helper matches them to a fixed
 * set of rows.
 */
#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>
#include <array>

#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::TileStyleVariant;
using namespace tileblocks;
using theme::ColorPair;
using theme::formatPercent;

namespace {

// Which of the GPU, renderer and tiler rows have a figure: the GPU's always (its tile shows the
// unavailable content without one), the others when the driver reports them.
std::array<bool, 3> gpuRowsShown(const engine::GPUStats& gpu) {
    return {true, gpu.rendererUtilization.has_value(), gpu.tilerUtilization.has_value()};
}

// Shows the rows whose figure is present and hides the others; `fill(i, k)` fills shown row i
// from the k-th present figure.
template <size_t N, class Fill>
void fillPresentRows(const std::array<bool, N>& shown, const std::array<QWidget*, N>& rows,
                     Fill fill) {
    // k counts the present figures and moves on only for a shown row. With shown = {true, false,
    // true} the calls are fill(0, 0) and fill(2, 1): the third row takes the second entry. The
    // data list must therefore hold exactly the present figures, in row order; indexing it with i
    // would read past its end here.
    size_t k = 0;
    for (size_t i = 0; i < N; ++i) {
        rows[i]->setVisible(shown[i]);
        if (shown[i])
            fill(i, k++);
    }
}

}  // namespace

void buildGpuTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // The content without a utilisation figure (all styles but workload).
    QWidget* unavailable = nullptr;
    // These pointers stay null for workload, whose refresh does not use them.
    TileText* deviceLabel = nullptr;
    TileText* unavailableLine = nullptr;
    SymbolView* displayIcon = nullptr;
    if (style != TileStyleVariant::workload) {
        // Added to the column before the body, and one of the two is hidden at each refresh.
        unavailable = c->panel(col, 14, true);
        displayIcon = new SymbolView(QStringLiteral("display"), 36, ColorPair());
        auto* iconBox = new QWidget;
        iconBox->setFixedWidth(60);
        auto* ib = new QHBoxLayout(iconBox);
        ib->setContentsMargins(0, 0, 0, 0);
        ib->addWidget(displayIcon, 0, Qt::AlignCenter);
        lay(unavailable)->addWidget(iconBox);
        auto* texts = vcol(lay(unavailable), 6);
        QFont sub = tilefont::make(13, QFont::DemiBold);
        deviceLabel = text({}, sub, primaryLabelColor());
        texts->addWidget(deviceLabel);
        unavailableLine = text({}, cap2(), secondaryLabelColor());
        texts->addWidget(unavailableLine);
        lay(unavailable)->addStretch(1);
    }
    QWidget* body = c->panel(col, 10);
    auto* b = lay(body);
    // Returns whether a utilisation figure exists. Callers return at once on false, so the hidden
    // body is not refilled and keeps its last contents.
    auto refreshUnavailable = [c, unavailable, deviceLabel, unavailableLine, displayIcon, body] {
        const bool has = c->hub().gpu().utilization.has_value();
        if (unavailable) {
            unavailable->setVisible(!has);
            body->setVisible(has);
            if (!has) {
                // Until the graphics have been read there is no telling that no figure comes.
                unavailableLine->setText(c->isRead() ? tiles::kGpuUtilizationUnavailable
                                                     : tiles::kSampling);
                // deviceInfo may be null, in which case the label is built from "Unknown". The
                // name is looked up only while the panel is shown.
                const QString label = c->environment().deviceInfo
                                          ? c->environment().deviceInfo->info().gpuLabel()
                                          : QStringLiteral("Unknown");
                deviceLabel->setText(tiles::gpuDisplayLabel(label));
                displayIcon->setColor(c->status());
            }
        }
        return has;
    };
    // The fallback of 0 does not reach the screen: the refreshes that call this have already
    // returned when there is no figure.
    auto valueOf = [c] { return c->hub().gpu().utilization.value_or(0); };

    switch (style) {
        case TileStyleVariant::bar: {
            auto* rows = vcol(b, 8);
            std::array<BarRow, 3> bars;
            std::array<QWidget*, 3> boxes;
            // The order GPU, renderer, tiler has to match gpuRowsShown, because row i is shown or
            // hidden by its position alone.
            const char* labels[] = {"GPU", "Renderer", "Tiler"};
            for (size_t i = 0; i < bars.size(); ++i) {
                bars[i] = addBarRow(rows, QString::fromLatin1(labels[i]), 7);
                // The boxes repeat the row widgets as plain QWidget pointers, the form
                // fillPresentRows takes.
                boxes[i] = bars[i].box;
            }
            auto* spark = addSpark(b, 28, ValueRange{0, 1});
            c->onRefresh([c, bars, boxes, spark, refreshUnavailable] {
                if (!refreshUnavailable())
                    return;
                const ColorPair s = c->status();
                const auto& gpu = c->hub().gpu();
                const auto data = tiles::gpuBarRows(gpu, s);
                // Capturing by reference is enough, since fillPresentRows calls the lambda before
                // it returns and does not keep it.
                fillPresentRows(gpuRowsShown(gpu), boxes, [&](size_t i, size_t k) {
                    bars[i].set(data[k].value, resolveTint(data[k].tint));
                });
                plot(spark, c->hub().gpuHistory().values(), s);
            });
            break;
        }
        case TileStyleVariant::spark:
        case TileStyleVariant::minimal: {
            // Both styles share one layout. Spark has the smaller figure, 28 against 38, and
            // leaves room for a chart; minimal has the longer caption.
            const bool spark = style == TileStyleVariant::spark;
            auto* stack = vcol(b, spark ? 4 : 6);
            auto big = addBigValue(
                stack, spark ? 28 : 38, QFont::Bold,
                spark ? QStringLiteral("GPU") : QStringLiteral("GPU utilization"), Qt::AlignLeft);
            // Null for minimal, hence the check in the refresh.
            Sparkline* chart = spark ? addSpark(b, 30, ValueRange{0, 1}) : nullptr;
            c->onRefresh([c, big, chart, refreshUnavailable, valueOf] {
                if (!refreshUnavailable())
                    return;
                const ColorPair s = c->status();
                big.value->setFigure(valueOf(), formatPercent(valueOf(), 0));
                big.value->setColor(tiles::gpuValueColor(valueOf(), s, c->colors()));
                if (chart) {
                    plot(chart, c->hub().gpuHistory().values(), s);
                }
            });
            break;
        }
        case TileStyleVariant::workload: {
            auto* percent = addSectionHeader(b, QStringLiteral("WORKLOAD"),
                                             caption(QFont::DemiBold, true), ColorPair());
            auto* cellsRow = hrow(b, 10);
            std::array<QWidget*, 2> boxes;
            std::array<TileText*, 2> values;
            const char* labels[] = {"Renderer", "Tiler"};
            for (size_t i = 0; i < boxes.size(); ++i) {
                // Each cell has its own box, so a missing figure hides the value together with its
                // label.
                auto* box = new CellBox;
                values[i] = text({}, sized(16, QFont::DemiBold), ColorPair());
                box->layout()->addWidget(values[i], 0, Qt::AlignHCenter);
                box->layout()->addWidget(
                    text(QString::fromLatin1(labels[i]), cap2(), secondaryLabelColor()), 0,
                    Qt::AlignHCenter);
                cellsRow->addWidget(box, 1);
                boxes[i] = box;
            }
            auto* split = text({}, cap2(), secondaryLabelColor());
            // Stands in the same row as the cells and is shown only when neither of them has a
            // figure.
            cellsRow->addWidget(split, 1);
            auto* spark = addSpark(b, 28, ValueRange{0, 1});
            c->onRefresh([c, percent, boxes, values, split, spark] {
                const auto& gpu = c->hub().gpu();
                const ColorPair s = c->status();
                // Only the percentage depends on the utilisation here; the cells and the chart are
                // refreshed without it.
                percent->setVisible(gpu.utilization.has_value());
                if (gpu.utilization) {
                    percent->setText(formatPercent(*gpu.utilization, 0));
                    percent->setColor(tiles::gpuValueColor(*gpu.utilization, s, c->colors()));
                }
                const auto data = tiles::gpuWorkloadCells(gpu, s);
                // Two flags instead of the three of gpuRowsShown, because the overall figure
                // stands in the header. With only the tiler reported, box 0 is hidden and box 1 is
                // filled from data[0].
                const std::array<bool, 2> shown = {gpu.rendererUtilization.has_value(),
                                                   gpu.tilerUtilization.has_value()};
                fillPresentRows(shown, boxes, [&](size_t i, size_t k) {
                    values[i]->setFigure(data[k].value, formatPercent(data[k].value, 1));
                    values[i]->setColor(resolveTint(data[k].tint));
                });
                // Before the first read an empty list does not yet mean that the driver reports no
                // split, so the text says that sampling is going on.
                split->setText(c->isRead() ? tiles::kGpuSplitUnavailable : tiles::kSampling);
                split->setVisible(data.empty());
                plot(spark, c->hub().gpuHistory().values(), s);
            });
            break;
        }
        default: {
            auto* row = hrow(b, 14);
            // The centre text is built first because MeterRing takes its box in the constructor.
            auto* centreBox = new QWidget;
            auto* centre = new QVBoxLayout(centreBox);
            centre->setContentsMargins(0, 0, 0, 0);
            centre->setSpacing(1);
            auto big = addBigValue(centre, 18, QFont::DemiBold, QStringLiteral("in use"),
                                   Qt::AlignHCenter);
            auto* ring = new MeterRing(0, 11, ColorPair(), centreBox);
            ring->setFixedSize(88, 88);
            row->addWidget(ring);
            auto* legendCol = vcol(row, 5);
            std::array<QWidget*, 3> boxes;
            std::array<LegendRow, 3> legend;
            const QStringList labels = {QStringLiteral("GPU"), QStringLiteral("Renderer"),
                                        QStringLiteral("Tiler")};
            // One width for all labels, so that what follows them lines up from row to row.
            const int labelWidth = legendLabelWidth(labels, 52);
            for (size_t i = 0; i < legend.size(); ++i) {
                // A layout cannot be hidden as such, so each legend row gets a widget around it
                // for fillPresentRows to switch.
                boxes[i] = new QWidget;
                auto* r = new QHBoxLayout(boxes[i]);
                r->setContentsMargins(0, 0, 0, 0);
                r->setSpacing(5);
                // QStringList is indexed with a signed type, hence the cast from size_t.
                legend[i] = addLegendRow(r, ColorPair(), labels[qsizetype(i)], labelWidth, 0);
                legendCol->addWidget(boxes[i]);
            }
            row->addStretch(1);
            auto* spark = addSpark(b, 30, ValueRange{0, 1});
            c->onRefresh([c, ring, big, boxes, legend, spark, refreshUnavailable, valueOf] {
                if (!refreshUnavailable())
                    return;
                const auto& gpu = c->hub().gpu();
                const ColorPair s = c->status();
                // Shared by the ring and the figure in its centre, so both change colour together.
                const ColorPair vc = tiles::gpuValueColor(valueOf(), s, c->colors());
                ring->setValue(valueOf());
                ring->setColor(vc);
                big.value->setFigure(valueOf(), formatPercent(valueOf(), 0));
                big.value->setColor(vc);
                const auto rows = tiles::gpuLegendRows(gpu, s);
                fillPresentRows(gpuRowsShown(gpu), boxes, [&](size_t i, size_t k) {
                    // Captures are const inside a lambda that is not mutable; a local copy can
                    // also take calls to non-const setters.
                    auto l = legend[i];
                    l.setFraction(rows[k].value);
                    l.setColor(resolveTint(rows[k].tint));
                });
                plot(spark, c->hub().gpuHistory().values(), s);
            });
        }
    }
}

}  // namespace velnor::ui
