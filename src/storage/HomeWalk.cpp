#include "storage/HomeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/linux/MountTable.h"
#include "storage/SnapshotStream.h"

namespace velnor::storage {

namespace {

constexpr std::array<std::string_view, 8> kSkipPrefixes = {
    "/System", "/private/var/vm", "/private/var/db", "/private/var/folders", "/usr",
    "/bin",    "/sbin",           "/cores"};

// Built once, on first use, and never destroyed: a walk may still be reading it while the
// process exits.
const std::unordered_set<std::string_view>& skipNames() {
    static const auto* names = new std::unordered_set<std::string_view>{
        "Photos Library.photoslibrary",
        "Mail",
        ".DocumentRevisions-V100",
        ".Spotlight-V100",
        ".fseventsd",
        "Photo Booth Library",
        "node_modules",
        ".npm",
        ".yarn",
        ".pnpm-store",
        ".cargo",
        ".rustup",
        ".gradle",
        ".m2",
        "Pods",
        "__pycache__",
        ".venv",
        "venv",
        ".pyenv",
        ".nvm",
        ".git",
    };
    return *names;
}

constexpr auto kProgressInterval = std::chrono::milliseconds(400);

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}
bool startsWith(QStringView s, QStringView prefix) {
    return s.startsWith(prefix);
}

// Where the first non-empty component after `root` + "/" lies in `path`; nullopt when the path
// is not below the root. A zero length means there is no such component.
template <typename View>
std::optional<std::pair<qsizetype, qsizetype>> pieceAfterRoot(View path, View root) {
    const auto n = static_cast<qsizetype>(root.size());
    if (static_cast<qsizetype>(path.size()) <= n || !startsWith(path, root) || path[n] != '/')
        return std::nullopt;
    qsizetype start = n + 1;
    const auto size = static_cast<qsizetype>(path.size());
    while (start < size && path[start] == '/')
        ++start;
    qsizetype end = start;
    while (end < size && path[end] != '/')
        ++end;
    return std::pair{start, end - start};
}

struct SvHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Bucket {
    qint64 size = 0;
    qint64 count = 0;
    int root = 0;
};

struct Entry {
    size_t nameOffset;  // into the name arena, NUL-terminated there
    size_t nameLength;
    unsigned char type;
};

struct Frame {
    DIR* dir = nullptr;  // the stream the folder was listed through, holding `fd`
    int fd = -1;         // -1 while closed to stay within the open-folder limit
    size_t arenaBegin = 0;
    size_t entryBegin = 0;
    size_t entryEnd = 0;
    size_t next = 0;
    size_t pathLength = 0;  // the folder's path is the walk's path buffer up to here
    dev_t dev = 0;
    ino_t ino = 0;

    void close() {
        if (dir)
            closedir(dir);
        else if (fd >= 0)
            ::close(fd);
        dir = nullptr;
        fd = -1;
    }
};

unsigned char typeOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISLNK(mode))
        return DT_LNK;
    return DT_UNKNOWN;  // FIFOs, sockets, device nodes: counted, never opened
}

