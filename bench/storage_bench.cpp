// The storage analyser's hot paths: the home-folder walk over a large tree (side by side with
// `du -sx` on the same tree, warm cache) and applying a complete snapshot with many found files.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_app.h"
#include "platform/Clock.h"
#include "platform/FolderReader.h"
#include "platform/MountedVolumes.h"
#include "platform/Trash.h"
#include "run_owned.h"
#include "storage/HomeWalk.h"
#include "storage/SnapshotStream.h"
#include "storage/StorageScanner.h"

namespace velnor::bench {

// 100,000 files in 10,000 folders: 100 folders of 99 folders each, ten files in every folder.
// Sizes vary; one file in a thousand is 5,000,000 bytes or more (sparse: no disk space used).
struct WalkTree {
    QTemporaryDir dir;
    // Both counters also serve as the expected result of the walk. They go up even where a file or
    // folder could not be made, so a tree that came out short fails the check in BM_HomeWalk. The
    // root folder itself is not counted.
    qint64 files = 0;
    qint64 folders = 0;
    WalkTree() {
        const QByteArray root = QFile::encodeName(dir.path());
        auto makeFiles = [&](const QByteArray& folder) {
            for (int f = 0; f < 10; ++f) {
                const QByteArray path = folder + "/file" + QByteArray::number(f) + ".dat";
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                // File 7 gets 6,000,007 bytes and file 1007 gets 6,001,007, while file 1 gets
                // 7,919 and file 9 wraps round to 5,735.
                const qint64 size = files % 1000 == 7 ? 6'000'000 + files : (files * 7919) % 65536;
                if (fd >= 0) {
                    // Extending an empty file this way sets its length without writing data, which
                    // is what keeps it sparse.
                    if (ftruncate(fd, size) != 0)
                        std::abort();
                    ::close(fd);
                }
                ++files;
            }
        };
        for (int a = 0; a < 100; ++a) {
            const QByteArray top = root + "/dir" + QByteArray::number(a);
            ::mkdir(top.constData(), 0755);
            ++folders;
            makeFiles(top);
            for (int b = 0; b < 99; ++b) {
                const QByteArray sub = top + "/sub" + QByteArray::number(b);
                ::mkdir(sub.constData(), 0755);
                ++folders;
                makeFiles(sub);
            }
        }
    }
};

WalkTreeOwner::WalkTreeOwner() = default;
// Defined after WalkTree because deleting the tree needs the complete type. The temporary folder
// goes with it.
WalkTreeOwner::~WalkTreeOwner() = default;

// Built on the first call and then shared, so both walks see the same files and a run that filters
// them out never pays for the tree.
WalkTree& WalkTreeOwner::tree() {
    if (!tree_)
        tree_ = std::make_unique<WalkTree>();
    return *tree_;
}

}  // namespace velnor::bench

namespace {

using namespace velnor::storage;
using velnor::bench::WalkTree;

class CountingSink final : public SnapshotContinuation {
public:
    bool isCancelled() const override { return false; }
    // Partial snapshots are dropped. If no complete one arrives, result keeps its default value.
    void yield(ScanSnapshot s) override {
        if (s.isComplete)
            result = std::move(s);
    }
    void finish() override {}
    ScanSnapshot result;
};

void BM_HomeWalk(benchmark::State& state, WalkTree& t) {
    WalkOptions options;
    options.home = QFile::encodeName(t.dir.path());
    options.clock = std::make_shared<velnor::platform::SystemClock>();
    options.folders = velnor::platform::makeFolderReader();
    options.mounts = velnor::platform::makeMountedVolumes(QStringLiteral("/"));
    for (auto _ : state) {
        // A new sink for each pass, so an earlier result cannot satisfy the check below.
        CountingSink sink;
        scanHome(sink, options);
        // 100,000 files and 10,000 folders make 110,000 entries.
        if (sink.result.examined != t.files + t.folders)
            state.SkipWithError("not every entry examined");
        benchmark::DoNotOptimize(sink.result.totalSize);
    }
    state.counters["entries"] = static_cast<double>(t.files + t.folders);
}

// The same tree through du, for comparison.
void BM_DuSx(benchmark::State& state, WalkTree& t) {
    // The time includes starting the process. The CPU time of du belongs to a child process, so
    // real time is the figure to compare.
    for (auto _ : state) {
        QProcess du;
        du.setStandardOutputFile(QProcess::nullDevice());
        du.start(QStringLiteral("du"), {QStringLiteral("-sx"), t.dir.path()});
        if (!du.waitForFinished(60'000) || du.exitCode() != 0)
            state.SkipWithError("du failed");
    }
}

class NoTrash final : public velnor::platform::Trash {
public:
    bool moveToTrash(const QString&, QString* = nullptr) override { return false; }
};

// Applying a complete snapshot with 100,000 found files and 2,000 buckets: one stable sort, the
// cut to 200, one filter and sort of the buckets.
void BM_ApplyCompleteSnapshot(benchmark::State& state) {
    velnor::bench::guiApp();
    ScanSnapshot prepared;
    prepared.isComplete = true;
    for (int i = 0; i < 100'000; ++i) {
        const QString path = QStringLiteral("/home/u/data/folder%1/file%2.bin").arg(i % 977).arg(i);
        // The product stays below 900,000,000 (at most 791,892,081), so the remainder changes
        // nothing: sizes are distinct and rise with i, from 5,000,000 to 796,892,081.
        prepared.found.push_back({QUrl::fromLocalFile(path), 5'000'000 + (i * 7919) % 900'000'000,
                                  QFile::encodeName(path)});
    }
    for (int i = 0; i < 2000; ++i) {
        const QString key = QStringLiteral("/home/u/.cache/app%1").arg(i);
        // Here the sizes do wrap: bucket 477 has 49,955,733 bytes and bucket 478 has 60,462.
        prepared.cacheBuckets.insert(
            key, {QStringLiteral("~/.cache/app%1").arg(i), (i * 104'729) % 50'000'000, i,
                  QFile::encodeName(key), QStringLiteral("/.cache")});
    }
    // The sending end of the newest stream. It is null until the scanner has called the factory
    // below, so a scan must be started before anything is yielded.
    std::shared_ptr<SnapshotContinuation> out;
    NoTrash trash;
    StorageScanner scanner(
        [&] {
            auto stream = std::make_unique<SnapshotStream>();
            out = stream->continuation();
            return stream;
        },
        trash, velnor::platform::systemClock());
    for (auto _ : state) {
        // Copying the large snapshot into yield stays outside the timing; prepared itself is left
        // intact for the next pass. Only the delivery of posted events is timed.
        state.PauseTiming();
        scanner.startScan();
        out->yield(prepared);
        out->finish();
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents();
        if (scanner.items().size() != StorageScanner::kMaxItems)
            state.SkipWithError("not applied");
    }
}
BENCHMARK(BM_ApplyCompleteSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

// Registered at run time because the benchmarks need the owner, which is captured by reference and
// must outlive the run. The tree is requested before a benchmark enters its loop, so building it
// is not timed. The warm-up passes fill the file cache first.
void velnor::bench::registerWalkBenchmarks(WalkTreeOwner& owner) {
    const auto add = [&owner](const char* name, void (*run)(benchmark::State&, WalkTree&)) {
        benchmark::RegisterBenchmark(
            name, [&owner, run](benchmark::State& state) { run(state, owner.tree()); })
            ->Unit(benchmark::kMillisecond)
            ->MinWarmUpTime(0.5);
    };
    add("BM_HomeWalk", BM_HomeWalk);
    add("BM_DuSx", BM_DuSx);
}
