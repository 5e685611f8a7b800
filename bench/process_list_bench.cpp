// The Processes screen's rows over 1,000 records, and the installed-applications index build.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/processes/model/ProcessListState.h"
#include "platform/InstalledApps.h"

using namespace velnor;
using screens::ProcessListState;

namespace {

// Times two kinds of work on fixed synthetic input: listing the rows of a ProcessListState, and
// building the application index from a temporary directory tree. The row benchmarks share a state
// that reads its records through a reference, so changing those records changes what its getter
// hands over next. Records, filter, search text, sort key and files are all set up before the
// timed loops, which contain just the call being measured.
std::vector<engine::ProcessRecord> sample(int count) {
    std::vector<engine::ProcessRecord> out;
    for (int i = 0; i < count; ++i) {
        engine::ProcessRecord r;
        r.pid = 100 + i * 7;
        // The two remainders repeat together after 37 * 26 = 962 records, so records 0 and 962 are
        // both "process-0-a" and a sort by name meets equal keys.
        r.name = QStringLiteral("process-%1-%2").arg(i % 37).arg(QChar(u'a' + i % 26));
        r.executablePath = QStringLiteral("/usr/bin/p%1").arg(i);
        // For 1,000 records this falls from 0.1 at the first to 0.0001 at the last, so the list
        // starts out in descending CPU order.
        r.cpuPercent = (count - i) / double(count * 10);
        r.memoryBytes = uint64_t(i % 50) << 20;
        r.threadCount = i % 9;
        r.ownedByCurrentUser = i % 3 != 0;
        r.kind = engine::ProcessKind::intel;
        out.push_back(r);
    }
    return out;
}

struct Rows {
    std::vector<engine::ProcessRecord> records = sample(1000);
    // The getter captures `this` and returns the member itself, so `records` must stay declared
    // before `state`, and a copied or moved Rows would still point at the old object.
    ProcessListState state{[this]() -> const auto& {return records;
}, [] { return Qt::KeyboardModifiers(); }
};  // namespace
}
;

void BM_DisplayedRows(benchmark::State& st, screens::ProcessFilter filter, QString search,
                      screens::ProcessSortKey key) {
    Rows rows;
    rows.state.setActiveFilter(filter);
    rows.state.setFilterText(search);
    rows.state.setSort(key);
    for (auto _ : st)
        benchmark::DoNotOptimize(rows.state.displayedProcesses());
}
BENCHMARK_CAPTURE(BM_DisplayedRows, all_cpu, screens::ProcessFilter::all, QString(),
                  screens::ProcessSortKey::cpu);
// The names are lower case and hold no spaces, so this text matches rows only if the search trims
// it and ignores case.
BENCHMARK_CAPTURE(BM_DisplayedRows, mine_search_name, screens::ProcessFilter::mine,
                  QStringLiteral(" Process-1 "), screens::ProcessSortKey::name);
BENCHMARK_CAPTURE(BM_DisplayedRows, all_name, screens::ProcessFilter::all, QString(),
                  screens::ProcessSortKey::name);
// The text falls inside the word: "process-2-…" and "process-20-…" to "process-29-…" contain it,
// which a match on the start of the name would miss.
BENCHMARK_CAPTURE(BM_DisplayedRows, all_search_memory, screens::ProcessFilter::all,
                  QStringLiteral("ss-2"), screens::ProcessSortKey::memory);

void BM_DisplayedRowsFrozen(benchmark::State& st) {
    Rows rows;
    // The click comes before the reversal, while index 500 still holds pid 100 + 500 * 7 = 3600.
    rows.state.handleRowClick(rows.records[500].pid);
    // Every name contains this text, so the search examines the names without dropping any of
    // them.
    rows.state.setFilterText(QStringLiteral("process"));
    std::reverse(rows.records.begin(), rows.records.end());
    for (auto _ : st)
        benchmark::DoNotOptimize(rows.state.displayedProcesses());
}
BENCHMARK(BM_DisplayedRowsFrozen);

void BM_InstalledAppIndex(benchmark::State& st) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("applications");
    QDir(dir.path()).mkpath("bin");
    for (int i = 0; i < 300; ++i) {
        const QString program = dir.path() + QStringLiteral("/bin/app%1").arg(i);
        QFile p(program);
        p.open(QIODevice::WriteOnly);
        p.write("#!/bin/true\n");
        p.close();
        p.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        // `f` closes when it goes out of scope at the end of each pass, so every entry is flushed
        // to disk before the index is first built.
        QFile f(dir.path() + QStringLiteral("/applications/org.example.App%1.desktop").arg(i));
        f.open(QIODevice::WriteOnly);
        // One arg() call fills every %1 and leaves %U alone, as it is not a numbered marker; entry
        // 7 gets "Exec=env LANG=C app7 %U". The action group has an Exec line of its own, which is
        // not the application's.
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\n"
                               "Name[de]=Anwendung %1\nComment=Does things\n"
                               "Exec=env LANG=C app%1 %U\nIcon=org.example.App%1\n"
                               "Categories=Utility;\n\n[Desktop Action new]\nExec=app%1 --new\n")
                    .arg(i)
                    .toUtf8());
    }
    const platform::AppSearchPaths paths{{dir.path() + "/applications"}, {dir.path() + "/bin"}};
    for (auto _ : st)
        benchmark::DoNotOptimize(platform::buildInstalledAppIndex(paths));
}
BENCHMARK(BM_InstalledAppIndex)->Unit(benchmark::kMillisecond);

}  // namespace