std::optional<QByteArray> usableFolder(const QByteArray& path) {
    if (path.isEmpty())
        return std::nullopt;
    char resolved[PATH_MAX];
    if (!realpath(path.constData(), resolved))
        return std::nullopt;
    const QByteArray clean(resolved);
    struct stat st {};
    if (clean == "/" || stat(clean.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return clean;
}

// Mount points strictly below `home`: not entered, not even looked at (a stat on a dead network
// mount would block beyond any cancel).
std::unordered_set<std::string> mountPointsBelow(const std::string& home) {
    std::unordered_set<std::string> points;
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return points;
    std::string text;
    char buffer[16384];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < (64u << 20);)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    for (const platform::MountEntry& mount : platform::parseMountInfo(text))
        if (mount.mountPoint.size() > home.size() + 1 && mount.mountPoint.starts_with(home) &&
            mount.mountPoint[home.size()] == '/')
            points.insert(mount.mountPoint);
    return points;
}

// One walk's state: its own locals only.
class Walk {
public:
    Walk(SnapshotContinuation& out, const WalkOptions& options, QByteArray home)
        : out_(out),
          options_(options),
          clock_(options.clock ? options.clock.get() : &platform::systemClock()),
          home_(home.toStdString()) {
        for (const QString& root : options.cacheRoots)
            roots_.push_back(home_ + QFile::encodeName(root).toStdString());
        openLimit_ = std::max(2, options.openFolderLimit);
    }

    void run(std::chrono::nanoseconds start) {
        lastSnapshot_ = start;
        const int fd = open(home_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            out_.finish();
            return;
        }
        homeDev_ = st.st_dev;
        mountPoints_ = mountPointsBelow(home_);
        path_ = home_;
        if (!push(fd, st))
            ::close(fd);
        const bool cancelled = loop();
        for (Frame& f : frames_)
            f.close();
        frames_.clear();
        if (!cancelled)
            out_.yield(completeSnapshot());
        out_.finish();
    }

private:
    // Lists the folder open at `fd` whole and makes it the current one. Takes `fd` on success.
    bool push(int fd, const struct stat& st) {
        DIR* dir = fdopendir(fd);
        if (!dir)
            return false;
        Frame f;
        f.dir = dir;
        f.fd = fd;
        f.arenaBegin = arena_.size();
        f.entryBegin = f.next = entries_.size();
        while (const dirent* d = readdir(dir)) {
            const std::string_view name(d->d_name);
            if (name == "." || name == "..")
                continue;
            entries_.push_back({arena_.size(), name.size(), d->d_type});
            arena_.append(name);
            arena_.push_back('\0');
        }
        f.entryEnd = entries_.size();
        f.pathLength = path_.size();
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        frames_.push_back(f);
        return true;
    }

    void pop() {
        Frame& f = frames_.back();
        f.close();
        arena_.resize(f.arenaBegin);
        entries_.resize(f.entryBegin);
        frames_.pop_back();
    }

    // Opens the current folder again from the nearest open one, a piece of path at a time, and
    // checks that it is still the folder that was listed.
    bool reopen() {
        const size_t top = frames_.size() - 1;
        size_t anchor = top;
        while (anchor > 0 && frames_[anchor].fd < 0)
            --anchor;
        if (frames_[anchor].fd < 0)
            return false;
        const std::string_view rest = std::string_view(path_)
                                          .substr(0, frames_[top].pathLength)
                                          .substr(frames_[anchor].pathLength + 1);
        int fd = frames_[anchor].fd;
        size_t at = 0;
        while (at < rest.size()) {
            size_t end = std::min(rest.size(), at + 3000);
            if (end < rest.size()) {
                const size_t slash = rest.rfind('/', end);
                end = (slash != std::string_view::npos && slash > at) ? slash : rest.size();
            }
            const std::string piece(rest.substr(at, end - at));
            const int next =
                openat(fd, piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd != frames_[anchor].fd)
                ::close(fd);
            if (next < 0)
                return false;
            fd = next;
            at = end + 1;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_dev != frames_[top].dev || st.st_ino != frames_[top].ino) {
            ::close(fd);
            return false;
        }
        frames_[top].fd = fd;
        return true;
    }

    void enter(const char* name) {
        if (!mountPoints_.empty() && mountPoints_.contains(path_))
            return;
        const size_t parent = frames_.size() - 1;
        const int fd =
            openat(frames_[parent].fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        // Another file system below home (a share, a disk, a subvolume) is not walked.
        if (fstat(fd, &st) != 0 || st.st_dev != homeDev_ || !push(fd, st)) {
            ::close(fd);
            return;
        }
        // Past the limit, only the current folder stays open.
        if (parent + 2 > static_cast<size_t>(openLimit_))
            frames_[parent].close();
    }

    // Returns true when the walk was cancelled.
    bool loop() {
        while (!frames_.empty()) {
            const size_t top = frames_.size() - 1;
            if (frames_[top].next == frames_[top].entryEnd) {
                pop();
                continue;
            }
            if (frames_[top].fd < 0 && !reopen()) {
                // The folder is gone or was swapped: the rest of it is passed over.
                frames_[top].next = frames_[top].entryEnd;
                continue;
            }
            if (out_.isCancelled())
                return true;
            if (examined_ >= options_.entryLimit) {
                examined_ = options_.entryLimit + 1;
                return false;
            }
            const Entry e = entries_[frames_[top].next++];
            const char* name = arena_.data() + e.nameOffset;
            path_.resize(frames_[top].pathLength);
            path_ += '/';
            path_.append(name, e.nameLength);
            ++examined_;
            if (isSkipped(path_))
                continue;
            unsigned char type = e.type;
            struct stat st {};
            if (type == DT_REG || type == DT_UNKNOWN) {
                if (fstatat(frames_[top].fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = typeOfMode(st.st_mode);
            }
            if (type == DT_LNK)
                continue;
            if (type == DT_DIR) {
                enter(name);
                continue;
            }
            if (type == DT_REG && st.st_size > 0)
                addFile(st.st_size);
            const auto now = clock_->monotonic();
            if (now - lastSnapshot_ >= kProgressInterval) {
                lastSnapshot_ = now;
                ScanSnapshot progress;
                progress.examined = examined_;
                progress.totalSize = totalSize_;
                out_.yield(std::move(progress));
            }
        }
        return false;
    }

    void addFile(qint64 size) {
        if (size >= kFoundFileFloor) {
            const QByteArray raw = QByteArray::fromStdString(path_);
            found_.push_back({QUrl::fromLocalFile(QFile::decodeName(raw)), size, raw});
        }
        totalSize_ += size;
        const std::string_view path(path_);
        for (size_t r = 0; r < roots_.size(); ++r) {
            const auto piece = pieceAfterRoot(path, std::string_view(roots_[r]));
            if (!piece)
                continue;
            const auto [start, length] = *piece;
            std::string key = roots_[r];
            if (length > 0) {
                key += '/';
                key.append(path.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
            }
            auto it = buckets_.find(key);
            if (it == buckets_.end())
                it = buckets_.emplace(std::move(key), Bucket{0, 0, static_cast<int>(r)}).first;
            it->second.size += size;
            it->second.count += 1;
            break;
        }
    }

    ScanSnapshot completeSnapshot() {
        ScanSnapshot s;
        s.examined = examined_;
        s.totalSize = totalSize_;
        s.found = std::move(found_);
        s.isComplete = true;
        const QString home = QFile::decodeName(QByteArray::fromStdString(home_));
        for (const auto& [rawKey, bucket] : buckets_) {
            const QByteArray raw = QByteArray::fromStdString(rawKey);
            const QString key = QFile::decodeName(raw);
            auto it = s.cacheBuckets.find(key);
            if (it != s.cacheBuckets.end()) {
                // Two spellings that read alike: summed, and named by neither.
                it->size += bucket.size;
                it->count += bucket.count;
                it->rawPath.clear();
                continue;
            }
            s.cacheBuckets.insert(
                key, CacheBucketValue{bucketDisplay(key, home), bucket.size, bucket.count, raw,
                                      options_.cacheRoots.value(bucket.root)});
        }
        return s;
    }

    SnapshotContinuation& out_;
    const WalkOptions& options_;
    const platform::Clock* clock_;
    std::string home_;
    std::vector<std::string> roots_;
    int openLimit_ = kDefaultOpenFolderLimit;
    dev_t homeDev_ = 0;
    std::unordered_set<std::string> mountPoints_;

    std::vector<Frame> frames_;
    std::vector<Entry> entries_;
    std::string arena_;
    std::string path_;

    qint64 examined_ = 0;
    qint64 totalSize_ = 0;
    std::vector<FoundFile> found_;
    std::unordered_map<std::string, Bucket, SvHash, std::equal_to<>> buckets_;
    std::chrono::nanoseconds lastSnapshot_{0};
};

// "Utility" priority for the walk's own thread: nice 10 and the lowest best-effort disk class.
void lowerThreadPriority() {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, tid, 10);
    constexpr int kWhoProcess = 1;
    constexpr int kClassBestEffort = 2;
    constexpr int kClassShift = 13;
    syscall(SYS_ioprio_set, kWhoProcess, static_cast<int>(tid),
            (kClassBestEffort << kClassShift) | 7);
}

}  // namespace

const QStringList& defaultCacheRoots() {
    static const QStringList roots = {
        QStringLiteral("/Library/Caches"),
        QStringLiteral("/Library/Logs"),
        QStringLiteral("/.Trash"),
        QStringLiteral("/Library/Developer/Xcode/DerivedData"),
        QStringLiteral("/Library/Developer/Xcode/Archives"),
        QStringLiteral("/Library/Developer/Xcode/iOS DeviceSupport"),
        QStringLiteral("/Library/Containers/com.docker.docker/Data"),
        QStringLiteral("/Library/Application Support/Code/CachedExtensions"),
        QStringLiteral("/.cache"),
        QStringLiteral("/.local/share/Trash/files"),
        QStringLiteral("/.config/Code/CachedExtensionVSIXs"),
    };
    return roots;
}

const QStringList& trashCacheRoots() {
    static const QStringList roots = {QStringLiteral("/.Trash"),
                                      QStringLiteral("/.local/share/Trash/files")};
    return roots;
}

std::optional<QByteArray> homeFolderPath() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    int error = 0;
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result)) ==
               ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !result || !result->pw_dir)
        return std::nullopt;
    return usableFolder(QByteArray(result->pw_dir));
}

