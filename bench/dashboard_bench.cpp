// The dashboard as the app shows it: fourteen tiles (the nine of a first start and five more in
// other styles) over a real sampling hub fed with changing figures, in a 1100 x 900 offscreen
// window. One iteration is one sampling pass: the hub publishes new records, every card
// re-reads its figures, and one sync of the window repaints what changed; the same with reduced
// motion, where a figure of a new width is placed again in the pass (only a card whose height
// changed has its row placed again). The cost of one second
// is the full second of frames after such a pass (the gauges' springs moving to the new figures,
// their repaints and flushes), as the app lives it: its CPU column is the process's CPU time per
// second, with a budget of 4 ms. In that second every gauge moves a long way (the processor by
// up to a tenth of its ring) while each tile keeps its status; a second in which every status
// changes as well (bands, pills and symbols fading to new colours on nine tiles) is measured
// beside it, without a budget: on a real machine that is a rare second. So is a bare window
// drawing as many frames of one small square, the floor that waking for frames costs on the
// machine at hand (BM_BareFramesSecond); each second's row gives its ratio to that floor.
// Another benchmark loads an imported layout of 10,000 tiles and shows it; a last one imports a
// layout file at the 1 MiB limit (every tile with its own width and style entry) and shows it,
// which must stay under a second.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <memory>

#include "bench_app.h"
#include "features/dashboard/view/DashboardScreenSupport.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/Environment.h"
#include "kit/LiveFrames.h"
#include "platform/Clock.h"
#include "platform/gui/Appearance.h"
#include "second_bench.h"
#include "zones/DashboardLayout.h"

namespace {

using namespace velnor;
namespace keys = dashboard::layoutkeys;

// The tests' dashboard rig with the tile contents of the app and a few processes.
void prepare(test::DashboardRig& rig) {
    rig.contents = ui::makeZoneTileContent;
    rig.samplers.gpu.utilization = 0.4;
    for (int i = 0; i < 8; ++i)
        rig.samplers.processes.push_back(test::StaticSamplers::process(
            100 + i, QStringLiteral("process %1").arg(i), 20.0 - i, 400'000'000ull / (i + 1)));
}

enum class Levels { kept, changing };

// New figures for pass `tick`. With `Levels::kept` every figure moves but stays within its
// status level (processor 15-45 %, graphics 10-30 %, memory 53-58 %, a measured draw of 12-14 W);
// with `Levels::changing` the processor and graphics swing through every level.
void vary(test::StaticSamplers& samplers, int tick, Levels levels) {
    const double s = std::sin(tick * 0.7);
    const double wave = levels == Levels::kept ? 0.3 + 0.15 * s : 0.5 + 0.35 * s;
    samplers.cpu = test::StaticSamplers::busyCPU(wave);
    samplers.cpu.perCore = {wave, 1 - wave, wave / 2, 0.3, 0.6, wave, 0.1, 0.9};
    samplers.memory.appBytes = uint64_t(4'000 + 3'000 * wave);
    samplers.network.downloadBytesPerSec = 1e6 * wave;
    samplers.network.uploadBytesPerSec = 2e5 * (1 - wave);
    samplers.gpu.utilization = levels == Levels::kept ? 0.2 + 0.1 * s : wave;
    samplers.battery.level = 0.5 + 0.1 * wave;
    // A measured draw keeps the energy tile's level from following the processor.
    if (levels == Levels::kept)
        samplers.battery.powerDrawWatts = 13 + s;
}

// Five more tiles beside the nine zones, in the styles that cost most to draw: fourteen in all.
void addExtraTiles(test::DashboardRig& rig) {
    rig.defaults.setValue(
        keys::zoneOrder,
        QStringLiteral("cpu,gpu,memory,disk,network,thermal,energy,battery,processes,"
                       "C0000001:cpu,C0000002:cpu,M0000001:memory,N0000001:network,"
                       "G0000001:gpu"));
    rig.defaults.setValue(keys::tileStyleVariants,
                          QStringLiteral("C0000001:cores,C0000002:spark,M0000001:breakdown,"
                                         "N0000001:spark,G0000001:bar"));
}

// One pass after another; with `reduceMotion` the desktop asks for reduced motion, so every
// figure takes its new text at once and a text of a new width is placed again in that pass.
void dashboardPass(benchmark::State& state, bool reduceMotion) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DashboardRig rig;
    prepare(rig);
    addExtraTiles(rig);
    rig.start();
    // A real (offscreen) window, so frames go through the backing store as in the app.
    const bench::RealFrames frames;
    const auto view = rig.makeView();
    frames.handTo(*view);
    platform::Appearance appearance;
    appearance.setReduceMotion(true);
    const ui::Environment reduced{&appearance, nullptr, frames.environment.frameClock};
    if (reduceMotion)
        ui::setEnvironment(*view, &reduced);
    view->resize(1100, 900);
    view->show();
    QCoreApplication::processEvents();
    int tick = 0;
    for (auto _ : state) {
        vary(rig.samplers, ++tick, Levels::kept);
        rig.pass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["tiles"] = double(view->cards().size());
}

void BM_DashboardPass(benchmark::State& state) {
    dashboardPass(state, false);
}
void BM_DashboardPassReducedMotion(benchmark::State& state) {
    dashboardPass(state, true);
}
BENCHMARK(BM_DashboardPassReducedMotion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardPass)->Unit(benchmark::kMillisecond);

// One second of frames after each pass, `levels` saying whether the tiles' status levels change.
void dashboardSecond(benchmark::State& state, Levels levels) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DashboardRig rig;
    prepare(rig);
    addExtraTiles(rig);
    rig.start();
    // The gauges move on real frames, as in the app.
    const bench::RealFrames frames;
    const auto view = rig.makeView();
    frames.handTo(*view);
    view->resize(1100, 900);
    view->show();
    QCoreApplication::processEvents();
    // Let the first picture and its springs settle.
    bench::runEventLoopFor(1500);
    // Each pass itself (the hub's records, the cards re-reading them) is BM_DashboardPass.
    int tick = 0;
    bench::runSeconds(state, [&] {
        vary(rig.samplers, ++tick, levels);
        rig.pass();
    });
}

