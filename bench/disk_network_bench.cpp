// One volume pass and one network pass on this machine.

#include <benchmark/benchmark.h>

#include "engine/DiskMonitor.h"
#include "engine/NetworkMonitor.h"
#include "platform/linux/LinuxNetwork.h"

namespace {

void BM_DiskVolumePass(benchmark::State& state) {
    velnor::engine::DiskMonitor monitor(QStringLiteral("/"), {}, velnor::platform::systemClock());
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.sample());
}
BENCHMARK(BM_DiskVolumePass);

// A path monitor that stays silent: the pass alone is measured, not the start of the watcher.
class SilentPathMonitor final : public velnor::platform::NetworkPathMonitor {
public:
    std::optional<velnor::platform::NetworkPath> initialPath() const override {
        return std::nullopt;
    }
    void start(Handler) override {}
};

void BM_NetworkPass(benchmark::State& state) {
    velnor::engine::NetworkMonitor monitor(QStringLiteral("/"), velnor::platform::systemClock(),
                                           std::make_unique<SilentPathMonitor>());
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.sample());
}
BENCHMARK(BM_NetworkPass);

void BM_NetworkPathRead(benchmark::State& state) {
    velnor::platform::RootFs fs;
    for (auto _ : state)
        benchmark::DoNotOptimize(velnor::platform::readNetworkPath(fs));
}
BENCHMARK(BM_NetworkPathRead);

}  // namespace
