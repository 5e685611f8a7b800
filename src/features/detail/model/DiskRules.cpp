/*
 * Turns the hub's volumes and the storage scanner's results into what the disk screen draws:
 * colours, words, symbols, row lists and the lines between rows. The functions work from their
 * arguments alone; the sole state is two constant lookup tables, each built on first use. The
 * cards' modes come from two flags, whether a scan runs and whether files are there, and the order
 * in which a function tests them decides which one wins. Lists are taken in the order they arrive
 * and cut from the front, so the rules about the largest file hold only for files sorted largest
 * first.
 */
#include "features/detail/model/DiskRules.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "features/detail/model/DetailRules.h"
#include "features/storage/model/StoragePanelRules.h"
#include "storage/FileExtension.h"
#include "theme/Formatters.h"
#include "theme/RelativeDate.h"

namespace velnor::ui::detail {

// Looks at the first volume alone, with strict limits: 96 of 100 bytes used gives red, exactly 95
// still gives amber, and exactly 80 keeps the theme's colour.
ColorPair diskColor(const std::vector<engine::DiskVolume>& volumes, const ColorPair& themeDisk) {
    // The empty test has to come first, since front() on an empty vector is undefined; the total
    // of 0 is caught before it becomes a divisor.
    if (volumes.empty() || volumes.front().totalBytes == 0)
        return themeDisk;
    const engine::DiskVolume& v = volumes.front();
    // Both counts become doubles before the division; whole-number division would give 0 for every
    // volume that is not full.
    const double fraction = double(v.usedBytes) / double(v.totalBytes);
    if (fraction > 0.95)
        return red();
    if (fraction > 0.8)
        return amber();
    return themeDisk;
}

// A running scan wins over files already found, so a rescan shows the scanning line although old
// results are still listed.
QString analyzerSubtitle(bool isScanning, bool hasItems) {
    if (isScanning)
        return QStringLiteral("Deep-scanning your accessible drive. Skips system folders.");
    if (hasItems)
        return QStringLiteral(
            "Scan complete. Review the largest files and reclaim cache space below.");
    return QStringLiteral(
        "Deep-scans your drive, skips system folders, and reveals what's eating disk space. "
        "Highlights caches you can safely clear.");
}

// Tests the flags in the same order as analyzerSubtitle, so the button offers Cancel whenever the
// subtitle speaks of scanning. Keep the two in step.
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
        case ScanControl::cancel:
            break;
    }
    // The cancel case leaves the switch to end here, which also gives the function a result for a
    // value outside the enumerators.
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
    // Cancel has no symbol: the caller gets a null string and must be ready to draw the control
    // without one.
    return {};
}

ScanStats scanStats(const storage::StorageScanner& scanner) {
    ScanStats s;
    for (const storage::StorageItem& item : scanner.items())
        s.topFilesBytes += item.sizeBytes;
    s.topFilesCaption = QString::number(scanner.items().size()) + QStringLiteral(" files");
    s.clearableBytes = scanner.cacheTotalSize();
    // Counts with the same isClearable test as listedCacheGroups but without its row limit, so
    // with nine clearable groups the caption says "9 buckets" while the card lists six.
    qsizetype clearable = 0;
    for (const storage::CacheGroup& g : scanner.caches())
        clearable += g.isClearable ? 1 : 0;
    s.clearableCaption = QString::number(clearable) + QStringLiteral(" buckets");
    s.scannedValue = storageui::groupedCount(scanner.scannedCount());
    s.scannedCaption = QStringLiteral("items examined");
    return s;
}

QString lastScanText(const QDateTime& at, const QDateTime& now) {
    return QStringLiteral("Last scan ") + theme::relativeDateText(at, now);
}

// The limit counts accepted groups, not examined ones, so a group that cannot be cleared takes no
// row from the others. With eight groups of which the second is held, the rows are groups 1, 3, 4,
// 5, 6 and 7.
QList<storage::CacheGroup> listedCacheGroups(const QList<storage::CacheGroup>& caches) {
    QList<storage::CacheGroup> listed;
    for (const storage::CacheGroup& g : caches)
        if (g.isClearable && listed.size() < kListedCacheRows)
            listed.append(g);
    return listed;
}

// The exact complement of the test in listedCacheGroups, and without a row limit: each held group
// is returned, in its original order.
QList<storage::CacheGroup> heldCacheGroups(const QList<storage::CacheGroup>& caches) {
    QList<storage::CacheGroup> held;
    for (const storage::CacheGroup& g : caches)
        if (!g.isClearable)
            held.append(g);
    return held;
}

