// Remote monitoring's main-thread work: one publish of this device (payload built from the
// hub's records, registry entry written, stats record fetched, filled and handed to the store),
// and the task run at each change another device makes in the shared store.
// The record store answers at once from memory, so the figure is the main thread's share; the
// file work it hands to its worker is measured in sync_folder_bench.

#include <benchmark/benchmark.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include "engine/Stats.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "remote/CloudKitRemoteService.h"
#include "remote/RemoteMonitorService.h"
#include "remote_rig.h"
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
        .identity = bench::workstationIdentity,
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

// What runs at each change another device makes in the shared store (every few seconds while
// another device publishes): the profile pull, both list pulls and the device-list refresh, with
// 20 devices listed and 20 removed entries.
void BM_RemoteExternalChangeTask(benchmark::State& state) {
    QTemporaryDir dir;
    test::VirtualTime time;
    test::FakeRecordStore records;
    test::FakeRandomSource jitter;
    platform::MemoryUserDefaults defaults;
    defaults.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.A"));
    defaults.setValue(remote::RemoteMonitorService::kDisplayNameKey, QStringLiteral("Ada"));
    platform::SyncFolderKeyValueStore shared(dir.path(), "ME", time, time, time);
    platform::SyncFolderKeyValueStore other(dir.path(), "OTHER", time, time, time);
    const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
    QString removed = QStringLiteral("[");
    for (int i = 0; i < 20; ++i) {
        other.setValue(QStringLiteral("velnor.device.DEVICE-%1").arg(i),
                       QJsonObject{{"deviceName", QStringLiteral("Device %1").arg(i)},
                                   {"modelName", "ThinkPad X1 Carbon Gen 11"},
                                   {"sfSymbol", "laptopcomputer"},
                                   {"lastSeen", now - i}});
        removed += QStringLiteral(R"(%1{"id":"GONE-%2","name":"Old %2","modelName":"M",)"
                                  R"("sfSymbol":"laptopcomputer"})")
                       .arg(i ? "," : "")
                       .arg(i);
    }
    removed += u']';
    other.setValue(remote::RemoteMonitorService::kSharedRemovedKey, removed);
    other.setValue(remote::RemoteMonitorService::kSharedBlockedKey, removed);
    other.synchronize();
    shared.rescanNow();
    remote::RemoteMonitorService service(remote::RemoteEnvironment{
        .records = records,
        .shared = shared,
        .defaults = defaults,
        .clock = time,
        .scheduler = time,
        .jitter = jitter,
        .identity =
            [] {
                return remote::DeviceIdentity{"ME", "Workstation", "Model", "x"};
            },
        .fullUserName = [] { return QStringLiteral("Ada"); },
    });
    time.advance(0ms);
    for (auto _ : state) {
        emit shared.changedExternally({});
        time.advance(0ms);
    }
    if (service.remoteDevices().size() != 20 || service.permanentlyRemovedDevices().size() != 20)
        state.SkipWithError("lists not read");
}
BENCHMARK(BM_RemoteExternalChangeTask)->Unit(benchmark::kMicrosecond);

}  // namespace
