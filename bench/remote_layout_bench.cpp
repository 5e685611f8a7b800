// The remote device page's tile layout on settings of 100 KB: every read parses the setting at
// its point of use, so each operation pays for a whole pass over the text. Budget: under 1 ms
// each. And one step of a tile drag on the device page: the tile moved, the order stored and the
// grid re-packed and laid out. Budget: under 4 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

#include "bench_app.h"
#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "platform/UserDefaults.h"
#include "remote/DeviceRecord.h"
#include "remote_rig.h"

namespace {

using namespace velnor;
using remote::RTileKey;
namespace keys = remote::remotelayoutkeys;

// Times the reading, building and editing of a tile layout whose stored settings are very long,
// then one drag step on a real device page. LayoutFixture supplies the settings for the first
// group, and benchmarks that write a setting put the starting text back with the clock paused. The
// drag benchmark instead publishes a record, selects its device, shows the page and sends drag
// events straight to the grid's cells. It checks the page before the loop and the stored order
// after it, so a drag that did nothing is reported as an error.
constexpr qsizetype kSettingBytes = 100 * 1024;

// About 100 KB of items: distinct names of no tile (so writers keep every one of them), the
// tiles themselves only at the very end.
QString bigPairs() {
    QString text;
    for (int i = 0; text.size() < kSettingBytes; ++i)
        text += QStringLiteral("tile%1=full,").arg(i);
    // The loop leaves a trailing comma, so this becomes an item of its own, and a search for
    // thermal has to get past all the others.
    return text + QStringLiteral("thermal=minimal");
}

// Like bigPairs, but without values; the doubled comma puts an empty item after every name, which
// readers of the list have to cope with.
QString bigList() {
    QString text;
    for (int i = 0; text.size() < kSettingBytes; ++i)
        text += QStringLiteral("name%1,,").arg(i);
    return text + QStringLiteral("thermal,cpu");
}

// The settings are written after `layout` is constructed, which works because it parses them at
// each use. `defaults` must stay declared first, as the layout is given it on construction.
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
        // The same text serves as order and as hidden list, so thermal and cpu, the tiles named in
        // the stored order, are also the hidden ones.
        defaults.setValue(keys::hiddenTiles, bigList());
        defaults.setValue(keys::tileSizes, bigPairs());
        defaults.setValue(keys::tileVariants, bigPairs());
    }
};

void BM_RemoteLayoutBuild(benchmark::State& state) {
    LayoutFixture f;
    for (auto _ : state) {
        // Emptied in every pass, otherwise all passes after the first would start from the list
        // already built.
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
        // Here the display keys carry over from pass to pass, so this measures reconciling an
        // existing list, not filling an empty one.
        f.layout.reconcileDisplayKeys(f.stats);
        benchmark::DoNotOptimize(f.layout.displayKeys().size());
    }
}
BENCHMARK(BM_RemoteLayoutReconcile)->Unit(benchmark::kMicrosecond);

void BM_RemoteLayoutReadWidthAndStyle(benchmark::State& state) {
    LayoutFixture f;
    for (auto _ : state) {
        // The stored sizes have no cpu item, so this is a lookup that finds nothing; the thermal
        // lookup below finds the last item of its text.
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
        // Without this, the second pass would find cpu already stored as full and would no longer
        // measure adding it.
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
        // Restores the exact starting text, so each pass parses the same input whatever form
        // hiding and adding leave it in.
        f.defaults.setValue(keys::hiddenTiles, start);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoteLayoutHideAndAdd)->Unit(benchmark::kMicrosecond);

void BM_RemoteTileReorderStep(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application; run with --benchmark_filter=Remote");
        return;
    }
    bench::RemoteRig rig;
    // The account, zone and record are all in the fake store before select(), so the service has
    // something to fetch when it looks for the device.
    rig.records.accountID = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");
    rig.records.zones.insert(remote::devicerecord::kZone);
    const remote::RemoteDevice device{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};
    remote::StatsPayload p;
    p.cpuPercent = 0.4;
    p.memoryPercent = 0.55;
    p.gpuPercent = 0.2;
    p.systemPowerWatts = 15;
    p.thermalState = QStringLiteral("Normal");
    platform::Record record(remote::devicerecord::kRecordType, device.id);
    remote::writeStatsFields(record, {device.id, device.name, device.modelName, device.sfSymbol}, p,
                             double(rig.time.now().toMSecsSinceEpoch()) / 1000.0);
    rig.records.records.insert(remote::devicerecord::kZone + '/' + device.id, record);
    rig.remote->select(device);
    remote::RemoteTileLayout layout{rig.defaults, [&] { return rig.remote->selectedDevice(); }};
    ui::RemoteDeviceDetail page(*rig.remote, layout, rig.theme.get(), rig.time, rig.time, device);
    // Lets the page be shown, laid out and sent events without a window appearing on the screen.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1000, 1400);
    page.show();
    // Runs the work due at the current virtual time, then Qt's own events; the tiles are checked
    // only after both.
    rig.time.advance(std::chrono::seconds(0));
    QApplication::processEvents();
    ui::RemoteTileGrid* grid = page.tileGrid();
    if (layout.displayKeys().size() != 8 || !grid->cellFor(RTileKey::thermal)) {
        state.SkipWithError("the device page did not show eight tiles");
        return;
    }
    // No real drag is started, so the state that goes with one is set by hand: editing on, and cpu
    // as the tile being dragged.
    layout.setEditingDashboard(true);
    layout.setDraggingKey(QStringLiteral("cpu"));
    // The drag events hold just a pointer to this object, so it has to outlive the loop.
    QMimeData mime;
    mime.setText(QStringLiteral("cpu"));
    mime.setData(ui::remotetiles::kTileMimeType, "cpu");
    // cpu dragged from one end of the grid to the other and back: every step re-packs every row.
    bool toEnd = true;
    // Compared after the loop: an unchanged count means that no step re-packed the grid.
    const int builds = grid->rowBuilds();
    for (auto _ : state) {
        // The target alternates between thermal and memory, so there is a new move to make in each
        // pass. The cell is looked up afresh because a re-pack may have replaced it.
        QWidget* over = grid->cellFor(toEnd ? RTileKey::thermal : RTileKey::memory);
        QDragEnterEvent enter(over->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        // sendEvent() delivers at once, so the move happens here; processEvents() then handles
        // what it queued, such as layout, within the same timed step.
        QApplication::sendEvent(over, &enter);
        QApplication::processEvents();
        toEnd = !toEnd;
    }
    if (grid->rowBuilds() == builds ||
        rig.defaults.stringValue(keys::tileOrder) != remote::encodeTileKeys(layout.displayKeys()))
        state.SkipWithError("the drag did not re-pack the grid and store the order");
}
BENCHMARK(BM_RemoteTileReorderStep)->Unit(benchmark::kMillisecond);

}  // namespace
