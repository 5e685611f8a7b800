/*
 * Holds the file operations of the sync folder, done relative to an open folder descriptor so that
 * they stay in that folder even if its path changes. encodeName and decodeStem map names to a
 * plain ASCII form and back. Reads are capped and do not follow a link in the last step, and they
 * return a FileStamp that can be compared with a later stampOf. writeFileAtomic fills a temporary
 * file and renames it over the target, so readers see either the old or the new content. Account
 * conflict copies are found by listing the folder and matching their names.
 */
#include "platform/linux/SyncFolderFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cerrno>
#include <string_view>

namespace velnor::platform::syncfiles {

namespace {

// Fixed ASCII ranges, independent of the locale. Dot and slash are not kept, so an encoded name
// can be neither a path nor "..".
bool keptByte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '_';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lower case is never written, so it never reads
}

// The time is in nanoseconds: 2 s and 5 ns give 2000000005. With the inode included, a file
// swapped in by rename can differ even at equal size and time.
FileStamp stampFrom(const struct stat& st) {
    return FileStamp{qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     qint64(st.st_size), quint64(st.st_ino)};
}

// The raw bytes for system calls, undone by QFile::decodeName when listing; unrelated to the
// percent form of encodeName below.
QByteArray plain(const QString& name) {
    return QFile::encodeName(name);
}

// Continues after a short write and after EINTR; on false, errno holds the reason.
bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

}  // namespace

// Works on UTF-8 bytes: "é/a" is C3 A9 2F 61 and becomes "%C3%A9%2Fa". The empty name gets a lone
// "%", which decodeStem does not accept.
QString encodeName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("%");
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const char c : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (keptByte(b)) {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

std::optional<QString> decodeStem(const QString& stem) {
    if (stem.isEmpty() || stem.size() > kMaxStemBytes)
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < stem.size(); ++i) {
        const QChar c = stem.at(i);
        if (c.unicode() > 0x7F)
            return std::nullopt;
        const char ch = char(c.unicode());
        if (ch != '%') {
            if (!keptByte(static_cast<unsigned char>(ch)))
                return std::nullopt;
            bytes += ch;
            continue;
        }
        // Both digits must be present: in "a%2" the percent is at index 1 and 1 + 2 reaches the
        // size 3, so it is refused.
        if (i + 2 >= stem.size())
            return std::nullopt;
        const int hi = hexValue(char(stem.at(i + 1).unicode()));
        const int lo = hexValue(char(stem.at(i + 2).unicode()));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder.decode(bytes);
    // Encoding again accepts just one spelling per name: "%41" decodes to "A", which encodes as
    // "A", so it is refused. This also catches a non-ASCII character that the cast to char above
    // turned into a valid digit.
    if (decoder.hasError() || name.isEmpty() || encodeName(name) != stem)
        return std::nullopt;
    return name;
}

Dir& Dir::operator=(Dir&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        // Leaves one owner for the descriptor; otherwise both destructors would close it.
        other.fd_ = -1;
    }
    return *this;
}

