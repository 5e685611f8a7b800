/*
 * Runs UpdateDownload against servers on the loopback address and checks its result, the progress
 * it reports and what it leaves in the target folder. The fixture owns one folder and one server;
 * request() points a download at both, and download() runs it to its end in the event loop and
 * hands back the result with the progress values. The reply for kPath has to be set before a
 * download starts. The folder lives as long as the test, so loops either clear it between cases or
 * count on a failed download leaving nothing. The last tests call the helpers for file names, free
 * destinations and the updates folder directly, with no network.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "support/LoopbackHttpServer.h"
#include "update/UpdateDownload.h"

using namespace std::chrono_literals;
using namespace velnor;
using test::LoopbackHttpServer;
using test::processEventsUntil;
using update::DownloadError;
using update::UpdateDownload;

namespace {

// The last segment matters: a reply that suggests no file name is saved under it, which is why
// many cases expect "download".
const QString kPath = QStringLiteral("/api/apps/velnor/download");

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Repeatable test bytes. i * 131 alone would repeat every 256 bytes; the XOR with i >> 9 shifts
// the values every 512 bytes, so byte 0 is 0 and byte 512 is 1, and the whole repeats only after
// 131,072 bytes. The array may start uninitialized because the loop sets every byte.
QByteArray pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return bytes;
}

// Hidden and system entries are included so that a leftover partial file with a dot name or a
// dangling link is seen as well. The order is by name, so callers must compare with a sorted list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class UpdateDownloadTest : public ::testing::Test {
protected:
    struct Run {
        UpdateDownload::Result result;
        std::vector<double> progress;
    };

    // Without a digest the download compares nothing. The fallback name is for replies whose own
    // suggestion cannot be used.
    UpdateDownload::Request request(const QString& digest = {}) {
        UpdateDownload::Request r;
        r.url = server.url(kPath);
        r.fallbackName = QStringLiteral("Velnor-2.0.tar.gz");
        r.expectedSha256 = digest;
        r.folder = folder.path();
        return r;
    }

    // Performs one download from start to end on the test's thread. start() only sets it going;
    // the signals arrive while processEventsUntil turns the event loop. If the wait runs out, the
    // test is marked as failed and the result is still the default one.
    Run download(UpdateDownload::Request r) {
        UpdateDownload d(std::move(r));
        Run run;
        bool done = false;
        QObject::connect(&d, &UpdateDownload::progress,
                         [&](double v) { run.progress.push_back(v); });
        QObject::connect(&d, &UpdateDownload::finished, [&](const UpdateDownload::Result& result) {
            run.result = result;
            done = true;
        });
        d.start();
        EXPECT_TRUE(processEventsUntil([&] { return done; }, 20'000));
        QCoreApplication::processEvents();  // progress queued before the end
        return run;
    }

    QTemporaryDir folder;
    LoopbackHttpServer server;
};

TEST_F(UpdateDownloadTest, BodiesSizesDigestsAndNames) {
    using R = LoopbackHttpServer;
    // The defaults let a row end after the last field it cares about. An empty `progress` means
    // that the values are not compared, not that none are expected.
    struct Case {
        const char* what;
        QByteArray body;
        // Changes the reply after the body is set, for example its status, headers or whether a
        // length is sent.
        std::function<void(R::Reply&)> shape = {};
        // A function of the body, so that a row can ask for the right digest, an altered one or
        // that of other bytes.
        std::function<QString(const QByteArray&)> digest = sha256;
        std::optional<qint64> expectedSize = std::nullopt;
        QStringList present = {};  // files already in the folder
        // When set, the download must fail with exactly this error, return no file and leave only
        // the files in `present`.
        std::optional<DownloadError> error = std::nullopt;
        QString name = {};
        std::vector<double> progress = {};
    };
    const qint64 buffer = UpdateDownload::kBufferBytes;
    // Progress comes after each full buffer as the share of the total, and once more as 1.0 at the
    // end: four buffers give 0.25, 0.5, 0.75, 1.0 and the final 1.0. A rest that does not fill a
    // buffer adds no step of its own. Without a length the offered size is the total, so two
    // buffers of an offered four give 0.25, 0.5 and 1.0. With neither, -1 stands for unknown.
    // Equal steps in a row are reported once: two buffers against an offered size of 1000 are both
    // capped at 1, yet only one 1.0 precedes the final one.
    const Case cases[] = {
        {"one buffer exactly: one flush",
         pattern(buffer),
         {},
         sha256,
         {},
         {},
         {},
         "download",
         {1.0, 1.0}},
        {"four buffers: quarter steps",
         pattern(4 * buffer),
         {},
         sha256,
         {},
         {},
         {},
         "download",
         {0.25, 0.5, 0.75, 1.0, 1.0}},
        {"a buffer and a bit",
         pattern(buffer + 100),
         {},
         sha256,
         {},
         {},
         {},
         "download",
         {double(buffer) / double(buffer + 100), 1.0}},
        {"empty body, digest of nothing", {}, {}, sha256, {}, {}, {}, "download", {1.0}},
        {"empty body, another digest",
         {},
         {},
         [](const QByteArray&) { return sha256("x"); },
         {},
         {},
         DownloadError::checksumMismatch()},
        {"no digest given: nothing compared",
         pattern(10),
         {},
         [](const QByteArray&) { return QString(); },
         {},
         {},
         {},
         "download"},
        {"upper-case digest",
         pattern(1000),
         {},
         [](const QByteArray& b) { return sha256(b).toUpper(); },
         {},
         {},
         {},
         "download"},
        {"digest of the wrong length",
         pattern(1000),
         {},
         [](const QByteArray& b) { return sha256(b) + "00"; },
         {},
         {},
         DownloadError::checksumMismatch()},
        {"an error page with status 200",
         "<html>Service unavailable</html>",
         {},
         [](const QByteArray&) { return sha256(pattern(1000)); },
         {},
         {},
         DownloadError::checksumMismatch()},
        {"no length, no size: -1 once",
         pattern(3 * buffer),
         [](R::Reply& r) { r.sendLength = false; },
         sha256,
         {},
         {},
         {},
         "download",
         {-1, 1.0}},
        {"no length, the offer's size",
         pattern(2 * buffer),
         [](R::Reply& r) { r.sendLength = false; },
         sha256,
         4 * buffer,
         {},
         {},
         "download",
         {0.25, 0.5, 1.0}},
        {"a size smaller than the body: stops at 1",
         pattern(2 * buffer),
         [](R::Reply& r) { r.sendLength = false; },
         sha256,
         1000,
         {},
         {},
         "download",
         {1.0, 1.0}},
        {"the server's name, taken twice",
         pattern(10),
         [](R::Reply& r) { r.header("Content-Disposition", "attachment; filename=\"v.tar.gz\""); },
         sha256,
         {},
         {"v.tar.gz", "v.tar-2.gz"},
         {},
         "v.tar-3.gz"},
        {"a name of \"UNKNOWN\"",
         pattern(10),
         [](R::Reply& r) { r.header("Content-Disposition", "attachment; filename=UNKNOWN"); },
         sha256,
         {},
         {},
         {},
         "Velnor-2.0.tar.gz"},
        {"a name leaving the folder",
         pattern(10),
         [](R::Reply& r) { r.header("Content-Disposition", "attachment; filename=\"../../x\""); },
         sha256,
         {},
         {},
         {},
         "x"},
        {"404",
         "missing",
         [](R::Reply& r) { r.status = 404; },
         sha256,
         {},
         {},
         DownloadError::httpStatus(404)},
        {"500",
         {},
         [](R::Reply& r) { r.status = 500; },
         sha256,
         {},
         {},
         DownloadError::httpStatus(500)},
        {"not HTTP",
         {},
         [](R::Reply& r) { r.raw = "SSH-2.0-OpenSSH_9.2\r\n\r\n"; },
         sha256,
         {},
         {},
         DownloadError::badResponse()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since a file saved by the one before would push
        // the next download to a numbered name.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        for (const QString& name : c.present) {
            QFile f(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        R::Reply reply;
        reply.body = c.body;
        if (c.shape)
            c.shape(reply);
        server.setReply(kPath, reply);
        // The digest is worked out from the body in the table, which the server then sends as it
        // is.
        UpdateDownload::Request r = request(c.digest(c.body));
        r.expectedSize = c.expectedSize;
        const Run run = download(r);
        // A refused download has to leave precisely the files that were there before, so a partial
        // file would show up in the last comparison.
        QStringList expectedEntries = c.present;
        if (c.error) {
            EXPECT_EQ(run.result.error, c.error);
            EXPECT_TRUE(run.result.file.isEmpty());
        } else {
            ASSERT_TRUE(run.result.ok()) << run.result.message().toStdString();
            EXPECT_EQ(run.result.file, QDir(folder.path()).filePath(c.name));
            // The result carries the lower-case digest of the received bytes even if the request
            // had none or wrote it in capitals.
            EXPECT_EQ(run.result.sha256, sha256(c.body));
            QFile f(run.result.file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Compared inside EXPECT_TRUE so that a mismatch does not print the whole body.
            EXPECT_TRUE(f.readAll() == c.body);
            expectedEntries << c.name;
            if (!c.progress.empty()) {
                EXPECT_EQ(run.progress, c.progress);
            }
        }
        // entries() lists by name, while a row may give its files in another order: "v.tar.gz"
        // stands before "v.tar-2.gz" in the table but sorts after it.
        expectedEntries.sort();
        EXPECT_EQ(entries(folder.path()), expectedEntries);
    }
}

// Covers transfers that the server breaks off or lets go silent, then ones ended from this side by
// abort() or by destroying the object. The partial file has to be gone after each of them.
TEST_F(UpdateDownloadTest, BrokenTransfersLeaveNothingBehind) {
    const QByteArray body = pattern(3 * UpdateDownload::kBufferBytes);
    using D = LoopbackHttpServer::Delivery;
    struct Case {
        const char* what;
        D delivery;
        qint64 cutAt;
        const char* failure;
    };
    // `cutAt` counts the body bytes sent before the fault. All of them are fewer than the
    // announced length, and 0 stalls the reply before its first body byte, so the time limit has
    // to cover that phase too.
    const Case cases[] = {
        {"shorter than its length, then closed", D::drop, 300'000, ""},
        {"reset halfway", D::reset, 400'000, ""},
        {"stalled halfway", D::stall, 400'000, "The download timed out."},
        {"stalled before the body", D::stall, 0, "The download timed out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttpServer::Reply reply;
        reply.body = body;
        reply.delivery = c.delivery;
        reply.cutAt = c.cutAt;
        server.setReply(kPath, reply);
        UpdateDownload::Request r = request(sha256(body));
        // Short enough for the stalled cases to end through the download's own time limit, before
        // the wait in download() runs out.
        r.silence = 300ms;
        const Run run = download(r);
        EXPECT_FALSE(run.result.ok());
        // A broken transfer is not one of the DownloadError values: it is described by the text in
        // `failure`, which message() puts behind "Download failed. ".
        EXPECT_FALSE(run.result.error);
        EXPECT_TRUE(run.result.message().startsWith(QStringLiteral("Download failed. ")));
        EXPECT_TRUE(run.result.failure.contains(QString::fromLatin1(c.failure)))
            << run.result.failure.toStdString();
        // This also gives the next case its empty folder, as the loop does not clear it.
        EXPECT_EQ(entries(folder.path()), QStringList());
    }

    // Stopped by the user, or the download object destroyed, in the middle.
    LoopbackHttpServer::Reply stalled;
    stalled.body = body;
    stalled.delivery = D::stall;
    // Far enough into the body for progress to be reported before the server goes silent.
    stalled.cutAt = 600'000;
    server.setReply(kPath, stalled);
    {
        UpdateDownload d(request());
        QSignalSpy finished(&d, &UpdateDownload::finished);
        QSignalSpy progress(&d, &UpdateDownload::progress);
        d.start();
        // The first progress value tells that a buffer has been written, so the partial file
        // exists and there is something to clean up. Aborting earlier could pass without testing
        // the removal.
        ASSERT_TRUE(processEventsUntil([&] { return progress.count() > 0; }));
        EXPECT_EQ(entries(folder.path()).size(), 1);
        d.abort();
        // Waits in the event loop, so the test does not depend on whether abort() emits `finished`
        // at once or later.
        ASSERT_TRUE(processEventsUntil([&] { return finished.count() == 1; }));
        const auto result = finished.at(0).at(0).value<UpdateDownload::Result>();
        EXPECT_EQ(result.message(), QStringLiteral("Download failed. The download was cancelled."));
        EXPECT_EQ(entries(folder.path()), QStringList());
    }
    {
        // Held by pointer so that the test can choose the moment of destruction.
        auto d = std::make_unique<UpdateDownload>(request());
        QSignalSpy progress(d.get(), &UpdateDownload::progress);
        d->start();
        ASSERT_TRUE(processEventsUntil([&] { return progress.count() > 0; }));
        // No events are processed between this and the check, so the destructor itself must remove
        // the partial file and may not leave that to a later event.
        d.reset();
        EXPECT_EQ(entries(folder.path()), QStringList());
    }
}

TEST_F(UpdateDownloadTest, AGzippedBodyIsKeptAndHashedAsSent) {
    const QByteArray plain = pattern(100'000);
    const QByteArray gzipped = [&] {
        // A gzip member around a zlib stream's deflate data.
        QByteArray z = qCompress(plain);
        // qCompress puts a 4-byte length in front of the zlib stream, which has a 2-byte header
        // and a 4-byte checksum at its end. Dropping 6 bytes in front and 4 behind leaves the bare
        // deflate data that gzip wraps as well.
        const QByteArray deflate = z.mid(4 + 2, z.size() - 4 - 2 - 4);
        // The length of 10 is needed because the gzip header contains zero bytes, at which the
        // constructor would otherwise stop.
        QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
        out += deflate;
        const quint32 crc = 0;  // not checked by anyone here: the bytes are kept as sent
        out.append(reinterpret_cast<const char*>(&crc), 4);
        const quint32 size = quint32(plain.size());
        out.append(reinterpret_cast<const char*>(&size), 4);
        return out;
    }();
    LoopbackHttpServer::Reply reply;
    reply.body = gzipped;
    reply.header("Content-Encoding", "gzip");
    server.setReply(kPath, reply);
    // The digest is that of the compressed bytes, so a download that unpacked the body on the way
    // would fail its checksum.
    const Run run = download(request(sha256(gzipped)));
    ASSERT_TRUE(run.result.ok()) << run.result.message().toStdString();
    QFile f(run.result.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == gzipped);
    // The request asks for an unencoded body, but this server compresses regardless; both sides of
    // that are checked here.
    EXPECT_EQ(server.requests().back().headers.value("accept-encoding"), QByteArray("identity"));
}

TEST_F(UpdateDownloadTest, RedirectsStayOnAllowedAddresses) {
    LoopbackHttpServer other;
    const QByteArray body = pattern(5000);
    LoopbackHttpServer::Reply archive;
    archive.body = body;
    other.setReply(QStringLiteral("/files/v.tar.gz"), archive);
    // The second case swaps the host inside this text, so url() has to spell it as 127.0.0.1.
    const QString there = other.url(QStringLiteral("/files/v.tar.gz")).toString();
    struct Case {
        const char* what;
        QString location;
        bool followed;
    };
    const Case cases[] = {
        {"another loopback server", there, true},
        {"plain http to a host that is not loopback",
         QString(there).replace("127.0.0.1", "0.0.0.0"), false},
        {"a local file", QStringLiteral("file:///etc/hostname"), false},
        {"another scheme", QStringLiteral("ftp://127.0.0.1/v.tar.gz"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setReply(kPath, LoopbackHttpServer::redirect(302, c.location));
        const Run run = download(request(sha256(body)));
        EXPECT_EQ(run.result.ok(), c.followed) << run.result.message().toStdString();
        if (c.followed) {
            // The name comes from the address that finally answered, not from the "download" in
            // kPath.
            EXPECT_EQ(QFileInfo(run.result.file).fileName(), QStringLiteral("v.tar.gz"));
        } else {
            EXPECT_EQ(run.result.message(),
                      QStringLiteral("Download failed. The server redirected the download to an "
                                     "address that is not allowed."));
        }
        EXPECT_EQ(entries(folder.path()).size(), c.followed ? 1 : 0);
        // The followed redirect leaves a file behind, which would spoil the count of the next
        // case.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }
}

// Writes through to a real file until `room` bytes are used, then fails as a full disk does.
class FullDisk : public QIODevice {
public:
    // Expects a file that is already open for writing. The wrapper has to open itself too, because
    // QIODevice rejects writes on a device that is not open.
    FullDisk(std::unique_ptr<QIODevice> file, qint64 room) : file_(std::move(file)), room_(room) {
        open(QIODevice::WriteOnly);
    }
    // Closes the real file as well, so no handle to it stays open after the wrapper is closed.
    void close() override {
        file_->close();
        QIODevice::close();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // A write that does not fit is refused as a whole, with nothing passed on. With 300,000
        // bytes of room the first buffer fits and the second does not. The error text set here
        // must reappear in the download's message.
        if (size > room_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        room_ -= size;
        return file_->write(data, size);
    }

private:
    std::unique_ptr<QIODevice> file_;
    qint64 room_;
};

TEST_F(UpdateDownloadTest, AFolderThatCannotTakeTheFileOrAFullDisk) {
    LoopbackHttpServer::Reply reply;
    reply.body = pattern(3 * UpdateDownload::kBufferBytes);
    server.setReply(kPath, reply);

    // A folder below a plain file cannot hold anything, whoever runs the test.
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UpdateDownload::Request r = request();
    // The path runs through the plain file, so neither the folder nor a file in it can be created.
    r.folder = folder.filePath(QStringLiteral("file/Updates"));
    Run run = download(r);
    // Failing to create the file is a DownloadError with a message of its own, unlike a write that
    // fails later, which is reported as a failed download with the device's reason.
    EXPECT_EQ(run.result.error, DownloadError::cantWrite());
    EXPECT_EQ(run.result.message(), QStringLiteral("Couldn't save the update file."));

    // The disk fills up during the second buffer.
    r = request();
    r.openFile = [](const QString& path) -> std::unique_ptr<QIODevice> {
        auto file = UpdateDownload::openNewFile(path);
        // A null pointer is passed on as it is, so that a file that cannot be opened is not hidden
        // behind a working wrapper.
        return file ? std::make_unique<FullDisk>(std::move(file), 300'000) : nullptr;
    };
    run = download(r);
    EXPECT_EQ(run.result.message(), QStringLiteral("Download failed. The update file could not be "
                                                   "written: No space left on device."));
    // Only the blocking file from the first part remains; the partial file of the full disk must
    // have been removed.
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("file")});
}

TEST(UpdateFileNames, ServerNamesAreMadeSafe) {
    const QString fallback = QStringLiteral("Velnor-2.0.tar.gz");
    const QUrl plainUrl(QStringLiteral("https://updates.example.com/api/apps/velnor/download"));
    // Folder parts are cut off and the last one is kept, with a backslash counting as a separator
    // like a slash. A name that starts with a dash or dot, holds a space or a non-ASCII letter, or
    // reads "unknown" in either case gives way to the fallback. An empty name or one given only as
    // filename* counts as no suggestion, so the address supplies "download" instead.
    const std::pair<const char*, const char*> dispositions[] = {
        {"attachment; filename=\"Velnor-2.1.tar.gz\"", "Velnor-2.1.tar.gz"},
        {"attachment; filename=Velnor-2.1.tar.gz; size=10", "Velnor-2.1.tar.gz"},
        {"attachment; FILENAME=\"a b.tar.gz\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\"../x\"", "x"},
        {"attachment; filename=\"/etc/x\"", "x"},
        {"attachment; filename=\"a/b\"", "b"},
        {"attachment; filename=\"a\\\\b\"", "b"},
        {"attachment; filename=\"-x\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\".x\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\"..\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\"UNKNOWN\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\"unknown\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\"\xc3\xa9t\xc3\xa9.tar.gz\"", "Velnor-2.0.tar.gz"},
        {"attachment; filename=\"\"", "download"},
        {"attachment; filename*=UTF-8''evil%2F..%2Fx", "download"},
    };
    for (const auto& [header, expected] : dispositions)
        EXPECT_EQ(update::downloadFileName(QByteArray(header), plainUrl, fallback),
                  QString::fromLatin1(expected))
            << header;
    // The last segment of the address is percent-decoded before it is used: "v%2e2.zip" becomes
    // "v.2.zip".
    EXPECT_EQ(update::downloadFileName({}, QUrl("https://h/files/v%2e2.zip"), fallback),
              QStringLiteral("v.2.zip"));
    // An address that ends in a slash has no last segment, which leaves the fallback.
    EXPECT_EQ(update::downloadFileName({}, QUrl("https://h/"), fallback), fallback);
    // A name that is too long is replaced, not shortened: 300 letters give the fallback, while 100
    // are kept in full.
    EXPECT_EQ(update::safeFileName(QString(300, QLatin1Char('a')), fallback), fallback);
    EXPECT_EQ(update::safeFileName(QString(100, QLatin1Char('a')), fallback),
              QString(100, QLatin1Char('a')));

    EXPECT_EQ(update::fallbackFileName(QStringLiteral("2.0"), QStringLiteral(".tar.gz")),
              QStringLiteral("Velnor-2.0.tar.gz"));
    // A version with a slash or a space is not cleaned up piece by piece; the whole of it is
    // replaced by "update".
    EXPECT_EQ(update::fallbackFileName(QStringLiteral("../../2.0"), QStringLiteral(".tar.gz")),
              QStringLiteral("Velnor-update.tar.gz"));
    EXPECT_EQ(update::fallbackFileName(QStringLiteral("2.0 beta"), QStringLiteral(".tar.gz")),
              QStringLiteral("Velnor-update.tar.gz"));
}

// The number goes in front of the last dot and starts at 2, so "Velnor-2.0.tar.gz" becomes
// "Velnor-2.0.tar-2.gz" and then "-3". Each touch() takes the name just returned to force the next
// step.
TEST(UpdateFileNames, UniqueDestinationsCountBeforeTheLastExtension) {
    QTemporaryDir dir;
    auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(update::uniqueDestination(dir.path(), "Velnor-2.0.tar.gz"),
              dir.filePath("Velnor-2.0.tar.gz"));
    touch("Velnor-2.0.tar.gz");
    EXPECT_EQ(update::uniqueDestination(dir.path(), "Velnor-2.0.tar.gz"),
              dir.filePath("Velnor-2.0.tar-2.gz"));
    touch("Velnor-2.0.tar-2.gz");
    EXPECT_EQ(update::uniqueDestination(dir.path(), "Velnor-2.0.tar.gz"),
              dir.filePath("Velnor-2.0.tar-3.gz"));
    // With no dot in the name the number goes at the end.
    touch("archive");
    EXPECT_EQ(update::uniqueDestination(dir.path(), "archive"), dir.filePath("archive-2"));
    // A dangling link takes its name too.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("v.zip")));
    // A plain existence check follows links and would call this name free, so the link itself has
    // to be looked for.
    EXPECT_EQ(update::uniqueDestination(dir.path(), "v.zip"), dir.filePath("v-2.zip"));
    // Each byte gives two lower-case digits, leading zeros included. The length of 3 keeps the
    // first byte, which is zero, from ending the array.
    EXPECT_EQ(update::hexDigest(QByteArray("\x00\xab\xff", 3)), QStringLiteral("00abff"));
}

TEST(UpdatesFolder, EmptiedAndMadeAgainUnlessInsideTheApplication) {
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString updates = data + "/Updates";
    const QString outside = root.filePath("outside");
    // A nested folder, a file and a link to a folder outside make sure that emptying goes deep but
    // does not follow links.
    QDir().mkpath(updates + "/extract/deep");
    QDir().mkpath(outside);
    // The temporary QFile closes at the end of the statement and leaves an empty file.
    QFile(updates + "/old.tar.gz").open(QIODevice::WriteOnly);
    QFile(outside + "/keep").open(QIODevice::WriteOnly);
    QFile::link(outside, updates + "/link-out");

    QString error;
    // The application folder "app" is never created here; it only has to be a path that does not
    // contain the updates folder.
    EXPECT_EQ(update::prepareUpdatesDirectory(data, root.filePath("app"), &error), updates);
    EXPECT_EQ(entries(updates), QStringList());
    // Were the link followed while emptying, this file would be gone.
    EXPECT_TRUE(QFile::exists(outside + "/keep"));

    // The folder lies inside the running application's folder: it is kept.
    QFile(updates + "/old.tar.gz").open(QIODevice::WriteOnly);
    // With `data` as the application folder, "Updates" lies inside it. The path is still returned,
    // but its contents must survive, as they could belong to the running program.
    EXPECT_EQ(update::prepareUpdatesDirectory(data, data, &error), updates);
    EXPECT_EQ(entries(updates), QStringList{"old.tar.gz"});

    // "Updates" itself a link: the link goes, never what it points at.
    QDir(updates).removeRecursively();
    // The name must be free for the link to be made, hence the removal just before.
    QFile::link(outside, updates);
    EXPECT_EQ(update::prepareUpdatesDirectory(data, root.filePath("app"), &error), updates);
    // A real folder has to take the link's place; otherwise later downloads would be written to
    // the link's target.
    EXPECT_FALSE(QFileInfo(updates).isSymLink());
    EXPECT_TRUE(QFile::exists(outside + "/keep"));

    // No usable app data folder.
    QFile(root.filePath("plain")).open(QIODevice::WriteOnly);
    // "plain" is a file, so no folder can be made below it. The caller gets no path and finds the
    // reason in `error`.
    EXPECT_EQ(update::prepareUpdatesDirectory(root.filePath("plain"), {}, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(update::prepareUpdatesDirectory({}, {}, &error), std::nullopt);
}

}  // namespace