// Expects the list that listedCacheGroups returned. Given the uncut list, the last visible row
// would get a divider too. The range check also covers an empty list, for which back() would be
// undefined.
bool cacheRowHasDivider(const QList<storage::CacheGroup>& listed, qsizetype index) {
    if (index < 0 || index >= listed.size())
        return false;
    // Rows are told apart by path, not by position, so a row sharing the last row's path gets no
    // divider either.
    return listed[index].path != listed.back().path;
}

QString cacheRowItemsText(qint64 count) {
    return QString::number(count) + QStringLiteral(" items");
}

QString cacheRowTooltip(const QString& displayName) {
    return QStringLiteral("Move ") + displayName + QStringLiteral(" to Trash");
}

QString cachesTotalText(qint64 bytes, theme::ByteUnits units) {
    return theme::formatBytes(bytes, units) + QStringLiteral(" can be safely moved to Trash");
}

QString cacheClearMessage(const storage::CacheGroup& group, theme::ByteUnits units) {
    return group.displayName + QStringLiteral("\nThis will reclaim about ") +
           theme::formatBytes(group.sizeBytes, units) +
           QStringLiteral(". Items can be restored from the Trash until you empty it.");
}

// ---- Storage suggestions

namespace {

// The video list and the kind table hold lower-case keys and are searched by exact match, so both
// depend on the extension arriving in lower case and without its dot.
QString extensionOf(const QUrl& url) {
    return storage::fileExtension(url.fileName());
}

// Separate from the film entry in fileKinds(): "hevc" counts towards the video total here but has
// no entry there, so such a file is drawn with the fallback symbol. A new video extension has to
// be entered in both places to affect both.
bool isVideo(const QString& extension) {
    static const QStringList kVideo = {QStringLiteral("mp4"), QStringLiteral("mov"),
                                       QStringLiteral("mkv"), QStringLiteral("avi"),
                                       QStringLiteral("m4v"), QStringLiteral("hevc")};
    return kVideo.contains(extension);
}

// Compares the decoded path, case-sensitively and at any depth. The slashes on both sides keep out
// names that merely contain the word, such as "/MyDownloads/", and a path that ends in the
// folder's own name.
bool isUnderDownloads(const QUrl& url) {
    return url.path(QUrl::FullyDecoded).contains(QLatin1String("/Downloads/"));
}

}  // namespace

ColorPair systemTeal() {
    return ColorPair(0x30B0C7u, 0x40C8E0u);
}

