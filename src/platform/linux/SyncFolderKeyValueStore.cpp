#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/InotifyEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "platform/StalledRead.h"
#include "platform/linux/SyncFolderKeyValueFiles.h"

namespace velnor::platform {

using syncfiles::Dir;
using syncfiles::FileStamp;
using syncfiles::ReadResult;
using namespace keyvaluefiles;

namespace {

void warn(const QString& line) {
    qWarning().noquote() << QStringLiteral("velnor: ") + line;
}

// What the watches report: entries made, removed, renamed or written and closed, and the watched
// folder itself going away. Plain writes (IN_MODIFY) are left out: a replaced file shows as a
// rename, a file written in place as its close.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

struct SyncFolderKeyValueStore::ScanResult {
    quint64 generation = 0;
    bool rootExists = false;
    // Watches set up by the scan (naming a folder may block on a mount that stopped answering,
    // so it is done on the worker); -1 when not asked for or not made.
    int rootWatch = -1;
    int folderWatch = -1;
    bool rootSeenWhole = false;  // the watcher sees every change there
    bool folderExists = false;
    bool listed = false;
    std::optional<syncfiles::FolderIdentity> rootIdentity;
    bool ownWasRead = false;
    bool ownReread = false;   // the own file was read again: another than the one known was there
    bool ownChecked = false;  // ownStamp tells whether the own file is there
    OwnRead own;
    std::optional<FileStamp> ownStamp;
    struct Read {
        std::optional<DeviceFile> file;  // nothing: unreadable this time
        FileStamp stamp;
    };
    QStringList present;  // other devices' files, by name
    QHash<QString, Read> read;
    syncfiles::AccountStamps accountStamps;
};

SyncFolderKeyValueStore::SyncFolderKeyValueStore(const QString& root, const QString& deviceID,
                                                 Clock& clock, Scheduler& scheduler, Worker& worker,
                                                 const QString& unwrittenFile, QObject* parent)
    : KeyValueStore(parent),
      root_(root.isEmpty() ? QString() : QDir::cleanPath(root)),
      deviceID_(deviceID),
      ownName_(encodeFileName(deviceID) + kSuffix),
      clock_(clock),
      scheduler_(scheduler),
      worker_(worker),
      loaded_(root_.isEmpty()),
      unwrittenFile_(unwrittenFile) {
    takeUnwritten();
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ >= 0) {
        watchNotifier_ = std::make_unique<QSocketNotifier>(watchFd_, QSocketNotifier::Read, this);
        connect(watchNotifier_.get(), &QSocketNotifier::activated, this,
                [this] { readWatchEvents(); });
    }
    needsFullView_ = true;
    requestScan();
    scheduleRescan(kRescanInterval);
}

SyncFolderKeyValueStore::~SyncFolderKeyValueStore() {
    watchNotifier_.reset();
    if (watchFd_ >= 0)
        ::close(watchFd_);
    if (rescanHandle_)
        scheduler_.cancel(rescanHandle_);
    if (flushHandle_)
        scheduler_.cancel(flushHandle_);
    if (root_.isEmpty() || !ownDirty_)
        return;
    // Kept on the local disk first: a folder that answers slowly, or not at all, may take the
    // last write after the quit or never, and the next start writes it then.
    keepUnwritten();
    // A folder that has kept earlier work waiting past the patience for a stalled read is not
    // waited for again: the write is handed over, and quitting goes on.
    const bool stalled = flushesInFlight_ + scansInFlight_ > 0 &&
                         clock_.monotonic() - waitingSince_ > kStalledReadPatience;
    // The last write goes out before quitting, unless the folder does not answer in time.
    auto written = std::make_shared<QSemaphore>();
    QStringList unwritten = unwrittenAsideTaken_;
    if (unwrittenKept_)
        unwritten.prepend(unwrittenFile_);
    worker_.run(
        [written, root = root_, create = root_ == defaultFolder(), name = ownName_,
         device = deviceID_, entries = own_, known = ownFileKnown(), unwritten] {
            if (writeOwn(root, create, name, device, entries, known).error == 0) {
                for (const QString& file : unwritten)
                    QFile::remove(file);
            }
            written->release();
        },
        this, [] {});
    if (!stalled)
        written->tryAcquire(1, int(kFinalFlushWait.count()));
}

void SyncFolderKeyValueStore::workSent() {
    if (flushesInFlight_ + scansInFlight_ == 0)
        waitingSince_ = clock_.monotonic();
}

void SyncFolderKeyValueStore::workAnswered() {
    // The worker answers: what still waits is measured from now.
    waitingSince_ = clock_.monotonic();
}

QString SyncFolderKeyValueStore::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/cloud");
}

