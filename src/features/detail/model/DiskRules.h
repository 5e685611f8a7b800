#pragma once

// The disk screen's colours, words and texts as plain functions of the hub's volumes and the
// storage scanner's values.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

#include "engine/Stats.h"
#include "features/storage/model/StoragePanelRules.h"
#include "storage/StorageScanner.h"
#include "theme/Color.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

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
    QString scannedCaption;    // "items examined"
};
ScanStats scanStats(const storage::StorageScanner& scanner);

// "Last scan 5 minutes ago".
QString lastScanText(const QDateTime& at, const QDateTime& now);

// The caches card: the first six groups that can be cleared, and whether a divider follows a
// listed row. The groups that cannot (the Trash cans) stand apart below them, each listed with
// its size and no button; the card's totals count only the clearable groups.
inline constexpr int kListedCacheRows = 6;
QList<storage::CacheGroup> listedCacheGroups(const QList<storage::CacheGroup>& caches);
QList<storage::CacheGroup> heldCacheGroups(const QList<storage::CacheGroup>& caches);
using storageui::kHeldCachesCaption;
using storageui::kHeldCachesNote;
bool cacheRowHasDivider(const QList<storage::CacheGroup>& listed, qsizetype index);
QString cacheRowItemsText(qint64 count);  // plain digits + " items"
QString cacheRowTooltip(const QString& displayName);
QString cachesTotalText(qint64 bytes,
                        theme::ByteUnits units);  // "1.2 GB can be safely moved to Trash"

// The confirmation before a cache folder moves to the Trash.
inline const QString kCacheClearTitle = QStringLiteral("Move cache to Trash?");
QString cacheClearMessage(const storage::CacheGroup& group, theme::ByteUnits units);

// ---- Storage suggestions

// One suggestion of the recommendations card.
struct StorageRec {
    QString title;
    QString detail;
    QString icon;
    ColorPair color;
    bool operator==(const StorageRec&) const = default;
};

// The suggestions that fire for the scan's files (largest first) and the clearable cache total,
// in this order: caches above 1 GB, a largest file of 1 GB or more, videos above 5 GB, files
// under a Downloads folder above 1 GB.
QList<StorageRec> recommendations(const QList<storage::StorageItem>& items, qint64 cacheTotalSize,
                                  theme::ByteUnits units);
// The sentence over the suggestions; meant for a non-empty list of files.
QString storageSummary(const QList<storage::StorageItem>& items, qint64 cacheTotalSize,
                       theme::ByteUnits units);

// What the card shows under its header.
enum class SuggestionsBody { analyzing, beforeFirstScan, results };
SuggestionsBody suggestionsBody(bool hasItems, bool isScanning);
// The header's hint shows only while there is nothing to say and nothing running.
bool suggestionsHintShown(bool hasItems, bool isScanning);
inline const QString kSuggestionsTitle = QStringLiteral("Storage Suggestions");
inline const QString kSuggestionsHint =
    QStringLiteral("Run a scan to get personalized suggestions");
QString suggestionsPlaceholder(SuggestionsBody body);

// System colours of the suggestions beside the shared red and orange.
ColorPair systemTeal();

// ---- Largest files

inline constexpr int kLargestFileRows = 8;
// The rows shown: the first eight files.
QList<storage::StorageItem> shownLargestFiles(const QList<storage::StorageItem>& items);
// "Show all 200": every file of the scan, not only the rows shown.
QString showAllText(qsizetype count);
// Whether a separator follows the shown row: every row but the last shown one, found by URL.
bool largestFileRowHasSeparator(const QList<storage::StorageItem>& items, qsizetype index);
// The file's symbol and its colour, by the lower-cased extension of its name.
QString fileSymbol(const QUrl& url);
tiles::Tint fileTint(const QUrl& url);
// The size's colour: red above 10 GB, orange above 1 GB, yellow above 100 MB (all strict).
tiles::Tint fileSizeTint(qint64 sizeBytes);
inline const QString kRevealActionText = QStringLiteral("Show in File Manager");

// ---- Volumes

// The used share of a volume, not clamped; 0 for a total of 0.
double volumeFraction(const engine::DiskVolume& volume);
// Red above 90 %, amber above 75 %, else the theme's disk colour (also for a total of 0).
ColorPair volumeColor(const engine::DiskVolume& volume, const ColorPair& themeDisk);
QString volumeSymbol(const engine::DiskVolume& volume);
// "Removable" then "Read-only", as they apply.
QStringList volumeBadges(const engine::DiskVolume& volume);
// "Data — 1.2 GB used of 2 TB" (plain text).
QString volumeTooltip(const engine::DiskVolume& volume, theme::ByteUnits units);
QString volumePercentText(const engine::DiskVolume& volume);
QString volumeTotalText(const engine::DiskVolume& volume, theme::ByteUnits units);  // "of 2 TB"
QString volumesMountedText(qsizetype count);                                        // "3 mounted"
// The bar's fill for a track `trackWidth` wide: at least 2 points, never past the track.
double volumeBarFill(double fraction, double trackWidth);

}  // namespace velnor::ui::detail
