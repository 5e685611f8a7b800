/*
 * Walks the home folder depth first on a background thread, adds up file sizes, collects the large
 * files, sums cache folders into buckets and sends it all down a snapshot stream. startHomeWalk()
 * starts the thread, scanHome() checks the options and resolves the home, and a Walk keeps its own
 * stack of folders instead of recursing. The stack, the entry list and the name arena grow in
 * push() and shrink in pop(), so the two must stay paired. Progress snapshots carry running
 * counts; the complete one comes last, and a cancelled walk sends none.
 */
#include "storage/HomeWalk.h"

#include <QFile>
#include <array>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/Clock.h"
#include "platform/FolderReader.h"
#include "platform/MountedVolumes.h"
#include "platform/ThreadPriority.h"
#include "storage/SnapshotStream.h"

namespace velnor::storage {

namespace {

using platform::EntryKind;
using Handle = platform::FolderReader::Handle;
// Marks a frame without an open folder. close() resets to it, which makes closing a frame twice
// harmless.
constexpr Handle kClosed = -1;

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

// Gives both view types one spelling, so pieceAfterRoot() serves the walk's raw bytes and
// cacheBucketKey()'s QString text alike.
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
    // The slash test keeps siblings out: with the root "/h/.cache", the path "/h/.cached/x" fails
    // at index 9. "/h/.cache//pip/x" passes, the first loop steps over the doubled slash, and the
    // result is start 11, length 3, which is "pip".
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

// Hashes through a string_view so that equal text hashes alike however it is held. Together with
// std::equal_to<> in the map, is_transparent allows a lookup without building a std::string.
struct SvHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Bucket {
    qint64 size = 0;
    qint64 count = 0;
    // Index of the matched root, the same in roots_ and in the options' cacheRoots;
    // completeSnapshot() uses it to get the root's text back.
    int root = 0;
};

// Keeps an offset and not a pointer, because the arena may move when it grows.
struct Entry {
    size_t nameOffset;  // into the name arena, NUL-terminated there
    size_t nameLength;
    EntryKind kind;
};

// One folder on the way from home to the current one. Its entries run from entryBegin up to
// entryEnd, and next is the one to visit. Deeper frames put their names and entries after these,
// so the top frame's share is always the tail.
struct Frame {
    Handle handle = kClosed;  // kClosed while closed to stay within the open-folder limit
    size_t arenaBegin = 0;
    size_t entryBegin = 0;
    size_t entryEnd = 0;
    size_t next = 0;
    size_t pathLength = 0;  // the folder's path is the walk's path buffer up to here
    uint64_t device = 0;
    uint64_t inode = 0;
};

// A file with more than one name, counted at the first name the walk meets.
struct FileIdentity {
    // Inode numbers are unique only within one device, so both fields count.
    uint64_t device;
    uint64_t inode;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    size_t operator()(const FileIdentity& id) const {
        // The shift keeps the two hashes from cancelling to 0 when device and inode are the same
        // number.
        return std::hash<uint64_t>{}(id.inode) ^ (std::hash<uint64_t>{}(id.device) << 1);
    }
};

// The path resolved, when it names something other than the root folder.
std::optional<std::string> usableFolder(platform::FolderReader& folders, const QByteArray& path) {
    if (path.isEmpty())
        return std::nullopt;
    auto resolved = folders.resolve(path.toStdString());
    // Tested after resolving, so another spelling of the root folder is refused too. The walk
    // relies on this: it expects exactly one slash between the home path and what follows.
    if (!resolved || *resolved == "/")
        return std::nullopt;
    return resolved;
}

// Mount points strictly below `home`: not entered, not even looked at (a status read on a dead
// network mount would block beyond any cancel).
std::unordered_set<std::string> mountPointsBelow(platform::MountedVolumes& volumes,
                                                 const std::string& home) {
    std::unordered_set<std::string> points;
    const auto mounts = volumes.mounts();
    if (!mounts)
        return points;
    // With the home "/home/a", the point "/home/a/mnt" is kept, while "/home/ab" fails the slash
    // test and "/home/a/" the length test.
    for (const platform::MountEntry& mount : *mounts)
        if (mount.mountPoint.size() > home.size() + 1 && mount.mountPoint.starts_with(home) &&
            mount.mountPoint[home.size()] == '/')
            points.insert(mount.mountPoint);
    return points;
}

// One walk's state: its own locals only.
class Walk {
public:
    Walk(SnapshotContinuation& out, const WalkOptions& options, platform::FolderReader& folders,
         platform::MountedVolumes& volumes, std::string home)
        : out_(out),
          options_(options),
          folders_(folders),
          volumes_(volumes),
          clock_(*options.clock),
          home_(std::move(home)) {
        // Keeps the order of cacheRoots, since buckets refer to a root by index. The roots become
        // raw bytes because the walk compares undecoded paths.
        for (const QString& root : options.cacheRoots)
            roots_.push_back(home_ + QFile::encodeName(root).toStdString());
        // At least 2, so that home stays open as the last resort for reopen(): enter() closes a
        // parent only when its index plus 2 exceeds the limit, which index 0 then never does. With
        // a limit of 3, frames 0 and 1 stay open and frame 2 is closed once frame 3 is pushed.
        openLimit_ = std::max(2, options.openFolderLimit);
    }

