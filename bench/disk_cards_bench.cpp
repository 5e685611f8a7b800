// The disk screen's lower cards.
// - The suggestions and the summary over a full list of 200 files: recomputed on every change of
//   the scanner's values. Budget: well under 1 ms.
// - A completed scan of 200 files reaching the disk screen: the suggestions, the eight largest
//   files and a repaint. Budget: 16 ms.
// - A disk pass that changes only the figures of fifty volumes: the rows are updated in place
//   (none built) and the screen repaints. Budget: 8 ms.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_app.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/DiskCards.h"
#include "features/detail/view/DiskDetailView.h"
#include "features/storage/view/StorageSupport.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

// Builds the same list on each call. Sizes fall by 90 MB a step, from 20 GB for the first file to
// 2.09 GB for the last (20,000 - 199 × 90 = 2,090 MB), so all are positive, distinct and already
// sorted largest first. The five name patterns take turns, giving forty files of each.
std::vector<storage::FoundFile> twoHundredFiles() {
    static const char* const kinds[] = {"Downloads/setup%1.dmg", "Movies/clip%1.mov",
                                        "Documents/report%1.pdf", "Music/album%1.flac",
                                        "projects/build%1.tar.gz"};
    std::vector<storage::FoundFile> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(test::foundFile(QString::fromLatin1(kinds[i % 5]).arg(i),
                                        20'000'000'000 - qint64(i) * 90'000'000));
    return files;
}

// Works on plain values and creates no widget, so unlike the two benchmarks below it does not ask
// for a GUI application. The list is converted once, before the loop, to keep that cost out of the
// figure.
void BM_DiskSuggestionsAndSummary(benchmark::State& state) {
    QList<storage::StorageItem> items;
    for (const storage::FoundFile& f : twoHundredFiles())
        items.append({f.url, f.size, f.rawPath});
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ui::detail::recommendations(items, 3'000'000'000, velnor::theme::ByteUnits::decimal));
        benchmark::DoNotOptimize(
            ui::detail::storageSummary(items, 3'000'000'000, velnor::theme::ByteUnits::decimal));
    }
}
BENCHMARK(BM_DiskSuggestionsAndSummary)->Unit(benchmark::kMicrosecond);

// A disk screen wired to two rigs: `scan` supplies the scanner, `detail` the hub, theme and time.
// Members are destroyed in reverse order, so `view`, declared last, goes before the rigs whose
// objects it was given; keep it last.
struct ShownDisk {
    explicit ShownDisk(std::vector<engine::DiskVolume> volumes = {}) {
        // An empty list leaves the rig's own volumes in place.
        if (!volumes.empty())
            detail.samplers.disk.volumes = std::move(volumes);
        detail.start();
        view = std::make_unique<ui::detail::DiskDetailView>(
            ui::detail::DiskServices{*detail.hub, *detail.theme, scan.scanner, detail.time,
                                     detail.time, nullptr},
            ui::detail::CacheClearPrompt{});
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1100, 2400);
        view->show();
        // Handles the events posted by showing the window here, so they do not fall into the first
        // timed iteration.
        QApplication::processEvents();
    }
    test::ScanRig scan;
    test::DetailRig detail;
    std::unique_ptr<ui::detail::DiskDetailView> view;
};

void BM_DiskCardsApplyScan(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    ShownDisk disk;
    const std::vector<storage::FoundFile> files = twoHundredFiles();
    for (auto _ : state) {
        // Starting the scan and handling its events is left out of the time; only the completed
        // result and the painting count.
        state.PauseTiming();
        disk.scan.scanner.startScan();
        QApplication::processEvents();
        state.ResumeTiming();
        disk.scan.complete(1'400'000, files,
                           {test::cacheBucket("/.cache", "pip", 2'000'000'000, 10)});
        // `repaint()` paints before it returns, whereas `update()` would only post a request and
        // leave the painting outside the iteration.
        disk.view->repaint();
    }
}
BENCHMARK(BM_DiskCardsApplyScan)->Unit(benchmark::kMillisecond);

void BM_DiskVolumeFiguresPass(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    std::vector<engine::DiskVolume> volumes;
    for (int i = 0; i < 50; ++i)
        volumes.push_back({QStringLiteral("Volume %1").arg(i), QStringLiteral("/mnt/v%1").arg(i),
                           1'000'000'000'000, 400'000'000'000, 600'000'000'000, i % 3 == 0,
                           i % 4 == 0});
    // The screen gets a copy, so the loop below can go on changing `volumes`.
    ShownDisk disk(volumes);
    ui::detail::VolumesSection& section = *disk.view->volumesCard();
    const theme::ColorPair themeDisk = disk.detail.theme->color("disk");
    uint64_t step = 0;
    for (auto _ : state) {
        ++step;
        for (engine::DiskVolume& v : volumes) {
            // Used space grows by 1 MB a pass and free space shrinks to match: after step 1 they
            // are 400.001 GB and 599.999 GB of 1,000 GB. Names and paths stay the same.
            v.usedBytes = 400'000'000'000 + step * 1'000'000;
            v.freeBytes = v.totalBytes - v.usedBytes;
        }
        section.refresh(volumes, themeDisk);
        disk.view->repaint();
    }
    // The loop handles no events, so a replaced row left to `deleteLater()` under its parent would
    // still be counted here and push the total past fifty.
    if (section.findChildren<ui::detail::VolumeRow*>().size() != 50)
        state.SkipWithError("rows were rebuilt");
}
BENCHMARK(BM_DiskVolumeFiguresPass)->Unit(benchmark::kMillisecond);

}  // namespace
