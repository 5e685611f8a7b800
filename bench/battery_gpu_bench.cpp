// The battery and GPU screens as the app shows them, over a real sampling hub with a full
// history, in an 1100 x 1100 offscreen window. One iteration is one sampling pass: the hub
// publishes new records, the cards re-read them and one sync of the window repaints what
// changed. Budget: 4 ms per screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cmath>

#include "bench_app.h"
#include "features/detail/view/BatteryDetailView.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/GPUDetailView.h"

namespace {

using namespace velnor;
using namespace std::chrono_literals;

void pass(test::DetailRig& rig) {
    rig.advance(1s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

void BM_BatteryScreenPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    auto vary = [&](int tick) {
        engine::BatteryStats b =
            test::StaticSamplers::discharging(0.5 + 0.4 * std::sin(tick * 0.3));
        b.timeToEmptyMinutes = 100 + tick % 50;
        b.powerDrawWatts = -8 - (tick % 7);
        b.healthPercent = 0.91;
        b.cycleCount = 212;
        rig.samplers.battery = b;
    };
    vary(0);
    ui::detail::BatteryDetailView view(rig.services());
    view.resize(1100, 1100);
    view.show();
    rig.start();
    for (int i = 0; i < 60; ++i)
        pass(rig);
    int tick = 0;
    for (auto _ : state) {
        vary(++tick);
        pass(rig);
    }
}
BENCHMARK(BM_BatteryScreenPass)->Unit(benchmark::kMillisecond);

void BM_GPUScreenPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    rig.samplers.processes = test::DetailRig::someProcesses(200);
    auto vary = [&](int tick) {
        const double wave = 0.5 + 0.45 * std::sin(tick * 0.7);
        rig.samplers.gpu.utilization = wave;
        rig.samplers.gpu.rendererUtilization = wave * 0.8;
        rig.samplers.gpu.tilerUtilization = wave * 0.3;
        rig.samplers.cpu = test::StaticSamplers::busyCPU(wave);
    };
    vary(0);
    ui::detail::GPUDetailView view(rig.services());
    view.resize(1100, 1100);
    view.show();
    rig.start();
    for (int i = 0; i < 60; ++i)
        pass(rig);
    int tick = 0;
    for (auto _ : state) {
        vary(++tick);
        pass(rig);
    }
    state.counters["wide"] = view.isWide() ? 1 : 0;
}
BENCHMARK(BM_GPUScreenPass)->Unit(benchmark::kMillisecond);

}  // namespace
