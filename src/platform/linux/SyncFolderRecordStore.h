#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <memory>

#include "platform/Clock.h"
#include "platform/RecordStore.h"
#include "platform/linux/SyncFolderFiles.h"

namespace velnor::platform {

class SyncFolder;

// The record store and account kept in the shared sync folder: one record per file,
// <root>/zones/<zone>/<name>.json, and the account identifier in <root>/account.json, made once
// by the first device to sign in. The folder is the account: devices sharing it share the
// account identifier. File work runs in order on the given worker (shared with the key-value
// store); answers come back on the main thread.
//
// Devices that signed in apart before their folders met leave two account files: the sync
// tool's conflict copy beside the account file. Every device agrees on the older account (then
// the smaller identifier) on its own, and the account file is made to hold it together with the
// accounts it met, so a device of one of those still finds its account there.
//
// A followed zone's folder is watched: a record file that appears or goes there raises
// zoneChanged(). The watch is set up on the worker (naming a folder on a mount that stopped
// answering blocks there, never on the main thread); its reports are read on the main thread.
// Every file this store writes or removes raises fileWritten().
//
// Links are never followed inside the folder. When "zones" or a zone's folder is a link, the
// zone's requests answer kZonesFolderLinked or kZoneFolderLinked; a save also answers
// kKeyValueFolderLinked while "keyvalue" is one, since without the device's registry entry
// there no other device would find the record. The answers name the folder, so the user can
// put a real folder back; the next request after that goes through.
class SyncFolderRecordStore final : public RecordStore {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRecordBytes = 1 << 20;
    static constexpr qint64 kMaxAccountBytes = 4096;

    // The file calls a test can make fail with a chosen errno (tests run as root, where
    // permission bits refuse nothing).
    enum class FileCall { ReadAccount, WriteAccount, MakeFolder, WriteRecord, ReadRecord, Remove };
    using Faults = std::function<int(FileCall)>;

    // Reports of a zone's folder are gathered this long before it is listed.
    static constexpr std::chrono::milliseconds kZoneSettleDelay{300};

    SyncFolderRecordStore(SyncFolder& folder, Scheduler& scheduler, Worker& worker, Clock& clock,
                          QObject* parent = nullptr);
    ~SyncFolderRecordStore() override;

    void setFaults(Faults faults) { faults_ = std::move(faults); }
    // Looks at the account file again; accountChanged() follows when it appeared, changed or
    // vanished. The key-value store's rescans call it.
    void checkAccountFile();

    void accountStatus(QObject* context,
                       std::function<void(AccountStatus, int error)> done) override;
    void userRecordName(QObject* context, std::function<void(QString, int error)> done) override;
    void readAccountIdentifier(QObject* context,
                               std::function<void(FolderAccounts, int error)> done) override;
    QString containerIdentifier() const override;
    void saveZone(const QString& zone, QObject* context,
                  std::function<void(int error)> done) override;
    void fetchRecord(const QString& zone, const QString& name, QObject* context,
                     std::function<void(std::optional<Record>, int error)> done) override;
    void saveRecord(const QString& zone, const Record& record, QObject* context,
                    std::function<void(int error)> done) override;
    void deleteRecord(const QString& zone, const QString& name, QObject* context,
                      std::function<void(int error)> done) override;
    // The fetch and the save in one step on the worker.
    void updateRecord(const QString& zone, const QString& name, RecordChange change,
                      QObject* context, std::function<void(int error)> done) override;
    void watchZone(const QString& zone) override;

    // The bytes of a record's file, or nothing when a field cannot be stored (a non-finite
    // number).
    static std::optional<QByteArray> encodeRecord(const Record& record);
    // The record in a file's bytes, or nothing when they are not a readable record of that name.
    static std::optional<Record> decodeRecord(const QByteArray& data, const QString& name);

    // The last record read or written per file, with the file's stamp then: a fetch of a file
    // that has not changed since is answered without reading and decoding it again.
    class Recent;

    // Where the work runs: a snapshot of the folder taken when an operation starts.
    struct Place {
        QString root;
        bool isDefault = false;
        bool noFolder = false;
        Faults faults;
        std::shared_ptr<Recent> recent;
    };

signals:
    // A file of the folder was just written or removed by this store (at `path`).
    void fileWritten(const QString& path);

private:
    struct ZoneWatch {
        int watch = -1;       // the zone's folder's inotify watch; -1 while it has none
        bool adding = false;  // a watch is being set up on the worker
        std::optional<QSet<QString>> records;  // the record files last listed there
        Scheduler::Handle settle = 0;
        quint64 generation = 0;  // counts listings; older answers are dropped
    };

    QString accountPath() const;
    QString recordPath(const QString& zoneStem, const QString& stem) const;
    // Wraps an answer so a success first reports the file at `path`.
    std::function<void(int)> reporting(const QString& path, std::function<void(int)> done);
    void watchZoneFolders();
    void readZoneEvents();
    std::optional<QString> zoneOfWatch(int watch) const;
    void zoneFolderChanged(const QString& zone);
    void listZone(const QString& zone);

    template <class Result>
    void submit(QObject* context, std::function<Result(const Place&)> work,
                std::function<void(Result)> answer, Result late);
    Place place() const;

    SyncFolder& folder_;
    Scheduler& scheduler_;
    Worker& worker_;
    Clock& clock_;
    Faults faults_;
    std::shared_ptr<Recent> recent_;
    quint64 accountGeneration_ = 0;
    bool accountSeen_ = false;
    syncfiles::AccountStamps accountStamps_;
    quint64 rootGeneration_ = 0;  // counts folder switches; older watches are dropped
    int watchFd_ = -1;            // inotify, for the followed zones' folders
    // Closes watchFd_ once neither this store nor a watch still being set up on the worker uses
    // it, so a late set-up never reaches a descriptor number the process has since reused.
    std::shared_ptr<const int> watchFdOwner_;
    std::unique_ptr<QSocketNotifier> watchNotifier_;
    QHash<QString, ZoneWatch> zones_;  // by zone name
};

}  // namespace velnor::platform
