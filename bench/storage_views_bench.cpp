// Applying a completed scan to the storage analyser panel and the disk screen, both shown in
// offscreen windows: the scanner publishes 200 files and 40 cache groups, both views rebuild
// their lists once and one sync repaints them. Budget: 50 ms.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_app.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/DiskDetailView.h"
#include "features/storage/view/StorageAnalyzerView.h"
#include "features/storage/view/StorageSupport.h"

namespace {

using namespace velnor;

void BM_ApplyCompletedScan(benchmark::State& state) {
    if (!bench::guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    test::ScanRig scan;
    test::DetailRig detail;
    detail.start();
    ui::StorageAnalyzerView panel(scan.scanner, nullptr);
    ui::detail::DiskDetailView disk(
        {*detail.hub, *detail.theme, scan.scanner, detail.time, detail.time, nullptr},
        ui::detail::CacheClearPrompt{});
    for (QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&disk)}) {
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->resize(1100, 900);
        w->show();
    }
    QApplication::processEvents();

    std::vector<storage::FoundFile> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(test::foundFile(QStringLiteral("Media/file%1.mkv").arg(i),
                                        20'000'000'000 - qint64(i) * 90'000'000));
    std::vector<std::pair<QString, storage::CacheBucketValue>> buckets;
    for (int i = 0; i < 40; ++i)
        buckets.push_back(test::cacheBucket("/.cache", QStringLiteral("app%1").arg(i),
                                            900'000'000 - qint64(i) * 10'000'000, 100 + i));
    for (auto _ : state) {
        state.PauseTiming();
        scan.scanner.startScan();
        QApplication::processEvents();
        state.ResumeTiming();
        scan.complete(1'400'000, files, buckets);
        panel.repaint();
        disk.repaint();
    }
}
BENCHMARK(BM_ApplyCompletedScan)->Unit(benchmark::kMillisecond);

}  // namespace