    // Calls finish() once on every path. The home handle is closed here if its status is unusable;
    // otherwise push() takes it over.
    void run(std::chrono::nanoseconds start) {
        lastSnapshot_ = start;
        const std::optional<Handle> handle = folders_.open(home_);
        const auto st = handle ? folders_.status(*handle) : std::nullopt;
        if (!st || st->kind != EntryKind::folder) {
            if (handle)
                folders_.close(*handle);
            out_.finish();
            return;
        }
        homeDevice_ = st->device;
        mountPoints_ = mountPointsBelow(volumes_, home_);
        path_ = home_;
        push(*handle, *st);
        const bool cancelled = loop();
        // After a cancel the stack still holds open folders; after a full walk it is already
        // empty.
        for (Frame& f : frames_)
            close(f);
        frames_.clear();
        if (!cancelled)
            out_.yield(completeSnapshot());
        out_.finish();
    }

private:
    void close(Frame& f) {
        if (f.handle != kClosed)
            folders_.close(f.handle);
        f.handle = kClosed;
    }

    // Lists the folder open at `handle` whole and makes it the current one; takes the handle. A
    // listing that fails part way keeps what it listed.
    void push(Handle handle, const platform::EntryStatus& st) {
        Frame f;
        f.handle = handle;
        f.arenaBegin = arena_.size();
        f.entryBegin = f.next = entries_.size();
        folders_.list(handle, [this](std::string_view name, EntryKind kind) {
            entries_.push_back({arena_.size(), name.size(), kind});
            arena_.append(name);
            // The zero byte lets a name go to openBelow() and statusOf() straight from the arena;
            // nameLength leaves it out.
            arena_.push_back('\0');
        });
        f.entryEnd = entries_.size();
        // The caller has already set path_ to this folder. loop() cuts the buffer back to this
        // length before it adds the next name.
        f.pathLength = path_.size();
        f.device = st.device;
        f.inode = st.inode;
        frames_.push_back(f);
    }

    // Drops the folder's names and entries along with its frame. The reference f dies with
    // pop_back(), so that comes last.
    void pop() {
        Frame& f = frames_.back();
        close(f);
        arena_.resize(f.arenaBegin);
        entries_.resize(f.entryBegin);
        frames_.pop_back();
    }

