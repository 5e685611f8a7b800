// The remote device page's tile layout on settings of 100 KB: every read parses the setting at
// its point of use, so each operation pays for a whole pass over the text. Budget: under 1 ms
// each.

#include <benchmark/benchmark.h>

#include "platform/UserDefaults.h"
#include "remote/model/RemoteTileLayout.h"

namespace {

using namespace velnor;
using remote::RTileKey;
namespace keys = remote::remotelayoutkeys;

constexpr qsizetype kSettingBytes = 100 * 1024;

// About 100 KB of items: distinct names of no tile (so writers keep every one of them), the
// tiles themselves only at the very end.
QString bigPairs() {
    QString text;
    for (int i = 0; text.size() < kSettingBytes; ++i)
        text += QStringLiteral("tile%1=full,").arg(i);
    return text + QStringLiteral("thermal=minimal");
}

QString bigList() {
    QString text;
    for (int i = 0; text.size() < kSettingBytes; ++i)
        text += QStringLiteral("name%1,,").arg(i);
    return text + QStringLiteral("thermal,cpu");
}

struct LayoutFixture {
    platform::MemoryUserDefaults defaults;
    remote::RemoteTileLayout layout{defaults, [] {
                                        return std::optional(remote::RemoteDevice{
                                            "L", "Laptop", "MacBook Pro", "laptopcomputer"});
                                    }};
    remote::RemoteDeviceStats stats;

    LayoutFixture() {
        stats.gpuPercent = 0.5;
        defaults.setValue(keys::tileOrder, bigList());
        defaults.setValue(keys::hiddenTiles, bigList());
        defaults.setValue(keys::tileSizes, bigPairs());
        defaults.setValue(keys::tileVariants, bigPairs());
    }
};

void BM_RemoteLayoutBuild(benchmark::State& state) {
    LayoutFixture f;
    for (auto _ : state) {
        f.layout.setDisplayKeys({});
        f.layout.buildDisplayKeys(f.stats);
        benchmark::DoNotOptimize(f.layout.displayKeys().size());
    }
}
BENCHMARK(BM_RemoteLayoutBuild)->Unit(benchmark::kMicrosecond);

void BM_RemoteLayoutReconcile(benchmark::State& state) {
    LayoutFixture f;
    f.layout.buildDisplayKeys(f.stats);
    for (auto _ : state) {
        f.layout.reconcileDisplayKeys(f.stats);
        benchmark::DoNotOptimize(f.layout.displayKeys().size());
    }
}
BENCHMARK(BM_RemoteLayoutReconcile)->Unit(benchmark::kMicrosecond);

void BM_RemoteLayoutReadWidthAndStyle(benchmark::State& state) {
    LayoutFixture f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.layout.tileSize(RTileKey::cpu));
        benchmark::DoNotOptimize(f.layout.tileVariant(RTileKey::thermal));
    }
}
BENCHMARK(BM_RemoteLayoutReadWidthAndStyle)->Unit(benchmark::kMicrosecond);

void BM_RemoteLayoutSetWidth(benchmark::State& state) {
    LayoutFixture f;
    const QString start = f.layout.tileSizesRaw();
    for (auto _ : state) {
        f.layout.setTileSize(dashboard::TileSize::full, RTileKey::cpu);
        state.PauseTiming();
        f.defaults.setValue(keys::tileSizes, start);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoteLayoutSetWidth)->Unit(benchmark::kMicrosecond);

void BM_RemoteLayoutHideAndAdd(benchmark::State& state) {
    LayoutFixture f;
    f.layout.buildDisplayKeys(f.stats);
    const QString start = f.layout.hiddenTilesRaw();
    for (auto _ : state) {
        f.layout.hideTile(RTileKey::memory);
        f.layout.addTile(RTileKey::memory);
        state.PauseTiming();
        f.defaults.setValue(keys::hiddenTiles, start);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoteLayoutHideAndAdd)->Unit(benchmark::kMicrosecond);

}  // namespace