QString SyncFolderKeyValueStore::defaultUnwrittenFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/unwritten-shared-entries.json");
}

void SyncFolderKeyValueStore::takeUnwritten() {
    if (unwrittenFile_.isEmpty() || root_.isEmpty())
        return;
    // Copies an earlier quit kept aside because they could not be read then are taken as the file
    // itself is, oldest first: by time, so neither loses to the other.
    bool taken = false;
    for (const QString& copy : unwrittenAsideCopies(unwrittenFile_)) {
        if (takeUnwrittenFile(copy, true)) {
            unwrittenAsideTaken_ << copy;
            taken = true;
        }
    }
    if (takeUnwrittenFile(unwrittenFile_, false)) {
        unwrittenKept_ = true;
        taken = true;
    }
    if (!taken)
        return;
    // Written by this device before a quit: they are this device's entries, with their times,
    // and go to the folder with the next write.
    ownDirty_ = !own_.isEmpty();
    ++ownVersion_;
    merge();
}

bool SyncFolderKeyValueStore::takeUnwrittenFile(const QString& path, bool keptAside) {
    using State = UnwrittenRead::State;
    const UnwrittenRead read = readUnwritten(path, deviceID_);
    switch (read.state) {
        case State::Missing:
            return false;
        case State::Unreadable:
            // Perhaps readable at the next start (its mode or the disk put right): left in place,
            // and (the file itself) kept aside before a quit here writes its own.
            if (!keptAside)
                unwrittenUnread_ = true;
            warn(QStringLiteral("the shared entries a quit left unwritten in %1 cannot be read; "
                                "the file is left for the next start")
                     .arg(path));
            return false;
        case State::Damaged:
            // A copy kept aside stays as it is: it was said when it was put there.
            if (!keptAside)
                setUnwrittenAside(QStringLiteral("cannot be used"));
            return false;
        case State::Ok:
            break;
    }
    // Meant for another folder (the setting changed, or a reset chose the default one): those
    // entries stay behind, as a switch that leaves them does.
    if (QDir::cleanPath(read.unwritten.root) != root_) {
        QFile::remove(path);
        warn(
            QStringLiteral("the shared entries a quit left unwritten in %1 were meant for the sync "
                           "folder %2, not %3; they are dropped")
                .arg(path, read.unwritten.root, root_));
        return false;
    }
    if (read.skipped > 0) {
        warn(QStringLiteral("%1 of the shared entries a quit left unwritten in %2 cannot be used "
                            "(a damaged time or no value); they are dropped")
                 .arg(read.skipped)
                 .arg(path));
    }
    mergeByStamp(own_, read.unwritten.entries);
    return true;
}

void SyncFolderKeyValueStore::setUnwrittenAside(const QString& why) {
    const QString aside = moveUnwrittenAside(unwrittenFile_, clock_.now().toMSecsSinceEpoch());
    if (aside.isEmpty()) {
        warn(QStringLiteral("the shared entries a quit left unwritten in %1 %2, and the file "
                            "cannot be moved aside")
                 .arg(unwrittenFile_, why));
        return;
    }
    warn(QStringLiteral("the shared entries a quit left unwritten in %1 %2; the file is kept as %3")
             .arg(unwrittenFile_, why, aside));
}

void SyncFolderKeyValueStore::keepUnwritten() {
    if (unwrittenFile_.isEmpty())
        return;
    // What this start could not read is never written over.
    if (unwrittenUnread_) {
        setUnwrittenAside(QStringLiteral("could not be read at the start"));
        unwrittenUnread_ = false;
    }
    unwrittenKept_ = writeUnwritten(unwrittenFile_, deviceID_, Unwritten{root_, own_});
    // The copies taken back at the start are in it now.
    if (unwrittenKept_) {
        for (const QString& copy : std::as_const(unwrittenAsideTaken_))
            QFile::remove(copy);
        unwrittenAsideTaken_.clear();
    }
}