    // Opens the current folder again from the nearest open one, a piece of path at a time, and
    // checks that it is still the folder that was listed.
    bool reopen() {
        const size_t top = frames_.size() - 1;
        size_t anchor = top;
        while (anchor > 0 && frames_[anchor].handle == kClosed)
            --anchor;
        if (frames_[anchor].handle == kClosed)
            return false;
        // With frames home, b, c and d, where only home and b are open, the anchor is b and the
        // rest is "c/d". The path buffer may still end in a deeper entry, so it is first cut to
        // the top folder's length.
        const std::string_view rest = std::string_view(path_)
                                          .substr(0, frames_[top].pathLength)
                                          .substr(frames_[anchor].pathLength + 1);
        Handle handle = frames_[anchor].handle;
        size_t at = 0;
        while (at < rest.size()) {
            // Keeps each opened path short: a piece is cut at the last slash within 3000 bytes,
            // and without such a slash the rest goes in one piece.
            size_t end = std::min(rest.size(), at + 3000);
            if (end < rest.size()) {
                const size_t slash = rest.rfind('/', end);
                end = (slash != std::string_view::npos && slash > at) ? slash : rest.size();
            }
            const std::string piece(rest.substr(at, end - at));
            const std::optional<Handle> next = folders_.openBelow(handle, piece.c_str());
            // Closes the folders opened on the way, each only after the next was opened through
            // it. The anchor's handle still belongs to its frame.
            if (handle != frames_[anchor].handle)
                folders_.close(handle);
            if (!next)
                return false;
            handle = *next;
            at = end + 1;
        }
        const auto st = folders_.status(handle);
        // The path may lead to a different folder by now, and the listed names would then be
        // looked up in the wrong place.
        if (!st || st->device != frames_[top].device || st->inode != frames_[top].inode) {
            folders_.close(handle);
            return false;
        }
        frames_[top].handle = handle;
        return true;
    }

    void enter(const char* name) {
        // path_ already names this entry. The test has to come before openBelow(), since even
        // opening a dead mount could block.
        if (!mountPoints_.empty() && mountPoints_.contains(path_))
            return;
        const size_t parent = frames_.size() - 1;
        const std::optional<Handle> handle = folders_.openBelow(frames_[parent].handle, name);
        if (!handle)
            return;
        const auto st = folders_.status(*handle);
        // Another file system below home (a share, a disk, a subvolume) is not walked.
        if (!st || st->device != homeDevice_) {
            folders_.close(*handle);
            return;
        }
        // The name points into the arena, which push() may move, so it must not be used from here
        // on.
        push(*handle, *st);
        // Past the limit, only the current folder stays open.
        if (parent + 2 > static_cast<size_t>(openLimit_))
            close(frames_[parent]);
    }

