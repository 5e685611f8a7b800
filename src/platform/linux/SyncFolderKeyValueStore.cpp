#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/InotifyEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "platform/StalledRead.h"
#include "platform/linux/SyncFolderKeyValueFiles.h"
#include "platform/linux/SyncFolderKeyValueScan.h"

namespace velnor::platform {

using syncfiles::Dir;
using syncfiles::FileStamp;
using syncfiles::ReadResult;
using namespace keyvaluefiles;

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
        [written, write = ownFileWrite(), unwritten] {
            if (write().error == 0) {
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

FolderPlace SyncFolderKeyValueStore::place() const {
    const bool isDefault = root_ == defaultFolder();
    // Only where the entries can wait in the local file meanwhile.
    return FolderPlace{root_, isDefault, !isDefault && !unwrittenFile_.isEmpty()};
}

std::function<FlushResult()> SyncFolderKeyValueStore::ownFileWrite() const {
    return [place = place(), name = ownName_, device = deviceID_, entries = own_,
            known = ownFileKnown()] { return writeOwn(place, name, device, entries, known); };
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

QList<DeviceWrite> SyncFolderKeyValueStore::writesOf(const QString& key) const {
    QList<DeviceWrite> writes;
    if (const auto it = own_.constFind(key); it != own_.cend())
        writes.append(DeviceWrite{&*it, &deviceID_});
    for (const DeviceFile& file : std::as_const(others_)) {
        if (const auto it = file.entries.constFind(key); it != file.entries.cend())
            writes.append(DeviceWrite{&*it, &file.deviceID});
    }
    return writes;
}

void SyncFolderKeyValueStore::write(const QString& key, const QJsonValue& value, bool removed) {
    // A write is newer than every write of the key this device has seen, even when another
    // device's clock runs ahead; otherwise the local choice would lose at once to an older one.
    // Every time held is an entry time, so the sum cannot overflow; the stamp stays one that
    // readers take (after a write at the latest time, the device name settles the tie).
    qint64 stamp = clock_.now().toMSecsSinceEpoch();
    for (const DeviceWrite& w : writesOf(key))
        stamp = std::max(stamp, w.entry->modified + 1);
    stamp = std::clamp<qint64>(stamp, 0, kLatestEntryTime);
    putOwn(key, Entry{.value = removed ? QJsonValue(QJsonValue::Undefined) : value,
                      .modified = stamp,
                      .removed = removed});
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
    // At time 0 it is read back as a fill, and is one from the start.
    putOwn(key, Entry{.value = value, .modified = modifiedAt, .fill = modifiedAt == 0});
}

void SyncFolderKeyValueStore::fillValue(const QString& key, const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return;
    // Made after the newest write of the key there is, as a write is; when that is a removal the
    // fill stands for it too, since it may take the place of this device's own removal. A value
    // this device wrote that no removal has followed stays: a fill never takes the place of one.
    const std::optional<NewestWrite> newest = newestWrite(writesOf(key));
    if (const auto it = own_.constFind(key);
        it != own_.cend() && !it->removed && !it->fill && newest->value)
        return;
    qint64 stamp = clock_.now().toMSecsSinceEpoch();
    if (newest)
        stamp = std::max(stamp, newest->modified + 1);
    stamp = std::clamp<qint64>(stamp, 0, kLatestEntryTime);
    Entry fill{.value = value, .modified = stamp, .fill = true};
    if (newest && !newest->value)
        fill.over = newest->modified;
    putOwn(key, fill);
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
    // Nothing is written before the folder has been read, nor while there is none to write into.
    if (root_.isEmpty() || !ownLoaded_ || !ownDirty_ || folderAbsent_)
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
        [result, write = ownFileWrite()] { *result = write(); }, this,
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
    if (root_.isEmpty() || !ownLoaded_ || !ownDirty_ || folderAbsent_)
        return;
    ++flushesInFlight_;
    auto result = std::make_shared<FlushResult>();
    worker_.run([result, write = ownFileWrite()] { *result = write(); }, this,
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
    folderAbsent_ = false;
    ownStamp_.reset();
    // A fill says what this device found missing in the old folder: it stays there.
    if (own_.removeIf([](const auto& it) { return it.value().fill; }) > 0)
        ++ownVersion_;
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
    // file, the account file, the key-value folder or the sync tool's marker appearing or going.
    // This device's own replacements of its file and every temporary (names starting with ".") are
    // passed over. Right after a flush, every report on this device's file is that flush's own.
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
                     name == kSyncthingMarker || syncfiles::isAccountConflictCopy(name);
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
