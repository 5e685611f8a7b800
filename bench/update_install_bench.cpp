// Installing an update: unpacking a 100 MiB app archive and swapping it in, on the installer's
// own thread, and a whole run of the update service on a 64 MiB archive from a loopback server
// (download, signature, unpacking, swap, relaunch), while the main thread keeps ticking.
// Reported: the longest gap between main-thread ticks and the time taken.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "bench_app.h"
#include "platform/AppIdentity.h"
#include "platform/UserDefaults.h"
#include "support/FakeTrash.h"
#include "support/LoopbackHttpServer.h"
#include "support/VirtualTime.h"
#include "update/InstallFiles.h"
#include "update/UpdateInstall.h"
#include "update/UpdateService.h"
#include "update/UpdateSignature.h"

namespace {

using velnor::update::InstalledApp;
using velnor::update::InstallOutcome;
using velnor::update::UpdateInstaller;

// An app folder of `bytes` in 4 MiB files of pseudo-random bytes, as a gzip tar.
void writeAppArchive(const QString& path, qint64 bytes) {
    QByteArray block(4 << 20, Qt::Uninitialized);
    // The xorshift state must not start at zero, or every byte would be zero. Noise like this
    // hardly compresses, so the archive stays close to the requested size.
    quint32 x = 2463534242u;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    // The lowest level keeps the preparation short; a higher one would gain little on noise.
    archive_write_set_filter_option(a, "gzip", "compression-level", "1");
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    // Null data means a folder, as with the QByteArray() below; anything else becomes a regular
    // file. The size has to be set before the header is written, because a tar header carries it.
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
    add("Velnor/velnor-bundle.json",
        R"({"id": ")" + velnor::platform::appIdentifier().toUtf8() + R"(", "version": "2.0.0"})",
        0644);
    // One file per started 4 MiB: 100 MiB gives 25 files and 64 MiB gives 16. Repeating the block
    // does not help gzip, whose window reaches back only 32 KiB.
    for (qint64 i = 0; i * block.size() < bytes; ++i) {
        block[0] = char(i);  // no two files alike
        add("Velnor/data/part" + QByteArray::number(i), block, 0644);
    }
    // Closing writes the end of the tar and flushes the gzip stream; without it the file would be
    // cut short.
    archive_write_close(a);
    archive_write_free(a);
}

// The new version is installed over an existing 1.0.0 folder. Building the archive, the old app
// and the working copy is kept out of the timing.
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
        // The timer is due every 5 ms on the main thread, so about 5 is the floor. If something
        // held the event loop for 40 ms, the next tick would come late and record at least that.
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        QElapsedTimer wall;
        wall.start();
        // Started before the ticker, so the first tick also has a valid moment to measure from.
        sinceTick.start();
        ticker.start();
        // The worker writes outcome and done without a lock. That works because the main thread
        // reads them only after wait() has returned, which also keeps the captured locals alive
        // for as long as the thread uses them.
        QThread* thread = QThread::create([&] {
            outcome = installer.install(
                archive, InstalledApp{InstalledApp::Form::folder, root.path() + "/apps/velnor"},
                "app.velnor.Velnor");
            done = true;
        });
        thread->start();
        velnor::test::processEventsUntil([&] { return thread->isFinished(); }, 600'000);
        // A QThread must have finished before it is deleted, so this wait has to stay ahead of the
        // delete.
        thread->wait();
        delete thread;
        ticker.stop();
        if (!done || !outcome.ok()) {
            state.SkipWithError(
                velnor::update::installFailureMessage(outcome).toStdString().c_str());
            break;
        }
        // Wall time, because the work happens on another thread and the benchmark's own CPU figure
        // covers only the main one.
        state.counters["install_s"] = double(wall.elapsed()) / 1000.0;
        state.counters["main_stall_ms"] = double(longestGapMs);
    }
}
BENCHMARK(BM_UpdateInstall100MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UpdateRun64MiB(benchmark::State& state) {
    velnor::bench::guiApp();
    QTemporaryDir source;
    const QString built = source.path() + "/Velnor-2.0.0.tar.gz";
    writeAppArchive(built, 64LL << 20);
    QFile builtFile(built);
    builtFile.open(QIODevice::ReadOnly);
    const QByteArray body = builtFile.readAll();

    // The server on a thread of its own: the main thread is the app's alone.
    QThread serverThread;
    // It has no parent, since an object with one cannot be moved to another thread. The reply and
    // the address are set up before the move, while this thread still owns it.
    auto* server = new velnor::test::LoopbackHttpServer;
    server->setReply("/get/", velnor::test::LoopbackHttpServer::Reply{.body = body});
    const QUrl url = server->url("/get/");
    server->moveToThread(&serverThread);
    serverThread.start();

    // Must come before the other libsodium calls. It returns 1 when the library is already
    // initialised, so only a negative value is a failure.
    if (sodium_init() < 0)
        state.SkipWithError("libsodium");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // A fresh key pair for each run: the secret half signs the offer here, and the public half
    // goes into the defaults the service is given.
    crypto_sign_keypair(publicKey, secretKey);
    velnor::update::UpdateInfo offer;
    offer.version = "2.0.0";
    // Size and digest are taken from the very bytes the server sends, so the offer matches the
    // download.
    offer.sizeBytes = body.size();
    offer.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // The signature covers the version and the digest, not the archive itself; the digest is what
    // ties it to the archive.
    const QByteArray message = velnor::update::signedUpdateMessage(offer.version, offer.sha256);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         quint64(message.size()), secretKey);
    offer.signature = QString::fromLatin1(signature.toBase64());
    offer.downloadURL = url;

    for (auto _ : state) {
        QTemporaryDir root;
        const QString app = root.path() + "/apps/velnor";
        QDir().mkpath(app);
        QFile old(app + "/velnor-bundle.json");
        old.open(QIODevice::WriteOnly);
        old.write("{}");
        old.close();

        // The loop never advances this clock; the reported times come from the QElapsedTimers.
        velnor::test::VirtualTime time;
        velnor::platform::MemoryUserDefaults defaults;
        defaults.setValue(velnor::update::kUpdatePublicKeyKey,
                          QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(publicKey),
                                                         crypto_sign_PUBLICKEYBYTES)
                                                  .toBase64()));
        // Declared before the service, which receives a pointer to it through the environment, so
        // it is destroyed after the service.
        velnor::test::FakeTrash trash;
        velnor::update::UpdateService service(defaults, time, time);
        velnor::update::UpdateService::InstallEnvironment environment;
        environment.appDataFolder = root.path() + "/data";
        environment.applicationFolder = app;
        environment.downloadsFolder = root.path() + "/Downloads";
        environment.runningApp = [app] { return InstalledApp{InstalledApp::Form::folder, app}; };
        environment.files = &velnor::update::systemInstallFiles();
        environment.trash = &trash;
        service.setInstallEnvironment(environment);
        // The first hook reports success without starting anything and the second does nothing, so
        // the benchmark process survives its own relaunch.
        service.setRelaunchHooks({[](const QString&, const QStringList&) { return true; }, [] {}});
        // The offer is handed over directly, with no update check. The environment and hooks are
        // in place before downloadAndInstall starts the run.
        service.setAvailable(offer);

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
        service.downloadAndInstall();
        // A failure ends the wait by leaving the busy phases. Success ends it at restarting, which
        // is tested by itself so that the wait stops there even if that phase counts as busy.
        velnor::test::processEventsUntil(
            [&] {
                return !service.phase().isBusy() ||
                       service.phase().kind() == velnor::update::UpdatePhase::Kind::restarting;
            },
            600'000);
        ticker.stop();
        // Anything but restarting is an error, including a run still busy when the wait gave up.
        if (service.phase().kind() != velnor::update::UpdatePhase::Kind::restarting) {
            state.SkipWithError(service.phase().message().toStdString().c_str());
            break;
        }
        state.counters["run_s"] = double(wall.elapsed()) / 1000.0;
        state.counters["main_stall_ms"] = double(longestGapMs);
    }
    // The deletion is queued for the server's own thread and carried out there at the latest as
    // that thread ends. The wait makes sure it has ended before the QThread object goes out of
    // scope; a failed run breaks out of the loop and comes through here too.
    server->deleteLater();
    serverThread.quit();
    serverThread.wait();
}
BENCHMARK(BM_UpdateRun64MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
