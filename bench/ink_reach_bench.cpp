// What working out the ink reach of the first screen's text fonts costs: the nineteen fonts the
// dashboard's first frames ask the readable text colours for (its ten- to thirty-pixel labels,
// figures and titles, the wellness rings' figures and the monospaced one; a test holds the list
// to what the dashboard asks), each measured afresh. The app measures each where its first paint
// asks, on the main thread (measured on a thread of their own, the fonts were loaded twice), so
// they must take a small share of the first frame: a budget of 3 ms for all of them.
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