void scanHome(SnapshotContinuation& out, const WalkOptions& options) {
    const platform::Clock& clock = options.clock ? *options.clock : platform::systemClock();
    const auto start = clock.monotonic();
    const std::optional<QByteArray> home =
        options.home.isEmpty() ? homeFolderPath() : usableFolder(options.home);
    if (!home) {
        out.finish();
        return;
    }
    Walk(out, options, *home).run(start);
}

std::unique_ptr<SnapshotStream> startHomeWalk(WalkOptions options) {
    auto stream = std::make_unique<SnapshotStream>();
    std::shared_ptr<SnapshotContinuation> out = stream->continuation();
    if (!options.clock)
        options.clock = std::make_shared<platform::SystemClock>();
    try {
        std::thread([out, options = std::move(options)] {
            lowerThreadPriority();
            scanHome(*out, options);
        }).detach();
    } catch (const std::system_error&) {
        out->finish();
    }
    return stream;
}

bool isSkipped(std::string_view path) {
    for (std::string_view prefix : kSkipPrefixes)
        if (path.starts_with(prefix))
            return true;
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return skipNames().contains(name);
}

bool isSkipped(const QUrl& url) {
    return isSkipped(std::string_view(QFile::encodeName(url.toLocalFile())));
}

std::optional<QString> cacheBucketKey(const QString& path, const QString& homePath,
                                      const QStringList& roots) {
    for (const QString& rootText : roots) {
        const QString root = homePath + rootText;
        const auto piece = pieceAfterRoot(QStringView(path), QStringView(root));
        if (!piece)
            continue;
        if (piece->second == 0)
            return root;
        return root + QLatin1Char('/') + path.mid(piece->first, piece->second);
    }
    return std::nullopt;
}

QString bucketDisplay(const QString& key, const QString& homePath) {
    if (key.startsWith(homePath))
        return QLatin1Char('~') + key.mid(homePath.size());
    return key;
}

}  // namespace velnor::storage
