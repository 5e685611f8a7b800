// What working out the ink reach of the dashboard's text fonts costs: the seventeen fonts the
// dashboard's first frame asks the readable text colours for (its ten- to thirty-pixel labels,
// figures and titles and the monospaced one), each measured afresh. The first frame waits for
// them, so they are held to a budget: 3 ms for all seventeen, a small share of a first frame of
// about 160 ms. Measuring each digit's sixteen placements apart, as drawn text, took about six
// times as long.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QList>
#include <algorithm>

#include "bench_app.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"

namespace {

using namespace velnor;

QList<QFont> dashboardFonts() {
    using ui::tilefont::make;
    return {make(10),
            make(10, QFont::DemiBold),
            make(11),
            make(11, QFont::Medium),
            make(11, QFont::DemiBold),
            make(11, QFont::Bold),
            make(12),
            make(12, QFont::DemiBold),
            make(13),
            make(13, QFont::Medium),
            make(13, QFont::DemiBold),
            make(14, QFont::DemiBold),
            make(18, QFont::DemiBold),
            make(22, QFont::Bold),
            make(28, QFont::Bold),
            make(30, QFont::Bold),
            ui::tilefont::mono(11)};
}

void BM_InkReachOfTheDashboardsFonts(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    const QList<QFont> fonts = dashboardFonts();
    double least = 1;
    for (auto _ : state) {
        for (const QFont& font : fonts)
            least = std::min(least, ui::measureInkReach(font));
        benchmark::DoNotOptimize(least);
    }
    state.counters["fonts"] = double(fonts.size());
    state.counters["budget_ms"] = 3;
}
BENCHMARK(BM_InkReachOfTheDashboardsFonts)->Unit(benchmark::kMillisecond);

}  // namespace
