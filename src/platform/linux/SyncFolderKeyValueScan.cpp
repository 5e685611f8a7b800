#include "platform/linux/SyncFolderKeyValueScan.h"

#include <sys/inotify.h>

#include <QFile>
#include <cerrno>
#include <memory>

namespace velnor::platform::keyvaluefiles {

using syncfiles::Dir;
using syncfiles::FileStamp;
using syncfiles::ReadResult;

namespace {

// What the watches report: entries made, removed, renamed or written and closed, and the watched
// folder itself going away. Plain writes (IN_MODIFY) are left out: a replaced file shows as a
// rename, a file written in place as its close.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int addWatch(int fd, const QString& path, uint32_t mask) {
    return ::inotify_add_watch(fd, QFile::encodeName(path).constData(), mask);
}

// This device's file: read at the first reading, and again whenever another file than the one
// last read or written here is in its place.
void readOwnFileIn(const Dir& folder, const ScanRequest& q, ScanResult& r) {
    r.ownChecked = true;
    r.ownWasRead = q.readOwnFile;
    r.ownStamp = syncfiles::stampOf(folder, q.ownName);
    r.ownReread = !q.readOwnFile && r.ownStamp && r.ownStamp != q.ownKnown.stamp;
    if (!q.readOwnFile && !r.ownReread)
        return;
    r.own = readOwn(folder, q.ownName, q.device);
    if (r.own.stamp)
        r.ownStamp = r.own.stamp;
    // Kept aside before the next write replaces it.
    if (r.own.state == Own::Garbage)
        syncfiles::copyAside(folder, q.ownName, q.ownKnown.asideName,
                             SyncFolderKeyValueStore::kMaxFileBytes);
}

// The other devices' files among `names`, each read only when it changed since the last reading.
void readOtherFilesIn(const Dir& folder, const QStringList& names, const ScanRequest& q,
                      ScanResult& r) {
    for (const QString& file : names) {
        if (file == q.ownName)
            continue;
        // Only a name that is exactly the encoding of a device identifier is a device's file:
        // conflict copies and sync tools' temporaries are passed over.
        const std::optional<QString> id = syncfiles::decodeStem(file.chopped(kSuffix.size()));
        if (!id)
            continue;
        const std::optional<FileStamp> stamp = syncfiles::stampOf(folder, file);
        if (!stamp)
            continue;
        r.present << file;
        if (q.known.value(file) == *stamp)
            continue;
        ScanResult::Read read;
        read.stamp = *stamp;
        const ReadResult data =
            syncfiles::readFile(folder, file, SyncFolderKeyValueStore::kMaxFileBytes);
        if (data.status == ReadResult::Status::Ok) {
            DeviceFile parsed{*id, {}, data.stamp};
            if (parseEntries(data.data, *id, parsed.entries) == Parse::Ok)
                read.file = std::move(parsed);
        }
        r.read.insert(file, std::move(read));
    }
}

}  // namespace

ScanResult scanFolder(const ScanRequest& q) {
    ScanResult r;
    r.generation = q.generation;
    const QString& root = q.place.root;
    const Dir rootDir = openRoot(q.place);
    r.rootExists = rootDir.isOpen();
    if (!r.rootExists)
        return r;
    // Another folder at the root's path (a drive mounted over it, a folder renamed in its place):
    // the watches follow it.
    r.rootIdentity = rootDir.identity();
    const bool otherFolder = q.watchedRoot && r.rootIdentity != q.watchedRoot;
    if (q.watchFd >= 0 && (q.watchRoot || otherFolder))
        r.rootWatch = addWatch(q.watchFd, root, kWatchMask);
    r.rootSeenWhole = watcherSeesEveryChange(rootDir);
    r.accountStamps = syncfiles::accountStamps(rootDir);
    // An empty mount point before its drive arrives: watched, but not read.
    r.isSyncFolder = !q.place.mustShow || showsSyncFolder(rootDir);
    if (!r.isSyncFolder)
        return r;

    int error = 0;
    const Dir folder = rootDir.sub(kFolder, false, &error);
    r.folderExists = folder.isOpen();
    if (r.folderExists && q.watchFd >= 0 && (q.watchFolder || otherFolder))
        r.folderWatch =
            addWatch(q.watchFd, root + QLatin1Char('/') + kFolder, kWatchMask | IN_DONT_FOLLOW);
    if (!r.folderExists) {
        // A folder with no key-value files yet: ours is simply not there.
        if (error == ENOENT) {
            r.ownChecked = true;
            r.ownWasRead = q.readOwnFile;
            r.own.state = Own::Missing;
        }
        return r;
    }
    const std::optional<QStringList> names = syncfiles::listFiles(folder, kSuffix);
    if (!names)
        return r;
    r.listed = true;
    readOwnFileIn(folder, q, r);
    readOtherFilesIn(folder, *names, q, r);
    return r;
}

}  // namespace velnor::platform::keyvaluefiles

