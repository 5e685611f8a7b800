// The Remote Monitor screen: building the device list of 200 devices when the list changes
// (budget 20 ms), laid out at a window's width; and one poll of the selected device updating and
// repainting its eight tiles (budget 4 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonObject>
#include <cmath>

#include "bench_app.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteDeviceView.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "remote/DeviceRecord.h"
#include "remote/RemoteMonitorService.h"
#include "remote_rig.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

// The monitor switched on, with `devices` other devices in the shared registry.
struct Rig : bench::RemoteRig {
    // The enabled setting goes through the base constructor because RemoteRig stores its settings
    // before it creates the service. The registry entries can only follow afterwards, hence the
    // explicit refresh at the end.
    explicit Rig(int devices) : RemoteRig({{remote::RemoteMonitorService::kEnabledKey, true}}) {
        const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
        // Each device was last seen 40 seconds before the one ahead of it, so with 200 devices the
        // last is 199 * 40 = 7960 seconds old. Every third one, starting with the first, is an
        // iphone.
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
    // The view is handed parts of the rig, so the rig is declared first and outlives it.
    remote::RemoteDeviceView view({*rig.remote, *rig.theme, rig.defaults, rig.time, rig.chooser,
                                   rig.syncFolder, rig.time, rig.folderSharing});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 800);
    view.show();
    QApplication::processEvents();
    // Without this check, an empty list would pass for a very fast one.
    if (rig.remote->remoteDevices().size() != 200) {
        state.SkipWithError("the device list did not fill");
        return;
    }
    for (auto _ : state) {
        // What a change of the device list costs: the list built anew and laid out.
        view.rebuildNow();
        QApplication::processEvents();
        // Called outside a running event loop, processEvents() leaves deleteLater() requests
        // pending. Sending them explicitly frees widgets discarded that way in each pass, instead
        // of letting them pile up, and counts their destruction in the cost.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(view.currentContent()->height());
    }
}
BENCHMARK(BM_RemoteDeviceListBuild200)->Unit(benchmark::kMillisecond);

// The device's record as it publishes it now, its figures moved by `step`.
void publish(Rig& rig, const remote::RemoteDevice& device, int step) {
    remote::StatsPayload p;
    // The sines and cosines run at different rates, so the figures do not move in step. CPU stays
    // between 0.1 and 0.7, and starts at 0.4 for step 0.
    p.cpuPercent = 0.4 + 0.3 * std::sin(step / 3.0);
    p.memoryPercent = 0.55 + 0.1 * std::cos(step / 5.0);
    p.diskPercent = 0.7;
    p.batteryLevel = 0.5 + 0.4 * std::sin(step / 7.0);
    // Switches between the two texts at every step, so the thermal reading is never the same twice
    // running.
    p.thermalState = step % 2 ? QStringLiteral("Fair") : QStringLiteral("Normal");
    p.downloadBytesPerSec = 1e6 * (1.5 + std::sin(step / 2.0));
    p.uploadBytesPerSec = 2e5 * (1.5 + std::cos(step / 2.0));
    p.gpuPercent = 0.2 + 0.1 * std::sin(step / 4.0);
    // Climbs by 1,000,000 bytes a step from 9,000,000,000 and drops back after 100 steps, which
    // keeps it below the total.
    p.memoryUsedBytes = 9'000'000'000 + uint64_t(step % 100) * 1'000'000;
    p.memoryTotalBytes = 16'000'000'000;
    p.diskUsedBytes = 350'000'000'000;
    p.diskTotalBytes = 500'000'000'000;
    p.systemPowerWatts = 15 + 10 * std::sin(step / 3.0);
    platform::Record record(remote::devicerecord::kRecordType, device.id);
    // Stamped from the rig's virtual clock, in seconds, so the record's age follows the time the
    // benchmark advances and not the real time.
    const double now = double(rig.time.now().toMSecsSinceEpoch()) / 1000.0;
    remote::writeStatsFields(record, {device.id, device.name, device.modelName, device.sfSymbol}, p,
                             now);
    rig.records.records.insert(remote::devicerecord::kZone + '/' + device.id, record);
}

// Measures two things, chosen by the argument: 0 is a whole poll through the service, 1 only the
// tiles' part of it. Both work on the same page, prepared with the same 60 steps of history.
void BM_RemoteTilesPollUpdate(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Remote");
        return;
    }
    Rig rig(1);
    rig.records.accountID = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");
    rig.records.zones.insert(remote::devicerecord::kZone);
    remote::RemoteDeviceView view({*rig.remote, *rig.theme, rig.defaults, rig.time, rig.chooser,
                                   rig.syncFolder, rig.time, rig.folderSharing});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 1400);
    view.show();
    QApplication::processEvents();
    // value(0) gives a default device if the list is empty, so a failed setup leads to the check
    // below and not to an index out of range.
    const remote::RemoteDevice device = rig.remote->remoteDevices().value(0);
    int step = 0;
    publish(rig, device, step);
    rig.remote->select(device);
    // A minute of polls: full histories.
    for (int i = 0; i < 60; ++i) {
        // Publishing comes before advancing the clock, so a poll that falls due finds the new
        // figures.
        publish(rig, device, ++step);
        rig.time.advance(std::chrono::seconds(2));
        QApplication::processEvents();
    }
    // Gives null when the view is showing something other than a device page, which the next check
    // reports.
    auto* page = qobject_cast<ui::RemoteDeviceDetail*>(view.currentContent());
    if (!page || page->tileGrid()->rows().isEmpty() ||
        page->tileGrid()->findChildren<ui::remotetiles::TileCell*>().size() != 8) {
        // The missing page must be tested first, because the last branch uses the pointer. The
        // middle one tells a record that never arrived apart from a wrong number of tiles.
        const std::string why =
            !page ? "no device page"
            : !rig.remote->selectedDeviceStats()
                ? "no record fetched"
                : "tiles: " +
                      std::to_string(
                          page->tileGrid()->findChildren<ui::remotetiles::TileCell*>().size());
        state.SkipWithError(("the device page did not show eight tiles: " + why).c_str());
        return;
    }
    ui::RemoteTileGrid* grid = page->tileGrid();
    const int builds = grid->rowBuilds();
    const bool tilesOnly = state.range(0) == 1;
    // Both are copies, so the tiles-only passes change the benchmark's own figures and leave the
    // service's alone.
    remote::RemoteDeviceStats stats = *rig.remote->selectedDeviceStats();
    remote::RemoteDeviceHistory history = rig.remote->selectedDeviceHistory();
    for (auto _ : state) {
        if (tilesOnly) {
            // The tiles' share: the eight cards given a new record and history, and repainted.
            stats.cpuPercent = 0.4 + 0.3 * std::sin(++step / 3.0);
            stats.downloadBytesPerSec = 1e6 * (1.5 + std::sin(step / 2.0));
            // The history gains an entry in each pass, as it would with a real record, so the
            // tiles are given new data in both arguments.
            history.append(stats);
            grid->showRecord(stats, history);
        } else {
            // One poll: a new record fetched through the service, the page and its tiles
            // updated.
            publish(rig, device, ++step);
            // Advancing virtual time triggers the service's poll from within this call, with no
            // real waiting in the figure.
            rig.time.advance(std::chrono::seconds(2));
        }
        // Paints immediately, so both variants include the drawing in the pass that changed the
        // figures.
        grid->repaint();
    }
    // An update should reuse the existing rows; if the count has moved, the time includes building
    // widgets and the result is rejected.
    if (grid->rowBuilds() != builds)
        state.SkipWithError("a poll rebuilt the rows");
}
BENCHMARK(BM_RemoteTilesPollUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
