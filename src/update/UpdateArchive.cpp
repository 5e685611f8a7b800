/*
 * Recognises update payloads by their leading bytes, reads and checks app manifests, and unpacks
 * gzip tars under strict rules. Unpacking normally runs on a thread of its own, because it changes
 * the working folder and umask. There each entry is checked, rewritten to a plain relative path
 * with a masked mode, and written through libarchive. When the writer has closed, the resulting
 * tree is walked again from an open folder descriptor, so the outcome is judged by what is on disk
 * and not only by what the archive declared. The first problem ends the run with a message;
 * entries already written stay in the folder.
 */
#include "update/UpdateArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <thread>

namespace velnor::update {

// ---- Payload kinds ----

PayloadKind payloadKind(const QByteArray& head) {
    // These two bytes open every gzip stream. That a tar lies inside is not tested here and shows
    // only when it is unpacked.
    if (head.size() >= 2 && uchar(head[0]) == 0x1f && uchar(head[1]) == 0x8b)
        return PayloadKind::gzipTar;
    // The AppImage mark occupies offsets 8 to 10 inside the ELF header, hence the minimum of
    // eleven bytes. A plain ELF file without it falls through to `other`.
    if (head.size() >= 11 &&
        head.startsWith("\x7f"
                        "ELF") &&
        head[8] == 'A' && head[9] == 'I' && head[10] == 0x02)
        return PayloadKind::appImage;
    return PayloadKind::other;
}

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Two copies would close the same descriptor number twice, and the second close could hit a
    // file opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// Reads on until the size exceeds the cap, so the caller can tell too large from exactly full.
// With a cap of 65536, eight full chunks reach the cap and a ninth read shows whether more
// follows. The result may therefore be up to one chunk over the cap, and a read error simply ends
// it early.
QByteArray readCapped(int fd, qint64 cap) {
    QByteArray bytes;
    char chunk[8192];
    while (bytes.size() <= cap) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk, qsizetype(n));
    }
    return bytes;
}

}  // namespace

PayloadKind payloadKindOfFile(const QString& path) {
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once and does not hang.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.ok())
        return PayloadKind::other;
    char head[16];
    qsizetype have = 0;
    // Loops because one read may return less than asked; a file shorter than the buffer is judged
    // by the bytes it has.
    while (have < qsizetype(sizeof head)) {
        const ssize_t n = ::read(fd.get(), head + have, sizeof head - size_t(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += n;
    }
    return payloadKind(QByteArray(head, have));
}

// ---- Manifests and app folders ----

std::optional<BundleManifest> parseManifest(const QByteArray& bytes) {
    // The size is tested before parsing, which also turns down the over-long result readCapped can
    // return. Fields other than the two texts are ignored.
    if (bytes.size() > kLargestManifest)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue version = object.value(QLatin1String("version"));
    if (!id.isString() || !version.isString() || id.toString().isEmpty() ||
        version.toString().isEmpty())
        return std::nullopt;
    return BundleManifest{id.toString(), version.toString()};
}

std::optional<BundleManifest> readManifest(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + kManifestName);
    const Fd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    // The type and size are taken from the open descriptor, so they describe the very file that is
    // read next. The capped read still matters if the file grows after this test.
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kLargestManifest)
        return std::nullopt;
    return parseManifest(readCapped(fd.get(), kLargestManifest));
}

bool isAppFolder(const QString& folder) {
    const auto isFile = [&](const QString& name) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        // lstat reports a link as a link, so one pointing to a regular file does not count.
        return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
    };
    return isFile(kAppExecutableName) && isFile(kManifestName);
}

std::optional<QString> findApp(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                                               QDir::NoSymLinks | QDir::System);
    // A fixed order makes the choice repeatable when several folders qualify. The comparison is by
    // character code, so "Zeta" is tried before "alpha".
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (isAppFolder(candidate))
            return candidate;
    }
    return std::nullopt;
}

// ---- Unpacking ----

namespace {

// Applied twice: to the number of path parts of each entry before writing, and to the recursion
// depth of the final walk.
constexpr int kDeepestFolder = 128;

const QString kLeavesFolder = QStringLiteral("the link leaves its top-level folder");

// Whether a link at `parts` (its path inside the extraction folder) pointing to `target` stays
// inside its top-level folder. ".." may only lead the target: below the link's own folder (made
// of real folders) it is resolved exactly, and every link further down is held to the same rule.
std::optional<QString> linkProblem(const QStringList& parts, const QString& target) {
    if (target.isEmpty())
        return QStringLiteral("the link has no target");
    if (target.startsWith(QLatin1Char('/')))
        return QStringLiteral("the link points to an absolute path");
    // Starts from the folder holding the link. For a link at app/lib/x with target ../bin/y this
    // is [app, lib]; ".." leaves [app], and the rest gives app/bin/y, which is accepted. A target
    // of ../../y is refused, since its second ".." would drop the top-level folder itself.
    QStringList at = parts.mid(0, parts.size() - 1);
    // A link directly at the top has no top-level folder to stay inside, so it is refused whatever
    // its target.
    if (at.isEmpty())
        return kLeavesFolder;
    bool descended = false;
    for (const QString& part : target.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // Once a name has been entered, ".." can't be resolved from text alone: in sub/../y,
            // sub may itself be a link, and its parent would then be somewhere else.
            if (descended || at.size() <= 1)
                return kLeavesFolder;
            at.removeLast();
            continue;
        }
        descended = true;
        at.append(part);
    }
    return std::nullopt;
}

