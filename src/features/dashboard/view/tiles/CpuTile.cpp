/*
 * Builds the processor tile in the chosen style and registers the callback that refreshes it. Each
 * case creates its widgets once and captures pointers to them; the callback later copies usage,
 * history or load from the hub into them, mostly in the colour from c->status(). Numbers and texts
 * are passed separately, so before the first reading a placeholder text can stand in while the
 * record's default numbers are still handed over.
 */
#include "features/dashboard/view/tiles/TileCoreGrid.h"
#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>

#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/Sparkline.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::TileStyleVariant;
using namespace tileblocks;
using theme::ColorPair;
using theme::formatPercent;

void buildCpuTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // Until the processor has been read its figures read "—" and its charts stay empty.
    auto busyText = [c] {
        return c->isRead() ? formatPercent(c->hub().cpu().busyFraction(), 0) : tiles::kNotRead;
    };

    switch (style) {
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 8);
            std::vector<BarRow> bars;
            // The order is a contract with tiles::cpuBarRows: the refresh pairs rows by index, so
            // moving a label here alone would put figures under the wrong name.
            for (const char* l : {"User", "System", "Idle"})
                bars.push_back(addBarRow(rows, QString::fromLatin1(l), 7));
            c->addThermalBadge(col, 2);
            // The range is given, not taken from the data: load is a fraction, and a nearly idle
            // processor should not look like a busy one.
            auto* spark = addSpark(col, 32, ValueRange{0, 1});
            c->onRefresh([c, bars, spark] {
                const ColorPair s = c->status();
                const auto data = tiles::cpuBarRows(c->hub().cpu(), s);
                const bool read = c->isRead();
                for (size_t i = 0; i < bars.size(); ++i) {
                    // Not read, the record's idle 100 % is no figure: the bars stay empty.
                    bars[i].set(read ? data[i].value : 0.0, resolveTint(data[i].tint));
                    // Has to follow set(), so that this text is the one that stays.
                    if (!read)
                        bars[i].line.percent->setText(tiles::kNotRead);
                }
                plot(spark, c->hub().cpuHistory().values(), s);
            });
            break;
        }
        case TileStyleVariant::spark: {
            auto* spark = new Sparkline({}, ColorPair(), ValueRange{0, 1});
            spark->setMinimumHeight(60);
            // The layout sits on the chart itself, which makes the figure a child widget painted
            // over the curve. The stretch below holds it at the top.
            auto* over = new QVBoxLayout(spark);
            over->setContentsMargins(4, 4, 4, 4);
            over->setSpacing(2);
            auto big = addBigValue(over, 28, QFont::Bold, QStringLiteral("CPU"), Qt::AlignRight);
            over->addStretch(1);
            col->addWidget(spark, 1);
            c->addThermalBadge(col, 0);
            // The chart takes whatever height the card is given.
            c->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            c->onRefresh([c, spark, big, busyText] {
                big.value->setFigure(c->hub().cpu().busyFraction(), busyText());
                plot(spark, c->hub().cpuHistory().values(), c->status());
            });
            break;
        }
        case TileStyleVariant::minimal: {
            auto* stack = vcol(col, 6);
            auto* value = text({}, sized(38, QFont::Bold), ColorPair());
            stack->addWidget(value);
            c->addThermalBadge(stack, 0);
            c->onRefresh([c, value, busyText] {
                // busyText() decides between figure and placeholder; the number beside it comes
                // from the record either way.
                value->setFigure(c->hub().cpu().busyFraction(), busyText());
                value->setColor(c->status());
            });
            break;
        }
        case TileStyleVariant::cores: {
            auto* count =
                addSectionHeader(col, QStringLiteral("PER-CORE LOAD"), cap2(), tertiary());
            // One label serves two cases, and the refresh picks its wording: still sampling, or
            // read but without per-core data.
            auto* none = text(tiles::kPerCoreUnavailable, cap2(), secondaryLabelColor());
            col->addWidget(none);
            auto* grid = new TileCoreGrid;
            col->addWidget(grid);
            c->onRefresh([c, count, none, grid] {
                const auto& cores = c->hub().cpu().perCore;
                const bool read = c->isRead();
                count->setText(read ? tiles::coresText(qsizetype(cores.size())) : tiles::kNotRead);
                none->setText(read ? tiles::kPerCoreUnavailable : tiles::kSampling);
                // Visibility follows the list and not the read flag, so exactly one of the line
                // and the grid shows. A reading without cores therefore shows the line, not an
                // empty grid.
                none->setVisible(cores.empty());
                grid->setVisible(!cores.empty());
                grid->set(cores, c->status(), read);
            });
            break;
        }
        case TileStyleVariant::load: {
            auto* count = addSectionHeader(col, QStringLiteral("LOAD AVERAGE"),
                                           cap2(QFont::Normal, true), tertiary());
            auto* cells = hrow(col, 8);
            std::vector<TileText*> values;
            for (const char* l : {"1m", "5m", "15m"}) {
                auto* box = new CellBox;
                box->layout()->addWidget(
                    text(QString::fromLatin1(l), cap2(), secondaryLabelColor()), 0,
                    Qt::AlignHCenter);
                auto* v = text({}, sized(18, QFont::DemiBold), ColorPair());
                box->layout()->addWidget(v, 0, Qt::AlignHCenter);
                // Equal stretch keeps the three cells the same width whatever their figures are.
                cells->addWidget(box, 1);
                values.push_back(v);
            }
            c->onRefresh([c, count, values] {
                const auto& cpu = c->hub().cpu();
                // The same core count feeds the header and the colours, so a load is judged
                // against the number the user sees.
                const qsizetype n = tiles::loadCoreCount(cpu);
                const bool read = c->isRead();
                count->setText(read ? tiles::coresText(n) : tiles::kNotRead);
                // Same order as the "1m", "5m", "15m" cells above, since values are matched by
                // index. The loop's 3 is the length of both lists and has to change with them.
                const double loads[] = {cpu.loadAverage.oneMinute, cpu.loadAverage.fiveMinute,
                                        cpu.loadAverage.fifteenMinute};
                const ColorPair s = c->status();
                for (size_t i = 0; i < 3; ++i) {
                    values[i]->setFigure(loads[i],
                                         read ? tiles::fixed(loads[i], 2) : tiles::kNotRead);
                    values[i]->setColor(tiles::loadAverageColor(loads[i], n, s));
                }
            });
            break;
        }
        default: {  // ring and every style the processor does not offer
            auto* row = hrow(col, 14);
            auto* ring = new CPURing(0, 0, ColorPair(), 11);
            auto big = addRingCentre(ring, QStringLiteral("in use"));
            row->addWidget(ring);
            auto* legendCol = vcol(row, 5);
            std::vector<LegendRow> legend;
            // Must keep the order of tiles::cpuLegendRows, which the refresh reads by index.
            const QStringList labels = {QStringLiteral("User"), QStringLiteral("System"),
                                        QStringLiteral("Idle")};
            // One width for all three labels, worked out before the rows are made, lines up the
            // percentages after them.
            const int labelWidth = legendLabelWidth(labels, 40);
            for (const QString& l : labels) {
                auto* r = hrow(legendCol, 5);
                legend.push_back(addLegendRow(r, ColorPair(), l, labelWidth, 0));
            }
            c->addThermalBadge(legendCol, 2);
            row->addStretch(1);
            auto* spark = addSpark(col, 30, ValueRange{0, 1});
            c->onRefresh([c, ring, big, legend, spark, busyText] {
                const auto& cpu = c->hub().cpu();
                const ColorPair s = c->status();
                // The ring takes user and system as separate shares, while its centre shows the
                // single busy figure. Idle appears only in the legend.
                ring->setUsage(cpu.user, cpu.system);
                ring->setColor(s);
                big.value->setFigure(c->hub().cpu().busyFraction(), busyText());
                const auto rows = tiles::cpuLegendRows(cpu, s);
                for (size_t i = 0; i < legend.size(); ++i) {
                    // The captured vector is const inside the lambda, so the row is copied before
                    // its setters are called. The copy holds the same widget pointers, so the
                    // visible row changes.
                    auto l = legend[i];
                    l.setFraction(rows[i].value);
                    // Comes after setFraction() so that the placeholder is the text left standing.
                    if (!c->isRead())
                        l.percent->setText(tiles::kNotRead);
                    l.setColor(resolveTint(rows[i].tint));
                }
                plot(spark, c->hub().cpuHistory().values(), s);
            });
        }
    }
}

}  // namespace velnor::ui