void SyncFolderKeyValueStore::deleteUnwrittenFile() {
    // The folder holds every entry: nothing is left for the next start.
    for (const QString& copy : std::as_const(unwrittenAsideTaken_))
        QFile::remove(copy);
    unwrittenAsideTaken_.clear();
    if (!unwrittenKept_)
        return;
    QFile::remove(unwrittenFile_);
    unwrittenKept_ = false;
}

OwnFileKnown SyncFolderKeyValueStore::ownFileKnown() const {
    return OwnFileKnown{ownLoaded_, ownStamp_,
                        ownName_ + QStringLiteral(".unreadable-") +
                            QString::number(clock_.now().toMSecsSinceEpoch())};
}

void SyncFolderKeyValueStore::takeFromOwnFile(const Entries& entries) {
    const Entries before = own_;
    mergeByStamp(own_, entries);
    if (own_ == before)
        return;
    const QHash<QString, QJsonValue> view = merged_;
    merge();
    announce(view);
}

QString SyncFolderKeyValueStore::ownFilePath() const {
    return root_ + QLatin1Char('/') + kFolder + QLatin1Char('/') + ownName_;
}

QJsonValue SyncFolderKeyValueStore::value(const QString& key) const {
    const auto it = merged_.constFind(key);
    return it == merged_.cend() ? QJsonValue(QJsonValue::Undefined) : *it;
}

std::optional<qint64> SyncFolderKeyValueStore::modifiedAt(const QString& key) const {
    const auto it = winners_.constFind(key);
    if (it == winners_.cend())
        return std::nullopt;
    return it->modified;
}

QStringList SyncFolderKeyValueStore::keys() const {
    QStringList out = merged_.keys();
    out.sort();
    return out;
}

void SyncFolderKeyValueStore::setValue(const QString& key, const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        remove(key);
        return;
    }
    write(key, value, false);
}

void SyncFolderKeyValueStore::remove(const QString& key) {
    write(key, QJsonValue(QJsonValue::Undefined), true);
}

void SyncFolderKeyValueStore::write(const QString& key, const QJsonValue& value, bool removed) {
    // A write is newer than every write of the key this device has seen, even when another
    // device's clock runs ahead; otherwise the local choice would lose at once to an older one.
    // Every time held is an entry time, so the sum cannot overflow; the stamp stays one that
    // readers take (after a write at the latest time, the device name settles the tie).
    qint64 stamp = clock_.now().toMSecsSinceEpoch();
    if (const auto it = own_.constFind(key); it != own_.cend())
        stamp = std::max(stamp, it->modified + 1);
    for (const DeviceFile& file : std::as_const(others_)) {
        if (const auto it = file.entries.constFind(key); it != file.entries.cend())
            stamp = std::max(stamp, it->modified + 1);
    }
    stamp = std::clamp<qint64>(stamp, 0, kLatestEntryTime);
    putOwn(key, Entry{removed ? QJsonValue(QJsonValue::Undefined) : value, stamp, removed});
}

void SyncFolderKeyValueStore::offerValue(const QString& key, const QJsonValue& value,
                                         qint64 modifiedAt) {
    if (value.isUndefined() || value.isNull())
        return;
    // A time that is none (damaged where it was kept) is the oldest: every write wins over it.
    if (!isEntryTime(modifiedAt))
        modifiedAt = 0;
    // This device's own later write of the key stays; another device's later one wins the merge.
    if (const auto it = own_.constFind(key); it != own_.cend() && it->modified >= modifiedAt)
        return;
    putOwn(key, Entry{value, modifiedAt, false});
}

void SyncFolderKeyValueStore::putOwn(const QString& key, const Entry& entry) {
    own_.insert(key, entry);
    merge();
    ++ownVersion_;
    ownDirty_ = true;
    scheduleFlush(kFlushDelay);
}

