#include "storage/StorageScanner.h"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/Clock.h"
#include "platform/Trash.h"

namespace velnor::storage {

namespace {

struct Place {
    QLatin1StringView fragment;
    QLatin1StringView label;
};

// Tested in order; the first fragment the path contains names the place.
constexpr std::array<Place, 11> kPlaces = {{
    {QLatin1StringView("/Library/Caches/"), QLatin1StringView("Cache")},
    {QLatin1StringView("/.cache/"), QLatin1StringView("Cache")},
    {QLatin1StringView("/Library/Logs/"), QLatin1StringView("Logs")},
    {QLatin1StringView("/Downloads/"), QLatin1StringView("Downloads")},
    {QLatin1StringView("/Movies/"), QLatin1StringView("Movies")},
    {QLatin1StringView("/Pictures/"), QLatin1StringView("Pictures")},
    {QLatin1StringView("/Music/"), QLatin1StringView("Music")},
    {QLatin1StringView("/Documents/"), QLatin1StringView("Documents")},
    {QLatin1StringView("/Desktop/"), QLatin1StringView("Desktop")},
    {QLatin1StringView("/.Trash/"), QLatin1StringView("Trash")},
    {QLatin1StringView("/.local/share/Trash/"), QLatin1StringView("Trash")},
}};

// A cache group is moved only when its path is one entry right below a cache root: never the
// root itself, nothing with "." or ".." in it.
bool isSingleEntryBelowRoot(const CacheGroup& group) {
    const QByteArray& raw = group.rawPath;
    if (raw.isEmpty() || !raw.startsWith('/') || raw.endsWith('/'))
        return false;
    const QByteArray root = QFile::encodeName(group.path.section(u'/', 0, -2));
    const QByteArray name = raw.mid(raw.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const QString& known : defaultCacheRoots())
        if (root.endsWith(QFile::encodeName(known)))
            return !trashCacheRoots().contains(known);
    return false;
}

// The group a cleared cache makes in the home folder's Trash, as the next scan would list it:
// one entry right below a Trash can of the home folder. None when it went anywhere else or its
// place is unknown.
std::optional<CacheGroup> heldGroupFor(const CacheGroup& moved, const QString& placedAt) {
    // The home folder, from the cache's path and its "~/..." name.
    if (placedAt.isEmpty() || !moved.displayName.startsWith(u'~') ||
        !moved.path.endsWith(QStringView(moved.displayName).mid(1)))
        return std::nullopt;
    const QString home = moved.path.chopped(moved.displayName.size() - 1);
    for (const QString& root : trashCacheRoots()) {
        const QString can = home + root + u'/';
        if (!placedAt.startsWith(can))
            continue;
        const QString name = placedAt.mid(can.size());
        if (name.isEmpty() || name.contains(u'/'))
            return std::nullopt;
        return CacheGroup{placedAt,        QLatin1Char('~') + placedAt.mid(home.size()),
                          moved.sizeBytes, moved.itemCount,
                          false,           QFile::encodeName(placedAt)};
    }
    return std::nullopt;
}

}  // namespace

QString locationLabel(const QString& path) {
    for (const Place& place : kPlaces)
        if (path.contains(place.fragment))
            return place.label;
    const QString folder = path.section(u'/', 0, -2, QString::SectionSkipEmpty);
    return folder.section(u'/', -1);
}

QString StorageItem::locationLabel() const {
    return storage::locationLabel(url.toLocalFile());
}

ScanResults assembleResults(ScanSnapshot& snapshot) {
    ScanResults results;
    std::vector<FoundFile>& found = snapshot.found;
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundFile& a, const FoundFile& b) { return a.size > b.size; });
    const size_t kept = std::min(found.size(), static_cast<size_t>(StorageScanner::kMaxItems));
    results.items.reserve(static_cast<qsizetype>(kept));
    for (size_t i = 0; i < kept; ++i)
        results.items.append({std::move(found[i].url), found[i].size, std::move(found[i].rawPath)});

    for (auto it = snapshot.cacheBuckets.cbegin(); it != snapshot.cacheBuckets.cend(); ++it) {
        if (it->size <= StorageScanner::kMinCacheGroupSize)
            continue;
        results.caches.append({it.key(), it->display, it->size, it->count,
                               !trashCacheRoots().contains(it->root), it->rawPath});
    }
    std::stable_sort(
        results.caches.begin(), results.caches.end(),
        [](const CacheGroup& a, const CacheGroup& b) { return a.sizeBytes > b.sizeBytes; });
    for (const CacheGroup& group : results.caches)
        if (group.isClearable)
            results.cacheTotalSize += group.sizeBytes;
    return results;
}

StorageScanner::StorageScanner(WalkFactory walk, platform::Trash& trash,
                               const platform::Clock& clock, QObject* parent)
    : QObject(parent), walk_(std::move(walk)), trash_(trash), clock_(clock) {}

// Destroying the reader stops the walk; the walk's thread is never waited for.
StorageScanner::~StorageScanner() = default;

void StorageScanner::startScan() {
    if (isScanning_)
        return;
    setIsScanning(true);
    setScannedCount(0);
    setItems({});
    setCaches({});
    // A slot of the signals above may have cancelled the scan already.
    if (!isScanning_)
        return;
    const quint64 task = nextTask_++;
    stream_.reset();
    setScanTask(task);
    if (scanTask_ != task || !isScanning_)
        return;
    stream_ = walk_ ? walk_() : nullptr;
    if (!stream_) {
        setIsScanning(false);
        return;
    }
    QPointer<StorageScanner> self(this);
    stream_->read(
        [self, task](ScanSnapshot snapshot) {
            if (self)
                self->apply(task, std::move(snapshot));
        },
        [self, task] {
            if (self)
                self->streamEnded(task);
        });
}

