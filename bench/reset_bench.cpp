// Reset Everything on a long-used install: a real settings file of 200 settings and a full
// thirty-day history (8,640 samples) in a file of its own, signed in. Budget: under 50 ms,
// the final save of the settings file included.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "features/settings/model/ResetEverything.h"
#include "insights/HistoryService.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeIdleTime.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;
using insights::HistoryService;

// Times one complete reset per iteration, each on an install built from scratch, because a reset
// leaves its install changed. Install seeds a settings file, reopens it as one store and builds
// the theme, remote, history and folder services on that store. The benchmark encodes the history
// once, then builds and tears down every Install with the timer paused. Members are destroyed in
// reverse order, so the services go before the store, the fakes and the temporary folder.
struct Install {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("velnor.ini"));
    std::unique_ptr<platform::SettingsUserDefaults> defaults;
    test::VirtualTime time;
    test::FakeKeyValueStore shared;
    test::FakeRecordStore records;
    test::FakeRandomSource jitter;
    test::FakeIdleTime idle;
    std::unique_ptr<theme::ThemeService> theme;
    std::unique_ptr<remote::RemoteMonitorService> remote;
    std::unique_ptr<HistoryService> history;
    std::unique_ptr<platform::SyncFolder> folder;

    explicit Install(const QByteArray& historyBytes) {
        {
            // The inner scope ends this store before the same path is opened again below, so the
            // store under test starts from the file and not from values still held in memory.
            platform::SettingsUserDefaults store(path);
            for (int i = 0; i < 200; ++i)
                store.setValue(QStringLiteral("velnor.setting.%1").arg(i),
                               QStringLiteral("A0000001:cpu,B0000002:memory,%1").arg(i));
            // Runs before the three writes below, so a key present in both places ends with its
            // realistic value and not with 1.
            for (const QString& key : settings::resetRemovedKeys())
                store.setValue(key, QStringLiteral("1"));
            store.setValue(QStringLiteral("velnor.deviceID"), QStringLiteral("DEVICE-1"));
            store.setValue(QStringLiteral("velnor.appleUserID"), QStringLiteral("icloud.A"));
            store.setValue(HistoryService::kStorageKey, historyBytes);
        }
        defaults = std::make_unique<platform::SettingsUserDefaults>(path);
        theme = std::make_unique<theme::ThemeService>(*defaults, shared, time, time);
        remote = std::make_unique<remote::RemoteMonitorService>(remote::RemoteEnvironment{
            .records = records,
            .shared = shared,
            .defaults = *defaults,
            .clock = time,
            .scheduler = time,
            .jitter = jitter,
            .identity =
                [] {
                    return remote::DeviceIdentity{"DEVICE-1", "Desk", "PC", "pc"};
                },
            .fullUserName = [] { return QStringLiteral("Ada"); }});
        history = std::make_unique<HistoryService>(*defaults, idle, time, time);
        history->load();
        folder = std::make_unique<platform::SyncFolder>(*defaults, dir.filePath("sync"));
    }
};

QByteArray monthOfHistory() {
    std::vector<HistoryService::Sample> samples(HistoryService::kMaxSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].id = QUuid::createUuid();
        // Oldest first, 300 s apart: 8,640 samples cover 2,592,000 s, which is thirty days.
        samples[i].date = 787'000'000.0 + 300.0 * double(i);
        samples[i].cpu = 0.31;
        samples[i].memory = 0.62;
        samples[i].downloadBPS = 12'345.0;
        samples[i].uploadBPS = 678.0;
        samples[i].userActiveSeconds = 12.0;
    }
    return *HistoryService::encode(samples);
}

void BM_ResetEverything(benchmark::State& state) {
    const QByteArray historyBytes = monthOfHistory();
    for (auto _ : state) {
        state.PauseTiming();
        auto install = std::make_unique<Install>(historyBytes);
        // With a shorter history the reset would have less to clear and the time would look too
        // good.
        if (install->history->samples().size() != HistoryService::kMaxSamples)
            state.SkipWithError("history not loaded");
        state.ResumeTiming();
        settings::resetEverything({*install->defaults, install->shared, *install->remote,
                                   *install->theme, install->history.get(), install->folder.get()});
        state.PauseTiming();
        // Destroyed here by hand while the timer is paused; left to the end of the loop body, the
        // teardown and the removal of the folder would be timed.
        install.reset();
        state.ResumeTiming();
    }
    state.counters["historyBytes"] = double(historyBytes.size());
}
// The count is fixed because the library otherwise picks it from the timed part alone, and the
// untimed building of installs would be repeated many times over.
BENCHMARK(BM_ResetEverything)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