    // Returns true when the walk was cancelled.
    bool loop() {
        while (!frames_.empty()) {
            const size_t top = frames_.size() - 1;
            // Tested before reopen(), so a closed folder with nothing left is dropped without
            // being opened again.
            if (frames_[top].next == frames_[top].entryEnd) {
                pop();
                continue;
            }
            if (frames_[top].handle == kClosed && !reopen()) {
                // The folder is gone or was swapped: the rest of it is passed over.
                frames_[top].next = frames_[top].entryEnd;
                continue;
            }
            if (out_.isCancelled())
                return true;
            if (examined_ >= options_.entryLimit) {
                // One above the limit tells a walk cut short from one that just fitted: with a
                // limit of 1000, exactly 1000 entries report 1000 and any more report 1001.
                // Returning false still sends the complete snapshot, with what was gathered so
                // far.
                examined_ = options_.entryLimit + 1;
                return false;
            }
            const Entry e = entries_[frames_[top].next++];
            const char* name = arena_.data() + e.nameOffset;
            path_.resize(frames_[top].pathLength);
            path_ += '/';
            path_.append(name, e.nameLength);
            // Counted before the skip test, so skipped names and links use up the entry limit too.
            ++examined_;
            if (isSkipped(path_))
                continue;
            EntryKind kind = e.kind;
            platform::EntryStatus st;
            // Files need a status for size, links and identity, and unknown entries to learn their
            // kind. Entries listed as folders wait for enter(), which checks the mount points
            // first.
            if (kind == EntryKind::file || kind == EntryKind::unknown) {
                const auto read = folders_.statusOf(frames_[top].handle, name);
                if (!read)
                    continue;
                st = *read;
                kind = st.kind;
            }
            if (kind == EntryKind::link)
                continue;
            if (kind == EntryKind::folder) {
                enter(name);
                continue;
            }
            if (kind == EntryKind::file && st.size > 0)
                addFile(st);
            const auto now = clock_.monotonic();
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

    void addFile(const platform::EntryStatus& st) {
        // A file with several names is one file, like du counts it: its first name stands for it.
        if (st.links > 1 && !linkedFiles_.insert({st.device, st.inode}).second)
            return;
        const qint64 size = st.size;
        if (size >= kFoundFileFloor) {
            const QByteArray raw = QByteArray::fromStdString(path_);
            found_.push_back({QUrl::fromLocalFile(QFile::decodeName(raw)), size, raw});
        }
        totalSize_ += size;
        const std::string_view path(path_);
        // The first root that holds the file takes it, so no file lands in two buckets. Below the
        // root "/h/.cache", "/h/.cache/pip/a/b" counts towards "/h/.cache/pip", and a file lying
        // directly in the root gets a bucket of its own.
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

    // Moves the found files out, so it can be called only once, after the walk.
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
    platform::FolderReader& folders_;
    platform::MountedVolumes& volumes_;
    const platform::Clock& clock_;
    std::string home_;
    std::vector<std::string> roots_;
    int openLimit_ = kDefaultOpenFolderLimit;
    uint64_t homeDevice_ = 0;
    std::unordered_set<std::string> mountPoints_;

    std::vector<Frame> frames_;
    std::vector<Entry> entries_;
    std::string arena_;
    std::string path_;

    qint64 examined_ = 0;
    qint64 totalSize_ = 0;
    std::vector<FoundFile> found_;
    std::unordered_map<std::string, Bucket, SvHash, std::equal_to<>> buckets_;
    std::unordered_set<FileIdentity, FileIdentityHash> linkedFiles_;
    std::chrono::nanoseconds lastSnapshot_{0};
};

}  // namespace

// Each text starts with a slash and is appended to the home path as it stands. The first matching
// root wins, so a root nested in another would have to come before it.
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

// Both also stand in defaultCacheRoots() with the same spelling.
const QStringList& trashCacheRoots() {
    static const QStringList roots = {QStringLiteral("/.Trash"),
                                      QStringLiteral("/.local/share/Trash/files")};
    return roots;
}

// Walks on the calling thread and returns when done. Unusable options or an unusable home end the
// stream without a snapshot.
void scanHome(SnapshotContinuation& out, const WalkOptions& options) {
    if (!options.clock || !options.folders || !options.mounts || options.home.isEmpty()) {
        out.finish();
        return;
    }
    // Taken before the home is resolved, so that time counts towards the first progress interval.
    const auto start = options.clock->monotonic();
    const std::optional<std::string> home = usableFolder(*options.folders, options.home);
    if (!home) {
        out.finish();
        return;
    }
    Walk(out, options, *options.folders, *options.mounts, *home).run(start);
}

std::unique_ptr<SnapshotStream> startHomeWalk(WalkOptions options) {
    auto stream = std::make_unique<SnapshotStream>();
    std::shared_ptr<SnapshotContinuation> out = stream->continuation();
    try {
        // The thread is detached, so it owns what it needs: a share of the continuation and the
        // moved options, which the Walk refers to until it ends.
        std::thread([out, options = std::move(options)] {
            if (options.priority)
                options.priority->lowerCallingThread();
            scanHome(*out, options);
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started, so the stream is ended here, as nobody else would do it.
        out->finish();
    }
    return stream;
}

bool isSkipped(std::string_view path) {
    for (std::string_view prefix : kSkipPrefixes)
        if (path.starts_with(prefix))
            return true;
    // Trailing slashes go first, so "/h/node_modules/" is judged by "node_modules". Only the last
    // component is looked up: "/h/node_modules/x" does not match by name, and the walk never gets
    // there because it does not enter the folder above.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return skipNames().contains(name);
}

bool isSkipped(const QUrl& url) {
    // The encoded bytes are a temporary that lives until the call returns, which is as long as the
    // view is needed.
    return isSkipped(std::string_view(QFile::encodeName(url.toLocalFile())));
}

std::optional<QString> cacheBucketKey(const QString& path, const QString& homePath,
                                      const QStringList& roots) {
    // Follows the bucket rule of Walk::addFile() on decoded text: with the home "/h" and the root
    // "/.cache", "/h/.cache/pip/x" gives "/h/.cache/pip", "/h/.cache/" gives the root, and
    // "/h/.cache" itself gives nothing.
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
    // With the home "/h", "/h/.cache/pip" reads "~/.cache/pip".
    if (key.startsWith(homePath))
        return QLatin1Char('~') + key.mid(homePath.size());
    return key;
}

}  // namespace velnor::storage