namespace velnor::platform {

using namespace keyvaluefiles;

void SyncFolderKeyValueStore::requestScan() {
    if (root_.isEmpty())
        return;
    if (scansInFlight_ > 0) {
        scanAgain_ = true;
        return;
    }
    workSent();
    ++scansInFlight_;
    // What the watcher reported so far is read by this scan.
    unscannedChange_ = false;
    ScanRequest request{
        .generation = generation_,
        .place = place(),
        .ownName = ownName_,
        .device = deviceID_,
        .known = {},
        .readOwnFile = !ownLoaded_,
        .ownKnown = ownFileKnown(),
        .watchFd = watchFd_,
        .watchedRoot = watchedRoot_,
        .watchRoot = rootWatch_ < 0,
        .watchFolder = folderWatch_ < 0,
    };
    for (auto it = others_.cbegin(); it != others_.cend(); ++it)
        request.known.insert(it.key(), it->stamp);
    auto result = std::make_shared<ScanResult>();
    worker_.run([result, request = std::move(request)] { *result = scanFolder(request); }, this,
                [this, result] {
                    --scansInFlight_;
                    workAnswered();
                    applyScan(*result);
                    if (scanAgain_ && scansInFlight_ == 0) {
                        scanAgain_ = false;
                        requestScan();
                    }
                });
}

void SyncFolderKeyValueStore::applyScan(const ScanResult& r) {
    if (r.generation != generation_) {
        dropWatchesOf(r);
        return;
    }
    // No folder to write into: the chosen one missing, or an empty mount point.
    folderAbsent_ = !r.rootExists || !r.isSyncFolder;
    const QSet<QString> ownFromElsewhere = takeOwnFile(r);
    const QHash<QString, QJsonValue> before = merged_;
    takeOtherFiles(r);
    merge();
    announce(before, ownFromElsewhere);
    rootSeenWhole_ = r.rootSeenWhole;
    updateWatches(r);
    if (ownDirty_ && !flushHandle_)
        flush();
    noteAccountFiles(r);
    // The folder has been read, this device's file with it.
    if (!loaded_ && ownLoaded_) {
        loaded_ = true;
        emit loaded();
    }
}

void SyncFolderKeyValueStore::dropWatchesOf(const ScanResult& r) {
    // Watches of a folder no longer in use.
    for (const int watch : {r.rootWatch, r.folderWatch}) {
        if (watch >= 0 && watch != rootWatch_ && watch != folderWatch_)
            ::inotify_rm_watch(watchFd_, watch);
    }
}

QSet<QString> SyncFolderKeyValueStore::takeOwnFile(const ScanResult& r) {
    if (r.ownWasRead)
        return takeFirstOwnReading(r.own);
    if (r.ownChecked && ownLoaded_ && r.ownStamp != ownStamp_)
        takeOwnFileFoundChanged(r);
    return {};
}

void SyncFolderKeyValueStore::takeOwnEntries(const OwnRead& own) {
    // What the file holds newer than memory is taken, and what memory holds newer (written here
    // meanwhile) goes into it. When the file already holds every entry (values offered again at
    // start, say), there is nothing to write, and nothing left for the next start either.
    ownStamp_ = own.stamp;
    mergeByStamp(own_, own.entries);
    ownDirty_ = own_ != own.entries;
    if (!ownDirty_)
        deleteUnwrittenFile();
}

QSet<QString> SyncFolderKeyValueStore::takeFirstOwnReading(const OwnRead& own) {
    // This device's entries that its file in a folder switched to holds newer than memory: another
    // install of this device wrote them there, and they are news like another device's.
    QSet<QString> ownFromElsewhere;
    switch (own.state) {
        case Own::Ok: {
            ownLoaded_ = true;
            const Entries before = own_;
            takeOwnEntries(own);
            if (generation_ > 0) {
                for (auto it = own_.cbegin(); it != own_.cend(); ++it) {
                    if (before.value(it.key()) != *it)
                        ownFromElsewhere.insert(it.key());
                }
            }
            break;
        }
        case Own::Garbage:
        case Own::Missing:
            ownLoaded_ = true;
            // A damaged file was kept aside by the reading: the next write replaces it unread.
            ownStamp_ = own.state == Own::Garbage ? own.stamp : std::nullopt;
            if (!own_.isEmpty())
                ownDirty_ = true;
            else
                deleteUnwrittenFile();
            break;
        case Own::Foreign:
        case Own::Failed:
            // Left alone: this device's entries stay in memory until the file can be taken.
            break;
    }
    return ownFromElsewhere;
}

void SyncFolderKeyValueStore::takeOwnFileFoundChanged(const ScanResult& r) {
    if (!r.ownReread) {
        // Our file is missing: it is written again from memory. (Found changed but not read
        // here, the write reads it first.)
        if (!own_.isEmpty())
            ownDirty_ = true;
        return;
    }
    switch (r.own.state) {
        case Own::Ok:
            // Another file in its place.
            takeOwnEntries(r.own);
            break;
        case Own::Garbage:
            // Kept aside by the reading; written again from memory.
            ownStamp_ = r.own.stamp;
            if (!own_.isEmpty())
                ownDirty_ = true;
            break;
        case Own::Missing:
            if (!own_.isEmpty())
                ownDirty_ = true;
            break;
        case Own::Foreign:
        case Own::Failed:
            // Not written over: read again as at the first reading, until it can be.
            ownLoaded_ = false;
            ownStamp_.reset();
            break;
    }
}

void SyncFolderKeyValueStore::takeOtherFiles(const ScanResult& r) {
    if (!r.listed) {
        if (needsFullView_) {
            // A folder just switched to that holds no key-value files yet.
            others_.clear();
            needsFullView_ = false;
        }
        return;
    }
    QHash<QString, DeviceFile> next;
    for (const QString& name : r.present) {
        const auto fresh = r.read.constFind(name);
        const auto known = others_.constFind(name);
        if (fresh == r.read.cend()) {
            if (known != others_.cend())
                next.insert(name, *known);
        } else if (fresh->file) {
            next.insert(name, *fresh->file);
        } else {
            // Caught half written, or unreadable for now: the last good reading stays.
            DeviceFile kept = known != others_.cend() ? *known : DeviceFile{};
            kept.stamp = fresh->stamp;
            next.insert(name, kept);
        }
    }
    others_ = std::move(next);
    needsFullView_ = false;
}

void SyncFolderKeyValueStore::noteAccountFiles(const ScanResult& r) {
    if (!accountKnown_ || r.accountStamps != accountStamps_) {
        accountKnown_ = true;
        accountStamps_ = r.accountStamps;
        emit accountFileChanged();
    }
}

void SyncFolderKeyValueStore::announce(const QHash<QString, QJsonValue>& before,
                                       const QSet<QString>& ownFromElsewhere) {
    // A value this device wrote is never another device's change, also when it is read back from
    // its own file at start: only the keys another device's write (or another install's, see
    // above) now decides are named as such. The keys this device's own entries now decide are
    // named apart, for those who keep a copy of a value to compare by time.
    const auto othersDecide = [&](const QString& key) {
        const auto w = winners_.constFind(key);
        return w == winners_.cend() || !w->thisDevice || ownFromElsewhere.contains(key);
    };
    QStringList external;
    QStringList toOwn;
    const auto changed = [&](const QString& key) { (othersDecide(key) ? external : toOwn) << key; };
    for (auto it = merged_.cbegin(); it != merged_.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend() || *old != *it)
            changed(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!merged_.contains(it.key()))
            changed(it.key());
    }
    if (!external.isEmpty()) {
        external.sort();
        emit changedExternally(external);
    }
    if (!toOwn.isEmpty()) {
        toOwn.sort();
        emit changedToOwnValues(toOwn);
    }
}

void SyncFolderKeyValueStore::merge() {
    QHash<QString, QList<DeviceWrite>> writes;
    const auto gather = [&](const Entries& entries, const QString& device) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            writes[it.key()].append(DeviceWrite{&*it, &device});
    };
    gather(own_, deviceID_);
    for (const DeviceFile& file : std::as_const(others_))
        gather(file.entries, file.deviceID);

    merged_.clear();
    winners_.clear();
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        const Decision decision = decide(*it);
        if (decision.value)
            merged_.insert(it.key(), *decision.value);
        winners_.insert(it.key(), WinningWrite{decision.modified, decision.device == &deviceID_});
    }
}

}  // namespace velnor::platform