// Keeps only the question of whether anyone may execute the file: 0775 and 04711 become 0755, 0600
// becomes 0644. Folders get 0755 regardless, as they need the search bit to be entered.
mode_t maskedMode(mode_t mode, bool folder) {
    return folder || (mode & 0111) ? 0755 : 0644;
}

// Falls back to the raw bytes when the name has no UTF-8 form. An empty result means no name could
// be had, and check refuses the entry.
QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return {};
}

// Frees the reader through libarchive on each of the early returns in run as well.
struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

// Good for one run only: the byte total and the path sets grow from entry to entry and are never
// reset.
class Unpacker {
public:
    Unpacker(const ArchiveLimits& limits) : limits_(limits) {}

    // The calling thread's working folder must already be `root`, because the writer creates
    // entries relative to it; the descriptor itself serves only the final walk.
    std::optional<QString> run(const QString& archivePath, int root) {
        std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
        std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
        if (!reader || !writer)
            return QStringLiteral("The archive could not be read.");
        // Just this filter and this format are enabled, so other compressions or archive types are
        // not recognised.
        archive_read_support_filter_gzip(reader.get());
        archive_read_support_format_tar(reader.get());
        // Owners, extended attributes, ACLs and file flags are never restored; modes are the
        // masked ones set below.
        archive_write_disk_set_options(
            writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                              ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_PERM |
                              ARCHIVE_EXTRACT_TIME);
        if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                       65536) != ARCHIVE_OK)
            return damaged(reader.get(), {});

        qint64 entries = 0;
        for (;;) {
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(reader.get(), &entry);
            if (r == ARCHIVE_EOF)
                break;
            // libarchive's result codes get lower as they get worse. Anything below ARCHIVE_WARN
            // is a failure, while a mere warning lets the work go on; the same test is used for
            // the writer.
            if (r < ARCHIVE_WARN)
                return damaged(reader.get(), {});
            // Counted before the entry is looked at, so the archive's own top entry counts too.
            // With a limit of 20000, the 20001st header ends the run.
            if (++entries > limits_.maxEntries)
                return QStringLiteral("The archive holds more than %1 entries.")
                    .arg(limits_.maxEntries);
            const QString name = entryName(entry);
            QStringList parts;
            if (std::optional<QString> problem = check(entry, name, parts))
                return describe(name, *problem);
            if (parts.isEmpty()) {  // the archive's own top ("./")
                archive_read_data_skip(reader.get());
                continue;
            }
            // The path is rebuilt from the checked parts, so ./app//bin is written as app/bin and
            // the name on disk is the one that was checked and recorded.
            const QString path = parts.join(QLatin1Char('/'));
            archive_entry_set_pathname_utf8(entry, path.toUtf8().constData());
            const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
            archive_entry_set_perm(entry, maskedMode(archive_entry_perm(entry), folder));
            archive_entry_xattr_clear(entry);
            archive_entry_acl_clear(entry);
            archive_entry_set_fflags(entry, 0, 0);
            if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
                return describe(name, QString::fromUtf8(archive_error_string(writer.get())));
            // Only regular files carry contents to copy; for folders and links the header is
            // everything.
            if (archive_entry_filetype(entry) == AE_IFREG) {
                if (std::optional<QString> problem = copyData(reader.get(), writer.get()))
                    return describe(name, *problem);
            }
            if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
                return describe(name, QString::fromUtf8(archive_error_string(writer.get())));
        }
        // Closing comes before the walk because libarchive holds back some folder modes and times
        // until then. Walking earlier would look at an unfinished tree.
        if (archive_write_close(writer.get()) < ARCHIVE_WARN)
            return QStringLiteral("The app could not be unpacked: %1.")
                .arg(QString::fromUtf8(archive_error_string(writer.get())));
        struct stat st {};
        // The device of the extraction folder is the reference that each entry found by the walk
        // must match.
        if (::fstat(root, &st) != 0)
            return QStringLiteral("The unpacked app could not be checked.");
        return walk(root, {}, st.st_dev, 0);
    }

