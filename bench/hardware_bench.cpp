// The Device Info page's cost per sampling pass. SamplingPassAlone: one pass of the hub with
// nobody watching. DeviceInfoPagePass: the same pass with the page shown, both collapsible
// sections open (a Mac model's spec cards, two screens), new load and thermal figures every pass,
// the repaint of the changed cells included. The page's share is the difference.
// OpenDeviceInfo: the main thread's cost of opening the page on a PC, Tech Specs and Attached
// Displays open: building it from the facts gathered at start-up (the gathering itself runs on
// a worker and is not part of it), its first layout and its first paint. Budget: 20 ms.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_app.h"
#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "features/hardware/view/DeviceInfoView.h"
#include "platform/UserDefaults.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeDisplays.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

engine::DeviceInfo macFacts() {
    engine::DeviceInfo info;
    info.modelIdentifier = QStringLiteral("Mac16,8");
    info.modelName = QStringLiteral("MacBook Pro (14-inch, M4 Pro, 2024)");
    info.cpuBrand = QStringLiteral("Apple M4 Pro");
    info.logicalCores = 14;
    info.physicalCores = 14;
    info.memoryGB = 48;
    info.macOSVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    info.bootTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return info;
}

struct Rig {
    Rig() {
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
        device = std::make_unique<engine::DeviceInfoService>(
            QStringLiteral(VELNOR_FIXTURES_DIR "/laptop"), time, time);
        hub->start();
        QApplication::processEvents();
    }
    // Tech Specs and Attached Displays open, with these screens.
    void openSections(std::vector<platform::DisplayScreen> screens) {
        defaults.setValue(ui::DeviceInfoView::kSpecsExpandedKey, true);
        defaults.setValue(ui::DeviceInfoView::kDisplaysExpandedKey, true);
        displays.list = std::move(screens);
    }
    void nextFigures(int i) {
        samplers.cpu.loadAverage = {0.5 + (i % 50) * 0.07, 1.25 + (i % 7) * 0.3, 2.0};
        samplers.cpu.thermalState =
            i % 2 ? engine::ThermalLevel::fair : engine::ThermalLevel::nominal;
        samplers.battery.level = 0.5 + (i % 40) * 0.01;
    }

    test::VirtualTime time;
    test::StaticSamplers samplers;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::FakeClipboard clipboard;
    test::FakeDisplays displays;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<theme::ThemeService> theme;
    std::unique_ptr<engine::DeviceInfoService> device;
};

void BM_SamplingPassAlone(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Pass");
        return;
    }
    Rig rig;
    int i = 0;
    for (auto _ : state) {
        rig.nextFigures(++i);
        rig.time.advance(std::chrono::seconds(1));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SamplingPassAlone)->Unit(benchmark::kMicrosecond);

void BM_DeviceInfoPagePass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Pass");
        return;
    }
    Rig rig;
    rig.openSections({
        {QStringLiteral("eDP-1"), QStringLiteral("BOE"), QStringLiteral("0x0BCA"),
         QSizeF(1512, 982), 2, 120, true},
        {QStringLiteral("DP-3"), QStringLiteral("Dell"), QStringLiteral("U2720Q"),
         QSizeF(2560, 1440), 1, 60, false},
    });
    ui::DeviceInfoView view(ui::DeviceInfoView::Environment{
        *rig.hub, *rig.device, *rig.theme, rig.defaults, rig.time, rig.clipboard, rig.displays});
    view.setFacts(macFacts());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1100, 880);
    view.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        rig.nextFigures(++i);
        rig.time.advance(std::chrono::seconds(1));
        // The pass's own work on the page, then the repaint of what it changed (the load,
        // thermal and uptime cells).
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DeviceInfoPagePass)->Unit(benchmark::kMicrosecond);

void BM_OpenDeviceInfo(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Pass");
        return;
    }
    Rig rig;
    rig.openSections({{QStringLiteral("DP-1"), QStringLiteral("Dell"), QStringLiteral("U2720Q"),
                       QSizeF(2560, 1440), 1, 60, true}});
    // The captured desktop's facts (processor, memory, drives, graphics, network, firmware),
    // gathered before the page is opened, as at start-up.
    engine::DeviceInfoService facts(QStringLiteral(VELNOR_FIXTURES_DIR "/desktop"), rig.time,
                                    rig.time);
    facts.refresh();
    QApplication::processEvents();
    QImage target(1100, 1700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ui::DeviceInfoView view(ui::DeviceInfoView::Environment{
            *rig.hub, facts, *rig.theme, rig.defaults, rig.time, rig.clipboard, rig.displays});
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1100, 1700);
        view.show();
        QApplication::processEvents();
        // The first paint of everything on the page.
        view.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_OpenDeviceInfo)->Unit(benchmark::kMillisecond);

}  // namespace
