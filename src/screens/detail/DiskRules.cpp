/*
 * Turns disk volumes and the storage scanner's results into the colours, captions and texts of the
 * disk screen. The functions are free of shared state: each works from its arguments, so they can
 * be called in any order. Where a scan's state picks the outcome, a running scan is tested first
 * and items already found count only after it. The caches card takes its rows from one function
 * and hands that shortened list to another for the dividers.
 */
#include "screens/detail/DiskRules.h"

#include "screens/detail/DetailRules.h"
#include "storage/panel/StoragePanelRules.h"
#include "theme/Formatters.h"
#include "theme/RelativeDate.h"

namespace velnor::ui::detail {

ColorPair diskColor(const std::vector<engine::DiskVolume>& volumes, const ColorPair& themeDisk) {
    // The zero test also guards the division below.
    if (volumes.empty() || volumes.front().totalBytes == 0)
        return themeDisk;
    const engine::DiskVolume& v = volumes.front();
    const double fraction = double(v.usedBytes) / double(v.totalBytes);
    // Both limits are strict and the higher one is tested first: 96 of 100 bytes gives red, 95 of
    // 100 still amber, and 80 of 100 keeps the theme's colour.
    if (fraction > 0.95)
        return red();
    if (fraction > 0.8)
        return amber();
    return themeDisk;
}

QString analyzerSubtitle(bool isScanning, bool hasItems) {
    // Scanning wins over hasItems, in the same order as in scanControl(), so text and button agree
    // during a rescan.
    if (isScanning)
        return QStringLiteral("Deep-scanning your accessible drive. Skips system folders.");
    if (hasItems)
        return QStringLiteral(
            "Scan complete. Review the largest files and reclaim cache space below.");
    return QStringLiteral(
        "Deep-scans your drive, skips system folders, and reveals what's eating disk space. "
        "Highlights caches you can safely clear.");
}

ScanControl scanControl(bool isScanning, bool hasItems) {
    if (isScanning)
        return ScanControl::cancel;
    return hasItems ? ScanControl::rescan : ScanControl::scan;
}

QString scanControlText(ScanControl control) {
    switch (control) {
        case ScanControl::scan:
            return QStringLiteral("Scan");
        case ScanControl::rescan:
            return QStringLiteral("Rescan");
        // Leaves the switch for the shared return below, which also catches a value outside the
        // enum.
        case ScanControl::cancel:
            break;
    }
    return QStringLiteral("Cancel");
}

QString scanControlSymbol(ScanControl control) {
    switch (control) {
        case ScanControl::scan:
            return QStringLiteral("play.fill");
        case ScanControl::rescan:
            return QStringLiteral("arrow.clockwise");
        case ScanControl::cancel:
            break;
    }
    // A null string: cancel has no symbol.
    return {};
}

ScanStats scanStats(const storage::StorageScanner& scanner) {
    ScanStats s;
    for (const storage::StorageItem& item : scanner.items())
        s.topFilesBytes += item.sizeBytes;
    s.topFilesCaption = QString::number(scanner.items().size()) + QStringLiteral(" files");
    s.clearableBytes = scanner.cacheTotalSize();
    // Counts the flagged groups only; the bytes above are the scanner's own total.
    qsizetype clearable = 0;
    for (const storage::CacheGroup& g : scanner.caches())
        clearable += g.isClearable ? 1 : 0;
    s.clearableCaption = QString::number(clearable) + QStringLiteral(" buckets");
    s.scannedValue = storageui::groupedCount(scanner.scannedCount());
    return s;
}

QString lastScanText(const QDateTime& at, const QDateTime& now) {
    return QStringLiteral("Last scan ") + theme::relativeDateText(at, now);
}

QList<storage::CacheGroup> listedCacheGroups(const QList<storage::CacheGroup>& caches) {
    // mid() stops at the list's end, so four groups give four rows and nine give the first six, in
    // the order received.
    return caches.mid(0, kListedCacheRows);
}

bool cacheRowHasDivider(const QList<storage::CacheGroup>& listed, qsizetype index) {
    if (index < 0 || index >= listed.size())
        return false;
    // Compares paths, not positions: of three rows with distinct paths, the first two get a
    // divider. The range test above also keeps back() off an empty list.
    return listed[index].path != listed.back().path;
}

QString cacheRowItemsText(qint64 count) {
    return QString::number(count) + QStringLiteral(" items");
}

QString cacheRowTooltip(const QString& displayName) {
    return QStringLiteral("Move ") + displayName + QStringLiteral(" to Trash");
}

QString cachesTotalText(qint64 bytes) {
    return theme::formatBytes(bytes) + QStringLiteral(" can be safely moved to Trash");
}

QString cacheClearMessage(const storage::CacheGroup& group) {
    return group.displayName + QStringLiteral("\nThis will reclaim about ") +
           theme::formatBytes(group.sizeBytes) +
           QStringLiteral(". Items can be restored from the Trash until you empty it.");
}

}  // namespace velnor::ui::detail
