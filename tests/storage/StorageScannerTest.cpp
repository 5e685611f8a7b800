/*
 * Drives a scanner through scripted walks, a fake Trash and a virtual clock, so that a scan moves
 * on just when the test says so. A test starts a scan, yields snapshots into the latest walk and
 * delivers them before it checks figures, lists and signals. The first tests fix what start,
 * progress, completion, an empty end and cancelling show. The later ones clear caches from a
 * completed scan and follow the moved data through the cache groups, the large files and the
 * total. The last table checks the location label of a single item.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "storage/StorageScanner.h"
#include "support/FakeTrash.h"
#include "support/ScriptedWalk.h"
#include "support/VirtualTime.h"

using namespace velnor::storage;
using namespace velnor::test;

namespace {

const QString kHome = QStringLiteral("/home/u");

FoundFile found(const QString& rel, qint64 size) {
    const QString path = kHome + u'/' + rel;
    return {QUrl::fromLocalFile(path), size, QFile::encodeName(path)};
}

// A bucket as the walk makes it, below one of the cache roots.
std::pair<QString, CacheBucketValue> bucket(const QString& root, const QString& item, qint64 size,
                                            qint64 count = 1) {
    // The root /.cache with the item pip gives the key /home/u/.cache/pip, which the scanner shows
    // as ~/.cache/pip. The root is also stored in the value, apart from the key.
    const QString key = kHome + root + u'/' + item;
    return {key, {bucketDisplay(key, kHome), size, count, QFile::encodeName(key), root}};
}

// The total is given by the caller and not summed from files or buckets, so a test can tell a
// figure passed through from one computed: StateTable uses 60,000,000 beside a single
// 50,000,000-byte file.
ScanSnapshot complete(qint64 examined, qint64 total, std::vector<FoundFile> files,
                      std::vector<std::pair<QString, CacheBucketValue>> buckets = {}) {
    ScanSnapshot s;
    s.examined = examined;
    s.totalSize = total;
    s.found = std::move(files);
    for (auto& [key, value] : buckets)
        s.cacheBuckets.insert(key, value);
    s.isComplete = true;
    return s;
}

class ScannerTest : public ::testing::Test {
protected:
    ScannerTest() : scanner(walk.factory(), trash, time) {}

    // Runs one scan through to its end with the given complete snapshot.
    void completeScan(ScanSnapshot s) {
        // Needs the scanner to be idle, since a start during a scan does nothing. The virtual
        // clock is not moved here, so two scans run back to back end at the same time, which
        // ComparableValuesNotifyOnlyOnChangeListsAlways relies on.
        scanner.startScan();
        walk.last().yield(std::move(s));
        walk.last().finish();
        ScriptedWalk::deliver();
    }

    // The scanner is built from these three, so they must stay declared before it: members are
    // constructed in declaration order and destroyed in reverse, so the scanner goes before what
    // it was given.
    ScriptedWalk walk;
    FakeTrash trash;
    VirtualTime time;
    StorageScanner scanner;
};

QStringList paths(const QList<CacheGroup>& groups) {
    QStringList out;
    for (const CacheGroup& g : groups)
        out << g.path;
    return out;
}

}  // namespace

// Never scanned -> Scanning -> Completed -> Scanning -> Ended without results -> Scanning ->
// Cancelled, with what each state shows.
TEST_F(ScannerTest, StateTable) {
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_FALSE(scanner.hasScanTask());
    EXPECT_FALSE(scanner.lastScanAt().has_value());

    scanner.startScan();
    EXPECT_TRUE(scanner.isScanning());
    EXPECT_TRUE(scanner.hasScanTask());
    ASSERT_EQ(walk.started(), 1u);

    // Progress changes the count alone.
    QSignalSpy totals(&scanner, &StorageScanner::totalSizeChanged);
    QSignalSpy items(&scanner, &StorageScanner::itemsChanged);
    ScanSnapshot p = ScriptedWalk::progress(40);
    p.totalSize = 999;
    walk.last().yield(std::move(p));
    ScriptedWalk::deliver();
    EXPECT_EQ(scanner.scannedCount(), 40);
    EXPECT_EQ(scanner.totalSize(), 0);
    EXPECT_EQ(totals.count(), 0);
    EXPECT_EQ(items.count(), 0);

    walk.last().yield(complete(100, 60'000'000, {found("a.iso", 50'000'000)},
                               {bucket("/.cache", "pip", 9'000'000)}));
    walk.last().finish();
    // The clock moves between the start and the delivery, so firstAt can match just the moment the
    // result is applied, not the moment the scan began.
    time.advance(std::chrono::milliseconds(1500));
    ScriptedWalk::deliver();
    const QDateTime firstAt = time.now();
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_TRUE(scanner.hasScanTask());  // kept when the scan ends
    EXPECT_EQ(scanner.scannedCount(), 100);
    EXPECT_EQ(scanner.totalSize(), 60'000'000);
    ASSERT_EQ(scanner.items().size(), 1);
    EXPECT_EQ(scanner.items()[0].sizeBytes, 50'000'000);
    EXPECT_EQ(paths(scanner.caches()), QStringList{kHome + "/.cache/pip"});
    EXPECT_EQ(scanner.caches()[0].displayName, QString("~/.cache/pip"));
    EXPECT_EQ(scanner.caches()[0].itemCount, 1);
    EXPECT_EQ(scanner.cacheTotalSize(), 9'000'000);
    EXPECT_EQ(scanner.lastScanAt(), firstAt);

    // A walk that ends with no snapshot: no results, the last totals stay.
    scanner.startScan();
    // A start empties both lists and the count at once but leaves the total, so the old 60,000,000
    // stays visible while scanning.
    EXPECT_TRUE(scanner.items().isEmpty());
    EXPECT_TRUE(scanner.caches().isEmpty());
    EXPECT_EQ(scanner.scannedCount(), 0);
    EXPECT_EQ(scanner.totalSize(), 60'000'000);
    walk.last().finish();
    // The clock moves again so that an unchanged lastScanAt() proves something: an end without a
    // complete snapshot does not count as a scan.
    time.advance(std::chrono::milliseconds(1500));
    ScriptedWalk::deliver();
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_TRUE(scanner.items().isEmpty());
    EXPECT_EQ(scanner.totalSize(), 60'000'000);
    EXPECT_EQ(scanner.cacheTotalSize(), 9'000'000);
    EXPECT_EQ(scanner.lastScanAt(), firstAt);

    // Cancelled: the count of the last progress, nothing else, and the walk told to stop.
    scanner.startScan();
    walk.last().yield(ScriptedWalk::progress(7));
    ScriptedWalk::deliver();
    auto cancelled = walk.walks.back();
    scanner.cancelScan();
    EXPECT_TRUE(cancelled->isCancelled());
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_FALSE(scanner.hasScanTask());
    // A walk may still finish its work after being told to stop; neither the 500 nor late.iso may
    // get through, so the count stays at 7.
    cancelled->yield(complete(500, 1, {found("late.iso", 90'000'000)}));
    cancelled->finish();
    ScriptedWalk::deliver();
    EXPECT_EQ(scanner.scannedCount(), 7);
    EXPECT_TRUE(scanner.items().isEmpty());
    EXPECT_TRUE(scanner.caches().isEmpty());
    EXPECT_EQ(scanner.totalSize(), 60'000'000);
    EXPECT_EQ(scanner.lastScanAt(), firstAt);
}

TEST_F(ScannerTest, StartWhileScanningChangesNothing) {
    scanner.startScan();
    walk.last().yield(ScriptedWalk::progress(5));
    ScriptedWalk::deliver();
    const quint64 task = scanner.scanTask();
    QSignalSpy count(&scanner, &StorageScanner::scannedCountChanged);
    QSignalSpy items(&scanner, &StorageScanner::itemsChanged);
    scanner.startScan();
    EXPECT_EQ(walk.started(), 1u);
    EXPECT_EQ(scanner.scanTask(), task);
    EXPECT_EQ(scanner.scannedCount(), 5);
    EXPECT_EQ(count.count() + items.count(), 0);
}

TEST_F(ScannerTest, AssemblesTheLargestFilesAndTheCacheGroups) {
    std::vector<FoundFile> files;
    // Sizes repeat every 50 files, so each of the 50 sizes occurs five times. f49, f99, f149, f199
    // and f249 share the largest, 5,049,000 bytes, which makes the order among equals visible.
    for (int i = 0; i < 250; ++i)
        files.push_back(found(QStringLiteral("f%1").arg(i), 5'000'000 + (i % 50) * 1000));
    // The buckets are handed over out of size order and include one of exactly 5,000,000 bytes,
    // which must fall out, beside one a single byte larger, which must stay.
    completeScan(
        complete(300, 123'456'789, std::move(files),
                 {bucket("/.cache", "exact", 5'000'000), bucket("/.cache", "above", 5'000'001),
                  bucket("/Library/Caches", "big", 80'000'000, 12),
                  bucket("/.local/share/Trash/files", "old.iso", 70'000'000),
                  bucket("/.Trash", "Old Project", 6'000'000, 3), bucket("/.cache", "small", 10)}));

    // 200 of 250, largest first; equal sizes keep the order the walk met them in.
    const QList<StorageItem>& items = scanner.items();
    // The cut at 200 falls between two sizes: 40 sizes of five files stay, down to 5,010,000
    // bytes, and the ten smallest sizes go.
    ASSERT_EQ(items.size(), StorageScanner::kMaxItems);
    EXPECT_EQ(items[0].url.fileName(), QString("f49"));
    EXPECT_EQ(items[1].url.fileName(), QString("f99"));
    EXPECT_EQ(items[4].url.fileName(), QString("f249"));
    EXPECT_EQ(items[5].url.fileName(), QString("f48"));
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_GE(items[i - 1].sizeBytes, items[i].sizeBytes);
    EXPECT_EQ(items[0].id(), QString("file:///home/u/f49"));
    EXPECT_EQ(scanner.totalSize(), 123'456'789);

    // Strictly above 5,000,000 bytes; the Trash cans listed but not clearable and not counted.
    EXPECT_EQ(
        paths(scanner.caches()),
        (QStringList{kHome + "/Library/Caches/big", kHome + "/.local/share/Trash/files/old.iso",
                     kHome + "/.Trash/Old Project", kHome + "/.cache/above"}));
    std::vector<bool> clearable;
    for (const CacheGroup& g : scanner.caches())
        clearable.push_back(g.isClearable);
    EXPECT_EQ(clearable, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(scanner.cacheTotalSize(), 80'000'000 + 5'000'001);
}

TEST_F(ScannerTest, NoLargeFilesStillPublishesTheRest) {
    completeScan(complete(3, 10, {}, {bucket("/.cache", "a", 6'000'000)}));
    EXPECT_TRUE(scanner.items().isEmpty());
    EXPECT_EQ(scanner.caches().size(), 1);
    EXPECT_EQ(scanner.cacheTotalSize(), 6'000'000);
    EXPECT_TRUE(scanner.lastScanAt().has_value());
}

TEST_F(ScannerTest, ComparableValuesNotifyOnlyOnChangeListsAlways) {
    completeScan(complete(3, 10, {found("x", 6'000'000)}));
    QSignalSpy total(&scanner, &StorageScanner::totalSizeChanged);
    QSignalSpy cacheTotal(&scanner, &StorageScanner::cacheTotalSizeChanged);
    QSignalSpy count(&scanner, &StorageScanner::scannedCountChanged);
    QSignalSpy items(&scanner, &StorageScanner::itemsChanged);
    QSignalSpy caches(&scanner, &StorageScanner::cachesChanged);
    QSignalSpy task(&scanner, &StorageScanner::scanTaskChanged);
    QSignalSpy at(&scanner, &StorageScanner::lastScanAtChanged);
    completeScan(complete(3, 10, {found("x", 6'000'000)}));  // same figures, same time
    // These three are not reset when a scan starts, so an identical result leaves them untouched.
    // The count and the lists are emptied first, so they signal twice even when the outcome is the
    // same.
    EXPECT_EQ(total.count(), 0);
    EXPECT_EQ(cacheTotal.count(), 0);
    EXPECT_EQ(at.count(), 0);
    EXPECT_EQ(count.count(), 2);  // 3 -> 0 at the start, 0 -> 3 at the end
    EXPECT_EQ(items.count(), 2);  // emptied, then published
    EXPECT_EQ(caches.count(), 2);
    EXPECT_EQ(task.count(), 1);
}

// The end of an old reader never touches a newer scan.
TEST_F(ScannerTest, AnOldScanNeverWritesIntoANewerOne) {
    {
        SCOPED_TRACE("start, cancel, start");
        scanner.startScan();
        auto first = walk.walks.back();
        scanner.cancelScan();
        scanner.startScan();
        ASSERT_EQ(walk.started(), 2u);
        // The first walk reports while the second scan runs; its results and its end must both be
        // dropped, or the second scan would show old files or stop early.
        first->yield(complete(9, 9, {found("old", 9'000'000)}));
        first->finish();
        ScriptedWalk::deliver();
        EXPECT_TRUE(scanner.isScanning());
        EXPECT_TRUE(scanner.items().isEmpty());
        EXPECT_EQ(scanner.scannedCount(), 0);
        walk.last().yield(complete(4, 4, {found("new", 8'000'000)}));
        walk.last().finish();
        ScriptedWalk::deliver();
        EXPECT_FALSE(scanner.isScanning());
        ASSERT_EQ(scanner.items().size(), 1);
        EXPECT_EQ(scanner.items()[0].url.fileName(), QString("new"));
    }
    {
        SCOPED_TRACE("a new start while the complete snapshot is being applied");
        bool restarted = false;
        const auto connection = QObject::connect(&scanner, &StorageScanner::itemsChanged, [&] {
            // A start also announces this list when it empties it, so empty lists are skipped. The
            // flag keeps the restart to a single one.
            if (restarted || scanner.items().isEmpty())
                return;
            restarted = true;
            scanner.cancelScan();
            scanner.startScan();
        });
        const qint64 cacheTotalBefore = scanner.cacheTotalSize();
        scanner.startScan();
        walk.last().yield(
            complete(50, 50, {found("mid", 7'000'000)}, {bucket("/.cache", "c", 20'000'000)}));
        walk.last().finish();
        ScriptedWalk::deliver();
        QObject::disconnect(connection);
        EXPECT_TRUE(restarted);
        // Two walks came from the block above, then this scan and its restart; index 2 is
        // therefore the interrupted one.
        ASSERT_EQ(walk.started(), 4u);
        EXPECT_TRUE(scanner.isScanning());  // the old stream's end did not stop the new scan
        // The files are announced before the caches are applied. Once a slot has replaced the
        // scan, the rest of the old snapshot must be left out, or its groups would appear in the
        // new scan's empty list.
        EXPECT_TRUE(scanner.caches().isEmpty());
        EXPECT_EQ(scanner.cacheTotalSize(), cacheTotalBefore);
        EXPECT_TRUE(walk.walks[2]->isCancelled());
        EXPECT_FALSE(walk.last().isCancelled());
    }
}

TEST(StorageScannerLifetime, DestroyingTheScannerStopsTheWalk) {
    // Built by hand, without the fixture, because the scanner has to be destroyed while the walk,
    // the Trash and the clock live on.
    ScriptedWalk walk;
    FakeTrash trash;
    VirtualTime time;
    auto scanner = std::make_unique<StorageScanner>(walk.factory(), trash, time);
    scanner->startScan();
    auto out = walk.walks.back();
    out->yield(ScriptedWalk::progress(3));
    scanner.reset();
    EXPECT_TRUE(out->isCancelled());
    out->yield(complete(1, 1, {}));
    out->finish();
    ScriptedWalk::deliver();  // nothing left to reach
}

TEST_F(ScannerTest, ClearCache) {
    const QString pip = kHome + "/.cache/pip";
    const QString big = kHome + "/Library/Caches/big";
    const QString trashed = kHome + "/.local/share/Trash/files/old.iso";
    const QString notText = kHome + "/.cache/caf\uFFFD";
    auto odd = bucket("/.cache", "caf\uFFFD", 7'000'000);
    // The lone byte e9 is not valid UTF-8, so the text form holds a replacement character and
    // encoding it again does not give these bytes. The text no longer names the real entry, which
    // is why clearing this group is refused.
    odd.second.rawPath = QFile::encodeName(kHome) + "/.cache/caf\xe9";
    // Run before every case, as a successful clear changes the lists and the total. The starting
    // total is 30,000,000 + 20,000,000 + 7,000,000 = 57,000,000; old.iso lies in the Trash and is
    // not counted.
    const auto fill = [&] {
        completeScan(complete(
            10, 200'000'000, {found(".cache/pip/wheel.whl", 6'000'000)},
            {bucket("/.cache", "pip", 30'000'000), bucket("/Library/Caches", "big", 20'000'000),
             bucket("/.local/share/Trash/files", "old.iso", 9'000'000), odd}));
    };
    struct Case {
        const char* what;
        QString path;
        qint64 size;
        bool moveFails;
        qint64 returned;
        QStringList left;
        qint64 cacheTotal;
    };
    const QStringList all = {pip, big, trashed, notText};
    // The total goes down by the size passed in, not by the size the scan found: 57,000,000 -
    // 30,000,000 leaves 27,000,000, while 57,000,000 - 90,000,000 is held at 0 although 90,000,000
    // is still returned.
    const Case cases[] = {
        {"a clearable group",
         pip,
         30'000'000,
         false,
         30'000'000,
         {big, trashed, notText},
         27'000'000},
        {"more than the total: the total stops at 0",
         big,
         90'000'000,
         false,
         90'000'000,
         {pip, trashed, notText},
         0},
        {"the move fails", pip, 30'000'000, true, 0, all, 57'000'000},
        {"a path the scan did not offer", kHome + "/Documents", 1, false, 0, all, 57'000'000},
        {"a path inside a group", pip + "/wheels", 1, false, 0, all, 57'000'000},
        {"a Trash can", trashed, 9'000'000, false, 0, all, 57'000'000},
        {"a name that is not text", notText, 7'000'000, false, 0, all, 57'000'000},
        {"a negative size", pip, -5, false, 0, all, 57'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        ASSERT_EQ(scanner.cacheTotalSize(), 57'000'000);
        const auto items = scanner.items();
        const auto at = scanner.lastScanAt();
        trash.attempts.clear();
        trash.failAll = c.moveFails;
        // A failed move returns 0 like a refusal but does reach the Trash once; a refused request
        // must not reach it at all.
        const bool shouldTry = c.returned != 0 || c.moveFails;
        EXPECT_EQ(scanner.clearCache(c.path, c.size), c.returned);
        EXPECT_EQ(trash.attempts.size(), shouldTry ? 1u : 0u);
        EXPECT_EQ(paths(scanner.caches()).size(), c.left.size());
        for (const QString& p : c.left)
            EXPECT_TRUE(paths(scanner.caches()).contains(p)) << p.toStdString();
        EXPECT_EQ(scanner.cacheTotalSize(), c.cacheTotal);
        // The file inside the cleared folder leaves the list (this Trash tells no place); nothing
        // else touches it.
        if (c.path == pip && c.returned != 0)
            EXPECT_TRUE(scanner.items().isEmpty());
        else
            EXPECT_EQ(scanner.items(), items);
        EXPECT_EQ(scanner.totalSize(), 200'000'000);
        EXPECT_EQ(scanner.scannedCount(), 10);
        EXPECT_EQ(scanner.lastScanAt(), at);
        trash.failAll = false;
    }
}

// A cleared cache lies in the Trash at once: listed there as the next scan would list it, in size
// order, counted in no total. Only an entry right below one of the home folder's Trash cans is
// one; a Trash elsewhere, or a place the Trash did not tell, adds nothing.
TEST_F(ScannerTest, AClearedCacheIsListedInTheTrashAtOnce) {
    const QString pip = kHome + "/.cache/pip";
    struct Case {
        const char* what;
        // The folder the fake Trash reports as the destination; the cleared pip then lies there
        // under its own name.
        QString placedIn;
        QStringList after;  // the groups' paths in order
    };
    const QString homeTrash = kHome + "/.local/share/Trash/files";
    // With 30,000,000 bytes pip comes before big with 20,000,000 and old.iso with 9,000,000, so a
    // moved entry belongs at the front.
    const Case cases[] = {
        {"the home folder's Trash",
         homeTrash,
         {homeTrash + "/pip", kHome + "/Library/Caches/big", homeTrash + "/old.iso"}},
        {"the other Trash can",
         kHome + "/.Trash",
         {kHome + "/.Trash/pip", kHome + "/Library/Caches/big", homeTrash + "/old.iso"}},
        {"another volume's Trash",
         "/media/u/disk/.Trash-1000/files",
         {kHome + "/Library/Caches/big", homeTrash + "/old.iso"}},
        {"a folder inside the Trash's files",
         homeTrash + "/nested",
         {kHome + "/Library/Caches/big", homeTrash + "/old.iso"}},
        {"an unknown place", "", {kHome + "/Library/Caches/big", homeTrash + "/old.iso"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        completeScan(complete(
            10, 200'000'000, {},
            {bucket("/.cache", "pip", 30'000'000, 40), bucket("/Library/Caches", "big", 20'000'000),
             bucket("/.local/share/Trash/files", "old.iso", 9'000'000)}));
        trash.placedIn = c.placedIn;
        int changes = 0;
        const auto counting =
            QObject::connect(&scanner, &StorageScanner::cachesChanged, [&changes] { ++changes; });
        EXPECT_EQ(scanner.clearCache(pip, 30'000'000), 30'000'000);
        QObject::disconnect(counting);
        // Leaving the caches and appearing in the Trash are announced as one change, so no slot
        // sees a state in between.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(paths(scanner.caches()), c.after);
        EXPECT_EQ(scanner.cacheTotalSize(), 20'000'000);  // the Trash counts in no total
        // Three groups mean that the move was listed. The entry then keeps the size and item count
        // of the old one but takes its path, name and raw bytes from the new place.
        if (c.after.size() == 3) {
            const CacheGroup& held = scanner.caches().front();
            EXPECT_FALSE(held.isClearable);
            EXPECT_EQ(held.sizeBytes, 30'000'000);
            EXPECT_EQ(held.itemCount, 40);
            EXPECT_EQ(held.displayName, "~" + held.path.mid(kHome.size()));
            EXPECT_EQ(held.rawPath, QFile::encodeName(held.path));
            // Listed in the Trash, it is never moved again.
            EXPECT_EQ(scanner.clearCache(held.path, held.sizeBytes), 0);
        }
    }
}

// The large files inside a cleared cache move with it: listed where they now lie when that is
// the home folder's Trash (in their place in the list, labelled "Trash", as the next scan would
// list them), and no longer listed when it went anywhere else. Files beside it stay as they are.
TEST_F(ScannerTest, LargeFilesInAClearedCacheFollowIt) {
    const QString pip = kHome + "/.cache/pip";
    const QString homeTrash = kHome + "/.local/share/Trash/files";
    // Files in and out of pip alternate in size, so the moved ones must keep their rank among the
    // rest instead of being taken out and appended.
    const std::vector<FoundFile> files = {
        found(".cache/pip/wheels/numpy.whl", 900'000'000),
        found(".cache/pip2/other.bin", 800'000'000),  // a name that begins like the folder's
        found("Downloads/disk.iso", 700'000'000),
        found(".cache/pip/http/blob", 600'000'000),
    };
    struct Case {
        const char* what;
        QString placedIn;
        QStringList paths;
        QStringList labels;
    };
    const Case cases[] = {
        {"the home folder's Trash",
         homeTrash,
         {homeTrash + "/pip/wheels/numpy.whl", kHome + "/.cache/pip2/other.bin",
          kHome + "/Downloads/disk.iso", homeTrash + "/pip/http/blob"},
         {"Trash", "Cache", "Downloads", "Trash"}},
        {"the other Trash can",
         kHome + "/.Trash",
         {kHome + "/.Trash/pip/wheels/numpy.whl", kHome + "/.cache/pip2/other.bin",
          kHome + "/Downloads/disk.iso", kHome + "/.Trash/pip/http/blob"},
         {"Trash", "Cache", "Downloads", "Trash"}},
        {"another volume's Trash",
         "/media/u/disk/.Trash-1000/files",
         {kHome + "/.cache/pip2/other.bin", kHome + "/Downloads/disk.iso"},
         {"Cache", "Downloads"}},
        {"an unknown place",
         "",
         {kHome + "/.cache/pip2/other.bin", kHome + "/Downloads/disk.iso"},
         {"Cache", "Downloads"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two files in pip add up to its 1,500,000,000 bytes. The group called empty has no
        // file in the list, which the second clear below needs.
        completeScan(complete(
            10, 3'000'000'000, files,
            {bucket("/.cache", "pip", 1'500'000'000, 2), bucket("/.cache", "pip2", 800'000'000),
             bucket("/Library/Caches", "empty", 20'000'000)}));
        trash.placedIn = c.placedIn;
        QSignalSpy itemsChanged(&scanner, &StorageScanner::itemsChanged);
        ASSERT_EQ(scanner.clearCache(pip, 1'500'000'000), 1'500'000'000);
        EXPECT_EQ(itemsChanged.size(), 1);
        QStringList paths;
        QStringList labels;
        for (const StorageItem& item : scanner.items()) {
            paths << item.url.toLocalFile();
            labels << item.locationLabel();
            // The raw path has to follow the URL to the new place; an old one would still point at
            // the emptied location.
            EXPECT_EQ(item.rawPath, QFile::encodeName(item.url.toLocalFile()));
        }
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(scanner.totalSize(), 3'000'000'000);  // still on the disk, in the Trash

        // A cache that holds no listed file leaves the list as it is.
        itemsChanged.clear();
        // Clearing this group changes the caches but not the items, so the item list must not even
        // be announced.
        const QList<StorageItem> before = scanner.items();
        ASSERT_EQ(scanner.clearCache(kHome + "/Library/Caches/empty", 20'000'000), 20'000'000);
        EXPECT_EQ(itemsChanged.size(), 0);
        EXPECT_EQ(scanner.items(), before);
    }

    // A cache that is one file: the file itself moves.
    completeScan(complete(10, 1'000'000'000, {found(".cache/big.bin", 700'000'000)},
                          {bucket("/.cache", "big.bin", 700'000'000)}));
    // Here the group's path equals the file's own path, with nothing below it. A match on the
    // folder followed by a slash would miss it; the file becomes big.bin directly in the Trash.
    trash.placedIn = homeTrash;
    ASSERT_EQ(scanner.clearCache(kHome + "/.cache/big.bin", 700'000'000), 700'000'000);
    ASSERT_EQ(scanner.items().size(), 1);
    EXPECT_EQ(scanner.items()[0].url.toLocalFile(), homeTrash + "/big.bin");
}

// A slot that starts a new scan when the caches change keeps the new scan's empty list.
TEST_F(ScannerTest, AScanStartedWhileAClearIsAnnouncedKeepsItsEmptyList) {
    completeScan(complete(10, 1'000'000'000, {found(".cache/pip/a.whl", 700'000'000)},
                          {bucket("/.cache", "pip", 700'000'000)}));
    trash.placedIn = kHome + "/.local/share/Trash/files";
    // The slot runs inside clearCache(), before that returns. The new scan announces its emptied
    // caches too, which enters the slot again; that second start does nothing because a scan is
    // already running.
    const auto restart =
        QObject::connect(&scanner, &StorageScanner::cachesChanged, [this] { scanner.startScan(); });
    // The move itself succeeded, so the size is returned even though a new scan began meanwhile.
    // Writing the followed file into the list after the announcement would put a.whl into the new
    // scan's results.
    EXPECT_EQ(scanner.clearCache(kHome + "/.cache/pip", 700'000'000), 700'000'000);
    QObject::disconnect(restart);
    EXPECT_TRUE(scanner.isScanning());
    EXPECT_TRUE(scanner.items().isEmpty());
}

TEST(StorageItemLabel, Table) {
    struct Case {
        QString path;
        QString label;
    };
    // The rows with several matching folders settle which test goes first: a cache beats
    // Downloads, Logs beats Downloads, and Music beats Trash. With no match the label is the name
    // of the folder that holds the file, hence u for notes.txt.
    const Case cases[] = {
        {"/home/u/Library/Caches/App/Downloads/x.bin", "Cache"},  // the first test wins
        {"/home/u/Projects/Movies/clip.mp4", "Movies"},
        {"/home/u/notes.txt", "u"},                     // directly in the home folder
        {"/home/u/Work/downloads/x.bin", "downloads"},  // lower case: the holding folder
        {"/home/u/.cache/thumbnails/Downloads/x.png", "Cache"},
        {"/home/u/Library/Logs/Downloads/x.log", "Logs"},
        {"/home/u/.Trash/Music/a.flac", "Music"},
        {"/home/u/.Trash/a.flac", "Trash"},
        {"/home/u/.local/share/Trash/files/a.iso", "Trash"},
        {"/home/u/Desktop/a.dmg", "Desktop"},
    };
    for (const Case& c : cases) {
        const StorageItem item{QUrl::fromLocalFile(c.path), 1, QFile::encodeName(c.path)};
        EXPECT_EQ(item.locationLabel(), c.label) << c.path.toStdString();
    }
}