// The four rules are tested independently, so the list holds from none to four entries and one
// file can count in several. A 6 GB mp4 under Downloads that comes first in the list raises the
// review, video and Downloads entries together.
QList<StorageRec> recommendations(const QList<storage::StorageItem>& items, qint64 cacheTotalSize,
                                  theme::ByteUnits units) {
    QList<StorageRec> out;
    // The limits are fixed decimal byte counts; `units` changes how a size is written, never
    // whether a suggestion fires.
    if (cacheTotalSize > 1'000'000'000)
        out.append({QStringLiteral("Reclaim ") + theme::formatBytes(cacheTotalSize, units) +
                        QStringLiteral(" of cache space"),
                    QStringLiteral("Caches and logs are safe to remove \u2014 apps regenerate "
                                   "them as needed."),
                    QStringLiteral("trash.circle.fill"), tiles::systemOrange()});
    // Only the first file is examined, so a large file further back in an unsorted list would
    // raise nothing. The empty test protects front().
    if (!items.isEmpty() && items.front().sizeBytes >= 1'000'000'000) {
        const storage::StorageItem& first = items.front();
        out.append(
            {QStringLiteral("Review \u201C") + first.url.fileName() + QStringLiteral("\u201D"),
             theme::formatBytes(first.sizeBytes, units) + QStringLiteral(" in ") +
                 first.locationLabel() + QStringLiteral(". Confirm you still need this file."),
             QStringLiteral("doc.text.magnifyingglass"), storageui::systemBlue()});
    }
    qint64 videos = 0;
    qint64 downloads = 0;
    for (const storage::StorageItem& item : items) {
        if (isVideo(extensionOf(item.url)))
            videos += item.sizeBytes;
        if (isUnderDownloads(item.url))
            downloads += item.sizeBytes;
    }
    if (videos > 5'000'000'000)
        out.append({QStringLiteral("Video files: ") + theme::formatBytes(videos, units),
                    QStringLiteral("Move infrequently-watched videos to an external drive or "
                                   "cloud."),
                    QStringLiteral("film"), ColorPair(0xFF9F0Au, 0xFF9F0Au)});
    if (downloads > 1'000'000'000)
        out.append({QStringLiteral("Downloads folder: ") + theme::formatBytes(downloads, units),
                    QStringLiteral("Old installers, archives, and disk images often linger here."),
                    QStringLiteral("arrow.down.circle.fill"), systemTeal()});
    return out;
}

// `big` counts files of 1 GB or more, while `total` adds up all files in the list. Files of 3 GB,
// 1 GB and 0.5 GB give two big files, but a total of 4.5 GB across the top 3.
QString storageSummary(const QList<storage::StorageItem>& items, qint64 cacheTotalSize,
                       theme::ByteUnits units) {
    qsizetype big = 0;
    qint64 total = 0;
    for (const storage::StorageItem& item : items) {
        // The same inclusive limit as the review entry in recommendations, so with files sorted
        // largest first the "over 1 GB" sentence and that entry appear together.
        big += item.sizeBytes >= 1'000'000'000 ? 1 : 0;
        total += item.sizeBytes;
    }
    const QString caches =
        theme::formatBytes(cacheTotalSize, units) +
        QStringLiteral(" of caches and logs can be cleared without losing data.");
    if (big > 0)
        return theme::countedText(big, u"file", u"files") +
               QStringLiteral(" over 1 GB account for the bulk of your space (~") +
               theme::formatBytes(total, units) + QStringLiteral(" across the top ") +
               QString::number(items.size()) + QStringLiteral("). ") + caches;
    return QStringLiteral("Your top files take up about ") + theme::formatBytes(total, units) +
           QStringLiteral(". ") + caches;
}

// Files win over a running scan here, the reverse of scanControl: during a rescan the earlier
// suggestions stay visible while the button reads Cancel.
SuggestionsBody suggestionsBody(bool hasItems, bool isScanning) {
    if (hasItems)
        return SuggestionsBody::results;
    return isScanning ? SuggestionsBody::analyzing : SuggestionsBody::beforeFirstScan;
}

// True in exactly the case where suggestionsBody gives beforeFirstScan; a change to one has to be
// made in the other.
bool suggestionsHintShown(bool hasItems, bool isScanning) {
    return !hasItems && !isScanning;
}

QString suggestionsPlaceholder(SuggestionsBody body) {
    switch (body) {
        case SuggestionsBody::analyzing:
            return QStringLiteral("Analyzing your storage\u2026");
        case SuggestionsBody::beforeFirstScan:
            return QStringLiteral(
                "Storage recommendations will appear here after the first scan completes. "
                "Nothing leaves your device.");
        case SuggestionsBody::results:
            break;
    }
    return {};
}

// ---- Largest files

QList<storage::StorageItem> shownLargestFiles(const QList<storage::StorageItem>& items) {
    // mid() returns what there is when the list is shorter than the limit, so a short or empty
    // list needs no test.
    return items.mid(0, kLargestFileRows);
}

QString showAllText(qsizetype count) {
    return QStringLiteral("Show all ") + QString::number(count);
}

// Takes the full list, unlike cacheRowHasDivider, and works out the last shown row itself. With 12
// files, index 7 is the last row and gets no separator, and index 8 is out of range; with 3 files
// the last row is index 2.
bool largestFileRowHasSeparator(const QList<storage::StorageItem>& items, qsizetype index) {
    const qsizetype shown = std::min<qsizetype>(items.size(), kLargestFileRows);
    if (index < 0 || index >= shown)
        return false;
    return items[index].id() != items[shown - 1].id();
}

namespace {

// The symbol is a bare pointer that owns nothing, so it must point to a string literal, which
// lives as long as the program.
struct FileKind {
    const char* symbol;
    tiles::Tint tint;
};

// Filled once by the lambda and only read afterwards. Returning a reference to the one table is
// what lets callers compare constFind() with cend() from separate calls.
const QHash<QString, FileKind>& fileKinds() {
    static const QHash<QString, FileKind> table = [] {
        QHash<QString, FileKind> t;
        // insert() replaces an earlier value, so an extension listed under two kinds would take
        // the later one.
        const auto add = [&t](const char* symbol, const tiles::Tint& tint,
                              std::initializer_list<const char*> extensions) {
            for (const char* e : extensions)
                t.insert(QLatin1String(e), FileKind{symbol, tint});
        };
        const auto fixed = [](unsigned rgb) { return tiles::Tint::of(ColorPair(rgb, rgb)); };
        add("film", fixed(0xFF6B35u), {"mp4", "mov", "avi", "mkv", "m4v"});
        add("music.note", fixed(0x3D9BFFu), {"mp3", "aac", "flac", "wav", "m4a"});
        add("photo", fixed(0xFF9F0Au), {"jpg", "jpeg", "png", "heic", "raw", "dng"});
        add("archivebox", tiles::Tint::of(storageui::systemBrown()),
            {"zip", "tar", "gz", "rar", "7z"});
        add("shippingbox", fixed(0x5FD9B5u), {"pkg", "dmg"});
        add("doc.richtext", tiles::Tint::of(tiles::systemRed()), {"pdf"});
        add("app.fill", fixed(0x0A84FFu), {"app", "ipa"});
        return t;
    }();
    return table;
}

}  // namespace

// An extension without an entry, or a name with none at all, falls back to the plain document
// symbol; fileTint uses the same lookup, so symbol and colour agree.
QString fileSymbol(const QUrl& url) {
    const auto it = fileKinds().constFind(extensionOf(url));
    return it == fileKinds().cend() ? QStringLiteral("doc") : QLatin1String(it->symbol);
}

tiles::Tint fileTint(const QUrl& url) {
    const auto it = fileKinds().constFind(extensionOf(url));
    return it == fileKinds().cend() ? tiles::Tint::secondary() : it->tint;
}

tiles::Tint fileSizeTint(qint64 sizeBytes) {
    return storageui::sizeTint(sizeBytes);
}

// ---- Volumes

double volumeFraction(const engine::DiskVolume& volume) {
    // Without this test a total of 0 would make the share NaN or infinite, and that would reach
    // the percent text.
    if (volume.totalBytes == 0)
        return 0;
    return double(volume.usedBytes) / double(volume.totalBytes);
}

// Its limits are lower than diskColor's: a first volume 92 % full is red in its own row while the
// analyser card's accent is amber.
ColorPair volumeColor(const engine::DiskVolume& volume, const ColorPair& themeDisk) {
    if (volume.totalBytes == 0)
        return themeDisk;
    const double fraction = volumeFraction(volume);
    if (fraction > 0.9)
        return red();
    if (fraction > 0.75)
        return amber();
    return themeDisk;
}

QString volumeSymbol(const engine::DiskVolume& volume) {
    return volume.isRemovable ? QStringLiteral("externaldrive.fill")
                              : QStringLiteral("internaldrive.fill");
}

QStringList volumeBadges(const engine::DiskVolume& volume) {
    QStringList badges;
    if (volume.isRemovable)
        badges << QStringLiteral("Removable");
    if (volume.isReadOnly)
        badges << QStringLiteral("Read-only");
    return badges;
}

QString volumeTooltip(const engine::DiskVolume& volume, theme::ByteUnits units) {
    return volume.name + QStringLiteral(" \u2014 ") +
           theme::formatBytes(quint64(volume.usedBytes), units) + QStringLiteral(" used of ") +
           theme::formatBytes(quint64(volume.totalBytes), units);
}

QString volumePercentText(const engine::DiskVolume& volume) {
    return theme::formatPercent(volumeFraction(volume), 0);
}

QString volumeTotalText(const engine::DiskVolume& volume, theme::ByteUnits units) {
    return QStringLiteral("of ") + theme::formatBytes(quint64(volume.totalBytes), units);
}

QString volumesMountedText(qsizetype count) {
    return QString::number(count) + QStringLiteral(" mounted");
}

// On a track 200 wide, a fraction of 0.5 fills 100, 0.001 is raised from 0.2 to 2, and 1.3 is cut
// from 260 to 200.
double volumeBarFill(double fraction, double trackWidth) {
    // NaN would pass through std::clamp unchanged because its comparisons all fail; as 0 it gets
    // the minimum fill.
    if (!std::isfinite(fraction))
        fraction = 0;
    // std::clamp is undefined when the lower bound exceeds the upper, so the 2-point minimum
    // shrinks with a narrower track: a track 1 wide is filled with 1.
    return std::clamp(fraction * trackWidth, std::min(2.0, trackWidth), trackWidth);
}

}  // namespace velnor::ui::detail
