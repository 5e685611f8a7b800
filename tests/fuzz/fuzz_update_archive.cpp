// The update archive reader: unpacking, the final walk, finding the app and reading its
// manifest. The first byte picks the form: even wraps the rest in gzip (so the fuzzer works on
// the tar itself), odd hands the rest over as the downloaded file. Whatever the input, nothing
// may be written outside the extraction folder, and what was unpacked holds only files,
// folders and links without special mode bits.

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "FuzzSupport.h"
#include "update/UpdateArchive.h"
#include "update/UpdateInstall.h"

namespace {

QByteArray gzipped(const uint8_t* data, size_t size) {
    QByteArray out(qsizetype(size) + 4096, Qt::Uninitialized);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_raw(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(a, entry);
    archive_write_data(a, data, size);
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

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
    const std::optional<QString> problem = velnor::update::extractTarGz(archive, extract, limits);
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
