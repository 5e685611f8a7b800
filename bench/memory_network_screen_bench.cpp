// The memory and network screens as the app shows them: 200 processes and full histories over a
// real sampling hub, in a 1100 x 1100 offscreen window. One iteration is one sampling pass: the
// hub publishes new records, the cards re-read them and one sync of the window repaints what
// changed. Every third pass brings a new process list. Budget: 4 ms a pass.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cmath>

#include "bench_app.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/MemoryDetailView.h"
#include "features/detail/view/NetworkDetailView.h"

namespace {

using namespace velnor;
using namespace std::chrono_literals;

std::vector<engine::ProcessRecord> processes(int tick) {
    auto list = test::DetailRig::someProcesses(200);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].memoryBytes += uint64_t(tick % 7) * 1'000'000 * (i % 5);
        list[i].openSockets = int64_t((i * 7 + size_t(tick)) % 23);
    }
    return list;
}

void vary(test::StaticSamplers& samplers, int tick) {
    const double wave = 0.5 + 0.35 * std::sin(tick * 0.7);
    samplers.memory = test::StaticSamplers::memoryOf(32'000'000'000, uint64_t(16e9 * wave),
                                                     3'000'000'000, 1'000'000'000, 0);
    samplers.memory.freeBytes = samplers.memory.totalBytes - samplers.memory.appBytes -
                                samplers.memory.wiredBytes - samplers.memory.compressedBytes;
    samplers.memory.swapTotalBytes = 8'000'000'000;
    samplers.memory.swapUsedBytes = uint64_t(2e9 * wave);
    samplers.memory.pressure =
        wave > 0.8 ? engine::MemoryPressure::warning : engine::MemoryPressure::normal;
    samplers.network.downloadBytesPerSec = 5e6 * wave;
    samplers.network.uploadBytesPerSec = 3e5 * (1 - wave);
    samplers.network.totalDownloadedBytes += uint64_t(5e6 * wave);
    samplers.network.totalUploadedBytes += uint64_t(3e5 * (1 - wave));
    if (tick % 3 == 0)
        samplers.processes = processes(tick);
}

template <typename Screen>
void screenPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DetailRig rig;
    rig.processors = 16;
    vary(rig.samplers, 0);
    Screen view(rig.services());
    view.resize(1100, 1100);
    view.show();
    rig.start();
    for (int i = 0; i < 60; ++i) {
        vary(rig.samplers, i);
        rig.advance(1s);
    }
    int tick = 60;
    for (auto _ : state) {
        vary(rig.samplers, ++tick);
        rig.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["wide"] = view.isWide() ? 1 : 0;
}

void BM_MemoryScreenPass(benchmark::State& state) {
    screenPass<ui::detail::MemoryDetailView>(state);
}
BENCHMARK(BM_MemoryScreenPass)->Unit(benchmark::kMillisecond);

void BM_NetworkScreenPass(benchmark::State& state) {
    screenPass<ui::detail::NetworkDetailView>(state);
}
BENCHMARK(BM_NetworkScreenPass)->Unit(benchmark::kMillisecond);

}  // namespace
