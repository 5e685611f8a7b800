#pragma once

// The home-folder walk: a pruned, iterative walk of the user's home folder that totals every
// file, collects the large ones and sums the files below the known cache folders. It runs off
// the main thread and reports through a snapshot stream (storage/SnapshotStream.h).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velnor::platform {
class Clock;
class FolderReader;
class MountedVolumes;
class ThreadPriority;
}  // namespace velnor::platform

namespace velnor::storage {

class SnapshotStream;

// A file of at least kFoundFileFloor bytes.
struct FoundFile {
    QUrl url;
    qint64 size = 0;
    // The path as the file system spelled it; the text of `url` may not encode back to it
    // (names need not be valid UTF-8).
    QByteArray rawPath;
    bool operator==(const FoundFile&) const = default;
};

// The files below one top-level item of a cache folder.
struct CacheBucketValue {
    QString display;  // the key with the home folder written as "~"
    qint64 size = 0;
    qint64 count = 0;
    // The bucket's path as the file system spelled it; empty when two different spellings read
    // as the same text (the text then names neither for sure).
    QByteArray rawPath;
    // The cache folder the bucket lies in, below the home folder ("/.cache", "/.Trash", ...).
    QString root;
    bool operator==(const CacheBucketValue&) const = default;
};

// One element of the stream: a progress count, or the complete result at the end.
struct ScanSnapshot {
    qint64 examined = 0;
    qint64 totalSize = 0;
    std::vector<FoundFile> found;                   // in the order met; empty while in progress
    QHash<QString, CacheBucketValue> cacheBuckets;  // by the bucket's path; empty in progress
    bool isComplete = false;
};

inline constexpr qint64 kFoundFileFloor = 5'000'000;
inline constexpr qint64 kDefaultEntryLimit = 1'500'000;
inline constexpr int kDefaultOpenFolderLimit = 64;

// The cache folders below the home folder, in the order they are tested.
const QStringList& defaultCacheRoots();
// The cache folders that are Trash cans: listed, never offered for clearing.
const QStringList& trashCacheRoots();

// The walk's producer side: where the walk puts its snapshots.
class SnapshotContinuation {
public:
    virtual ~SnapshotContinuation() = default;
    // True once the consumer has stopped reading; the walk ends at the next entry.
    virtual bool isCancelled() const = 0;
    virtual void yield(ScanSnapshot snapshot) = 0;
    // The end of the stream; nothing is yielded after it.
    virtual void finish() = 0;
};

// What a walk reads and where, all handed in by its caller (the app passes the user's home
// folder and this machine's readers). A walk missing its home folder, clock, folder reader or
// mount table walks nothing.
struct WalkOptions {
    // The folder to walk.
    QByteArray home;
    std::shared_ptr<const platform::Clock> clock;
    // The folders walked and the mount table that tells where other file systems lie.
    std::shared_ptr<platform::FolderReader> folders;
    std::shared_ptr<platform::MountedVolumes> mounts;
    // Lowers the walk's own thread (startHomeWalk); null: the thread keeps its priority.
    std::shared_ptr<platform::ThreadPriority> priority;
    qint64 entryLimit = kDefaultEntryLimit;
    // Folders held open at once; a folder deeper than this is read whole and reopened when
    // needed, so depth never exhausts descriptors.
    int openFolderLimit = kDefaultOpenFolderLimit;
    QStringList cacheRoots = defaultCacheRoots();
};

// The walk itself: yields progress snapshots at most every 0.4 s, then one complete snapshot, then
// finishes. It walks the home folder with every link resolved, never leaves its file system and
// never follows a link; a file with several names counts once, at the first name met. Without a
// usable home folder (none, not a folder, or "/") or without its readers it finishes with no
// snapshot. Blocking; call it off the main thread.
void scanHome(SnapshotContinuation& out, const WalkOptions& options);

// Starts the walk on a thread of its own, lowered through `options.priority`, and returns the
// stream that reads it on the calling thread. The caller never waits for the thread.
std::unique_ptr<SnapshotStream> startHomeWalk(WalkOptions options);

// The pruning test: the path begins with one of the system prefixes (plain text, no folder
// boundary), or its last component is one of the regenerable folder names (exact,
// case-sensitive).
bool isSkipped(std::string_view path);
bool isSkipped(const QUrl& url);

// The bucket a file belongs to: the cache root (home + root text, followed by "/") and the first
// non-empty component after it; nullopt outside every root.
std::optional<QString> cacheBucketKey(const QString& path, const QString& homePath,
                                      const QStringList& roots = defaultCacheRoots());
// The key's text as shown: "~" in place of the home path where it begins with it.
QString bucketDisplay(const QString& key, const QString& homePath);

}  // namespace velnor::storage
