// Painting cost of a dashboard's worth of shared components: 20 rings and 20 sparklines of 60
// values that change every frame, rendered offscreen; once on a plain page and once with a soft
// tile behind each pair, as the dashboard lays them out.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <cmath>

#include "bench_app.h"
#include "kit/MeterRing.h"
#include "kit/SoftTile.h"
#include "kit/Sparkline.h"
#include "theme/ThemePalette.h"

namespace {

using namespace velnor;

using bench::guiApp;

void paintFrames(benchmark::State& state, bool tiles) {
    if (!guiApp()) {
        state.SkipWithError(
            "another benchmark made a non-GUI application; run with "
            "--benchmark_filter=Paint");
        return;
    }
    QWidget page;
    auto* grid = new QGridLayout(&page);
    std::vector<ui::CPURing*> rings;
    std::vector<ui::Sparkline*> lines;
    const theme::ColorPair accent = theme::ThemePalette::tide().accent();
    for (int i = 0; i < 20; ++i) {
        QWidget* tile = tiles ? new ui::SoftTile(14) : new QWidget;
        auto* column = new QVBoxLayout(tile);
        auto* ring = new ui::CPURing(0.2, 0.1, accent, 8);
        ring->setFixedSize(72, 72);
        auto* line = new ui::Sparkline({}, accent);
        line->setFixedHeight(36);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        column->addWidget(line);
        grid->addWidget(tile, i / 5, i % 5);
        rings.push_back(ring);
        lines.push_back(line);
    }
    // A real (offscreen) window, so frames go through the backing store as in the app: each
    // component that changed marks itself dirty and one sync repaints those regions.
    page.resize(1400, 760);
    page.show();
    QCoreApplication::processEvents();
    QList<double> history;
    int tick = 0;
    for (auto _ : state) {
        // One sampling pass: every ring gets a new value, every history a new point.
        ++tick;
        history.append(0.5 + 0.4 * std::sin(tick * 0.3));
        if (history.size() > 60)
            history.removeFirst();
        for (size_t i = 0; i < rings.size(); ++i) {
            rings[i]->setUsage(0.3 + 0.2 * std::sin(tick * 0.1 + double(i)), 0.1);
            lines[i]->setValues(history);
        }
        QCoreApplication::sendPostedEvents(&page, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["widgets"] = double(rings.size() + lines.size());
}
void BM_PaintRingsAndSparklines(benchmark::State& state) {
    paintFrames(state, false);
}
BENCHMARK(BM_PaintRingsAndSparklines)->Unit(benchmark::kMillisecond);

void BM_PaintDashboardTiles(benchmark::State& state) {
    paintFrames(state, true);
}
BENCHMARK(BM_PaintDashboardTiles)->Unit(benchmark::kMillisecond);

}  // namespace
