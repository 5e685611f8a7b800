#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace velnor::platform::syncfiles {

// File work inside the shared sync folder. Files there come from other devices, so every path
// is a directory handle plus one plain name: nothing is resolved through links, no name from
// data can reach outside its folder, files are capped in size and written atomically.

// A name from data (device identifier, zone, record name) as a file stem: letters, digits, "-"
// and "_" stay, every other byte of its UTF-8 form becomes %XX (upper-case hex). An empty name
// gives "%", which no reader accepts.
QString encodeName(const QString& name);
// The name a stem stands for, or nothing when the stem is not exactly what encodeName() makes of
// it (conflict copies, temporary files, lower-case escapes, invalid UTF-8, over kMaxStemBytes).
std::optional<QString> decodeStem(const QString& stem);
// The account file in the root of the folder.
inline const QString kAccountFileName = QStringLiteral("account.json");
// Whether a name in the root is a sync tool's conflict copy of the account file, as Syncthing
// names them: "account.sync-conflict-<date>-<time>-<device>.json".
bool isAccountConflictCopy(const QString& name);
// At most this many conflict copies of the account file are looked at.
inline constexpr qsizetype kMaxAccountCopies = 16;
// The folders of the key-value files and of the record zones, in the root of the folder.
inline const QString kKeyValueFolderName = QStringLiteral("keyvalue");
inline const QString kZonesFolderName = QStringLiteral("zones");
// Longest stem a file may have.
inline constexpr qsizetype kMaxStemBytes = 200;

// What tells one version of a file from the next: an atomic replace within the same
// millisecond still gives a new inode.
struct FileStamp {
    qint64 modifiedNs = -1;
    qint64 size = -1;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// Which folder a path names at one moment: a drive mounted over it, or another folder renamed in
// its place, gives another one.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// An open directory; closed with the object.
class Dir {
public:
    Dir() = default;
    explicit Dir(int fd) : fd_(fd) {}
    Dir(Dir&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Dir& operator=(Dir&& other) noexcept;
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    ~Dir();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Nothing when it is not open.
    std::optional<FolderIdentity> identity() const;

    // The folder at an absolute path (a link there is followed: the user chose it).
    static Dir open(const QString& path, int* error = nullptr);
    // A subfolder by plain name, never through a link. With `create`, it is made 0700 first
    // when missing.
    Dir sub(const QString& name, bool create, int* error = nullptr) const;

private:
    int fd_ = -1;
};

// Whether the entry `name` in the folder is a symbolic link (not followed).
bool isLink(const Dir& dir, const QString& name);

// Plain names of the regular files in the folder with the given suffix (links and folders are
// left out). Nothing when the folder cannot be listed.
std::optional<QStringList> listFiles(const Dir& dir, const QString& suffix);

struct ReadResult {
    enum class Status { Ok, Missing, TooLarge, Failed };
    Status status = Status::Failed;
    QByteArray data;
    FileStamp stamp;
    int error = 0;
};
// The names of the account file's conflict copies in a root folder, sorted, the first
// kMaxAccountCopies of them; none when the folder cannot be listed.
QStringList accountCopyNames(const Dir& root);
// The account file and its conflict copies in a root folder, with their stamps, by name.
using AccountStamps = QList<std::pair<QString, FileStamp>>;
AccountStamps accountStamps(const Dir& root);

// Reads a regular file of at most `cap` bytes; a link, a folder or anything else is Failed.
ReadResult readFile(const Dir& dir, const QString& name, qint64 cap);
// The stamp of a regular file, or nothing when it is missing or not a plain file.
std::optional<FileStamp> stampOf(const Dir& dir, const QString& name);

// Replaces the file with `data`: written to a temporary with a name no reader takes for a
// record (".<name>.tmp-<random>"), then renamed over the name. A link at the name is removed
// first, so its target is never written. Returns 0 or the errno of the step that failed.
int writeFileAtomic(const Dir& dir, const QString& name, const QByteArray& data, bool sync,
                    FileStamp* written = nullptr);
// Copies an existing file aside under a new name (never replacing anything). Best effort.
void copyAside(const Dir& dir, const QString& name, const QString& copyName, qint64 cap);

}  // namespace velnor::platform::syncfiles
