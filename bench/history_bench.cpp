// The history store and its findings at full size: thirty days of five-minute samples.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "insights/HistoryService.h"
#include "platform/IdleTime.h"
#include "platform/UserDefaults.h"
#include "support/VirtualTime.h"

namespace {

using velnor::insights::HistoryService;

// The recording benchmarks take a sample every five minutes of virtual time, as the app does;
// the stored history ends five minutes before the virtual time's start.
const QDateTime kStart = velnor::test::VirtualTime().now();

// 8,640 samples five minutes apart, the newest one five minutes before the start.
QByteArray fullHistory() {
    const double now = velnor::platform::secondsSinceReferenceDate(kStart) - 300.0;
    std::vector<HistoryService::Sample> samples;
    const size_t n = HistoryService::kMaxSamples;
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        std::optional<double> idle;
        if (i % 3 != 0)
            idle = std::fmod(x * 37.3, 3600.0);
        samples.push_back({QUuid::createUuid(), now - 300.0 * static_cast<double>(n - 1 - i),
                           0.05 + std::fmod(x * 0.137, 0.9), 0.3 + std::fmod(x * 0.071, 0.6),
                           std::fmod(x * 7919.0, 5.0e6), std::fmod(x * 104729.0, 1.0e6), idle});
    }
    return *HistoryService::encode(samples);
}

const QByteArray& stored() {
    static const QByteArray data = fullHistory();
    return data;
}

velnor::platform::NoIdleTime noIdle;

void BM_HistoryLoad(benchmark::State& state) {
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(HistoryService::kStorageKey, stored());
    for (auto _ : state) {
        HistoryService service(defaults, noIdle, velnor::platform::systemClock(),
                               velnor::platform::systemScheduler());
        service.load();
        benchmark::DoNotOptimize(service.samples().data());
        if (service.samples().size() != HistoryService::kMaxSamples)
            state.SkipWithError("not loaded");
    }
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

// One recorded sample on a full history: append, trim, encode and store.
void BM_HistoryRecord(benchmark::State& state) {
    velnor::test::VirtualTime time(kStart);
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(HistoryService::kStorageKey, stored());
    HistoryService service(defaults, noIdle, time, time);
    service.load();
    for (auto _ : state) {
        service.record({}, {}, {});
        time.advance(std::chrono::minutes(5));
    }
    if (service.samples().size() != HistoryService::kMaxSamples)
        state.SkipWithError("not trimmed");
}
BENCHMARK(BM_HistoryRecord)->Unit(benchmark::kMillisecond);

// The same through the real settings file, written to disk at every sample.
void BM_HistoryRecordToSettingsFile(benchmark::State& state) {
    velnor::test::VirtualTime time(kStart);
    QTemporaryDir dir;
    velnor::platform::SettingsUserDefaults defaults(dir.filePath(QStringLiteral("velnor.ini")));
    defaults.setValue(HistoryService::kStorageKey, stored());
    HistoryService service(defaults, noIdle, time, time);
    service.load();
    for (auto _ : state) {
        service.record({}, {}, {});
        time.advance(std::chrono::minutes(5));
    }
    if (service.samples().size() != HistoryService::kMaxSamples)
        state.SkipWithError("not trimmed");
}
BENCHMARK(BM_HistoryRecordToSettingsFile)->Unit(benchmark::kMillisecond);

// A recorded sample on a full history while another copy of the app on the same home folder
// saved its own sample since: the save reads the other writer's file and merges it first.
void BM_HistoryRecordAfterAnotherWriter(benchmark::State& state) {
    velnor::test::VirtualTime time(kStart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velnor.ini"));
    {
        velnor::platform::SettingsUserDefaults defaults(path);
        defaults.setValue(HistoryService::kStorageKey, stored());
    }
    velnor::platform::SettingsUserDefaults first(path);
    velnor::platform::SettingsUserDefaults second(path);
    HistoryService ours(first, noIdle, time, time);
    HistoryService theirs(second, noIdle, time, time);
    ours.load();
    theirs.load();
    for (auto _ : state) {
        state.PauseTiming();
        theirs.record({}, {}, {});
        time.advance(std::chrono::seconds(150));
        state.ResumeTiming();
        ours.record({}, {}, {});
        time.advance(std::chrono::seconds(150));
    }
}
BENCHMARK(BM_HistoryRecordAfterAnotherWriter)->Unit(benchmark::kMillisecond);

// The findings computed afresh (hourly means not memoised).
void BM_PatternInsights(benchmark::State& state) {
    velnor::test::VirtualTime time(kStart);
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(HistoryService::kStorageKey, stored());
    HistoryService service(defaults, noIdle, time, time);
    service.load();
    for (auto _ : state) {
        service.clearHourlyCache();
        auto findings = service.patternInsights();
        benchmark::DoNotOptimize(findings.data());
        if (findings.size() < 2)
            state.SkipWithError("no findings");
    }
}
BENCHMARK(BM_PatternInsights)->Unit(benchmark::kMillisecond);

}  // namespace
