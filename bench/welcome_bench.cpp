// Painting cost of one welcome frame at the wide size: the base, the breathing wash, the three
// blurred blobs (made once, then only moved) and the hero, for each picture. Budget: 6 ms.
// The second benchmark is a second of the welcome on screen, as a new user reading its first
// page lives it (the turning ring's frames, the background's rare steps) on the real event loop
// and the real clock: its budget is 2.5 times the bare floor of second_bench.h.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench_app.h"
#include "features/welcome/view/HeroComposition.h"
#include "features/welcome/view/WelcomeBackdrop.h"
#include "features/welcome/view/WelcomeView.h"
#include "platform/Clock.h"
#include "remote_rig.h"
#include "second_bench.h"
#include "support/VirtualTime.h"

namespace {

using namespace velnor;

void BM_WelcomeFrame(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("run with --benchmark_filter=Welcome");
        return;
    }
    const auto kind = ui::HeroKind(state.range(0));
    const bool dark = state.range(1) != 0;
    test::VirtualTime time;
    ui::WelcomeBackdrop backdrop;
    ui::HeroComposition hero(kind, ui::HeroStyle::welcome(dark), time);
    QImage frame(1100, 800, QImage::Format_ARGB32_Premultiplied);
    const QRectF heroBox(435, 170, 230, 230);
    double t = 818'000'000.0;
    for (auto _ : state) {
        t += 1.0 / 24;
        hero.setTime(t);
        hero.setRippleTime(t);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        backdrop.paint(p, frame.rect(), t, dark);
        p.translate(heroBox.topLeft());
        hero.paintHero(p, kind, 1, 1);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["cachedBlobs"] = backdrop.cachedBlobs();
}
BENCHMARK(BM_WelcomeFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"hero", "dark"})
    ->Unit(benchmark::kMillisecond);

// The hero alone, as a frame that only the hero's own timeline asks for repaints.
void BM_WelcomeHeroOnly(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("run with --benchmark_filter=Welcome");
        return;
    }
    const auto kind = ui::HeroKind(state.range(0));
    test::VirtualTime time;
    ui::HeroComposition hero(kind, ui::HeroStyle::welcome(false), time);
    QImage frame(230, 230, QImage::Format_ARGB32_Premultiplied);
    double t = 818'000'000.0;
    for (auto _ : state) {
        t += 1.0 / 24;
        hero.setTime(t);
        hero.setRippleTime(t);
        frame.fill(Qt::white);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        hero.paintHero(p, kind, 1, 1);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_WelcomeHeroOnly)->DenseRange(0, 5)->ArgName("hero")->Unit(benchmark::kMicrosecond);

void BM_WelcomeSecond(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("run with --benchmark_filter=Welcome");
        return;
    }
    bench::RemoteRig rig;
    // Made before the window and gone after it, as in the app.
    const bench::RealFrames frames;
    ui::WelcomeView view(ui::WelcomeView::Services{
        .remoteService = *rig.remote,
        .theme = *rig.theme,
        .defaults = rig.defaults,
        .clock = platform::systemClock(),
        .scheduler = platform::systemScheduler(),
        .folderChooser = rig.chooser,
        .syncFolder = rig.syncFolder,
        .folderSharing = rig.folderSharing,
        .sendUsageEvent = {},
    });
    frames.handTo(view);
    view.resize(1100, 800);
    view.show();
    bench::runEventLoopFor(1500);
    // Nothing new comes in: the welcome's second is its own animation.
    bench::runSeconds(state, [] {});
    state.counters["frame_ms"] = double(view.frameInterval().count());
}
BENCHMARK(BM_WelcomeSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(10);

}  // namespace