bool SyncFolderKeyValueStore::synchronize() {
    if (flushHandle_) {
        scheduler_.cancel(flushHandle_);
        flushHandle_ = 0;
    }
    flush();
    // The folder is read again only when something may have changed since the last reading:
    // the watcher reported another device's file (reports not yet delivered are taken now), or
    // the watcher does not cover the folder (not watched yet, or a network or FUSE file system
    // where other machines' writes give no events). Otherwise the merged view is current.
    readWatchEvents();
    if (unscannedChange_ || !watcherCoversFolder())
        scheduleRescan(std::chrono::milliseconds(0));
    return true;
}

bool SyncFolderKeyValueStore::watcherCoversFolder() const {
    return rootSeenWhole_ && watchFd_ >= 0 && rootWatch_ >= 0 && folderWatch_ >= 0;
}

void SyncFolderKeyValueStore::scheduleFlush(std::chrono::milliseconds delay) {
    if (flushHandle_)
        scheduler_.cancel(flushHandle_);
    flushHandle_ = scheduler_.after(delay, this, [this] {
        flushHandle_ = 0;
        flush();
    });
}

void SyncFolderKeyValueStore::flush() {
    if (root_.isEmpty() || !ownLoaded_ || !ownDirty_)
        return;
    // One write at a time; a write asked for meanwhile follows it with the entries of then.
    if (flushesInFlight_ > 0) {
        flushAgain_ = true;
        return;
    }
    workSent();
    ++flushesInFlight_;
    // The watcher's reports of this write are read with its answer, not one wake each.
    if (watchNotifier_)
        watchNotifier_->setEnabled(false);
    auto result = std::make_shared<FlushResult>();
    worker_.run(
        [result, root = root_, create = root_ == defaultFolder(), name = ownName_,
         device = deviceID_, entries = own_, known = ownFileKnown()] {
            *result = writeOwn(root, create, name, device, entries, known);
        },
        this,
        [this, result, generation = generation_, version = ownVersion_, path = ownFilePath()] {
            --flushesInFlight_;
            workAnswered();
            readWatchEvents(WatchRead::AfterOwnWrite);
            if (watchNotifier_)
                watchNotifier_->setEnabled(true);
            if (result->error == 0)
                emit ownFileWritten(path);
            if (generation != generation_) {
                flushAgain_ = false;
                flush();
                return;
            }
            // Another file than the one known was in place: what it held newer is kept (it is in
            // the file written now too).
            if (result->found)
                takeFromOwnFile(*result->found);
            // One that cannot be read now is not written over: it is read again as at the first
            // reading, and written once it has been.
            if (result->refused) {
                ownLoaded_ = false;
                ownStamp_.reset();
            }
            // A failed write leaves the entries marked unwritten: the next rescan tries again.
            if (result->error == 0) {
                ownStamp_ = result->stamp;
                if (version == ownVersion_) {
                    ownDirty_ = false;
                    deleteUnwrittenFile();
                }
            }
            if (flushAgain_) {
                flushAgain_ = false;
                flush();
            }
        });
}

void SyncFolderKeyValueStore::writeLastToOldFolder() {
    // A write is under way, and what it left out would otherwise follow it into the new folder
    // only: the entries of now go to the old folder right behind it.
    if (root_.isEmpty() || !ownLoaded_ || !ownDirty_)
        return;
    ++flushesInFlight_;
    auto result = std::make_shared<FlushResult>();
    worker_.run(
        [result, root = root_, create = root_ == defaultFolder(), name = ownName_,
         device = deviceID_, entries = own_, known = ownFileKnown()] {
            *result = writeOwn(root, create, name, device, entries, known);
        },
        this,
        [this, result, path = ownFilePath()] {
            --flushesInFlight_;
            if (result->error == 0)
                emit ownFileWritten(path);
            if (flushAgain_) {
                flushAgain_ = false;
                flush();
            }
        });
}

