// The CPU screen as the app shows it: 64 processor cells, 200 processes and a full history over
// a real sampling hub, in a 1100 x 1250 offscreen window. One iteration is one sampling pass:
// the hub publishes new records, the cards re-read them and one sync of the window repaints
// what changed. Budget: 4 ms. The second benchmark is the second after such a pass on the real
// event loop (the bars' and the ring's springs, repaints, flushes), on a machine of eight
// processors as the app most often sees: its budget is 2.5 times the bare floor of
// second_bench.h.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cmath>

#include "bench_app.h"
#include "features/detail/view/CPUDetailView.h"
#include "features/detail/view/DetailScreenRig.h"
#include "second_bench.h"

namespace {

using namespace velnor;
using namespace std::chrono_literals;

void vary(test::StaticSamplers& samplers, int tick) {
    const double wave = 0.5 + 0.35 * std::sin(tick * 0.7);
    samplers.cpu = test::StaticSamplers::busyCPU(wave);
    samplers.cpu.system = 0.05;
    samplers.cpu.perCore.resize(64);
    for (size_t i = 0; i < samplers.cpu.perCore.size(); ++i)
        samplers.cpu.perCore[i] = std::fmod(wave + double(i) * 0.137, 1.0);
    samplers.cpu.loadAverage = {8 * wave, 6, 4};
}

void BM_CPUScreenPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    rig.processors = 64;
    vary(rig.samplers, 0);
    rig.samplers.processes = test::DetailRig::someProcesses(200);
    ui::detail::CPUDetailView view(rig.services());
    view.resize(1100, 1250);
    view.show();
    rig.start();
    for (int i = 0; i < 60; ++i)
        rig.advance(1s);
    int tick = 0;
    for (auto _ : state) {
        vary(rig.samplers, ++tick);
        rig.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["cores"] = double(rig.hub->cpu().perCore.size());
    state.counters["wide"] = view.isWide() ? 1 : 0;
}
BENCHMARK(BM_CPUScreenPass)->Unit(benchmark::kMillisecond);

void BM_CPUScreenSecond(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    auto varyEight = [&rig](int tick) {
        vary(rig.samplers, tick);
        rig.samplers.cpu.perCore.resize(8);
    };
    varyEight(0);
    rig.samplers.processes = test::DetailRig::someProcesses(200);
    const ui::detail::DetailServices live = rig.liveServices();
    // Made before the window and gone after it, as in the app.
    const bench::RealFrames frames;
    ui::detail::CPUDetailView view(live);
    frames.handTo(view);
    view.resize(1100, 900);
    view.show();
    rig.start();
    for (int i = 0; i < 60; ++i)
        rig.advance(1s);
    bench::runEventLoopFor(1500);
    int tick = 0;
    bench::runSeconds(state, [&] {
        varyEight(++tick);
        rig.advance(1s);
    });
}
BENCHMARK(BM_CPUScreenSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);

}  // namespace
