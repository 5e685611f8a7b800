// Start-up of the whole application on this machine: from opening the settings file to the
// main window's first frame after the hub's first figures, with no history stored and with a
// full thirty-day history (8,640 samples). Budget: the full history costs nothing noticeable
// beside the empty start; the settings file check adds under 5 ms. The wall time swings with
// the machine's load; the main thread's CPU time (the CPU column) is the steadier figure.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "app/Program.h"
#include "app/VelnorApp.h"
#include "bench_app.h"
#include "insights/HistoryService.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeFolderSharing.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeNotifier.h"
#include "support/FakeRecordStore.h"

namespace {

using namespace velnor;
using insights::HistoryService;

// 8,640 samples five minutes apart, the newest one now.
QByteArray fullHistory() {
    const double now = platform::secondsSinceReferenceDate(platform::systemClock().now());
    std::vector<HistoryService::Sample> samples(HistoryService::kMaxSamples);
    const size_t n = samples.size();
    for (size_t i = 0; i < n; ++i) {
        const double x = double(i);
        samples[i] = {QUuid::createUuid(),
                      now - 300.0 * double(n - 1 - i),
                      0.05 + std::fmod(x * 0.137, 0.9),
                      0.3 + std::fmod(x * 0.071, 0.6),
                      std::fmod(x * 7919.0, 5.0e6),
                      std::fmod(x * 104729.0, 1.0e6),
                      i % 3 ? std::optional<double>(std::fmod(x * 37.3, 3600.0)) : std::nullopt};
    }
    return *HistoryService::encode(samples);
}

// The desktop's idle time answers over the session bus, a little later: never before the
// question returns.
class LaterIdleTime final : public platform::IdleTime {
public:
    void query(QObject* context, Answer done) override {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(12.0); }, Qt::QueuedConnection);
    }
};

// Watches for the first paint of the main window's widgets after the hub's first figures.
class FirstFrame final : public QObject {
public:
    bool figures = false;
    bool painted = false;
    QWidget* window = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (figures && window && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == window)
                painted = true;
        }
        return false;
    }
};

// One start: the settings file opened (and checked), the services made, the window shown, then
// events run until the first frame with figures. Milliseconds; negative when none came.
double startOnce(const QString& settingsPath) {
    QElapsedTimer timer;
    timer.start();
    platform::SettingsUserDefaults defaults(settingsPath);
    test::FakeKeyValueStore shared;
    test::FakeNotifier notifier;
    LaterIdleTime idleTime;
    test::FakeLanguageModel model;
    model.modelAvailability = {false, QStringLiteral("Not on this system.")};
    platform::SyncFolder syncFolder(defaults, QStringLiteral("/nonexistent/velnor-sync"));
    test::FakeFolderChooser folderChooser;
    test::FakeFolderSharing folderSharing;
    test::FakeRecordStore records;
    platform::Appearance appearance;
    FirstFrame frame;
    qApp->installEventFilter(&frame);
    ui::VelnorApp app(ui::AppEnvironment{
        .defaults = defaults,
        .shared = shared,
        .notifier = notifier,
        .idleTime = idleTime,
        .model = model,
        .syncFolder = syncFolder,
        .folderChooser = folderChooser,
        .folderSharing = folderSharing,
        .records = records,
        .appearance = appearance,
        .samplers = engine::Samplers::forMachine(QStringLiteral("/"), platform::systemClock(),
                                                 platform::systemScheduler()),
        .clock = platform::systemClock(),
        .scheduler = platform::systemScheduler(),
        .worker = platform::threadPoolWorker(),
        .jitter = platform::systemRandom(),
        .sendUsageEvent = [](const QString&, const QJsonObject&) {},
        .trayAllowed = false,
        .storageWalk = ui::startMachineHomeWalk,
        .trash = platform::systemTrash(),
    });
    QObject::connect(&app.monitor(), &engine::SystemMonitor::cpuChanged, &frame,
                     [&frame] { frame.figures = true; });
    app.showMainWindow();
    frame.window = app.mainWindow();
    while (!frame.painted && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&frame);
    if (app.mainWindow())
        app.mainWindow()->close();
    return frame.painted ? ms : -1;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a QApplication of its own");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    {
        platform::SettingsUserDefaults store(path);
        store.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        if (state.range(0))
            store.setValue(HistoryService::kStorageKey, fullHistory());
    }
    for (auto _ : state) {
        const double ms = startOnce(path);
        if (ms < 0) {
            state.SkipWithError("no frame with figures within 10 s");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartUpToFirstFrame)
    ->ArgName("fullHistory")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Opening the settings file alone, its line check included, with the full history stored.
void BM_OpenSettingsWithFullHistory(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    {
        platform::SettingsUserDefaults store(path);
        for (int i = 0; i < 200; ++i)
            store.setValue(QStringLiteral("velnor.setting.%1").arg(i),
                           QStringLiteral("A0000001:cpu,B0000002:memory,%1").arg(i));
        store.setValue(HistoryService::kStorageKey, fullHistory());
    }
    for (auto _ : state) {
        platform::SettingsUserDefaults defaults(path);
        benchmark::DoNotOptimize(defaults.contains(HistoryService::kStorageKey));
    }
}
BENCHMARK(BM_OpenSettingsWithFullHistory)->Unit(benchmark::kMillisecond);

}  // namespace
