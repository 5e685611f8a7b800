#pragma once

// The disk screen's colours, words and texts as plain functions of the hub's volumes and the
// storage scanner's values.

#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

#include "engine/Stats.h"
#include "storage/StorageScanner.h"
#include "theme/Color.h"

namespace velnor::ui::detail {

using theme::ColorPair;

// The analyser card's accent from the first volume's fill: red above 95 %, amber above 80 %,
// else the theme's disk colour (also without a volume or with a total of 0).
ColorPair diskColor(const std::vector<engine::DiskVolume>& volumes, const ColorPair& themeDisk);

// The analyser card's line under its title.
QString analyzerSubtitle(bool isScanning, bool hasItems);

// The analyser card's control.
enum class ScanControl { scan, rescan, cancel };
ScanControl scanControl(bool isScanning, bool hasItems);
QString scanControlText(ScanControl control);
QString scanControlSymbol(ScanControl control);

// The three figures of the stats row.
struct ScanStats {
    qint64 topFilesBytes = 0;
    QString topFilesCaption;  // "12 files"
    qint64 clearableBytes = 0;
    QString clearableCaption;  // "3 buckets": the groups that may be cleared
    QString scannedValue;      // the examined count, grouped
};
ScanStats scanStats(const storage::StorageScanner& scanner);

// "Last scan 5 minutes ago".
QString lastScanText(const QDateTime& at, const QDateTime& now);

// The caches card: the first six groups, and whether a divider follows a listed row.
inline constexpr int kListedCacheRows = 6;
QList<storage::CacheGroup> listedCacheGroups(const QList<storage::CacheGroup>& caches);
bool cacheRowHasDivider(const QList<storage::CacheGroup>& listed, qsizetype index);
QString cacheRowItemsText(qint64 count);  // plain digits + " items"
QString cacheRowTooltip(const QString& displayName);
QString cachesTotalText(qint64 bytes);  // "1.2 GB can be safely moved to Trash"

// The confirmation before a cache folder moves to the Trash.
inline const QString kCacheClearTitle = QStringLiteral("Move cache to Trash?");
QString cacheClearMessage(const storage::CacheGroup& group);

}  // namespace velnor::ui::detail
