#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/FileLock.h"

class QSettings;

namespace velnor::platform {

// The user-defaults store: per-user settings read with a default at each point of use.
// Absent and empty are different: contains() tells them apart.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UserDefaults() override = default;

    virtual bool contains(const QString& key) const = 0;
    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    // Removes every key of the store, announcing each one.
    virtual void removeAll();
    virtual void sync() {}
    // The key's value as another process sharing this store's files (another copy of the app on
    // the same home folder) saved it since this store last read or wrote them; none when nobody
    // did, or when it cannot be read. Cheap when nothing changed: one look at the files.
    virtual std::optional<QVariant> changedElsewhere(const QString& key) {
        Q_UNUSED(key);
        return std::nullopt;
    }

    // Holds every other process sharing this store's files out of its own exclusive section
    // until the returned lock is gone, so checking what they saved, merging and writing a shared
    // value is one step for each writer. Null for a store no other process shares.
    virtual std::unique_ptr<FileLock> lockExclusively() { return nullptr; }

    // Typed reads with the default used when the key is absent or its value cannot be read.
    bool boolValue(const QString& key, bool fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    qint64 intValue(const QString& key, qint64 fallback) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    QByteArray dataValue(const QString& key) const;
    // A stored value as bytes, as dataValue() reads it.
    static QByteArray dataOf(const QVariant& value);
    std::optional<QString> optionalString(const QString& key) const;

    // Keeps an unreadable stored value under "<key>.unreadable" before it is overwritten.
    void setAside(const QString& key);

signals:
    void valueChanged(const QString& key);
};

// The real store: an INI file in the user's configuration folder ("velnor/velnor.ini").
//
// At start the file is checked line by line before the INI reader sees it: a damaged file is
// first copied to "velnor.ini.corrupt-<time>" beside it, then the lines that can be read are
// kept. A settings path that is not a regular file is moved aside the same way. Large values
// live in files of their own, each written to a temporary file, flushed to disk and renamed over
// the last good one; a write that fails keeps the value in memory and the next save tries again.
class SettingsUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    // Writes bytes to a file descriptor like ::write(): the count written, or -1 with errno set.
    using WriteFunction = std::function<long(int fd, const char* data, unsigned long size)>;

    // An empty path means the default location.
    explicit SettingsUserDefaults(const QString& filePath = {}, QObject* parent = nullptr,
                                  WriteFunction write = {});
    ~SettingsUserDefaults() override;

    bool contains(const QString& key) const override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    // Also empties the folder of large values. Nothing is deleted from disk before the emptied
    // settings file has been saved (at the next sync): a save that fails leaves the old file and
    // its large values together, and the next sync tries again.
    void removeAll() override;
    void sync() override;
    std::optional<QVariant> changedElsewhere(const QString& key) override;
    // An flock on "<name>.values.lock" beside the settings file (not QSettings' own lock file,
    // which it deletes after each save).
    std::unique_ptr<FileLock> lockExclusively() override;

    QString filePath() const;
    // The copy made of a damaged or unusable settings file, or empty when the file was fine.
    QString corruptCopyPath() const { return corruptCopy_; }
    // Keys whose latest value is held in memory only, because saving it failed.
    QStringList unsavedKeys() const {
        return QStringList(pendingLarge_.begin(), pendingLarge_.end());
    }

    // Values larger than this are kept in a file of their own beside the settings file, so
    // saving a large value (the history) does not rewrite every setting and vice versa.
    static constexpr qsizetype kLargeValueBytes = 32 * 1024;

private:
    // What tells one version of a file from the next: a save renames a new file into place.
    struct FileStamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);

    void checkFile(const QString& path);
    bool isLarge(const QVariant& value) const;
    QString largePath(const QString& key) const;
    void loadLargeValues();
    bool storeLarge(const QString& key);
    void dropStaleLargeFiles();
    bool writeFile(const QString& path, const QByteArray& bytes, QString& error) const;

    std::unique_ptr<QSettings> settings_;
    WriteFunction write_;
    QString corruptCopy_;
    QString largeDir_;
    QHash<QString, QVariant> large_;
    QSet<QString> pendingLarge_;  // large values not yet safely on disk
    QSet<QString> staleLarge_;    // files of values that shrank back into the settings file
    QSet<QString> clearedFiles_;  // large-value files to delete once the cleared file is saved
    // What this store last read or wrote: each large value's file, and the settings file.
    QHash<QString, FileStamp> largeStamps_;
    FileStamp fileStamp_;
};

// An in-memory store for tests and for running without a writable configuration folder.
class MemoryUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    using UserDefaults::UserDefaults;

    bool contains(const QString& key) const override { return values_.contains(key); }
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override { return values_.keys(); }

private:
    QHash<QString, QVariant> values_;
};

}  // namespace velnor::platform
