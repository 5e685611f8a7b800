// Remote monitoring's main-thread work: one publish of this device (payload built from the
// hub's records, registry entry written, stats record fetched, filled and handed to the store).
// The record store answers at once from memory, so the figure is the main thread's share; the
// file work it hands to its worker is measured in sync_folder_bench.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "engine/Stats.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "remote/CloudKitRemoteService.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"

namespace {

using namespace velnor;
using namespace std::chrono_literals;

void BM_RemotePublishOnce(benchmark::State& state) {
    QTemporaryDir dir;
    test::VirtualTime time;
    test::FakeRecordStore records;
    test::FakeRandomSource jitter;
    platform::MemoryUserDefaults defaults;
    platform::SyncFolderKeyValueStore shared(dir.path(), "ME", time, time, time);
    remote::CloudKitRemoteService service(remote::RemoteEnvironment{
        .records = records,
        .shared = shared,
        .defaults = defaults,
        .clock = time,
        .scheduler = time,
        .jitter = jitter,
        .identity =
            [] {
                return remote::DeviceIdentity{"0A1B2C3D-0000-4000-8000-00000000A001", "Workstation",
                                              "ThinkPad X1 Carbon Gen 11", "laptopcomputer"};
            },
    });
    time.advance(0ms);

    engine::CPUStats cpu;
    cpu.user = 0.2;
    cpu.system = 0.1;
    engine::MemoryStats memory;
    memory.totalBytes = 32ull << 30;
    memory.appBytes = 12ull << 30;
    engine::DiskStats disk;
    disk.volumes.push_back(engine::DiskVolume{});
    disk.volumes.back().totalBytes = 1ull << 40;
    disk.volumes.back().usedBytes = 1ull << 39;
    engine::NetworkStats network;
    engine::BatteryStats battery;
    battery.level = 0.5;
    engine::GPUStats gpu;
    gpu.utilization = 0.1;

    int saved = 0;
    for (auto _ : state) {
        const remote::StatsPayload payload =
            remote::makeStatsPayload(cpu, memory, disk, network, battery, gpu, 14.5);
        service.publish(payload, [&](bool ok) { saved += ok; });
        records.calls.clear();
    }
    if (saved != state.iterations())
        state.SkipWithError("publish failed");
}
BENCHMARK(BM_RemotePublishOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