void SyncFolderKeyValueStore::leaveEntriesBehind() {
    carryOwn_ = false;
}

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
    QHash<QString, FileStamp> known;
    for (auto it = others_.cbegin(); it != others_.cend(); ++it)
        known.insert(it.key(), it->stamp);
    auto result = std::make_shared<ScanResult>();
    result->generation = generation_;
    worker_.run(
        [result, root = root_, create = root_ == defaultFolder(), name = ownName_,
         device = deviceID_, known = std::move(known), readOwnFile = !ownLoaded_,
         ownKnown = ownFileKnown(), watchFd = watchFd_, watchedRoot = watchedRoot_,
         watchRoot = rootWatch_ < 0, watchFolder = folderWatch_ < 0] {
            ScanResult& r = *result;
            const Dir rootDir = openRoot(root, create);
            r.rootExists = rootDir.isOpen();
            if (!r.rootExists)
                return;
            // Another folder at the root's path (a drive mounted over it, a folder renamed in its
            // place): the watches follow it.
            r.rootIdentity = rootDir.identity();
            const bool otherFolder = watchedRoot && r.rootIdentity != watchedRoot;
            if (watchFd >= 0 && (watchRoot || otherFolder))
                r.rootWatch =
                    ::inotify_add_watch(watchFd, QFile::encodeName(root).constData(), kWatchMask);
            r.rootSeenWhole = watcherSeesEveryChange(rootDir);
            r.accountStamps = syncfiles::accountStamps(rootDir);
            int error = 0;
            const Dir folder = rootDir.sub(kFolder, false, &error);
            r.folderExists = folder.isOpen();
            if (r.folderExists && watchFd >= 0 && (watchFolder || otherFolder))
                r.folderWatch = ::inotify_add_watch(
                    watchFd, QFile::encodeName(root + QLatin1Char('/') + kFolder).constData(),
                    kWatchMask | IN_DONT_FOLLOW);
            if (!r.folderExists) {
                // A folder with no key-value files yet: ours is simply not there.
                if (error == ENOENT) {
                    r.ownChecked = true;
                    r.ownWasRead = readOwnFile;
                    r.own.state = Own::Missing;
                }
                return;
            }
            const std::optional<QStringList> names = syncfiles::listFiles(folder, kSuffix);
            if (!names)
                return;
            r.listed = true;
            r.ownChecked = true;
            r.ownWasRead = readOwnFile;
            r.ownStamp = syncfiles::stampOf(folder, name);
            // Read at the first reading, and again whenever another file than the one last read or
            // written here is in its place.
            r.ownReread = !readOwnFile && r.ownStamp && r.ownStamp != ownKnown.stamp;
            if (readOwnFile || r.ownReread) {
                r.own = readOwn(folder, name, device);
                if (r.own.stamp)
                    r.ownStamp = r.own.stamp;
                // Kept aside before the next write replaces it.
                if (r.own.state == Own::Garbage)
                    syncfiles::copyAside(folder, name, ownKnown.asideName, kMaxFileBytes);
            }
            for (const QString& file : *names) {
                if (file == name)
                    continue;
                // Only a name that is exactly the encoding of a device identifier is a device's
                // file: conflict copies and sync tools' temporaries are passed over.
                const std::optional<QString> id =
                    syncfiles::decodeStem(file.chopped(kSuffix.size()));
                if (!id)
                    continue;
                const std::optional<FileStamp> stamp = syncfiles::stampOf(folder, file);
                if (!stamp)
                    continue;
                r.present << file;
                if (known.value(file) == *stamp)
                    continue;
                ScanResult::Read read;
                read.stamp = *stamp;
                const ReadResult data = syncfiles::readFile(folder, file, kMaxFileBytes);
                if (data.status == ReadResult::Status::Ok) {
                    DeviceFile parsed{*id, {}, data.stamp};
                    if (parseEntries(data.data, *id, parsed.entries) == Parse::Ok)
                        read.file = std::move(parsed);
                }
                r.read.insert(file, std::move(read));
            }
        },
        this,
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
        // Watches of a folder no longer in use.
        for (const int watch : {r.rootWatch, r.folderWatch}) {
            if (watch >= 0 && watch != rootWatch_ && watch != folderWatch_)
                ::inotify_rm_watch(watchFd_, watch);
        }
        return;
    }
    // This device's entries that its file in a folder switched to holds newer than memory: another
    // install of this device wrote them there, and they are news like another device's.
    QSet<QString> ownFromElsewhere;
    if (r.ownWasRead) {
        switch (r.own.state) {
            case Own::Ok: {
                ownLoaded_ = true;
                ownStamp_ = r.own.stamp;
                const Entries before = own_;
                mergeByStamp(own_, r.own.entries);
                // Nothing was ever written from here before this reading: when the file already
                // holds every entry (values offered again at start, say), there is nothing to
                // write, and nothing left for the next start either.
                ownDirty_ = own_ != r.own.entries;
                if (!ownDirty_)
                    deleteUnwrittenFile();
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
                // A damaged file was kept aside above: the next write replaces it unread.
                ownStamp_ = r.own.state == Own::Garbage ? r.own.stamp : std::nullopt;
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
    } else if (r.ownChecked && ownLoaded_ && r.ownStamp != ownStamp_) {
        if (!r.ownReread) {
            // Our file is missing: it is written again from memory. (Found changed but not read
            // here, the write reads it first.)
            if (!own_.isEmpty())
                ownDirty_ = true;
        } else {
            switch (r.own.state) {
                case Own::Ok:
                    // Another file in its place: what it holds newer than memory is taken, and
                    // what memory holds newer (written here meanwhile) goes into it.
                    ownStamp_ = r.own.stamp;
                    mergeByStamp(own_, r.own.entries);
                    ownDirty_ = own_ != r.own.entries;
                    if (!ownDirty_)
                        deleteUnwrittenFile();
                    break;
                case Own::Garbage:
                    // Kept aside above; written again from memory.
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
    }

    const QHash<QString, QJsonValue> before = merged_;
    if (r.listed) {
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
    } else if (needsFullView_) {
        // A folder just switched to that holds no key-value files yet.
        others_.clear();
        needsFullView_ = false;
    }
    merge();
    announce(before, ownFromElsewhere);
    rootSeenWhole_ = r.rootSeenWhole;
    updateWatches(r);
    if (ownDirty_ && !flushHandle_)
        flush();
    if (!accountKnown_ || r.accountStamps != accountStamps_) {
        accountKnown_ = true;
        accountStamps_ = r.accountStamps;
        emit accountFileChanged();
    }
    // The folder has been read, this device's file with it.
    if (!loaded_ && ownLoaded_) {
        loaded_ = true;
        emit loaded();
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
    // The newest write of each key found so far, and whose it is.
    struct Candidate {
        const Entry* entry;
        const QString* device;
    };
    QHash<QString, Candidate> newest;
    auto consider = [&](const Entries& entries, const QString& device) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            auto c = newest.find(it.key());
            if (c == newest.end()) {
                newest.insert(it.key(), Candidate{&*it, &device});
                continue;
            }
            // Newest write wins; equal times are settled by the device name, the same way on
            // every device.
            const bool newer = it->modified > c->entry->modified ||
                               (it->modified == c->entry->modified && device > *c->device);
            if (newer)
                *c = Candidate{&*it, &device};
        }
    };
    consider(own_, deviceID_);
    for (const DeviceFile& file : others_)
        consider(file.entries, file.deviceID);

    merged_.clear();
    winners_.clear();
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        if (!it->entry->removed)
            merged_.insert(it.key(), it->entry->value);
        winners_.insert(it.key(), WinningWrite{it->entry->modified, it->device == &deviceID_});
    }
}

void SyncFolderKeyValueStore::rescanNow() {
    requestScan();
}

void SyncFolderKeyValueStore::setRoot(const QString& root) {
    const QString next = root.isEmpty() ? QString() : QDir::cleanPath(root);
    if (next == root_)
        return;
    // The last entries go to the old folder first (the worker keeps this order).
    if (flushHandle_) {
        scheduler_.cancel(flushHandle_);
        flushHandle_ = 0;
    }
    if (flushesInFlight_ > 0)
        writeLastToOldFolder();
    else
        flush();
    clearWatches();
    unscannedChange_ = true;
    root_ = next;
    accountKnown_ = false;
    accountStamps_.clear();
    ++generation_;
    ownLoaded_ = false;
    loaded_ = false;
    ownStamp_.reset();
    if (!carryOwn_) {
        // Left behind: the new folder starts with what this device's file there holds, and what a
        // quit kept unwritten is not brought back either.
        own_.clear();
        deleteUnwrittenFile();
        ++ownVersion_;
        carryOwn_ = true;
    }
    ownDirty_ = !own_.isEmpty();
    flushAgain_ = false;
    // The other devices' entries of the old folder stay there.
    others_.clear();
    needsFullView_ = true;
    if (root_.isEmpty()) {
        const QHash<QString, QJsonValue> before = merged_;
        merge();
        announce(before);
        loaded_ = true;
        emit loaded();
        return;
    }
    requestScan();
}

void SyncFolderKeyValueStore::updateWatches(const ScanResult& r) {
    // Watches of the folder the path named before are let go for those of the one it names now.
    if (watchedRoot_ && r.rootIdentity && r.rootIdentity != watchedRoot_) {
        for (auto [watch, fresh] :
             {std::pair{&rootWatch_, r.rootWatch}, std::pair{&folderWatch_, r.folderWatch}}) {
            if (*watch >= 0 && *watch != fresh && watchFd_ >= 0)
                ::inotify_rm_watch(watchFd_, *watch);
            *watch = -1;
        }
    }
    if (r.rootWatch >= 0 && rootWatch_ < 0) {
        rootWatch_ = r.rootWatch;
        watchedRoot_ = r.rootIdentity;
    }
    if (r.folderWatch >= 0 && folderWatch_ < 0)
        folderWatch_ = r.folderWatch;
}

void SyncFolderKeyValueStore::clearWatches() {
    for (int* wd : {&rootWatch_, &folderWatch_}) {
        if (*wd >= 0 && watchFd_ >= 0)
            ::inotify_rm_watch(watchFd_, *wd);
        *wd = -1;
    }
    watchedRoot_.reset();
}

void SyncFolderKeyValueStore::readWatchEvents(WatchRead when) {
    // Only what can change the merged view or the account asks for a rescan: another device's
    // file, the account file, the key-value folder appearing or going. This device's own
    // replacements of its file and every temporary (names starting with ".") are passed over.
    // Right after a flush, every report on this device's file is that flush's own.
    if (watchFd_ < 0)
        return;
    bool wanted = false;
    readInotifyEvents(watchFd_, [&](const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            wanted = true;
            return;
        }
        const bool inRoot = event.wd == rootWatch_;
        const bool inFolder = event.wd == folderWatch_;
        if (!inRoot && !inFolder)
            return;
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            // The folder went (or moved elsewhere): watched again once a rescan finds it.
            if (event.mask & IN_MOVE_SELF)
                ::inotify_rm_watch(watchFd_, event.wd);
            (inRoot ? rootWatch_ : folderWatch_) = -1;
            wanted = true;
            return;
        }
        if (event.len == 0)
            return;
        const QString name = QFile::decodeName(event.name);
        if (inRoot) {
            wanted = wanted || name == kFolder || name == syncfiles::kAccountFileName ||
                     syncfiles::isAccountConflictCopy(name);
        } else if (name == ownName_) {
            // Renamed over by this device's own flush: nothing new. Removed, moved away or
            // written in place by someone else: it is written again after the rescan.
            wanted =
                wanted || (when != WatchRead::AfterOwnWrite && (event.mask & IN_MOVED_TO) == 0);
        } else if (name.endsWith(kSuffix) && !name.startsWith(QLatin1Char('.'))) {
            wanted = wanted || syncfiles::decodeStem(name.chopped(kSuffix.size())).has_value();
        }
    });
    if (wanted) {
        unscannedChange_ = true;
        scheduleRescan(kSettleDelay);
    }
}

void SyncFolderKeyValueStore::scheduleRescan(std::chrono::milliseconds delay) {
    const auto due = clock_.monotonic() + delay;
    if (rescanHandle_) {
        if (rescanDue_ <= due)
            return;
        scheduler_.cancel(rescanHandle_);
    }
    rescanDue_ = due;
    rescanHandle_ = scheduler_.after(delay, this, [this] {
        rescanHandle_ = 0;
        requestScan();
        scheduleRescan(kRescanInterval);
    });
}

}  // namespace velnor::platform
