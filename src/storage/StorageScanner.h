#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace velnor::storage {

// The storage analyser's state: the largest files and the cache folders of the last scan.
// Creating it starts no work.
class StorageScanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)

public:
    struct Item {
        QString path;
        quint64 size = 0;
        bool operator==(const Item&) const = default;
    };
    struct CacheGroup {
        QString name;
        QString path;
        quint64 size = 0;
        bool operator==(const CacheGroup&) const = default;
    };

    using QObject::QObject;

    const QList<Item>& items() const { return items_; }
    const QList<CacheGroup>& caches() const { return caches_; }
    bool isScanning() const { return isScanning_; }
    qint64 scannedCount() const { return scannedCount_; }
    quint64 totalSize() const { return totalSize_; }
    quint64 cacheTotalSize() const { return cacheTotalSize_; }
    const std::optional<QDateTime>& lastScanAt() const { return lastScanAt_; }
    bool hasScanTask() const { return false; }

signals:
    void isScanningChanged();

private:
    QList<Item> items_;
    QList<CacheGroup> caches_;
    bool isScanning_ = false;
    qint64 scannedCount_ = 0;
    quint64 totalSize_ = 0;
    quint64 cacheTotalSize_ = 0;
    std::optional<QDateTime> lastScanAt_;
};

}  // namespace velnor::storage
