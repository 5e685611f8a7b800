/*
 * Checks how one device's key-value entries live as a JSON file in a shared folder's "keyvalue"
 * directory, and how stores for several devices merge what they find there by time stamp. Most
 * tests prepare files by hand or change a store, move a virtual clock forward or call
 * synchronize(), then read the files or a second store. Two tests use the system clock and a real
 * worker thread instead, because they are about what happens when the store is destroyed. The
 * closing test covers the setting that picks the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/SerialWorker.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "support/EventLoop.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/StalledMount.h"
#include "support/VirtualTime.h"

using namespace velnor::platform;
using velnor::test::fixture;
using velnor::test::readFile;
using velnor::test::VirtualTime;
using velnor::test::writeFile;
using namespace std::chrono_literals;

namespace {

// Builds what a device's file looks like on disk, so tests can play another device without opening
// a store for it. Format 1 is the one the store accepts; the case with format 2 below is skipped.
QByteArray deviceFile(const QString& device, const QJsonObject& entries) {
    return QJsonDocument(QJsonObject{{"format", 1}, {"device", device}, {"entries", entries}})
        .toJson(QJsonDocument::Compact);
}

// JSON numbers are doubles, which hold whole numbers exactly up to 2^53, so millisecond stamps
// survive the conversion unchanged.
QJsonObject entry(qint64 t, const QString& value) {
    return QJsonObject{{"t", double(t)}, {"v", value}};
}

// The text value of one entry in a device's file.
QString valueIn(const QString& path, const QString& key) {
    // Each step of the chain yields an empty object when its part is absent, so content that
    // doesn't parse or a missing key ends as an empty string, not a crash.
    return QJsonDocument::fromJson(readFile(path))
        .object()
        .value("entries")
        .toObject()
        .value(key)
        .toObject()
        .value("v")
        .toString();
}

// lstat looks at the path itself, not at what a link points to. The result is 0 when nothing is
// there, so check that the file exists before comparing two results.
quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

class SyncFolderStoreTest : public ::testing::Test {
protected:
    // One VirtualTime serves as clock, scheduler and worker. Timers and file work therefore follow
    // the test's own steps, and files can be read as soon as synchronize() or advance() returns.
    std::unique_ptr<SyncFolderKeyValueStore> open(const QString& root, const QString& device,
                                                  VirtualTime& clock) {
        return std::make_unique<SyncFolderKeyValueStore>(root, device, clock, clock, clock);
    }
    // Stores are locals of the test bodies, so they are destroyed before this folder and the
    // clocks they refer to.
    QTemporaryDir dir;
    VirtualTime time;
    // A second clock lets another device's time run apart from the first one's.
    VirtualTime timeB;
};

}  // namespace

// Each file carries a key of its own, "key0", "key1" and so on, so contains() tells exactly which
// files were read.
TEST_F(SyncFolderStoreTest, OnlyExactDeviceFileNamesAreRead) {
    struct Case {
        const char* file;
        const char* device;  // the "device" written inside
        int format;
        bool read;
    };
    // A name counts only if it is the exact encoding of the device written inside.
    // "caf%C3%A9.json" passes, while "%c3%a9.json" fails for its lowercase hex digits and
    // "a%2Db.json" for escaping a hyphen that the long identifier above leaves plain. "%C3" alone
    // is not complete UTF-8.
    const Case cases[] = {
        {"B.json", "B", 1, true},
        {"0F1E2D3C-AAAA-BBBB-CCCC-000011112222.json", "0F1E2D3C-AAAA-BBBB-CCCC-000011112222", 1,
         true},
        {"caf%C3%A9.json", "caf\xc3\xa9", 1, true},
        {"A.sync-conflict-20250101-120000-ABCDEFG.json", "A", 1, false},
        {"A (conflicted copy 2025-01-01).json", "A", 1, false},
        {".syncthing.A.json.tmp", "A", 1, false},
        {"A.json.part", "A", 1, false},
        {"~A.json", "~A", 1, false},
        {"%ZZ.json", "%ZZ", 1, false},
        {"%C3.json", "\xc3", 1, false},
        {"a%2Db.json", "a-b", 1, false},
        {"%c3%a9.json", "\xc3\xa9", 1, false},
        {"C.json", "D", 1, false},  // claims to be another device
        {"E.json", "E", 2, false},  // a later format
    };
    const QString folder = dir.filePath("keyvalue");
    int n = 0;
    for (const Case& c : cases) {
        QJsonObject root{{"format", c.format},
                         {"device", QString::fromUtf8(c.device)},
                         {"entries", QJsonObject{{QString("key%1").arg(n), entry(100, "x")}}}};
        writeFile(folder + "/" + QString::fromUtf8(c.file),
                  QJsonDocument(root).toJson(QJsonDocument::Compact));
        ++n;
    }
    // Oversized: skipped even though its name and contents are right.
    QJsonObject big;
    // The value alone is kMaxFileBytes characters long, so the JSON around it takes the file over
    // the limit.
    big.insert("big", entry(100, QString(SyncFolderKeyValueStore::kMaxFileBytes, 'x')));
    writeFile(folder + "/F.json", deviceFile("F", big));

    auto store = open(dir.path(), "A", time);
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(store->contains(QString("key%1").arg(n)), c.read);
        ++n;
    }
    EXPECT_FALSE(store->contains("big"));
    // Foreign files are never rewritten.
    store->setString("mine", "1");
    store->synchronize();
    EXPECT_EQ(QJsonDocument::fromJson(readFile(folder + "/E.json")).object()["format"].toInt(), 2);
    // With 14 cases the folder must hold 16 files: those, F.json and the store's own A.json.
    // Hidden files are counted too, so a leftover temporary file would also show.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), std::size(cases) + 2);
}

TEST_F(SyncFolderStoreTest, BurstOfWritesIsWrittenOnceAfterTheLast) {
    auto store = open(dir.path(), "A", time);
    const QString own = store->ownFilePath();
    QSignalSpy written(store.get(), &SyncFolderKeyValueStore::ownFileWritten);
    // Writes happen at 0, 100, 200, 300 and 400 ms, and the loop ends at 500 ms, which is 100 ms
    // after the last one.
    for (int i = 0; i < 5; ++i) {
        store->setString("k", QString::number(i));
        time.advance(100ms);
    }
    EXPECT_EQ(store->string("k"), "4");  // reads never wait for the file
    // This stops 1 ms short of the delay counted from the last write: 100 ms have passed already,
    // plus the delay less 101 ms. A delay counted from the first write would have produced the
    // file by now.
    time.advance(SyncFolderKeyValueStore::kFlushDelay - 101ms);
    EXPECT_FALSE(QFile::exists(own));
    time.advance(1ms);
    ASSERT_TRUE(QFile::exists(own));
    const quint64 inode = inodeOf(own);
    time.advance(SyncFolderKeyValueStore::kRescanInterval * 2);
    EXPECT_EQ(inodeOf(own), inode);  // nothing more was written
    // The one write is reported once, with its file.
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written[0][0].toString(), own);
    EXPECT_EQ(valueIn(own, "k"), "4");
    // Qt's permission flags use one hex digit per class of user, so 0x0077 covers group and
    // others. It is not an octal mode.
    EXPECT_EQ(QFileInfo(own).permissions() & 0x0077, 0);  // 0600: other users read nothing
}

// Compares whole files byte for byte, which works because the virtual clock makes the stamps
// repeatable. Changing key order, spacing, number format or the way removals are recorded breaks
// this test. Only the fixture is trimmed, so the store must write no newline at the end.
TEST_F(SyncFolderStoreTest, OwnFileBytesAreStable) {
    auto store = open(dir.path(), "DEVICE-1", time);
    store->setString("theme", "nocturne");
    store->setValue("device.B", QJsonObject{{"name", "Laptop"}, {"lastSeen", 1.5}, {"cores", 8}});
    store->setString("gone", "soon");
    time.advance(1s);
    store->remove("gone");
    store->synchronize();
    EXPECT_EQ(readFile(store->ownFilePath()),
              readFile(fixture("syncfolder/keyvalue-own.json")).trimmed());
}

TEST_F(SyncFolderStoreTest, SwitchingIntoAnEmptyFolderCarriesThisDevicesEntries) {
    QTemporaryDir second;
    writeFile(dir.filePath("keyvalue/B.json"),
              deviceFile("B", QJsonObject{{"fromB", entry(50, "b")}}));
    auto store = open(dir.path(), "A", time);
    // Neither change is flushed by hand, so setRoot() itself has to finish the pending write to
    // the old folder before it moves on.
    store->setString("theme", "nocturne");
    store->remove("gone");
    QSignalSpy spy(store.get(), &KeyValueStore::changedExternally);

    store->setRoot(second.path());
    ASSERT_EQ(spy.count(), 1);
    // "fromB" is reported because its value came from B's file, which the new folder lacks.
    // "theme" is not, since its value stays the same across the switch.
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{"fromB"});  // left behind
    EXPECT_EQ(store->string("theme"), "nocturne");
    // The old folder got the last write; the new one starts with the same entries, stamps kept.
    const auto entriesIn = [](const QString& path) {
        return QJsonDocument::fromJson(readFile(path)).object()["entries"].toObject();
    };
    const QJsonObject before = entriesIn(dir.filePath("keyvalue/A.json"));
    const QJsonObject after = entriesIn(second.filePath("keyvalue/A.json"));
    EXPECT_EQ(before, after);
    // A removal is kept as an entry marked "removed", even for a key that was never set, and it
    // moves to the new folder like a value.
    EXPECT_TRUE(after["gone"].toObject()["removed"].toBool());

    // Choosing the same folder again switches nothing.
    store->setRoot(second.path() + "/");
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SyncFolderStoreTest, SwitchingIntoAJoinedFolderLetsNewerValuesWin) {
    QTemporaryDir joined;
    auto store = open(dir.path(), "A", time);
    // The clock is not advanced in this test, so stamps of now + 5000 and now - 5000 lie clearly
    // on either side of the store's own entries.
    const qint64 now = time.now().toMSecsSinceEpoch();
    store->setString("theme", "nocturne");
    store->setString("order", "cpu");
    store->setString("same", "kept");
    // In the joined folder, this device wrote "theme" later (from another install) and "order"
    // earlier; another device wrote "layout" and the same "same".
    writeFile(joined.filePath("keyvalue/A.json"),
              deviceFile("A", QJsonObject{{"theme", entry(now + 5000, "solstice")},
                                          {"order", entry(now - 5000, "memory")}}));
    writeFile(joined.filePath("keyvalue/B.json"),
              deviceFile("B", QJsonObject{{"layout", entry(now - 1, "wide")},
                                          {"same", entry(now - 1, "kept")}}));
    QSignalSpy spy(store.get(), &KeyValueStore::changedExternally);

    store->setRoot(joined.path());
    ASSERT_EQ(spy.count(), 1);
    // "order" is absent because the store's newer "cpu" beats the folder's "memory", and "same"
    // because its value is equal in both places. Only keys whose visible value changed are listed.
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"layout", "theme"}));
    EXPECT_EQ(store->string("theme"), "solstice");
    EXPECT_EQ(store->string("order"), "cpu");
    EXPECT_EQ(store->string("layout"), "wide");
    // The A.json already in the joined folder is merged, not simply overwritten: the rewritten
    // file takes "theme" from it and "order" from the store.
    const QJsonObject own = QJsonDocument::fromJson(readFile(joined.filePath("keyvalue/A.json")))
                                .object()["entries"]
                                .toObject();
    EXPECT_EQ(own["theme"]["v"].toString(), "solstice");
    EXPECT_EQ(own["order"]["v"].toString(), "cpu");
}

TEST_F(SyncFolderStoreTest, NoFolderKeepsEntriesInMemoryOnly) {
    auto store = open(QString(), "A", time);
    store->setString("k", "v");
    store->synchronize();
    time.advance(SyncFolderKeyValueStore::kRescanInterval);
    EXPECT_EQ(store->string("k"), "v");
    // Later given a folder, the entries go there.
    store->setRoot(dir.path());
    // No time passes after setRoot(), so the switch writes the entries itself without waiting for
    // the flush delay.
    EXPECT_TRUE(QFile::exists(dir.filePath("keyvalue/A.json")));
}

// A directory created where a share is to be mounted would take the writes on the local disk and
// then be hidden by the mount. The store therefore creates "keyvalue" only inside a root that
// exists, and keeps its unwritten entries until a rescan can write them.
TEST_F(SyncFolderStoreTest, MissingChosenFolderIsNeverCreatedAndNothingIsLost) {
    const QString share = dir.filePath("share");  // not mounted yet
    auto store = open(share, "A", time);
    store->setString("k", "v");
    store->synchronize();
    time.advance(SyncFolderKeyValueStore::kRescanInterval);
    EXPECT_FALSE(QFileInfo::exists(share));
    EXPECT_EQ(store->string("k"), "v");
    ASSERT_TRUE(QDir().mkdir(share));  // mounted: the next rescan writes
    time.advance(SyncFolderKeyValueStore::kRescanInterval);
    EXPECT_EQ(valueIn(share + "/keyvalue/A.json", "k"), "v");
}

TEST_F(SyncFolderStoreTest, LinksAreNeverFollowed) {
    QTemporaryDir outside;
    const QString target = outside.filePath("precious.txt");
    writeFile(target, "keep me");
    writeFile(outside.filePath("B.json"), deviceFile("B", QJsonObject{{"linked", entry(1, "x")}}));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("keyvalue")));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(dir.filePath("keyvalue/A.json")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath("B.json")).constData(),
                        QFile::encodeName(dir.filePath("keyvalue/B.json")).constData()),
              0);

    auto store = open(dir.path(), "A", time);
    EXPECT_FALSE(store->contains("linked"));
    store->setString("k", "v");
    store->synchronize();
    EXPECT_EQ(readFile(target), "keep me");
    // The write puts a regular file in the link's place. The store opened as B below then reads
    // "k" from that file.
    EXPECT_FALSE(QFileInfo(dir.filePath("keyvalue/A.json")).isSymLink());
    EXPECT_EQ(open(dir.path(), "B", timeB)->string("k"), "v");
}

TEST(SyncFolderStoreWorker, LastWriteIsWrittenWhenTheStoreGoesAway) {
    QTemporaryDir dir;
    {
        SerialWorker worker;
        // Declared after the worker, so it is destroyed first, while the worker can still run the
        // final write. Nothing waits for the flush delay here; the end of the block alone must get
        // the value to disk.
        SyncFolderKeyValueStore store(dir.path(), "A", systemClock(), systemScheduler(), worker);
        store.setString("k", "written at quit");
    }
    EXPECT_EQ(valueIn(dir.filePath("keyvalue/A.json"), "k"), "written at quit");
}

// A folder that answered until a moment ago and then stopped (the share's server went away)
// holds up the store's end for less than half a second: its last write is waited for briefly.
TEST(SyncFolderStoreWorker, AFolderThatJustStoppedAnsweringHoldsUpTheEndBriefly) {
    QTemporaryDir dir;
    // Declared after the temporary folder and outside the inner block, so the mount outlives store
    // and worker but is gone before the folder is removed.
    velnor::test::StalledMount mount(dir.filePath("share"),
                                     velnor::test::StalledMount::Stall::later);
    if (!mount.ready())
        GTEST_SKIP() << mount.why().toStdString();
    const QString root = dir.filePath("share/Sync");
    ASSERT_TRUE(QDir().mkpath(root));
    QElapsedTimer ending;
    {
        // Its thread stays stuck in the folder until the mount goes, after the store.
        SerialWorker worker;
        SyncFolderKeyValueStore store(root, "A", systemClock(), systemScheduler(), worker);
        store.setString("k", "answered");
        store.synchronize();
        // Waits for a first write to arrive, so that the stall hits a folder that has already
        // answered. The real worker needs time, and the events it sends back need a running loop.
        ASSERT_TRUE(velnor::test::processEventsUntil(
            [&] { return valueIn(store.ownFilePath(), "k") == "answered"; }));

        ASSERT_TRUE(mount.stall()) << mount.why().toStdString();
        store.setString("k", "after the stall");
        store.synchronize();
        // Started as the block's last statement, so the time measured is that of the destructors:
        // the store's, then the worker's.
        ending.start();
    }
    EXPECT_LT(ending.elapsed(), 500);
}

// Two folders kept in step by a slow sync tool: files cross late, through temporary names, and
// the tool leaves conflict copies and half-copied files on the way.
TEST_F(SyncFolderStoreTest, SlowSyncEndsWithBothDevicesAgreeing) {
    QTemporaryDir other;
    auto a = open(dir.path(), "A", time);
    auto b = open(other.path(), "B", timeB);
    int step = 0;
    // Like a sync tool, only the file that changed on one side travels to the other.
    const auto copyAcross = [&](const QString& from, const QString& to, const QString& name,
                                bool damaged) {
        const QDir source(from + "/keyvalue");
        {
            // Reads the file from disk, so the sender must have flushed before a round copies it.
            const QByteArray data = readFile(source.filePath(name));
            const QString target = to + "/keyvalue/" + name;
            const QString temp = to + "/keyvalue/.syncthing." + name + ".tmp";
            if (damaged) {
                writeFile(target, data.left(data.size() / 2));  // a cut copy, seen by a rescan
                // The stamp 9e12 is far later than a present-day time in milliseconds, so "bad"
                // would win over "nocturne" if a conflict copy were ever merged.
                writeFile(to + "/keyvalue/" + name.chopped(5) + ".sync-conflict-2025-" +
                              QString::number(step) + ".json",
                          deviceFile(name.chopped(5), QJsonObject{{"theme", entry(9e12, "bad")}}));
            }
            writeFile(temp, data);
            // Both stores rescan while the temporary file, and in a damaged round also the cut
            // file and the conflict copy, lie in the folder.
            a->rescanNow();
            b->rescanNow();
            // QFile::rename refuses to replace an existing file, so the old one has to go first.
            // No rescan runs between the two steps.
            QFile::remove(target);
            ASSERT_TRUE(QFile::rename(temp, target));
        }
    };
    const auto round = [&](bool damaged) {
        ++step;
        // One second has to cover the flush delay, or the copies below would miss the latest
        // changes.
        time.advance(1s);
        timeB.advance(1s);
        copyAcross(dir.path(), other.path(), "A.json", damaged);
        copyAcross(other.path(), dir.path(), "B.json", damaged);
        // The last rename in copyAcross comes after its rescans, so this final pass is what picks
        // up the complete B.json.
        a->rescanNow();
        b->rescanNow();
    };

    a->setString("theme", "nocturne");
    b->setString("order", "cpu");
    round(true);
    EXPECT_EQ(b->string("theme"), "nocturne");
    EXPECT_EQ(a->string("order"), "cpu");
    // Only A's clock moves, putting it five seconds ahead of B's. Its "memory" is then stamped
    // later than B's earlier "cpu" and must win on both devices.
    time.advance(5s);
    a->setString("order", "memory");
    b->setString("layout", "wide");
    round(true);
    round(false);
    for (const auto& store : {a.get(), b.get()}) {
        EXPECT_EQ(store->string("theme"), "nocturne");
        EXPECT_EQ(store->string("order"), "memory");
        EXPECT_EQ(store->string("layout"), "wide");
    }
    // Equal key lists show that neither device misses a key or holds an extra one.
    EXPECT_EQ(a->keys(), b->keys());
}

TEST(SyncFolder, FollowsTheSettingAndSwitchesOnce) {
    MemoryUserDefaults defaults;
    SyncFolder folder(defaults, "/home/u/.local/share/velnor/cloud");
    QSignalSpy spy(&folder, &SyncFolder::rootChanged);
    EXPECT_TRUE(folder.isDefault());
    EXPECT_EQ(folder.root(), "/home/u/.local/share/velnor/cloud");
    EXPECT_EQ(folder.containerIdentifier(), "");

    // The slash at the end is dropped before the path is stored, which is why the same path
    // without it, set again below, counts as no change.
    folder.setRoot("/srv/share/velnor/");
    EXPECT_EQ(spy.count(), 1);  // the setting's own notice switches nothing more
    EXPECT_EQ(folder.root(), "/srv/share/velnor");
    EXPECT_EQ(defaults.stringValue(SyncFolder::kSettingKey), "/srv/share/velnor");
    EXPECT_EQ(folder.containerIdentifier(), "/srv/share/velnor");
    folder.setRoot("/srv/share/velnor");
    EXPECT_EQ(spy.count(), 1);

    folder.setRoot(QDir::homePath() + "/Sync");
    // A folder under the home directory is given with "~", so the identifier doesn't contain the
    // home path.
    EXPECT_EQ(folder.containerIdentifier(), "~/Sync");

    // A reset that removes the setting brings back the default folder.
    defaults.remove(SyncFolder::kSettingKey);
    EXPECT_TRUE(folder.isDefault());
    EXPECT_EQ(folder.root(), "/home/u/.local/share/velnor/cloud");
    // Three switches in all: to the share, to the folder in the home directory and back to the
    // default.
    EXPECT_EQ(spy.count(), 3);

    // A setting that is present but not an absolute path means no folder at all, unlike a removed
    // setting, which falls back to the default.
    const char* noFolder[] = {"", "relative/path", "./x"};
    for (const char* value : noFolder) {
        SCOPED_TRACE(value);
        defaults.setValue(SyncFolder::kSettingKey, QString(value));
        EXPECT_TRUE(folder.namesNoFolder());
        EXPECT_EQ(folder.root(), "");
    }
}
