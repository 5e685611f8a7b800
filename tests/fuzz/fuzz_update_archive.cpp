// The update archive reader: unpacking, the final walk, finding the app and reading its
// manifest. The first byte picks the form: even wraps the rest in gzip (so the fuzzer works on
// the tar itself), odd hands the rest over as the downloaded file. Whatever the input, nothing
// may be written outside the extraction folder, and what was unpacked holds only files,
// folders and links without special mode bits.
//
// Speed: the gzip wrapping uses stored blocks (no compressor to set up per input), and every
// unpacking runs on one long-lived thread of the target's own rather than a new thread each.

#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "FuzzSupport.h"
#include "update/UpdateArchive.h"
#include "update/UpdateInstall.h"

namespace {

void putLE(QByteArray& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// `data` as a gzip member of stored (uncompressed) deflate blocks.
QByteArray gzipped(const uint8_t* data, size_t size) {
    QByteArray out;
    out.reserve(qsizetype(size + size / 65535 * 5 + 32));
    out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    size_t at = 0;
    do {
        const size_t chunk = std::min<size_t>(size - at, 65535);
        const bool last = at + chunk == size;
        out.append(char(last ? 1 : 0));
        putLE(out, uint32_t(chunk), 2);
        putLE(out, uint32_t(~chunk & 0xFFFF), 2);
        out.append(reinterpret_cast<const char*>(data + at), qsizetype(chunk));
        at += chunk;
    } while (at < size);
    putLE(out, uint32_t(::crc32(0, data, uInt(size))), 4);
    putLE(out, uint32_t(size), 4);
    return out;
}

// One thread that runs each unpacking handed to it, so that its working folder changes never
// reach the fuzzer's own thread (which finds the corpus by relative paths).
class UnpackThread {
public:
    UnpackThread() : thread_([this] { loop(); }) {}
    void run(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        wake_.notify_all();
        wake_.wait(lock, [this] { return !work_; });
    }

private:
    [[noreturn]] void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return bool(work_); });
            work_();
            work_ = nullptr;
            wake_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> work_;
    std::thread thread_;
};

void checkTree(const QString& root) {
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) != 0)
            std::abort();
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            std::abort();
        if (!S_ISLNK(st.st_mode) && (st.st_mode & 07000))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velnor::fuzz::ensureApp();
    if (size == 0)
        return 0;
    static QTemporaryDir work;
    const QString archive = work.path() + QStringLiteral("/update");
    const QString extract = work.path() + QStringLiteral("/run/extract");
    const QString outside = work.path() + QStringLiteral("/run");
    QDir(outside).removeRecursively();
    QDir().mkpath(extract);
    {
        QFile file(archive);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (data[0] % 2 == 0)
            file.write(gzipped(data + 1, size - 1));
        else
            file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    velnor::update::ArchiveLimits limits;
    limits.maxBytes = 8 << 20;
    limits.maxEntries = 2000;
    static UnpackThread* unpacker = new UnpackThread;  // never joined: lives as long as the process
    std::optional<QString> problem;
    unpacker->run(
        [&] { problem = velnor::update::extractTarGzOnThisThread(archive, extract, limits); });
    if (QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System) != QStringList{QStringLiteral("extract")})
        std::abort();
    if (!problem) {
        checkTree(extract);
        if (const std::optional<QString> app = velnor::update::findApp(extract))
            velnor::update::UpdateInstaller::validate(*app,
                                                      velnor::update::InstalledApp::Form::folder,
                                                      QStringLiteral("app.velnor.Velnor"));
    }
    velnor::update::parseManifest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
