// Installing an update: unpacking a 100 MiB app archive and swapping it in, on the installer's
// own thread, while the main thread keeps ticking. Reported: the longest gap between
// main-thread ticks and the time of the whole install.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "BenchApp.h"
#include "support/FakeTrash.h"
#include "support/LoopbackHttpServer.h"
#include "update/InstallFiles.h"
#include "update/UpdateInstall.h"

namespace {

using velnor::update::InstalledApp;
using velnor::update::InstallOutcome;
using velnor::update::UpdateInstaller;

// An app folder of `bytes` in 4 MiB files of pseudo-random bytes, as a gzip tar.
void writeAppArchive(const QString& path, qint64 bytes) {
    QByteArray block(4 << 20, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_filter_option(a, "gzip", "compression-level", "1");
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    const auto add = [&](const QByteArray& name, const QByteArray& data, int mode) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, data.isNull() ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, mode_t(mode));
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        if (!data.isEmpty())
            archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    };
    add("Velnor", QByteArray(), 0755);
    add("Velnor/velnor", "#!new\n", 0755);
    add("Velnor/velnor-bundle.json", R"({"id": "app.velnor.Velnor", "version": "2.0.0"})", 0644);
    for (qint64 i = 0; i * block.size() < bytes; ++i) {
        block[0] = char(i);  // no two files alike
        add("Velnor/data/part" + QByteArray::number(i), block, 0644);
    }
    archive_write_close(a);
    archive_write_free(a);
}

void BM_UpdateInstall100MiB(benchmark::State& state) {
    velnor::bench::guiApp();
    QTemporaryDir source;
    const QString pristine = source.path() + "/Velnor-2.0.0.tar.gz";
    writeAppArchive(pristine, 100LL << 20);

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        QDir().mkpath(root.path() + "/apps/velnor");
        QDir().mkpath(root.path() + "/updates");
        QFile old(root.path() + "/apps/velnor/velnor-bundle.json");
        old.open(QIODevice::WriteOnly);
        old.write(R"({"id": "app.velnor.Velnor", "version": "1.0.0"})");
        old.close();
        const QString archive = root.path() + "/updates/Velnor-2.0.0.tar.gz";
        QFile::copy(pristine, archive);
        state.ResumeTiming();

        velnor::test::FakeTrash trash;
        UpdateInstaller installer(velnor::update::systemInstallFiles(), trash);
        InstallOutcome outcome;
        bool done = false;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        QElapsedTimer wall;
        wall.start();
        sinceTick.start();
        ticker.start();
        QThread* thread = QThread::create([&] {
            outcome = installer.install(
                archive, InstalledApp{InstalledApp::Form::folder, root.path() + "/apps/velnor"},
                "app.velnor.Velnor");
            done = true;
        });
        thread->start();
        velnor::test::processEventsUntil([&] { return thread->isFinished(); }, 600'000);
        thread->wait();
        delete thread;
        ticker.stop();
        if (!done || !outcome.ok()) {
            state.SkipWithError(
                velnor::update::installFailureMessage(outcome).toStdString().c_str());
            break;
        }
        state.counters["install_s"] = double(wall.elapsed()) / 1000.0;
        state.counters["main_stall_ms"] = double(longestGapMs);
    }
}
BENCHMARK(BM_UpdateInstall100MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
