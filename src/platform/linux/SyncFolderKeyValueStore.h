#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>

#include "platform/Clock.h"
#include "platform/KeyValueStore.h"

namespace velnor::platform {

// The key-value store kept in a folder that the user's devices share (through the user's own
// sync tool, or on one machine). Each device writes only its own file, <folder>/keyvalue/<id>.json,
// holding its entries with the time of each write; removals stay as markers. Reading merges every
// device's file, the newest write per key winning. Another device's file that changes (seen by a
// file watcher, or by a slow rescan) raises changedExternally() with the keys whose merged value
// changed.
class SyncFolderKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    // How often the folder is looked at again even when the watcher reports nothing.
    static constexpr std::chrono::milliseconds kRescanInterval{30'000};
    // How long watcher reports are gathered before one rescan.
    static constexpr std::chrono::milliseconds kSettleDelay{250};

    SyncFolderKeyValueStore(const QString& folder, const QString& deviceID,
                            Clock& clock = systemClock(), Scheduler& scheduler = systemScheduler(),
                            QObject* parent = nullptr);
    ~SyncFolderKeyValueStore() override;

    QJsonValue value(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    bool synchronize() override;

    // Reads the other devices' files again now and reports what changed.
    void rescan();

    QString folder() const { return folder_; }
    QString ownFilePath() const;

    // The default folder: the app's data folder, subfolder "cloud".
    static QString defaultFolder();
    // A device identifier (or any name from data) as a safe file name: letters, digits, "-" and
    // "_" stay, every other byte of its UTF-8 form becomes %XX.
    static QString encodeFileName(const QString& name);

private:
    struct Entry {
        QJsonValue value;  // undefined for a removal marker
        qint64 modified = 0;
        bool removed = false;
    };
    using Entries = QHash<QString, Entry>;
    // What tells one version of a file from the next: an atomic replace within the same
    // millisecond still gives a new inode.
    struct FileStamp {
        qint64 modifiedNs = -1;
        qint64 size = -1;
        quint64 inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct DeviceFile {
        QString deviceID;
        Entries entries;
        FileStamp stamp;
    };

    QString keyValueDir() const;
    void loadOwnFile();
    bool writeOwnFile();
    void write(const QString& key, const QJsonValue& value, bool removed);
    static std::optional<DeviceFile> parseFile(const QByteArray& data);
    static std::optional<FileStamp> stampOf(const QString& path);
    void readOtherFiles(bool report);
    QHash<QString, QJsonValue> merge() const;
    void updateWatches();
    void scheduleRescan(std::chrono::milliseconds delay);

    QString folder_;
    QString deviceID_;
    QString ownFileName_;
    Clock& clock_;
    Scheduler& scheduler_;
    Entries own_;
    bool ownDirty_ = false;
    QHash<QString, DeviceFile> others_;  // by file name
    QHash<QString, QJsonValue> merged_;
    QFileSystemWatcher watcher_;
    Scheduler::Handle rescanHandle_ = 0;
    std::chrono::nanoseconds rescanDue_{0};
};

}  // namespace velnor::platform
