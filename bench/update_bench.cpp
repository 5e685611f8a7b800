// The updater's hot paths: decoding an update-check reply on the main thread, and streaming a
// large archive from a loopback server into the updates folder with its SHA-256.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "bench_app.h"
#include "support/LoopbackHttpServer.h"
#include "update/UpdateDownload.h"
#include "update/UpdateService.h"

namespace {

using velnor::test::LoopbackHttpServer;
using velnor::update::UpdateDownload;
using velnor::update::UpdateService;

void ensureApp() {
    if (!QCoreApplication::instance())
        velnor::bench::guiApp();
}

// A reply of about 64 KiB: a complete offer with long release notes.
QByteArray largeReply() {
    QByteArray notes;
    while (notes.size() < 64 * 1024 - 600)
        notes += "- Fixed a rare case where the network tile froze after waking up.\\n";
    return R"({"app": "velnor", "channel": "stable", "update_available": true,
               "direction": "upgrade", "download_url": "https://cdn.example.com/v2.tar.gz",
               "latest": {"version": "2.0.0", "notes": ")" +
           notes + R"(", "min_os": "12", "size_bytes": 52428800,
               "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
               "published_at": "2025-03-01T12:00:00.250Z", "signature": "c2ln"}})";
}

void BM_UpdateCheckDecode64KiB(benchmark::State& state) {
    const QByteArray body = largeReply();
    for (auto _ : state) {
        auto response = UpdateService::decodeCheckResponse(body);
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.counters["reply_bytes"] = double(body.size());
}
BENCHMARK(BM_UpdateCheckDecode64KiB)->Unit(benchmark::kMicrosecond);

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// CPU seconds of the thread named `name` in this process (the main thread for "main"), or 0.
double threadCpuSeconds(const QByteArray& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QString self = QString::number(getpid());
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name == "main" ? tid != self : false)
            continue;
        if (name != "main") {
            QFile comm(tasks.filePath(tid + "/comm"));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
                continue;
        }
        QFile stat(tasks.filePath(tid + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
        return ticks / double(sysconf(_SC_CLK_TCK));
    }
    return 0;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// 256 MiB from the loopback server. Reported: the download's CPU time against
// sha256sum's on the same file, the growth of resident memory, and the longest gap between
// main-thread timer ticks.
void BM_UpdateDownload256MiB(benchmark::State& state) {
    ensureApp();
    const qint64 size = 256LL << 20;
    // The server runs on a thread of its own: the main thread is the app's alone.
    QThread serverThread;
    serverThread.setObjectName(QStringLiteral("bench-server"));
    auto* server = new LoopbackHttpServer;
    LoopbackHttpServer::Reply reply;
    reply.generatedSize = size;
    // A 1 MiB block of pseudo-random bytes, repeated: cheap for the server to send.
    static const QByteArray block = [] {
        QByteArray b(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        return b;
    }();
    reply.fill = [](qint64 offset, char* out, qint64 n) {
        for (qint64 done = 0; done < n;) {
            const qint64 at = (offset + done) % block.size();
            const qint64 piece = std::min(n - done, qint64(block.size()) - at);
            memcpy(out + done, block.constData() + at, size_t(piece));
            done += piece;
        }
    };
    server->setReply(QStringLiteral("/archive"), reply);
    const QUrl url = server->url(QStringLiteral("/archive"));
    server->moveToThread(&serverThread);
    serverThread.start();

    for (auto _ : state) {
        QTemporaryDir folder;
        UpdateDownload::Request request;
        request.url = url;
        request.fallbackName = QStringLiteral("Velnor-bench.tar.gz");
        request.folder = folder.path();
        UpdateDownload download(request);

        const long rssBefore = residentKiB();
        long rssPeak = rssBefore;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, sinceTick.restart());
            rssPeak = std::max(rssPeak, residentKiB());
        });
        bool done = false;
        // The download's CPU: the whole process but the main thread and the server's thread
        // (the download's own thread and Qt's network thread).
        const double processBefore = processCpuSeconds();
        const double mainBefore = threadCpuSeconds("main");
        const double serverBefore = threadCpuSeconds("bench-server");
        double downloadCpu = -1;
        UpdateDownload::Result result;
        QObject::connect(&download, &UpdateDownload::finished,
                         [&](const UpdateDownload::Result& r) {
                             result = r;
                             done = true;
                         });
        QElapsedTimer wall;
        wall.start();
        sinceTick.start();
        ticker.start();
        download.start();
        velnor::test::processEventsUntil([&] { return done; }, 600'000);
        ticker.stop();
        QThread::msleep(100);  // the download's threads wind down
        downloadCpu = (processCpuSeconds() - processBefore) -
                      (threadCpuSeconds("main") - mainBefore) -
                      (threadCpuSeconds("bench-server") - serverBefore);
        const double seconds = double(wall.elapsed()) / 1000.0;
        if (!result.ok()) {
            state.SkipWithError(result.message().toStdString().c_str());
            break;
        }

        const double before = childrenCpuSeconds();
        QProcess sum;
        sum.start(QStringLiteral("sha256sum"), {result.file});
        sum.waitForFinished(-1);
        const double sumCpu = childrenCpuSeconds() - before;
        const QString sumDigest = QString::fromLatin1(sum.readAllStandardOutput().left(64));

        state.counters["wall_s"] = seconds;
        state.counters["download_cpu_s"] = downloadCpu;
        state.counters["sha256sum_cpu_s"] = sumCpu;
        state.counters["cpu_ratio"] = sumCpu > 0 ? downloadCpu / sumCpu : 0;
        state.counters["rss_growth_MiB"] = double(rssPeak - rssBefore) / 1024.0;
        state.counters["main_stall_ms"] = double(longestGapMs);
        state.counters["digest_agrees"] = sumDigest == result.sha256 ? 1 : 0;
    }
    server->deleteLater();
    serverThread.quit();
    serverThread.wait();
}
BENCHMARK(BM_UpdateDownload256MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
