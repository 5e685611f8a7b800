// The Remote Monitor screen: building the device list of 200 devices when the list changes
// (budget 20 ms), laid out at a window's width.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonObject>

#include "bench_app.h"
#include "remote/DeviceRecord.h"
#include "remote/screen/RemoteDeviceView.h"
#include "remote_rig.h"

namespace {

using namespace velnor;

// The monitor switched on, with `devices` other devices in the shared registry.
struct Rig : bench::RemoteRig {
    explicit Rig(int devices) : RemoteRig({{remote::RemoteMonitorService::kEnabledKey, true}}) {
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
