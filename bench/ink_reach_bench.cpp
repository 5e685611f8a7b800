// What working out the ink reach of the first screen's text fonts costs: the eighteen fonts the
// dashboard's first frame asks the readable text colours for (its ten- to thirty-pixel labels,
// figures and titles, the wellness rings' figures and the monospaced one), each measured afresh.
// The app measures them on a thread of their own while its window is built, so the first frame
// finds them ready if they take a small share of that time: a budget of 3 ms for all of them.
// Measuring each digit's sixteen placements apart, as drawn text, took about six times as long.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QList>
#include <algorithm>

#include "bench_app.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"

namespace {

using namespace velnor;

void BM_InkReachOfTheDashboardsFonts(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    const QList<QFont> fonts = ui::tilefont::firstScreenFonts();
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
