// The dashboard as the app shows it: fourteen tiles (the nine of a first start and five more in
// other styles) over a real sampling hub fed with changing figures, in a 1100 x 900 offscreen
// window. One iteration is one sampling pass: the hub publishes new records, every card
// re-reads its figures, and one sync of the window repaints what changed. A second benchmark
// loads an imported layout of 10,000 tiles and shows it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cmath>
#include <memory>

#include "BenchApp.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/DashboardView.h"
#include "dashboard/tiles/ZoneTiles.h"
#include "engine/SystemMonitor.h"
#include "insights/IntelligenceService.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;
namespace keys = dashboard::layoutkeys;

struct Rig {
    Rig() {
        static const bool installed = [] {
            ui::installZoneTileContents();
            return true;
        }();
        (void)installed;
        samplers.gpu.utilization = 0.4;
        for (int i = 0; i < 8; ++i)
            samplers.processes.push_back(test::StaticSamplers::process(
                100 + i, QStringLiteral("process %1").arg(i), 20.0 - i, 400'000'000ull / (i + 1)));
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        intelligence = std::make_unique<insights::IntelligenceService>(nullptr, model, time, time);
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
    }

    void vary(int tick) {
        const double wave = 0.5 + 0.35 * std::sin(tick * 0.7);
        samplers.cpu = test::StaticSamplers::busyCPU(wave);
        samplers.cpu.perCore = {wave, 1 - wave, wave / 2, 0.3, 0.6, wave, 0.1, 0.9};
        samplers.memory.appBytes = uint64_t(4'000 + 3'000 * wave);
        samplers.network.downloadBytesPerSec = 1e6 * wave;
        samplers.network.uploadBytesPerSec = 2e5 * (1 - wave);
        samplers.gpu.utilization = wave;
        samplers.battery.level = 0.5 + 0.1 * wave;
    }

    void pass() { time.advance(std::chrono::seconds(1)); }

    test::VirtualTime time;
    test::StaticSamplers samplers;
    test::FakeLanguageModel model;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<insights::IntelligenceService> intelligence;
    std::unique_ptr<theme::ThemeService> theme;
};

void BM_DashboardPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    Rig rig;
    rig.defaults.setValue(
        keys::zoneOrder,
        QStringLiteral("cpu,gpu,memory,disk,network,thermal,energy,battery,processes,"
                       "C0000001:cpu,C0000002:cpu,M0000001:memory,N0000001:network,"
                       "G0000001:gpu"));
    rig.defaults.setValue(keys::tileStyleVariants,
                          QStringLiteral("C0000001:cores,C0000002:spark,M0000001:breakdown,"
                                         "N0000001:spark,G0000001:bar"));
    rig.hub->start();
    QCoreApplication::processEvents();
    ui::DashboardView view(*rig.hub, nullptr, *rig.theme, *rig.intelligence, rig.defaults,
                           rig.time);
    view.resize(1100, 900);
    view.show();
    QCoreApplication::processEvents();
    int tick = 0;
    for (auto _ : state) {
        rig.vary(++tick);
        rig.pass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["tiles"] = double(view.cards().size());
}
BENCHMARK(BM_DashboardPass)->Unit(benchmark::kMillisecond);

void BM_DashboardHugeLayout(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    Rig rig;
    QStringList entries;
    for (int i = 0; i < 10000; ++i) {
        const auto zone = dashboard::kAllZones[size_t(i) % dashboard::kAllZones.size()];
        entries.append(QStringLiteral("%1:%2")
                           .arg(i % 100, 8, 10, QLatin1Char('0'))
                           .arg(dashboard::toRaw(zone)));
    }
    const QString order = entries.join(QLatin1Char(','));
    rig.hub->start();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        rig.defaults.setValue(keys::zoneOrder, order);
        ui::DashboardView view(*rig.hub, nullptr, *rig.theme, *rig.intelligence, rig.defaults,
                               rig.time);
        view.resize(1100, 900);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(BM_DashboardHugeLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
