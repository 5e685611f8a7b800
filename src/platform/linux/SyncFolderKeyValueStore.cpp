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
    bool ownWasRead = false;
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
    worker_.run(
        [written, root = root_, create = root_ == defaultFolder(), name = ownName_,
         device = deviceID_, entries = own_, merge = !ownLoaded_,
         unwritten = unwrittenKept_ ? unwrittenFile_ : QString()] {
            if (writeOwn(root, create, name, device, entries, merge).error == 0 &&
                !unwritten.isEmpty())
                QFile::remove(unwritten);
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
    using State = UnwrittenRead::State;
    const UnwrittenRead read = readUnwritten(unwrittenFile_, deviceID_);
    switch (read.state) {
        case State::Missing:
            return;
        case State::Unreadable:
            // Perhaps readable at the next start (its mode or the disk put right): left in place,
            // and kept aside before a quit here writes its own.
            unwrittenUnread_ = true;
            warn(QStringLiteral("the shared entries a quit left unwritten in %1 cannot be read; "
                                "the file is left for the next start")
                     .arg(unwrittenFile_));
            return;
        case State::Damaged:
            setUnwrittenAside(QStringLiteral("cannot be used"));
            return;
        case State::Ok:
            break;
    }
    // Meant for another folder (the setting changed, or a reset chose the default one): those
    // entries stay behind, as a switch that leaves them does.
    if (QDir::cleanPath(read.unwritten.root) != root_) {
        QFile::remove(unwrittenFile_);
        warn(
            QStringLiteral("the shared entries a quit left unwritten in %1 were meant for the sync "
                           "folder %2, not %3; they are dropped")
                .arg(unwrittenFile_, read.unwritten.root, root_));
        return;
    }
    // Written by this device before the quit: they are this device's entries, with their times,
    // and go to the folder with the next write.
    mergeByStamp(own_, read.unwritten.entries);
    unwrittenKept_ = true;
    ownDirty_ = !own_.isEmpty();
    ++ownVersion_;
    merge();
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
}

void SyncFolderKeyValueStore::deleteUnwrittenFile() {
    // The folder holds every entry: nothing is left for the next start.
    if (!unwrittenKept_)
        return;
    QFile::remove(unwrittenFile_);
    unwrittenKept_ = false;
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
         device = deviceID_,
         entries = own_] { *result = writeOwn(root, create, name, device, entries, false); },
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
         device = deviceID_,
         entries = own_] { *result = writeOwn(root, create, name, device, entries, false); },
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
         asideName = ownName_ + QStringLiteral(".unreadable-") +
                     QString::number(clock_.now().toMSecsSinceEpoch()),
         watchFd = watchFd_, watchRoot = rootWatch_ < 0, watchFolder = folderWatch_ < 0] {
            ScanResult& r = *result;
            const Dir rootDir = openRoot(root, create);
            r.rootExists = rootDir.isOpen();
            if (!r.rootExists)
                return;
            if (watchFd >= 0 && watchRoot)
                r.rootWatch =
                    ::inotify_add_watch(watchFd, QFile::encodeName(root).constData(), kWatchMask);
            r.rootSeenWhole = watcherSeesEveryChange(rootDir);
            r.accountStamps = syncfiles::accountStamps(rootDir);
            int error = 0;
            const Dir folder = rootDir.sub(kFolder, false, &error);
            r.folderExists = folder.isOpen();
            if (r.folderExists && watchFd >= 0 && watchFolder)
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
            if (readOwnFile) {
                r.own = readOwn(folder, name, device);
                // Kept aside before the next write replaces it.
                if (r.own.state == Own::Garbage)
                    syncfiles::copyAside(folder, name, asideName, kMaxFileBytes);
            }
            r.ownStamp = syncfiles::stampOf(folder, name);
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
                ownStamp_.reset();
                if (!own_.isEmpty())
                    ownDirty_ = true;
                break;
            case Own::Foreign:
            case Own::Failed:
                // Left alone: this device's entries stay in memory until the file can be taken.
                break;
        }
    } else if (r.ownChecked && ownLoaded_ && r.ownStamp != ownStamp_ && !own_.isEmpty()) {
        // Our file is missing or someone else changed it: it is written again from memory.
        ownDirty_ = true;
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
    updateWatches(r.rootWatch, r.folderWatch);
    if (ownDirty_ && !flushHandle_)
        flush();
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
        return;
    }
    requestScan();
}

void SyncFolderKeyValueStore::updateWatches(int rootWatch, int folderWatch) {
    if (rootWatch >= 0 && rootWatch_ < 0)
        rootWatch_ = rootWatch;
    if (folderWatch >= 0 && folderWatch_ < 0)
        folderWatch_ = folderWatch;
}

void SyncFolderKeyValueStore::clearWatches() {
    for (int* wd : {&rootWatch_, &folderWatch_}) {
        if (*wd >= 0 && watchFd_ >= 0)
            ::inotify_rm_watch(watchFd_, *wd);
        *wd = -1;
    }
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
