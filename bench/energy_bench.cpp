// The energy screen as the app shows it: a changing power figure, six external devices and 200
// processes over a real sampling hub, in a 1100 x 1300 offscreen window. One iteration of the
// pass benchmark is one sampling pass: the hub publishes new records, the cards re-read them
// and one sync of the window repaints what changed. Budget: 4 ms. The second benchmark is the
// second after such a pass on the real event loop, with the screen's own clock and timers (the
// live dot's frames among them) on the real ones: its budget is 2.5 times the bare floor of
// second_bench.h.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cmath>

#include "bench_app.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/EnergyDetailView.h"
#include "second_bench.h"

namespace {

using namespace velnor;
using namespace std::chrono_literals;

engine::PortPowerInfo device(const QString& name, int64_t milliamps) {
    engine::PortPowerInfo d;
    d.id = engine::PortPowerInfo::makeID(std::nullopt, name, milliamps);
    d.name = name;
    d.vendor = QStringLiteral("Vendor");
    d.allocatedMilliamps = milliamps;
    d.voltage = 5;
    return d;
}

void vary(test::StaticSamplers& samplers, int tick) {
    const double wave = 0.5 + 0.35 * std::sin(tick * 0.7);
    samplers.cpu = test::StaticSamplers::busyCPU(wave);
    samplers.cpu.system = 0.05;
    for (size_t i = 0; i < samplers.processes.size(); ++i)
        samplers.processes[i].cpuPercent = std::fmod(wave / double(i + 1) + 0.001 * tick, 1.0);
}

void BM_EnergyScreenPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    rig.samplers.processes = test::DetailRig::someProcesses(200);
    for (int i = 0; i < 6; ++i)
        rig.samplers.ports.devices.push_back(device(QStringLiteral("Device %1").arg(i), i * 100));
    vary(rig.samplers, 0);
    ui::detail::EnergyDetailView view(rig.services(), rig.defaults);
    view.resize(1100, 1300);
    view.show();
    rig.start();
    for (int i = 0; i < 10; ++i)
        rig.advance(1s);
    int tick = 0;
    for (auto _ : state) {
        vary(rig.samplers, ++tick);
        rig.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["processRows"] = view.processRowCount();
}
BENCHMARK(BM_EnergyScreenPass)->Unit(benchmark::kMillisecond);

void BM_EnergyScreenSecond(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    rig.samplers.processes = test::DetailRig::someProcesses(200);
    for (int i = 0; i < 6; ++i)
        rig.samplers.ports.devices.push_back(device(QStringLiteral("Device %1").arg(i), i * 100));
    vary(rig.samplers, 0);
    const ui::detail::DetailServices live = rig.liveServices();
    // Made before the window and gone after it, as in the app.
    const bench::RealFrames frames;
    ui::detail::EnergyDetailView view(live, rig.defaults);
    frames.handTo(view);
    view.resize(1100, 900);
    view.show();
    rig.start();
    for (int i = 0; i < 10; ++i)
        rig.advance(1s);
    bench::runEventLoopFor(1500);
    int tick = 0;
    bench::runSeconds(state, [&] {
        vary(rig.samplers, ++tick);
        rig.advance(1s);
    });
}
BENCHMARK(BM_EnergyScreenSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);

}  // namespace