void StorageScanner::cancelScan() {
    if (scanTask_ != 0) {
        if (stream_) {
            stream_->stop();
            stream_.reset();
        }
        setScanTask(0);
    }
    setIsScanning(false);
}

void StorageScanner::apply(quint64 task, ScanSnapshot snapshot) {
    if (!isCurrent(task))
        return;
    setScannedCount(snapshot.examined);
    if (!snapshot.isComplete || !isCurrent(task))
        return;
    applyComplete(task, snapshot);
}

void StorageScanner::applyComplete(quint64 task, ScanSnapshot& snapshot) {
    setTotalSize(snapshot.totalSize);
    if (!isCurrent(task))
        return;
    ScanResults results = assembleResults(snapshot);
    setItems(std::move(results.items));
    if (!isCurrent(task))
        return;
    setCaches(std::move(results.caches));
    if (!isCurrent(task))
        return;
    setCacheTotalSize(results.cacheTotalSize);
    if (!isCurrent(task))
        return;
    setLastScanAt(clock_.now());
}

void StorageScanner::streamEnded(quint64 task) {
    if (!isCurrent(task))
        return;
    // Safe from inside the stream's own delivery: it checks for its end after every handler.
    stream_.reset();
    setIsScanning(false);
}

qint64 StorageScanner::clearCache(const QString& path, qint64 sizeBytes) {
    if (sizeBytes < 0)
        return 0;
    const auto it = std::find_if(caches_.cbegin(), caches_.cend(), [&](const CacheGroup& g) {
        return g.path == path && g.isClearable;
    });
    if (it == caches_.cend())
        return 0;
    // The text must name exactly the entry the walk read: a name that is not valid UTF-8 reads
    // back as other bytes, which could be another entry.
    if (QFile::encodeName(path) != it->rawPath || !isSingleEntryBelowRoot(*it))
        return 0;
    const CacheGroup moved = *it;
    QString placedAt;
    if (!trash_.moveToTrash(path, &placedAt))
        return 0;
    // What was moved lies in the Trash now: listed there at once, largest first like the rest.
    const std::optional<CacheGroup> held = heldGroupFor(moved, placedAt);
    QList<CacheGroup> rest;
    rest.reserve(caches_.size() + 1);
    bool placed = !held;
    for (const CacheGroup& group : std::as_const(caches_)) {
        if (group.path == path || (held && group.path == held->path))
            continue;
        if (!placed && group.sizeBytes < held->sizeBytes) {
            rest.append(*held);
            placed = true;
        }
        rest.append(group);
    }
    if (!placed)
        rest.append(*held);
    // The large files that lay in it moved with it: listed where they lie now when that is the
    // home folder's Trash, as the next scan would list them, and no longer listed otherwise.
    std::optional<QList<StorageItem>> items = itemsAfterMove(moved, held);
    const quint64 task = scanTask_;
    setCaches(std::move(rest));
    // Unless a slot started a scan, whose list starts empty.
    if (items && scanTask_ == task && !isScanning_)
        setItems(std::move(*items));
    setCacheTotalSize(std::max<qint64>(0, cacheTotalSize_ - sizeBytes));
    return sizeBytes;
}

std::optional<QList<StorageItem>> StorageScanner::itemsAfterMove(
    const CacheGroup& moved, const std::optional<CacheGroup>& held) const {
    const QByteArray& from = moved.rawPath;
    const auto inside = [&from](const QByteArray& raw) {
        return raw.startsWith(from) && (raw.size() == from.size() || raw.at(from.size()) == '/');
    };
    if (std::none_of(items_.cbegin(), items_.cend(),
                     [&](const StorageItem& item) { return inside(item.rawPath); }))
        return std::nullopt;
    QList<StorageItem> items;
    items.reserve(items_.size());
    for (const StorageItem& item : items_) {
        if (!inside(item.rawPath)) {
            items.append(item);
        } else if (held) {
            const QByteArray raw = held->rawPath + item.rawPath.mid(from.size());
            items.append({QUrl::fromLocalFile(QFile::decodeName(raw)), item.sizeBytes, raw});
        }
    }
    return items;
}

void StorageScanner::setItems(QList<StorageItem> items) {
    items_ = std::move(items);
    emit itemsChanged();
}

void StorageScanner::setCaches(QList<CacheGroup> caches) {
    caches_ = std::move(caches);
    emit cachesChanged();
}

void StorageScanner::setIsScanning(bool value) {
    if (isScanning_ == value)
        return;
    isScanning_ = value;
    emit isScanningChanged();
}

void StorageScanner::setScannedCount(qint64 value) {
    if (scannedCount_ == value)
        return;
    scannedCount_ = value;
    emit scannedCountChanged();
}

void StorageScanner::setTotalSize(qint64 value) {
    if (totalSize_ == value)
        return;
    totalSize_ = value;
    emit totalSizeChanged();
}

void StorageScanner::setCacheTotalSize(qint64 value) {
    if (cacheTotalSize_ == value)
        return;
    cacheTotalSize_ = value;
    emit cacheTotalSizeChanged();
}

void StorageScanner::setLastScanAt(std::optional<QDateTime> value) {
    if (lastScanAt_ == value)
        return;
    lastScanAt_ = std::move(value);
    emit lastScanAtChanged();
}

void StorageScanner::setScanTask(quint64 value) {
    if (scanTask_ == value)
        return;
    scanTask_ = value;
    emit scanTaskChanged();
}

}  // namespace velnor::storage
