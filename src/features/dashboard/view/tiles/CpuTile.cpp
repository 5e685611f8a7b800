#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>
#include <QPainter>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "theme/Formatters.h"
#include "theme/components/KitColors.h"
#include "theme/components/MeterRing.h"
#include "theme/components/Sparkline.h"
#include "theme/components/TextColors.h"
#include "theme/components/TileBuildingBlocks.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::TileStyleVariant;
using namespace tileblocks;
using theme::ColorPair;
using theme::formatPercent;

namespace {

// The per-core grid: as many columns of at least 48 points as fit, 6 apart.
class CoreGrid final : public QWidget {
public:
    static constexpr double kMinColumn = 48, kSpacing = 6, kCellHeight = 9 + 3 + 28 + 3 + 11;
    CoreGrid() {
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void set(const std::vector<double>& loads, const ColorPair& status) {
        const bool relayout = loads.size() != loads_.size();
        loads_ = loads;
        status_ = status;
        if (relayout)
            updateGeometry();
        update();
    }
    static int columns(double width) {
        return std::max(1, int(std::floor((width + kSpacing) / (kMinColumn + kSpacing))));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int cols = columns(w);
        const int rows = int((loads_.size() + size_t(cols) - 1) / size_t(cols));
        return rows == 0 ? 0 : int(rows * kCellHeight + (rows - 1) * kSpacing);
    }
    QSize sizeHint() const override { return QSize(220, heightForWidth(220)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int cols = columns(width());
        const double cellW = (width() - (cols - 1) * kSpacing) / cols;
        const QFont labelFont = tilefont::make(9, QFont::Medium);
        const QFont valueFont = tilefont::make(8.5, QFont::DemiBold, true);
        for (size_t i = 0; i < loads_.size(); ++i) {
            const double c = loads_[i];
            const int row = int(i) / cols, col = int(i) % cols;
            const double x = col * (cellW + kSpacing), y = row * (kCellHeight + kSpacing);
            const ColorPair cellColor = tiles::coreCellColor(c, status_);
            p.setFont(labelFont);
            p.setPen(textColor(*this, secondaryLabelColor()));
            p.drawText(QRectF(x, y, cellW, 10), Qt::AlignCenter,
                       tiles::coreCellLabel(qsizetype(i)));
            const double barW = std::min(cellW, 18.0);
            const QRectF track(x + (cellW - barW) / 2, y + 12, barW, 28);
            p.setPen(Qt::NoPen);
            p.setBrush(resolveColor(*this, primaryLabelColor(), 0.06));
            p.drawRoundedRect(track, 3, 3);
            const double h = tiles::coreBarHeight(c);
            p.setBrush(resolveColor(*this, cellColor, 0.85));
            p.drawRoundedRect(QRectF(track.left(), track.bottom() - h, barW, h), 3, 3);
            p.setFont(valueFont);
            p.setPen(textColor(*this, cellColor, valueFont));
            p.drawText(QRectF(x, y + 43, cellW, 11), Qt::AlignCenter, formatPercent(c, 0));
        }
    }

private:
    std::vector<double> loads_;
    ColorPair status_;
};

}  // namespace

void buildCpuTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    auto busyText = [c] { return formatPercent(c->hub().cpu().busyFraction(), 0); };

    switch (style) {
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 8);
            std::vector<BarRow> bars;
            for (const char* l : {"User", "System", "Idle"})
                bars.push_back(addBarRow(rows, QString::fromLatin1(l), 7));
            c->addThermalBadge(col, 2);
            auto* spark = addSpark(col, 32, ValueRange{0, 1});
            c->onRefresh([c, bars, spark] {
                const ColorPair s = c->status();
                const auto data = tiles::cpuBarRows(c->hub().cpu(), s);
                for (size_t i = 0; i < bars.size(); ++i)
                    bars[i].set(data[i].value, resolveTint(data[i].tint));
                plot(spark, c->hub().cpuHistory().values(), s);
            });
            break;
        }
        case TileStyleVariant::spark: {
            auto* spark = new Sparkline({}, ColorPair(), ValueRange{0, 1});
            spark->setMinimumHeight(60);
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
                value->setFigure(c->hub().cpu().busyFraction(), busyText());
                value->setColor(c->status());
            });
            break;
        }
        case TileStyleVariant::cores: {
            auto* count =
                addSectionHeader(col, QStringLiteral("PER-CORE LOAD"), cap2(), tertiary());
            auto* none = text(tiles::kPerCoreUnavailable, cap2(), secondaryLabelColor());
            col->addWidget(none);
            auto* grid = new CoreGrid;
            col->addWidget(grid);
            c->onRefresh([c, count, none, grid] {
                const auto& cores = c->hub().cpu().perCore;
                count->setText(tiles::coresText(qsizetype(cores.size())));
                none->setVisible(cores.empty());
                grid->setVisible(!cores.empty());
                grid->set(cores, c->status());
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
                cells->addWidget(box, 1);
                values.push_back(v);
            }
            c->onRefresh([c, count, values] {
                const auto& cpu = c->hub().cpu();
                const qsizetype n = tiles::loadCoreCount(cpu);
                count->setText(tiles::coresText(n));
                const double loads[] = {cpu.loadAverage.oneMinute, cpu.loadAverage.fiveMinute,
                                        cpu.loadAverage.fifteenMinute};
                const ColorPair s = c->status();
                for (size_t i = 0; i < 3; ++i) {
                    values[i]->setFigure(loads[i], tiles::fixed(loads[i], 2));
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
            const QStringList labels = {QStringLiteral("User"), QStringLiteral("System"),
                                        QStringLiteral("Idle")};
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
                ring->setUsage(cpu.user, cpu.system);
                ring->setColor(s);
                big.value->setFigure(c->hub().cpu().busyFraction(), busyText());
                const auto rows = tiles::cpuLegendRows(cpu, s);
                for (size_t i = 0; i < legend.size(); ++i) {
                    auto l = legend[i];
                    l.setFraction(rows[i].value);
                    l.setColor(resolveTint(rows[i].tint));
                }
                plot(spark, c->hub().cpuHistory().values(), s);
            });
        }
    }
}

}  // namespace velnor::ui
