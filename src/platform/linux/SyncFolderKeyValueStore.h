#pragma once

#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>
#include <functional>

#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/linux/SyncFolderFiles.h"

namespace velnor::platform {

namespace keyvaluefiles {
struct DeviceWrite;
struct FlushResult;
struct FolderPlace;
struct OwnFileKnown;
struct OwnRead;
struct ScanResult;
}  // namespace keyvaluefiles

// The key-value store kept in a folder that the user's devices share (through the user's own
// sync tool, or on one machine). Each device writes only its own file, <root>/keyvalue/<id>.json,
// holding its entries with the time of each write; removals stay as markers. Reading merges every
// device's file, the newest write per key winning; a fill (fillValue) decides a key only where no
// value was written after its newest removal, and then the first fill written after that removal
// stays. Another device's file that changes (seen by a
// file watcher, or by a slow rescan) raises changedExternally() with the keys whose merged value
// changed; where this device's own entries now decide a changed value (its file read back at the
// first reading of a folder, or found changed later), changedToOwnValues() names the keys instead.
// The watcher looks only at other devices' files, the account file and the key-value folder
// itself: this device's own writes and the temporaries of sync tools wake nothing.
//
// This device's entries live in memory and are the truth for its file; reads are answered from
// the merged view at once. All file work runs in order on the given worker (which should have a
// thread of its own), and results come back to the main thread. An empty root names no folder:
// entries then stay in memory only. This device's file is never replaced unread: one found in
// place of the file last read or written here (a drive mounted over the folder after the start,
// a folder renamed in its place) is read and merged into memory by time before the next write, and
// the entries written meanwhile stay in memory with their times, so they reach that file too.
//
// With a local file for unwritten entries, a quit that comes before the folder took this device's
// last writes keeps them there (written at once, on the local disk), and the next start takes
// them back, with their times, and writes them to the folder. Copies of that file kept aside
// because they could not be read are taken back the same way once they can be. With that file, a
// chosen folder (not the default one) is also written only while it shows that it is the sync
// folder (keyvaluefiles::showsSyncFolder): an empty mount point before its drive arrives is not
// written into, nor read; the entries wait in memory, and at a quit in the local file, and the
// store has not read its folder until the drive's folder is there. Without a local file the
// entries have nowhere else to wait, and go into the folder as it is found.
class SyncFolderKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    // How often the folder is looked at again even when the watcher reports nothing.
    static constexpr std::chrono::milliseconds kRescanInterval{15'000};
    // How long watcher reports are gathered before one rescan.
    static constexpr std::chrono::milliseconds kSettleDelay{300};
    // A burst of writes is written once, this long after the last of them.
    static constexpr std::chrono::milliseconds kFlushDelay{500};
    // Longest wait for the last write when the store goes away. A folder that answers takes a few
    // milliseconds; one that stopped answering (a dead mount, a share whose server went away, also
    // a moment ago) holds up a quit no longer than this.
    static constexpr std::chrono::milliseconds kFinalFlushWait{150};
    // Larger files are not read.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    // `unwrittenFile`: where a quit keeps the entries the folder has not taken yet (a local
    // path); empty: nowhere.
    SyncFolderKeyValueStore(const QString& root, const QString& deviceID, Clock& clock,
                            Scheduler& scheduler, Worker& worker, const QString& unwrittenFile = {},
                            QObject* parent = nullptr);
    ~SyncFolderKeyValueStore() override;

    QJsonValue value(const QString& key) const override;
    std::optional<qint64> modifiedAt(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void offerValue(const QString& key, const QJsonValue& value, qint64 modifiedAt) override;
    void fillValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    // False from the start (and from a change of folder) until the folder has been read, with
    // this device's own file; always true without a folder. It stays true when the folder goes
    // later.
    bool isLoaded() const override { return loaded_; }
    // Writes this device's file at once and rescans the folder soon when the watcher saw another
    // device's change since the last rescan, or cannot see every change of the folder (not
    // watched, or on a network or FUSE file system). Always true: unwritten
    // entries stay in memory and are written at the next write that succeeds.
    bool synchronize() override;

    // Reads the other devices' files again now (what the watcher asks for) and reports what
    // changed.
    void rescanNow();

    // Moves to another folder: this device's entries are written to the old folder, then carried
    // into its file in the new one (merged by time with what that file already holds), the other
    // devices' files there are read, and one change notice names the keys whose value changed.
    void setRoot(const QString& root);
    // The next move leaves this device's entries in the folder in use (written there first); the
    // new folder starts with what this device's file there holds.
    void leaveEntriesBehind() override;
    QString root() const { return root_; }
    QString ownFilePath() const;

    // The default folder: the app's data folder, subfolder "cloud".
    static QString defaultFolder();
    // The default local file for unwritten entries, in the app's data folder.
    static QString defaultUnwrittenFile();
    // A device identifier (or any name from data) as a safe file name: letters, digits, "-" and
    // "_" stay, every other byte of its UTF-8 form becomes %XX.
    static QString encodeFileName(const QString& name) { return syncfiles::encodeName(name); }

    struct Entry {
        QJsonValue value;  // undefined for a removal marker
        qint64 modified = 0;
        bool removed = false;
        // A value written where the key had none (fillValue); a value written at time 0 (by an
        // earlier version, or offered without a time) is one too.
        bool fill = false;
        // For a fill: the newest removal of the key it was written after, which it stands for
        // where it took the place of this device's own removal.
        std::optional<qint64> over = std::nullopt;
        bool operator==(const Entry&) const = default;
    };
    using Entries = QHash<QString, Entry>;
    // Another device's file as last read.
    struct DeviceFile {
        QString deviceID;
        Entries entries;
        syncfiles::FileStamp stamp;
    };

signals:
    // This device's file was just written (at `path`, in the folder of then).
    void ownFileWritten(const QString& path);
    // A rescan found the account file beside the key-value files, or a conflict copy of it,
    // appeared, replaced, changed or gone since the rescan before it (the first rescan of a
    // folder always reports it).
    void accountFileChanged();

private:
    using ScanResult = keyvaluefiles::ScanResult;

    void write(const QString& key, const QJsonValue& value, bool removed);
    // Every device's write of the key, this device's first.
    QList<keyvaluefiles::DeviceWrite> writesOf(const QString& key) const;
    void putOwn(const QString& key, const Entry& entry);
    // Takes the entries this device's file holds where newer than memory's, and says which
    // values changed.
    void takeFromOwnFile(const Entries& entries);
    // What a write of this device's file knows of the file it replaces.
    keyvaluefiles::OwnFileKnown ownFileKnown() const;
    // Where the files are, and whether the folder must show that it is the sync folder.
    keyvaluefiles::FolderPlace place() const;
    // A write of this device's file as its entries are now, for the worker.
    std::function<keyvaluefiles::FlushResult()> ownFileWrite() const;
    void takeUnwritten();
    // Takes one local file of unwritten entries (the file itself or a copy kept aside); whether
    // its entries were taken.
    bool takeUnwrittenFile(const QString& path, bool keptAside);
    void keepUnwritten();
    // Moves the local file of unwritten entries aside and says so, with `why`.
    void setUnwrittenAside(const QString& why);
    void deleteUnwrittenFile();
    void scheduleFlush(std::chrono::milliseconds delay);
    void flush();
    void writeLastToOldFolder();
    void requestScan();
    void workSent();
    void workAnswered();
    void applyScan(const ScanResult& result);
    // The steps of taking a reading of the folder: this device's own file (what it holds newer
    // than memory; the keys that another install of this device decides now), the other devices'
    // files, and the account files.
    QSet<QString> takeOwnFile(const ScanResult& result);
    QSet<QString> takeFirstOwnReading(const keyvaluefiles::OwnRead& own);
    void takeOwnFileFoundChanged(const ScanResult& result);
    void takeOwnEntries(const keyvaluefiles::OwnRead& own);
    void takeOtherFiles(const ScanResult& result);
    void noteAccountFiles(const ScanResult& result);
    void dropWatchesOf(const ScanResult& result);
    void announce(const QHash<QString, QJsonValue>& before,
                  const QSet<QString>& ownFromElsewhere = {});
    void merge();
    void updateWatches(const ScanResult& result);
    void clearWatches();
    enum class WatchRead { Reported, AfterOwnWrite };
    void readWatchEvents(WatchRead when = WatchRead::Reported);
    bool watcherCoversFolder() const;
    void scheduleRescan(std::chrono::milliseconds delay);

    QString root_;
    QString deviceID_;
    QString ownName_;
    Clock& clock_;
    Scheduler& scheduler_;
    Worker& worker_;
    quint64 generation_ = 0;  // counts folder switches; older answers are dropped

    Entries own_;
    quint64 ownVersion_ = 0;  // counts local writes
    bool ownDirty_ = false;   // entries not yet in the file
    bool ownLoaded_ = false;  // the own file of this root has been read (or is known missing)
    bool loaded_ = false;     // the folder of this root has been read, this device's file too
    // The last reading found no folder to write into: the chosen one missing, or not showing that
    // it is the sync folder (an empty mount point).
    bool folderAbsent_ = false;
    bool needsFullView_ = false;  // the next scan replaces the whole view (a new folder)
    std::optional<syncfiles::FileStamp> ownStamp_;  // the own file as last written or read
    QHash<QString, DeviceFile> others_;             // by file name
    QHash<QString, QJsonValue> merged_;
    // The write that wins each key, removal markers included: when it was made, and whether this
    // device made it.
    struct WinningWrite {
        qint64 modified = 0;
        bool thisDevice = false;
    };
    QHash<QString, WinningWrite> winners_;

    QString unwrittenFile_;
    bool unwrittenKept_ = false;    // the local file may hold entries the folder has not taken
    bool unwrittenUnread_ = false;  // the local file was there at the start and could not be read
    QStringList unwrittenAsideTaken_;  // copies kept aside earlier whose entries were taken

    bool carryOwn_ = true;  // the next move carries this device's entries along
    // Since when the oldest work still on the worker has waited without any answer.
    std::chrono::nanoseconds waitingSince_{0};
    int flushesInFlight_ = 0;
    bool flushAgain_ = false;
    Scheduler::Handle flushHandle_ = 0;
    int scansInFlight_ = 0;
    bool scanAgain_ = false;
    Scheduler::Handle rescanHandle_ = 0;
    std::chrono::nanoseconds rescanDue_{0};
    bool unscannedChange_ = true;  // the watcher reported a change no scan has read since
    bool rootSeenWhole_ = false;   // the last scan found a folder whose changes all give events
    bool accountKnown_ = false;    // accountStamps_ hold what the last rescan of this root saw
    syncfiles::AccountStamps accountStamps_;

    // inotify: one descriptor, a watch on the root and one on the key-value folder, made for the
    // folder the root's path named then.
    int watchFd_ = -1;
    int rootWatch_ = -1;
    int folderWatch_ = -1;
    std::optional<syncfiles::FolderIdentity> watchedRoot_;
    std::unique_ptr<QSocketNotifier> watchNotifier_;
};

}  // namespace velnor::platform