private:
    static QString describe(const QString& name, const QString& reason) {
        return name + QStringLiteral(": ") + reason + QLatin1Char('.');
    }

    static QString damaged(archive* reader, const QString& name) {
        const char* error = archive_error_string(reader);
        const QString why = error ? QString::fromUtf8(error) : QStringLiteral("unreadable data");
        if (name.isEmpty())
            return QStringLiteral("The archive is damaged: ") + why + QLatin1Char('.');
        return describe(name, QStringLiteral("the archive is damaged (") + why + QLatin1Char(')'));
    }

    // Checks one entry before anything of it is written; fills its path's parts.
    std::optional<QString> check(archive_entry* entry, const QString& name, QStringList& parts) {
        if (name.isEmpty())
            return QStringLiteral("the entry has no readable name");
        if (name.startsWith(QLatin1Char('/')))
            return QStringLiteral("the path is absolute");
        // Empty and "." parts are dropped, while any ".." is refused outright, even one that would
        // stay inside, such as app/x/../y.
        for (const QString& part : name.split(QLatin1Char('/'))) {
            if (part.isEmpty() || part == QLatin1String("."))
                continue;
            if (part == QLatin1String(".."))
                return QStringLiteral("the path leaves the archive's folder");
            parts.append(part);
        }
        // Asked separately from the type, because a tar hard link is marked by its link target and
        // not by a file type of its own.
        if (archive_entry_hardlink(entry))
            return QStringLiteral("hard links are not allowed");
        const auto type = archive_entry_filetype(entry);
        switch (type) {
            case AE_IFREG:
            case AE_IFDIR:
            case AE_IFLNK:
                break;
            case AE_IFCHR:
            case AE_IFBLK:
                return QStringLiteral("device files are not allowed");
            case AE_IFIFO:
                return QStringLiteral("FIFOs are not allowed");
            case AE_IFSOCK:
                return QStringLiteral("sockets are not allowed");
            default:
                return QStringLiteral("entries of this kind are not allowed");
        }
        // No parts are left for names like "./". That is acceptable for a folder, the archive's
        // top, but a file or link needs a name.
        if (parts.isEmpty())
            return type == AE_IFDIR ? std::nullopt
                                    : std::optional(QStringLiteral("the entry has no name"));
        if (parts.size() > kDeepestFolder)
            return QStringLiteral("the path is nested too deeply");
        if (archive_entry_sparse_count(entry) > 0)
            return QStringLiteral("sparse files are not allowed");
        // Refuses a file by its declared size before any of it is written. Comparing with the
        // remaining allowance avoids a sum that could overflow: with 2 GiB allowed and 1.5 GiB
        // used, a declared 600 MiB is too much. copyData still counts the real bytes.
        if (type == AE_IFREG && archive_entry_size_is_set(entry) &&
            archive_entry_size(entry) > limits_.maxBytes - bytes_)
            return QStringLiteral("the archive unpacks to more than %1 bytes")
                .arg(limits_.maxBytes);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink_utf8(entry);
            if (!target)
                target = archive_entry_symlink(entry);
            if (std::optional<QString> problem =
                    linkProblem(parts, target ? QString::fromUtf8(target) : QString()))
                return problem;
        }

        const QString path = parts.join(QLatin1Char('/'));
        QString prefix;
        // Visits each parent of the path: for app/lib/x these are app and app/lib. A parent
        // recorded as a link would redirect the write, so it is refused. The others are noted as
        // folders, even if the archive has no entry for them, so that no later file or link can
        // take their place.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            prefix += (i ? QStringLiteral("/") : QString()) + parts[i];
            if (links_.contains(prefix))
                return QStringLiteral("the path lies behind a link");
            folders_.insert(prefix);
        }
        // Only paths with an entry of their own are in this set, so a folder entry for app/lib may
        // still follow app/lib/x.
        if (written_.contains(path))
            return QStringLiteral("the entry appears twice");
        if (type != AE_IFDIR && folders_.contains(path))
            return QStringLiteral("the entry would replace a folder");
        written_.insert(path);
        if (type == AE_IFDIR)
            folders_.insert(path);
        if (type == AE_IFLNK)
            links_.insert(path);
        return std::nullopt;
    }

    // Copies the current entry block by block until libarchive reports its end. The offset is
    // passed along so each block lands at its own position in the file.
    std::optional<QString> copyData(archive* reader, archive* writer) {
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(reader, &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                return std::nullopt;
            if (r < ARCHIVE_WARN) {
                const char* error = archive_error_string(reader);
                return QStringLiteral("the archive is damaged (%1)")
                    .arg(error ? QString::fromUtf8(error) : QStringLiteral("unreadable data"));
            }
            // The total runs across all entries and is tested before the block is written, so the
            // contents written never exceed the limit.
            bytes_ += qint64(size);
            if (bytes_ > limits_.maxBytes)
                return QStringLiteral("the archive unpacks to more than %1 bytes")
                    .arg(limits_.maxBytes);
            if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
                return QString::fromUtf8(archive_error_string(writer));
        }
    }

    // Walks what was written without following any link: files, folders and links only, on the
    // extraction folder's file system, no special mode bits, no extra hard links, every link
    // inside its top-level folder.
    std::optional<QString> walk(int dirFd, const QStringList& at, dev_t device, int depth) {
        if (depth > kDeepestFolder)
            return describe(at.join(QLatin1Char('/')), QStringLiteral("nested too deeply"));
        // The stream takes over and closes the duplicate, which leaves dirFd open for the calls
        // that look up each child by name.
        const int listFd = ::dup(dirFd);
        if (listFd < 0)
            return QStringLiteral("The unpacked app could not be checked.");
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), &::closedir);
        if (!dir) {
            ::close(listFd);
            return QStringLiteral("The unpacked app could not be checked.");
        }
        while (dirent* item = ::readdir(dir.get())) {
            const QByteArray raw(item->d_name);
            if (raw == "." || raw == "..")
                continue;
            QStringList parts = at;
            parts.append(QFile::decodeName(raw));
            const QString path = parts.join(QLatin1Char('/'));
            struct stat st {};
            if (::fstatat(dirFd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return describe(path, QStringLiteral("the entry cannot be checked"));
            if (st.st_dev != device)
                return describe(path, QStringLiteral("the entry lies on another file system"));
            if (S_ISLNK(st.st_mode)) {
                char target[4096];
                const ssize_t n = ::readlinkat(dirFd, raw.constData(), target, sizeof target);
                // readlinkat adds no terminator and cuts off long targets silently. A completely
                // filled buffer may be a cut target, so it is refused.
                if (n <= 0 || size_t(n) >= sizeof target)
                    return describe(path, QStringLiteral("the link cannot be read"));
                if (std::optional<QString> problem =
                        linkProblem(parts, QFile::decodeName(QByteArray(target, n))))
                    return describe(path, *problem);
                continue;
            }
            if (st.st_mode & 07000)
                return describe(path,
                                QStringLiteral("the entry has a setuid, setgid or sticky bit"));
            if (S_ISREG(st.st_mode)) {
                // Tested for regular files only, as a folder commonly has a link count above one
                // through its own "." and its subfolders.
                if (st.st_nlink > 1)
                    return describe(path, QStringLiteral("hard links are not allowed"));
                continue;
            }
            if (!S_ISDIR(st.st_mode))
                return describe(path, QStringLiteral("the entry is not a file, folder or link"));
            // If the entry has stopped being a real folder since it was examined, this open fails
            // and the walk does not leave the tree.
            const Fd child(
                ::openat(dirFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.ok())
                return describe(path, QStringLiteral("the folder cannot be opened"));
            if (std::optional<QString> problem = walk(child.get(), parts, device, depth + 1))
                return problem;
        }
        return std::nullopt;
    }

    ArchiveLimits limits_;
    qint64 bytes_ = 0;
    // Paths that had an archive entry of their own, used to refuse duplicates.
    QSet<QString> written_;
    // Folders listed by the archive or implied as parents; nothing but a folder entry may reuse
    // such a path.
    QSet<QString> folders_;
    // Links accepted so far; no later entry may have one of them as a parent.
    QSet<QString> links_;
};

}  // namespace

std::optional<QString> extractTarGzOnThisThread(const QString& archivePath, const QString& folder,
                                                const ArchiveLimits& limits) {
    // By default all threads of a process share one working folder and umask. This must come
    // first, so that the fchdir and umask below affect the calling thread alone.
    if (::unshare(CLONE_FS) != 0)
        return QStringLiteral("The archive could not be unpacked: %1.")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    const Fd root(::open(QFile::encodeName(folder).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.ok() || ::fchdir(root.get()) != 0)
        return QStringLiteral("The folder \"%1\" could not be opened.").arg(folder);
    ::umask(022);
    return Unpacker(limits).run(archivePath, root.get());
}

std::optional<QString> extractTarGz(const QString& archive, const QString& folder,
                                    const ArchiveLimits& limits) {
    std::optional<QString> result;
    // The captured references stay valid because join waits for the thread to end before this
    // function returns, and the join also makes the result visible here. The changed working
    // folder and umask disappear with the thread.
    std::thread worker([&] { result = extractTarGzOnThisThread(archive, folder, limits); });
    worker.join();
    return result;
}

}  // namespace velnor::update
