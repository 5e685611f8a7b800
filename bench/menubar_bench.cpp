// The tray panel's cost per sampling pass while it is open. MenuBarReads: one evaluation of
// everything the panel reads (the visible rows from the two stored strings, nine severities and
// tints, the header status, the three rings and the headline). MenuBarPanelPass: one pass
// applied to an open panel with every row shown: the panel re-reads the figures and the window
// repaints what changed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include "bench_app.h"
#include "engine/SystemMonitor.h"
#include "features/tray/model/MenuBarModel.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "features/tray/view/MenuBarRowButton.h"
#include "features/tray/view/MenuBarView.h"
#include "insights/IntelligenceService.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using velnor::ui::MenuBarItem;

void BM_MenuBarReads(benchmark::State& state) {
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    samplers.gpu.utilization = 0.5;
    samplers.cpu = velnor::test::StaticSamplers::busyCPU(0.8);
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(velnor::ui::menubarkeys::hiddenItems, QString());
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    hub.start();
    const velnor::ui::MenuBarModel model(hub, defaults, theme, time);
    for (auto _ : state) {
        const velnor::ui::MenuBarJudgement j = model.judge();
        const auto items = j.visibleItems(MenuBarItem::orderedItems(model.orderRaw()),
                                          MenuBarItem::hiddenItems(model.hiddenRaw()));
        int sum = 0;
        for (MenuBarItem item : MenuBarItem::allCases()) {
            sum += j.severity(item);
            benchmark::DoNotOptimize(j.rowTint(item));
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(items);
        benchmark::DoNotOptimize(j.headerStatus());
        benchmark::DoNotOptimize(j.rings());
        benchmark::DoNotOptimize(j.healthHeadline());
    }
}
BENCHMARK(BM_MenuBarReads)->Unit(benchmark::kMicrosecond);

// Counts the paint events its watched widgets receive.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_MenuBarPanelPass(benchmark::State& state) {
    if (!velnor::bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=MenuBar");
        return;
    }
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    samplers.gpu.utilization = 0.5;
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(velnor::ui::menubarkeys::hiddenItems, QString());
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    velnor::test::FakeLanguageModel model;
    velnor::insights::IntelligenceService intelligence(nullptr, model, time, time);
    velnor::ui::MenuBarNavigation nav;
    hub.start();
    velnor::ui::MenuBarView view(
        velnor::ui::MenuBarEnvironment{hub, theme, intelligence, nav, defaults, time, {}, {}, {}});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    PaintCounter counter;
    for (velnor::ui::MenuBarRow* row : view.rows())
        row->installEventFilter(&counter);
    double busy = 0.1;
    for (auto _ : state) {
        // A new processor figure each pass: its row and the load ring change, the rest stays.
        busy = busy > 0.9 ? 0.1 : busy + 0.07;
        samplers.cpu = velnor::test::StaticSamplers::busyCPU(busy);
        state.PauseTiming();
        time.advance(std::chrono::seconds(1));  // the hub's own pass is BM_HubPass
        state.ResumeTiming();
        // What an open panel does with the pass (refresh is the slot of the hub's signal), then
        // the one sync of the window that the event loop runs next.
        view.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    state.counters["rebuilds"] = view.rebuildCount();
    state.counters["row_paints"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
}
// The CPU column is the process's CPU time: the raster engine may spread large fills over
// Qt's worker threads.
BENCHMARK(BM_MenuBarPanelPass)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
