// The process table over 1,000 processes: a new sample applied to the table's model, a frame
// painted while scrolling, and an application-icon cache hit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include "bench_app.h"
#include "features/processes/view/AppIconCache.h"
#include "features/processes/view/ProcessTable.h"
#include "features/processes/view/ProcessTableModel.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

namespace {

using namespace velnor;

// Generates samples of 1,000 processes and times how the process table and the icon cache cope
// with them. Rig joins the settings, theme, icon cache, list state and table around one `sample`
// vector, which both the state and the table read by reference; a new sample is therefore assigned
// to that vector first and then announced with refresh(). The two table benchmarks need a GUI
// application and skip themselves without one, while the icon benchmark uses a cache of its own.
std::vector<engine::ProcessRecord> thousand(int tick) {
    std::vector<engine::ProcessRecord> out;
    out.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        // Pids stay unique within a sample: kept processes lie between 101 and 1099, while the
        // replaced ones at tick 1 are 2100, 2110 and so on up to 3090.
        engine::ProcessRecord r;
        // Every tenth process is replaced by a new one each pass.
        r.pid = 100 + i + (i % 10 == 0 ? tick * 2000 : 0);
        r.name = QStringLiteral("process-%1").arg(i);
        // Only 300 paths are distinct, so records 0, 300, 600 and 900 share one.
        r.executablePath = QStringLiteral("/usr/lib/program-%1/bin/run").arg(i % 300);
        // 7919 has no factor in common with 1000, so the 1,000 values in a sample all differ and
        // the sort below has no ties. Record 1 gets 0.919 * 0.2 = 0.1838 at tick 0 and 0.648 * 0.2
        // = 0.1296 at tick 1; each tick shifts all the values, so the order changes.
        r.cpuPercent = std::fmod((i * 7919 + tick * 104729) % 1000 / 1000.0, 1.0) * 0.2;
        r.cpuTimeSeconds = i * 3.5;
        r.memoryBytes = uint64_t(i) << 20;
        r.physFootprintBytes = uint64_t(i) << 19;
        r.threadCount = i % 40;
        r.ownedByCurrentUser = i % 3 != 0;
        r.kind = engine::ProcessKind::intel;
        out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.cpuPercent > b.cpuPercent; });
    return out;
}

// Members are built in the order declared and destroyed in reverse, so whatever is passed by
// reference must stay above its users. The getters capture `this`, which rules out copying or
// moving a Rig.
struct Rig {
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    theme::ThemeService theme{defaults, shared, time, time};
    // Any path yields the same plain square, so no figure includes finding or decoding a real
    // icon.
    screens::AppIconCache icons{[](const QString&, const std::optional<QString>&) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x2F, 0x80, 0xED));
        return std::optional<QImage>(image);
    }};
    std::vector<engine::ProcessRecord> sample = thousand(0);
    screens::ProcessListState state{[this]() -> const auto& {return sample;
}, [] { return Qt::KeyboardModifiers(); }
};  // namespace
screens::ProcessColumnChoice columns{defaults};
screens::ProcessTable table{state, [this]() -> const auto& {return sample;
}
, columns, theme, icons, [] { return 8; }
}
;
}
;

// A new sample (re-sorted, a tenth of the processes new) applied to the table: the rows listed
// from the state and the model updated in place.
void BM_ProcessTableApplySample(benchmark::State& st) {
    // This check has to come before the Rig, because Qt widgets cannot be created without a
    // QApplication.
    if (!bench::guiApp()) {
        st.SkipWithError("needs a GUI application; run with --benchmark_filter=ProcessTable");
        return;
    }
    Rig rig;
    rig.table.resize(900, 700);
    // The samples are made in advance to keep generating and sorting them out of the timing.
    std::vector<std::vector<engine::ProcessRecord>> samples;
    for (int i = 0; i < 8; ++i)
        samples.push_back(thousand(i));
    int tick = 0;
    for (auto _ : st) {
        // The first pass takes samples[1], since the rig already starts with the equivalent of
        // samples[0]; after samples[7] it wraps to 0. Neighbouring samples, the wrap included,
        // share 900 pids. The copy into the rig is part of the measured time.
        rig.sample = samples[size_t(++tick % samples.size())];
        rig.table.refresh();
    }
}
BENCHMARK(BM_ProcessTableApplySample)->Unit(benchmark::kMicrosecond);

// One frame of the rows while scrolling, with the default columns and with all of them.
void BM_ProcessTableScrolledFrame(benchmark::State& st, const char* columns, int width) {
    if (!bench::guiApp()) {
        st.SkipWithError("needs a GUI application; run with --benchmark_filter=ProcessTable");
        return;
    }
    Rig rig;
    rig.defaults.setValue(screens::kProcessColumnsKey, QString::fromLatin1(columns));
    rig.table.resize(width, 800);
    rig.table.show();
    // Delivers the events that showing the table has queued, so that the first timed frame does
    // not pay for them.
    QCoreApplication::processEvents();
    auto* bar = rig.table.view()->verticalScrollBar();
    int step = 0;
    for (auto _ : st) {
        // Moves 148 units a pass: 148, 296 and so on up to 7252, then back to 0. The scroll bar
        // itself limits the value to its range.
        bar->setValue((++step % 50) * 37 * 40 / 10);
        // repaint() paints before it returns, whereas update() would leave the painting to the
        // event loop, outside this pass.
        rig.table.view()->viewport()->repaint();
    }
    st.counters["rows"] = double(rig.table.model().rowCount());
}
BENCHMARK_CAPTURE(BM_ProcessTableScrolledFrame, default_columns, "cpu,physFootprint,threads,pid",
                  900)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProcessTableScrolledFrame, all_columns,
                  "pid,cpu,cpuTime,threads,user,memory,physFootprint,sockets,diskReadRate,"
                  "diskWriteRate,diskReadTotal,diskWriteTotal,kind,path",
                  1720)
    ->Unit(benchmark::kMicrosecond);

// A lookup of a cached icon in a full cache.
void BM_AppIconHit(benchmark::State& st) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    screens::AppIconCache cache([&](const QString&, const std::optional<QString>&) {
        return std::optional<QImage>(image);
    });
    QStringList paths;
    for (int i = 0; i < 256; ++i)
        paths << QStringLiteral("/usr/lib/program-%1/bin/run").arg(i);
    // Looks up each path once beforehand, so that the loader's first calls fall outside the timed
    // loop.
    for (const auto& p : paths)
        cache.icon(p);
    int i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(cache.icon(paths[(i++ * 97) % 256]));
}
BENCHMARK(BM_AppIconHit)->Unit(benchmark::kNanosecond);

}  // namespace
