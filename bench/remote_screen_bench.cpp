// The Remote Monitor screen: building the device list of 200 devices when the list changes
// (budget 20 ms), laid out at a window's width.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonObject>

#include "bench_app.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "remote/screen/RemoteDeviceView.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

struct Rig {
    explicit Rig(int devices) {
        defaults.setValue(remote::RemoteMonitorService::kEnabledKey, true);
        defaults.setValue(remote::RemoteMonitorService::kUserIDKey, QStringLiteral("icloud.A"));
        defaults.setValue(remote::RemoteMonitorService::kDisplayNameKey, QStringLiteral("Ada"));
        theme = std::make_unique<theme::ThemeService>(defaults, shared, time, time);
        remote = std::make_unique<remote::RemoteMonitorService>(remote::RemoteEnvironment{
            .records = records,
            .shared = shared,
            .defaults = defaults,
            .clock = time,
            .scheduler = time,
            .jitter = jitter,
            .identity =
                [] {
                    return remote::DeviceIdentity{"0A1B2C3D-0000-4000-8000-00000000A001",
                                                  "Workstation", "ThinkPad X1 Carbon Gen 11",
                                                  "laptopcomputer"};
                },
            .fullUserName = [] { return QStringLiteral("Ada"); },
        });
        const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
        for (int i = 0; i < devices; ++i)
            shared.setExternally(
                remote::devicerecord::kRegistryPrefix + QStringLiteral("DEV-%1").arg(i),
                QJsonObject{{"deviceName", QStringLiteral("Device %1").arg(i)},
                            {"modelName", QStringLiteral("Model %1").arg(i % 7)},
                            {"sfSymbol", i % 3 ? "laptopcomputer" : "iphone"},
                            {"lastSeen", now - i * 40.0}});
        remote->refreshDevices();
        QApplication::processEvents();
    }

    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::FakeRecordStore records;
    test::FakeRandomSource jitter;
    test::FakeFolderChooser chooser;
    platform::SyncFolder syncFolder{defaults, QStringLiteral("/nonexistent/velnor-sync")};
    std::unique_ptr<theme::ThemeService> theme;
    std::unique_ptr<remote::RemoteMonitorService> remote;
};

void BM_RemoteDeviceListBuild200(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Remote");
        return;
    }
    Rig rig(200);
    remote::RemoteDeviceView view(
        {*rig.remote, *rig.theme, rig.defaults, rig.time, rig.chooser, rig.syncFolder, rig.time});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 800);
    view.show();
    QApplication::processEvents();
    if (rig.remote->remoteDevices().size() != 200) {
        state.SkipWithError("the device list did not fill");
        return;
    }
    for (auto _ : state) {
        // What a change of the device list costs: the list built anew and laid out.
        view.rebuildNow();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(view.currentContent()->height());
    }
}
BENCHMARK(BM_RemoteDeviceListBuild200)->Unit(benchmark::kMillisecond);

}  // namespace