void BM_DashboardSecond(benchmark::State& state) {
    dashboardSecond(state, Levels::kept);
    state.counters["budget_ms"] = 4;
}
void BM_DashboardSecondLevelsChanging(benchmark::State& state) {
    dashboardSecond(state, Levels::changing);
}
// Each iteration lasts one second of wall time; the CPU column is the process's CPU time in it.
BENCHMARK(BM_DashboardSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);
BENCHMARK(BM_DashboardSecondLevelsChanging)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);

// The floor beneath BM_DashboardSecond on this machine: a bare window that repaints one small
// square on each frame of the same live clock, for as many frames as the dashboard's springs
// draw after a pass (22), then rests for the rest of the second. What it costs is the price of
// waking for a frame and putting one through Qt's repaint path, before any gauge is drawn.
void BM_BareFramesSecond(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    bench::BareFrames window;
    window.resize(1100, 900);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.run(bench::kBareFrames);
        bench::runEventLoopFor(1000);
    }
}
BENCHMARK(BM_BareFramesSecond)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(10);

void BM_DashboardHugeLayout(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::DashboardRig rig;
    prepare(rig);
    const QString order = test::hugeZoneOrder(10000);
    rig.start();
    for (auto _ : state) {
        rig.defaults.setValue(keys::zoneOrder, order);
        const auto view = rig.makeView();
        view->resize(1100, 900);
        view->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view->rows().size());
    }
}
BENCHMARK(BM_DashboardHugeLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest layout file an import accepts: as many tiles as fit in 1 MiB, each with an entry of
// its own in the widths and in the styles.
QByteArray largestLayoutFile() {
    static const char* const kStyles[] = {"ring", "spark", "bar", "minimal"};
    dashboard::LayoutBundle bundle;
    QStringList order, sizes, variants;
    QByteArray file;
    for (int i = 0;; ++i) {
        const auto zone = dashboard::kAllZones[size_t(i) % dashboard::kAllZones.size()];
        const QString id = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        order.append(id + QLatin1Char(':') + dashboard::toRaw(zone));
        sizes.append(id + QStringLiteral(":third"));
        variants.append(id + QLatin1Char(':') + QLatin1String(kStyles[i % 4]));
        if (i % 500 != 0)
            continue;
        bundle.zoneOrder = order.join(QLatin1Char(','));
        bundle.tileSizes = sizes.join(QLatin1Char(','));
        bundle.tileVariants = variants.join(QLatin1Char(','));
        const QByteArray next = dashboard::encodeLayoutBundle(bundle);
        if (next.size() > dashboard::kMaxLayoutFileBytes)
            return file;
        file = next;
    }
}

void BM_DashboardImportLargestLayoutFile(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    const QByteArray file = largestLayoutFile();
    test::DashboardRig rig;
    prepare(rig);
    rig.start();
    dashboard::DashboardLayoutStore store(rig.defaults);
    size_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.defaults.setValue(keys::zoneOrder, dashboard::kDefaultZoneOrder);
        rig.defaults.setValue(keys::tileSizes, QString());
        rig.defaults.setValue(keys::tileStyleVariants, QString());
        state.ResumeTiming();
        const auto decoded = dashboard::decodeLayoutBundle(file);
        store.applyLayoutBundle(*decoded.bundle);
        const auto view = rig.makeView();
        view->resize(1100, 900);
        view->show();
        QCoreApplication::processEvents();
        tiles = size_t(store.tiles().size());
        benchmark::DoNotOptimize(view->rows().size());
    }
    state.counters["tiles"] = double(tiles);
    state.counters["fileKiB"] = double(file.size()) / 1024.0;
}
BENCHMARK(BM_DashboardImportLargestLayoutFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
