#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "storage/HomeWalk.h"
#include "storage/SnapshotStream.h"

namespace velnor::platform {
class Clock;
class Trash;
}  // namespace velnor::platform

namespace velnor::storage {

// One large file of the last scan.
struct StorageItem {
    QUrl url;
    qint64 sizeBytes = 0;
    QByteArray rawPath;  // the path as the file system spelled it

    QString id() const { return url.toString(QUrl::FullyEncoded); }
    // A short word for where the file lies: a known folder, or the name of its own folder.
    QString locationLabel() const;
    bool operator==(const StorageItem&) const = default;
};

// One cache folder (or file) of the last scan, with the bytes of the files below it.
struct CacheGroup {
    QString path;
    QString displayName;
    qint64 sizeBytes = 0;
    qint64 itemCount = 0;
    // False for the Trash cans: listed for their size, never moved (clearing the Trash into the
    // Trash frees nothing).
    bool isClearable = true;
    QByteArray rawPath;

    const QString& id() const { return path; }
    bool operator==(const CacheGroup&) const = default;
};

QString locationLabel(const QString& path);

// The storage analyser's one service: runs the home-folder walk on request, follows its
// progress, publishes the largest files and the cache folders when it completes, and moves a
// cache folder to the Trash. Lives on the main thread; nothing is kept between launches.
class StorageScanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velnor::storage::StorageItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QList<velnor::storage::CacheGroup> caches READ caches NOTIFY cachesChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(qint64 scannedCount READ scannedCount NOTIFY scannedCountChanged)
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(qint64 cacheTotalSize READ cacheTotalSize NOTIFY cacheTotalSizeChanged)
    Q_PROPERTY(std::optional<QDateTime> lastScanAt READ lastScanAt NOTIFY lastScanAtChanged)
    Q_PROPERTY(quint64 scanTask READ scanTask NOTIFY scanTaskChanged)

public:
    static constexpr qsizetype kMaxItems = 200;
    static constexpr qint64 kMinCacheGroupSize = 5'000'000;

    StorageScanner(WalkFactory walk, platform::Trash& trash, const platform::Clock& clock,
                   QObject* parent = nullptr);
    ~StorageScanner() override;

    const QList<StorageItem>& items() const { return items_; }
    const QList<CacheGroup>& caches() const { return caches_; }
    bool isScanning() const { return isScanning_; }
    qint64 scannedCount() const { return scannedCount_; }
    qint64 totalSize() const { return totalSize_; }
    qint64 cacheTotalSize() const { return cacheTotalSize_; }
    const std::optional<QDateTime>& lastScanAt() const { return lastScanAt_; }
    // The identity of the current or last scan's reader; 0 when there is none (after a cancel).
    quint64 scanTask() const { return scanTask_; }
    bool hasScanTask() const { return scanTask_ != 0; }

    // Starts a scan unless one is running; returns at once.
    void startScan();
    void cancelScan();
    // Moves a clearable cache group of the last scan to the Trash. Returns `sizeBytes` when it
    // was moved, else 0 with nothing changed. The listed files that lay in the group follow it:
    // to their place in the home folder's Trash, or out of the list when it went elsewhere.
    qint64 clearCache(const QString& path, qint64 sizeBytes);

signals:
    void itemsChanged();
    void cachesChanged();
    void isScanningChanged();
    void scannedCountChanged();
    void totalSizeChanged();
    void cacheTotalSizeChanged();
    void lastScanAtChanged();
    void scanTaskChanged();

private:
    void apply(quint64 task, ScanSnapshot snapshot);
    void applyComplete(quint64 task, ScanSnapshot& snapshot);
    void streamEnded(quint64 task);
    bool isCurrent(quint64 task) const { return task == scanTask_ && stream_ != nullptr; }

    // The listed files after `moved` went to the Trash (to `held`, when it lies in the home
    // folder's Trash); none when no listed file lay in it.
    std::optional<QList<StorageItem>> itemsAfterMove(const CacheGroup& moved,
                                                     const std::optional<CacheGroup>& held) const;
    void setItems(QList<StorageItem> items);
    void setCaches(QList<CacheGroup> caches);
    void setIsScanning(bool value);
    void setScannedCount(qint64 value);
    void setTotalSize(qint64 value);
    void setCacheTotalSize(qint64 value);
    void setLastScanAt(std::optional<QDateTime> value);
    void setScanTask(quint64 value);

    WalkFactory walk_;
    platform::Trash& trash_;
    const platform::Clock& clock_;
    std::unique_ptr<SnapshotStream> stream_;
    quint64 nextTask_ = 1;

    QList<StorageItem> items_;
    QList<CacheGroup> caches_;
    bool isScanning_ = false;
    qint64 scannedCount_ = 0;
    qint64 totalSize_ = 0;
    qint64 cacheTotalSize_ = 0;
    std::optional<QDateTime> lastScanAt_;
    quint64 scanTask_ = 0;
};

// Builds the published lists from a complete snapshot: the largest files (stable, largest first,
// at most kMaxItems) and the cache groups above kMinCacheGroupSize (largest first).
struct ScanResults {
    QList<StorageItem> items;
    QList<CacheGroup> caches;
    qint64 cacheTotalSize = 0;
};
ScanResults assembleResults(ScanSnapshot& snapshot);

}  // namespace velnor::storage