Dir::~Dir() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FolderIdentity> Dir::identity() const {
    // Asks the open descriptor, not the path, so the answer is about the folder actually in use.
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FolderIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

Dir Dir::open(const QString& path, int* error) {
    // A link at the path itself is followed here, unlike in sub, where O_NOFOLLOW refuses one.
    const int fd = ::open(plain(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (error)
        *error = fd < 0 ? errno : 0;
    return Dir(fd);
}

Dir Dir::sub(const QString& name, bool create, int* error) const {
    // Under a folder that did not open, the first error stands.
    if (fd_ < 0)
        return Dir();
    const QByteArray n = plain(name);
    int fd = ::openat(fd_, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST means another process made the folder in between, so opening it is tried all the
        // same.
        if (::mkdirat(fd_, n.constData(), 0700) == 0 || errno == EEXIST)
            fd = ::openat(fd_, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (error)
        *error = fd < 0 ? errno : 0;
    return Dir(fd);
}

bool isLink(const Dir& dir, const QString& name) {
    struct stat st {};
    return dir.isOpen() &&
           ::fstatat(dir.fd(), plain(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
}

namespace {

// The regular files of the folder whose raw names begin with `rawPrefix` (a test that costs no
// decoding) and whose decoded names end with `suffix`, sorted.
std::optional<QStringList> listFiles(const Dir& dir, std::string_view rawPrefix,
                                     const QString& suffix) {
    if (!dir.isOpen())
        return std::nullopt;
    // closedir closes the descriptor it was given, so it gets a duplicate. The duplicate shares
    // its read position with dir, hence the rewinddir: without it a second listing would start
    // where the last one ended.
    const int fd = ::dup(dir.fd());
    if (fd < 0)
        return std::nullopt;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return std::nullopt;
    }
    ::rewinddir(d);
    QStringList out;
    while (const dirent* e = ::readdir(d)) {
        // Some file systems report no type. Those entries stay in; readFile and stampOf check the
        // type themselves.
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN)
            continue;
        if (std::string_view(e->d_name).substr(0, rawPrefix.size()) != rawPrefix)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (name.endsWith(suffix))
            out << name;
    }
    ::closedir(d);
    // Directory order is not fixed; sorting makes the cap in accountCopyNames keep the same names
    // each time.
    out.sort();
    return out;
}

}  // namespace

std::optional<QStringList> listFiles(const Dir& dir, const QString& suffix) {
    return listFiles(dir, {}, suffix);
}

bool isAccountConflictCopy(const QString& name) {
    // Never destroyed: the folder's thread may still list the folder while the program ends.
    static const auto& pattern = *new const QRegularExpression(
        QStringLiteral("^account\\.sync-conflict-[0-9]{8}-[0-9]{6}-[0-9A-Z]{7}\\.json$"));
    return pattern.match(name).hasMatch();
}

QStringList accountCopyNames(const Dir& root) {
    QStringList copies;
    const std::optional<QStringList> names =
        listFiles(root, "account.sync-conflict-", QStringLiteral(".json"));
    for (const QString& name : names.value_or(QStringList())) {
        if (copies.size() == kMaxAccountCopies)
            break;
        if (isAccountConflictCopy(name))
            copies << name;
    }
    return copies;
}

// The account file comes first, then the copies in sorted order; a file that vanishes before its
// stat is left out.
AccountStamps accountStamps(const Dir& root) {
    AccountStamps out;
    if (const std::optional<FileStamp> stamp = stampOf(root, kAccountFileName))
        out.append({kAccountFileName, *stamp});
    for (const QString& name : accountCopyNames(root))
        if (const std::optional<FileStamp> stamp = stampOf(root, name))
            out.append({name, *stamp});
    return out;
}

ReadResult readFile(const Dir& dir, const QString& name, qint64 cap) {
    ReadResult result;
    if (!dir.isOpen())
        return result;
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW makes a link fail with
    // ELOOP.
    const int fd = ::openat(dir.fd(), plain(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = errno;
        result.status = errno == ENOENT ? ReadResult::Status::Missing : ReadResult::Status::Failed;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    // Taken before the content is read, so a change made during the read shows as a different
    // stamp later.
    result.stamp = stampFrom(st);
    if (st.st_size > cap) {
        ::close(fd);
        result.status = ReadResult::Status::TooLarge;
        return result;
    }
    // The size may change while reading: never read past the cap.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // The spare byte lets an unchanged file reach its end without growing the buffer. With cap
        // 100 and size 10 the buffer holds 11; if the file grew, it becomes min(101, 4118) = 101,
        // and filling that proves the file is over the cap.
        if (got == data.size()) {
            if (got > cap)
                break;
            data.resize(std::min<qsizetype>(cap + 1, data.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > cap) {
        result.status = ReadResult::Status::TooLarge;
        return result;
    }
    data.truncate(got);
    result.data = std::move(data);
    result.status = ReadResult::Status::Ok;
    return result;
}

std::optional<FileStamp> stampOf(const Dir& dir, const QString& name) {
    struct stat st {};
    if (!dir.isOpen() ||
        ::fstatat(dir.fd(), plain(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
}

int writeFileAtomic(const Dir& dir, const QString& name, const QByteArray& data, bool sync,
                    FileStamp* written) {
    if (!dir.isOpen())
        return EBADF;
    const QByteArray target = plain(name);
    struct stat st {};
    // The stat looks at the link itself, and unlinkat removes the link while its target stays
    // untouched.
    if (::fstatat(dir.fd(), target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
        ::unlinkat(dir.fd(), target.constData(), 0);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // Made in the same folder because a rename cannot cross file systems; only a name already
        // taken leads to another attempt.
        temp = "." + target + ".tmp-" +
               QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd = ::openat(dir.fd(), temp.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = 0;
    if (!writeAll(fd, data) || (sync && ::fsync(fd) != 0))
        error = errno;
    // A rename keeps inode, size and modification time, so this stamp also fits the file under its
    // final name.
    if (::fstat(fd, &st) != 0 && !error)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    // A rename over the old file, not an exchange: these writes skip fsync, and ext4 flushes
    // the new data before such a rename commits, so a crash never leaves an empty record.
    if (!error && ::renameat(dir.fd(), temp.constData(), dir.fd(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlinkat(dir.fd(), temp.constData(), 0);
        return error;
    }
    if (written)
        *written = stampFrom(st);
    return 0;
}

void copyAside(const Dir& dir, const QString& name, const QString& copyName, qint64 cap) {
    const ReadResult read = readFile(dir, name, cap);
    if (read.status != ReadResult::Status::Ok)
        return;
    // O_EXCL leaves an earlier copy of that name as it is.
    const int fd = ::openat(dir.fd(), plain(copyName).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, read.data);
    ::close(fd);
}

}  // namespace velnor::platform::syncfiles
