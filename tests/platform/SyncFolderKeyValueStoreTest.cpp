#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <functional>
#include <limits>

#include "platform/DeviceIdentity.h"
#include "platform/SerialWorker.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "support/Files.h"
#include "support/HeldWorker.h"
#include "support/NoReadOverride.h"
#include "support/VirtualTime.h"
#include "support/WarningLog.h"
#include "support/WatchReports.h"

using namespace velnor::platform;
using velnor::test::readFile;
using velnor::test::VirtualTime;
using velnor::test::writeFile;
using namespace std::chrono_literals;

namespace {

QStringList changedKeys(const QSignalSpy& spy, int index) {
    return spy.at(index).at(0).toStringList();
}

// Two devices sharing one folder, each with its own clock so that their writes can be ordered.
// The folder is one a sync tool keeps (it holds the tool's marker), as a chosen folder is.
class SharedFolderTest : public ::testing::Test {
protected:
    SharedFolderTest() { QDir().mkpath(dir.filePath(".stfolder")); }
    std::unique_ptr<SyncFolderKeyValueStore> open(const QString& device, VirtualTime& clock) {
        return std::make_unique<SyncFolderKeyValueStore>(dir.path(), device, clock, clock, clock);
    }
    QTemporaryDir dir;
    VirtualTime timeA;
    VirtualTime timeB;
};

}  // namespace

TEST(DeviceIdentity, CreatedOnceWhenAbsentOrEmpty) {
    MemoryUserDefaults defaults;
    const QString id = persistentDeviceID(defaults);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_EQ(defaults.stringValue("velnor.deviceID"), id);
    EXPECT_EQ(persistentDeviceID(defaults), id);

    defaults.setValue("velnor.deviceID", "");
    const QString replaced = persistentDeviceID(defaults);
    EXPECT_EQ(replaced.size(), 36);
    EXPECT_NE(replaced, id);

    defaults.setValue("velnor.deviceID", "my-old-id");  // kept as it is
    EXPECT_EQ(persistentDeviceID(defaults), "my-old-id");
}

TEST(SyncFolderKeyValueStoreNames, DataNeverLeavesItsFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"0F1E2D3C-AAAA-BBBB-CCCC-000011112222", "0F1E2D3C-AAAA-BBBB-CCCC-000011112222"},
        {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
        {"..", "%2E%2E"},
        {"", "%"},
        {"a b\\c", "a%20b%5Cc"},
        {"\xc3\xa9", "%C3%A9"},
    };
    for (const auto& [name, encoded] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SyncFolderKeyValueStore::encodeFileName(QString::fromUtf8(name)),
                  QString::fromLatin1(encoded));
    }
    QTemporaryDir dir;
    VirtualTime time;
    SyncFolderKeyValueStore store(dir.path(), "../escape", time, time, time);
    store.setString("k", "v");
    store.synchronize();
    EXPECT_TRUE(QFile::exists(dir.filePath("keyvalue/%2E%2E%2Fescape.json")));
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.json")));
}

TEST_F(SharedFolderTest, ValuesPersistPerDeviceAndSurviveReopening) {
    {
        auto a = open("A", timeA);
        EXPECT_FALSE(a->contains("x"));
        a->setString("x", "one");
        a->setValue("dict", QJsonObject{{"lastSeen", 1.5}, {"name", "Laptop"}});
        a->setString("empty", "");
        a->setString("gone", "soon");
        a->remove("gone");
        EXPECT_EQ(a->string("x"), "one");
        EXPECT_EQ(a->keys(), (QStringList{"dict", "empty", "x"}));
    }
    ASSERT_TRUE(QFile::exists(dir.filePath("keyvalue/A.json")));
    auto again = open("A", timeA);
    EXPECT_EQ(again->string("x"), "one");
    EXPECT_EQ(again->string("empty"), QString(""));  // empty, not absent
    EXPECT_FALSE(again->contains("gone"));
    EXPECT_EQ(again->value("dict").toObject().value("name").toString(), "Laptop");
    EXPECT_EQ(again->string("dict"), std::nullopt);  // not a text
    // The removal marker is kept in the file.
    const QJsonObject entries = QJsonDocument::fromJson(readFile(dir.filePath("keyvalue/A.json")))
                                    .object()["entries"]
                                    .toObject();
    EXPECT_TRUE(entries["gone"].toObject()["removed"].toBool());
}

TEST_F(SharedFolderTest, NewestWritePerKeyWinsAndOnlyOtherDevicesRaiseChanges) {
    auto a = open("A", timeA);
    auto b = open("B", timeB);
    QSignalSpy spyA(a.get(), &KeyValueStore::changedExternally);
    QSignalSpy spyB(b.get(), &KeyValueStore::changedExternally);

    a->setString("theme", "nocturne");
    a->setString("order", "cpu,memory");
    a->synchronize();
    a->rescanNow();
    EXPECT_EQ(spyA.count(), 0);  // own writes never raise the notification

    b->rescanNow();
    ASSERT_EQ(spyB.count(), 1);
    EXPECT_EQ(changedKeys(spyB, 0), (QStringList{"order", "theme"}));
    EXPECT_EQ(b->string("theme"), "nocturne");

    // B writes later: B's value wins on both devices.
    timeB.advance(10s);
    b->setString("theme", "solstice");
    b->synchronize();
    EXPECT_EQ(b->string("theme"), "solstice");
    a->rescanNow();
    ASSERT_EQ(spyA.count(), 1);
    EXPECT_EQ(changedKeys(spyA, 0), QStringList{"theme"});
    EXPECT_EQ(a->string("theme"), "solstice");

    // A's clock is behind, but a new local write still beats every write A has seen.
    a->setString("theme", "tide");
    a->synchronize();
    EXPECT_EQ(a->string("theme"), "tide");
    b->rescanNow();
    EXPECT_EQ(b->string("theme"), "tide");

    // Removal travels as a marker; rescanning without changes says nothing.
    timeA.advance(20s);
    a->remove("order");
    a->synchronize();
    b->rescanNow();
    EXPECT_FALSE(b->contains("order"));
    EXPECT_EQ(changedKeys(spyB, spyB.count() - 1), QStringList{"order"});
    const int before = spyB.count();
    b->rescanNow();
    EXPECT_EQ(spyB.count(), before);
}

TEST_F(SharedFolderTest, SlowRescanAndWatcherPickUpChanges) {
    auto a = open("A", timeA);
    auto b = open("B", timeB);
    QSignalSpy spyB(b.get(), &KeyValueStore::changedExternally);
    a->setString("k", "1");
    timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    // Without any watcher report, the periodic rescan finds the change.
    timeB.advance(SyncFolderKeyValueStore::kRescanInterval);
    ASSERT_EQ(spyB.count(), 1);
    EXPECT_EQ(b->string("k"), "1");

    // The file watcher asks for a rescan shortly after the file is replaced (real time, at
    // most five seconds).
    timeA.advance(1s);
    a->setString("k", "2");
    timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    QElapsedTimer waited;
    waited.start();
    while (b->string("k") != "2" && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        timeB.advance(SyncFolderKeyValueStore::kSettleDelay);
    }
    EXPECT_EQ(b->string("k"), "2");
}

namespace {

// Counts the file work a store hands to its worker (each rescan and each flush is one job).
class CountingWorker final : public Worker {
public:
    explicit CountingWorker(Worker& inner) : inner_(inner) {}
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        ++jobs;
        inner_.run(std::move(work), context, std::move(done));
    }
    int jobs = 0;

private:
    Worker& inner_;
};

// Lets the file watcher's reports reach the store (real time), then the settle delay pass
// (virtual time).
void settleWatcher(const SyncFolderKeyValueStore& store, VirtualTime& time) {
    EXPECT_TRUE(velnor::test::watchReportsRead(store));
    time.advance(SyncFolderKeyValueStore::kSettleDelay);
}

}  // namespace

// The watcher asks for a rescan only for what can change the view or the account: another
// device's file, the account file and its conflict copies. This device's own flushes, sync
// tools' temporaries, conflict copies of key-value files and records wake nothing; the account
// notice comes only with a change.
TEST_F(SharedFolderTest, WatcherWakesOnlyForOtherDevicesAndTheAccount) {
    CountingWorker worker(timeA);
    SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, worker);
    a.setString("k", "1");
    a.synchronize();
    timeA.advance(0ms);
    settleWatcher(a, timeA);
    QSignalSpy account(&a, &SyncFolderKeyValueStore::accountFileChanged);
    const QString kv = dir.path() + "/keyvalue/";

    struct Case {
        const char* what;
        std::function<void()> change;
        bool rescans;
    };
    const Case cases[] = {
        {"own flush",
         [&] {
             a.setString("k", "2");
             timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
         },
         false},
        // Someone else's change of this device's file: it is read and written again.
        {"own file removed", [&] { QFile::remove(a.ownFilePath()); }, true},
        {"sync tool temporary", [&] { writeFile(kv + ".B.json.tmp-1", "{}"); }, false},
        {"partial download", [&] { writeFile(kv + "B.json.part", "{}"); }, false},
        {"conflict copy", [&] { writeFile(kv + "B.sync-conflict-20240101.json", "{}"); }, false},
        {"record", [&] { writeFile(dir.path() + "/zones/Z/B.json", "{}"); }, false},
        {"other device",
         [&] {
             writeFile(kv + "B.json",
                       R"({"format":1,"device":"B","entries":{"b":{"t":1,"v":"from B"}}})");
         },
         true},
        {"account file",
         [&] {
             writeFile(dir.path() + "/account.json",
                       R"({"format":1,"accountID":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})");
         },
         true},
        // Another account met this one: both stores must look at the accounts again.
        {"account's conflict copy",
         [&] {
             writeFile(dir.path() + "/account.sync-conflict-20240101-120000-ABCDEFG.json",
                       R"({"format":1,"accountID":"0000AAAA-8B86-D011-B42D-00C04FC964FF"})");
         },
         true},
    };
    for (const Case& c : cases) {
        c.change();
        timeA.advance(0ms);
        const int before = worker.jobs;
        settleWatcher(a, timeA);
        EXPECT_EQ(worker.jobs > before, c.rescans) << c.what;
    }
    EXPECT_EQ(a.string("b"), "from B");
    EXPECT_EQ(account.count(), 2);

    // Rescans that find the account files as they were say nothing.
    a.synchronize();
    timeA.advance(SyncFolderKeyValueStore::kRescanInterval);
    EXPECT_EQ(account.count(), 2);
    // Removing one is a change; so is a first look at another folder.
    QFile::remove(dir.path() + "/account.json");
    settleWatcher(a, timeA);
    EXPECT_EQ(account.count(), 3);
    QTemporaryDir other;
    a.setRoot(other.path());
    timeA.advance(0ms);
    EXPECT_EQ(account.count(), 4);
}

// The watcher's reports of this device's own flush are read with the flush's answer: while
// the write is under way the watch is not listened to, so the flush wakes the thread once, not
// once per report. Another device's change still wakes it.
TEST_F(SharedFolderTest, OwnFlushIsNoWatcherWakeUp) {
    // The writes run on a thread of their own, as in the app, so their reports can reach the
    // event loop before the answer does.
    SerialWorker worker;
    SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, worker);
    const auto written = [&](const QByteArray& value) {
        QElapsedTimer waited;
        waited.start();
        while (!readFile(a.ownFilePath()).contains(value) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        settleWatcher(a, timeA);
    };
    a.setString("k", "1");
    a.synchronize();
    timeA.advance(0ms);
    written(R"("v":"1")");
    auto* watch = a.findChild<QSocketNotifier*>();
    ASSERT_NE(watch, nullptr);
    QSignalSpy wakes(watch, &QSocketNotifier::activated);

    for (const char* value : {"2", "3", "4"}) {
        a.setString("k", value);
        a.synchronize();
        written(QByteArray(R"("v":")") + value + '"');
    }
    EXPECT_EQ(wakes.count(), 0);
    EXPECT_TRUE(watch->isEnabled());
    EXPECT_TRUE(readFile(a.ownFilePath()).contains(R"("v":"4")"));

    writeFile(dir.path() + "/keyvalue/B.json",
              R"({"format":1,"device":"B","entries":{"b":{"t":1,"v":"from B"}}})");
    settleWatcher(a, timeA);
    QElapsedTimer waited;
    waited.start();
    while (a.string("b") != "from B" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(wakes.count(), 1);
    EXPECT_EQ(a.string("b"), "from B");
    // Nothing but the device files is left in the folder.
    EXPECT_EQ(QDir(dir.path() + "/keyvalue").entryList(QDir::Files | QDir::Hidden),
              (QStringList{"A.json", "B.json"}));
}

// synchronize() reads the folder again only when the watcher saw another device's change since
// the last reading (reports still queued count) or cannot watch the folder; otherwise the merged
// view is current and nothing is read.
TEST_F(SharedFolderTest, SynchronizeReadsTheFolderOnlyAfterAChange) {
    CountingWorker worker(timeA);
    SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, worker);
    a.setString("k", "1");
    a.synchronize();
    timeA.advance(0ms);
    settleWatcher(a, timeA);
    ASSERT_TRUE(QFile::exists(a.ownFilePath()));
    const QString kv = dir.path() + "/keyvalue/";
    const auto deviceB = [](const char* value) {
        return QByteArray(R"({"format":1,"device":"B","entries":{"b":{"t":1,"v":")") + value +
               R"("}}})";
    };

    struct Case {
        const char* what;
        std::function<void()> change;
        int jobs;      // file jobs the next synchronize() hands to the worker
        QJsonValue b;  // the other device's value after it
    };
    const QJsonValue none(QJsonValue::Undefined);
    const Case cases[] = {
        {"nothing new", [] {}, 0, none},
        // The flush is the only job; its own replacement of the file is no change.
        {"own write", [&] { a.setString("k", "2"); }, 1, none},
        {"own file written back", [] {}, 0, none},
        // Not yet delivered to the event loop: synchronize() takes the report itself.
        {"other device", [&] { writeFile(kv + "B.json", deviceB("one")); }, 1, "one"},
        {"read once", [] {}, 0, "one"},
        {"other device again", [&] { writeFile(kv + "B.json", deviceB("two")); }, 1, "two"},
        // The rescan, then this device's file written again; the last reading stays until the
        // folder can be listed again.
        {"folder gone", [&] { QDir(kv).removeRecursively(); }, 2, "two"},
        {"watched again", [] {}, 0, none},
    };
    for (const Case& c : cases) {
        c.change();
        const int before = worker.jobs;
        a.synchronize();
        timeA.advance(0ms);
        EXPECT_EQ(worker.jobs - before, c.jobs) << c.what;
        EXPECT_EQ(a.value("b"), c.b) << c.what;
        // Later watcher reports of this step are read before the next one.
        settleWatcher(a, timeA);
    }
}

TEST_F(SharedFolderTest, BadFilesFromOtherDevices) {
    auto a = open("A", timeA);
    QSignalSpy spy(a.get(), &KeyValueStore::changedExternally);
    const QString other = dir.filePath("keyvalue/B.json");
    writeFile(
        other,
        R"({"format":1,"device":"B","entries":{"k":{"t":100,"v":"good"},)"
        R"("noTime":{"v":"x"},"notObject":5,"nullValue":{"t":1,"v":null},"big":{"t":1e300,"v":"y"}}})");
    a->rescanNow();
    EXPECT_EQ(a->string("k"), "good");
    EXPECT_EQ(a->keys(), QStringList{"k"});  // malformed entries drop only themselves

    // Caught half written, then garbage: the last good reading stays.
    for (const QByteArray& bad :
         {QByteArray(R"({"format":1,"entries":{"k":{"t":2)"), QByteArray("\x00\xff garbage", 10),
          QByteArray("[]"), QByteArray()}) {
        writeFile(other, bad);
        a->rescanNow();
        EXPECT_EQ(a->string("k"), "good");
    }
    EXPECT_EQ(spy.count(), 1);

    // The device's file removed from a folder that still exists: its values go.
    QFile::remove(other);
    a->rescanNow();
    EXPECT_FALSE(a->contains("k"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(SharedFolderTest, UnreadableOwnFileIsKeptAside) {
    writeFile(dir.filePath("keyvalue/A.json"), "{\"entries\": {tr");
    auto a = open("A", timeA);
    EXPECT_TRUE(a->keys().isEmpty());
    a->setString("k", "v");
    a->synchronize();
    const QStringList aside =
        QDir(dir.filePath("keyvalue")).entryList({"A.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.filePath("keyvalue/" + aside[0])), "{\"entries\": {tr");
    EXPECT_EQ(open("A", timeA)->string("k"), "v");
}

TEST_F(SharedFolderTest, VanishingFolderLosesNothing) {
    auto a = open("A", timeA);
    auto b = open("B", timeB);
    a->setString("k", "from A");
    b->setString("mine", "from B");
    a->synchronize();
    b->synchronize();
    b->rescanNow();
    QSignalSpy spy(b.get(), &KeyValueStore::changedExternally);

    ASSERT_TRUE(QDir(dir.filePath("keyvalue")).removeRecursively());
    b->rescanNow();
    EXPECT_EQ(b->string("k"), "from A");  // the last view stays
    EXPECT_EQ(b->string("mine"), "from B");
    EXPECT_EQ(spy.count(), 0);
    b->setString("later", "x");  // writing brings the folder back with all own entries
    b->synchronize();

    auto reopened = open("B", timeB);
    EXPECT_EQ(reopened->string("mine"), "from B");
    EXPECT_EQ(reopened->string("later"), "x");

    // A's own file is written again on its next rescan.
    a->rescanNow();
    EXPECT_TRUE(QFile::exists(dir.filePath("keyvalue/A.json")));
    b->rescanNow();
    EXPECT_EQ(b->string("k"), "from A");
}

TEST_F(SharedFolderTest, EqualTimesAreSettledTheSameWayEverywhere) {
    auto a = open("A", timeA);
    auto b = open("B", timeB);
    a->setString("k", "a");
    b->setString("k", "b");  // same virtual millisecond on both clocks
    a->synchronize();
    b->synchronize();
    a->rescanNow();
    b->rescanNow();
    EXPECT_EQ(a->string("k"), b->string("k"));
    EXPECT_EQ(a->string("k"), "b");
}

// A quit that comes before the folder took the last write (a folder that answers slowly, or has
// stopped answering) keeps it on the local disk; the next start has it at once, with its time,
// and writes it to the folder.
TEST_F(SharedFolderTest, AWriteTheFolderHasNotTakenAtTheQuitIsWrittenAtTheNextStart) {
    QTemporaryDir local;
    const QString unwritten = local.filePath("unwritten.json");
    open("B", timeB)->setString("order", "from B");
    timeA.advance(1min);
    {
        velnor::test::HeldWorker slow;
        SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, slow, unwritten);
        slow.releaseAll();  // the folder is read
        a.setString("order", "from A");
        a.synchronize();
        ASSERT_FALSE(slow.jobs.empty());  // the write has not been taken when the quit comes
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("keyvalue/A.json")));

    SyncFolderKeyValueStore again(dir.path(), "A", timeA, timeA, timeA, unwritten);
    EXPECT_EQ(again.string("order"), "from A");
    timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    EXPECT_EQ(open("B", timeB)->string("order"), "from A");
    EXPECT_FALSE(QFile::exists(unwritten));  // taken by the folder: nothing is left for later

    // Entries kept for another folder (the setting changed meanwhile) stay behind.
    {
        velnor::test::HeldWorker slow;
        SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, slow, unwritten);
        slow.releaseAll();
        a.setString("other", "for this folder only");
    }
    QTemporaryDir otherFolder;
    SyncFolderKeyValueStore elsewhere(otherFolder.path(), "A", timeA, timeA, timeA, unwritten);
    EXPECT_FALSE(elsewhere.contains("other"));
    EXPECT_FALSE(QFile::exists(unwritten));
}

// What this device wrote is never another device's change, also when it is read back from its
// own file at the next start (after the services have read the still empty view): only the keys
// another device's write decides are announced as such; the keys its own entries decide are named
// apart.
TEST_F(SharedFolderTest, ThisDevicesOwnEntriesAreNeverAnotherDevicesChange) {
    {
        auto a = open("A", timeA);
        a->setString("order", "mine");
        a->setString("name", "mine");
        timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    }
    timeB.advance(1min);
    open("B", timeB)->setString("name", "theirs");

    velnor::test::HeldWorker slow;
    SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, slow);
    QSignalSpy changes(&a, &KeyValueStore::changedExternally);
    QSignalSpy toOwn(&a, &KeyValueStore::changedToOwnValues);
    slow.releaseAll();
    EXPECT_EQ(a.string("order"), "mine");
    EXPECT_EQ(a.string("name"), "theirs");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changedKeys(changes, 0), QStringList{"name"});
    ASSERT_EQ(toOwn.count(), 1);
    EXPECT_EQ(changedKeys(toOwn, 0), QStringList{"order"});
    EXPECT_EQ(a.modifiedAt("name"), timeB.now().toMSecsSinceEpoch());
}

// Every time the store writes is one its readers take: a time offered that is not one counts as
// the oldest, and a write after the latest time there is stays at that time (no stamp runs past
// it, none overflows).
TEST_F(SharedFolderTest, EveryWrittenTimeIsOneReadersTake) {
    const qint64 latest = 9'000'000'000'000'000;
    for (const qint64 offered : {std::numeric_limits<qint64>::max(), latest + 1, qint64(-5)}) {
        SCOPED_TRACE(offered);
        QTemporaryDir folder;
        SyncFolderKeyValueStore a(folder.path(), "A", timeA, timeA, timeA);
        a.offerValue("k", "offered", offered);
        EXPECT_EQ(a.modifiedAt("k"), 0);
        timeA.advance(1s);
        a.setString("k", "written");
        a.synchronize();
        SyncFolderKeyValueStore b(folder.path(), "B", timeB, timeB, timeB);
        EXPECT_EQ(b.string("k"), "written");
        EXPECT_EQ(b.modifiedAt("k"), timeA.now().toMSecsSinceEpoch());
    }

    // Another device wrote at the latest time: this device's next write is stamped with it too.
    writeFile(dir.filePath("keyvalue/B.json"),
              R"({"format":1,"device":"B","entries":{"k":{"t":9e15,"v":"late"}}})");
    auto a = open("A", timeA);
    EXPECT_EQ(a->modifiedAt("k"), latest);
    a->setString("k", "mine");
    a->synchronize();
    const QJsonObject entries =
        QJsonDocument::fromJson(readFile(a->ownFilePath())).object()["entries"].toObject();
    EXPECT_EQ(entries["k"].toObject()["t"].toDouble(), 9e15);
    EXPECT_EQ(open("A", timeA)->modifiedAt("k"), latest);
}

namespace {

// A quit that comes before the folder took `key`: the entry is left in the local file.
void quitBeforeTheFolderTakes(const QString& folder, const QString& unwritten, VirtualTime& time,
                              const QString& key, const QString& value) {
    velnor::test::HeldWorker slow;
    SyncFolderKeyValueStore a(folder, "A", time, time, slow, unwritten);
    slow.releaseAll();
    a.setString(key, value);
    a.synchronize();
}

}  // namespace

// The local file of entries a quit left unwritten is never deleted unread. One that cannot be
// read now (mode 0000) stays for the next start, and a later quit keeps it aside before writing
// its own; a damaged one is kept aside; one meant for another folder is dropped. Each says so in
// one line of the log.
TEST_F(SharedFolderTest, AnUnwrittenFileIsNeverLostUnread) {
    QTemporaryDir local;
    const QString unwritten = local.filePath("unwritten.json");
    quitBeforeTheFolderTakes(dir.path(), unwritten, timeA, "order", "from A");
    const QByteArray kept = readFile(unwritten);
    ASSERT_TRUE(kept.contains("from A"));
    const auto asideCopies = [&] {
        return QDir(local.path()).entryList({"unwritten.json.unreadable-*"}, QDir::Files);
    };

    velnor::test::WarningLog log;
    QFile::setPermissions(unwritten, {});
    {
        const velnor::test::NoReadOverride asAnyUser;
        SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
        EXPECT_FALSE(a.contains("order"));
        timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    }
    EXPECT_EQ(readFile(unwritten), kept);
    EXPECT_EQ(log.linesWith(unwritten).size(), 1) << log.lines().join('\n').toStdString();

    // Readable again: the next start takes the entries and writes them to the folder.
    log.clear();
    QFile::setPermissions(unwritten, QFile::ReadOwner | QFile::WriteOwner);
    {
        SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
        EXPECT_EQ(a.string("order"), "from A");
        timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    }
    EXPECT_EQ(open("B", timeB)->string("order"), "from A");
    EXPECT_FALSE(QFile::exists(unwritten));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    // Still unreadable when a quit must keep entries of its own there: the file it could not
    // read is kept aside first.
    timeA.advance(1s);
    quitBeforeTheFolderTakes(dir.path(), unwritten, timeA, "order", "second");
    const QByteArray second = readFile(unwritten);
    QFile::setPermissions(unwritten, {});
    timeA.advance(1s);
    {
        const velnor::test::NoReadOverride asAnyUser;
        quitBeforeTheFolderTakes(dir.path(), unwritten, timeA, "name", "third");
    }
    ASSERT_EQ(asideCopies().size(), 1);
    EXPECT_EQ(readFile(local.filePath(asideCopies()[0])), second);
    EXPECT_TRUE(readFile(unwritten).contains("third"));
    QFile::remove(local.filePath(asideCopies()[0]));
    QFile::remove(unwritten);

    struct Case {
        const char* what;
        std::function<void()> make;
        bool leftInPlace;
        int asideCopies;
    };
    const Case cases[] = {
        {"a folder in its place", [&] { QDir().mkpath(unwritten + "/inside"); }, true, 0},
        {"damaged", [&] { writeFile(unwritten, R"({"format":1,"device":"A","entr)"); }, false, 1},
        {"no folder named",
         [&] {
             writeFile(unwritten, R"({"format":1,"device":"A","entries":{"k":{"t":1,"v":"x"}}})");
         },
         false, 1},
        {"another device's",
         [&] {
             writeFile(unwritten, R"({"format":1,"device":"B","root":")" +
                                      QFile::encodeName(dir.path()) +
                                      R"(","entries":{"k":{"t":1,"v":"x"}}})");
         },
         false, 1},
        {"meant for another folder",
         [&] {
             writeFile(unwritten, R"({"format":1,"device":"A","root":"/elsewhere",)"
                                  R"("entries":{"k":{"t":1,"v":"x"}}})");
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        log.clear();
        {
            SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
            EXPECT_FALSE(a.contains("k"));
        }
        EXPECT_EQ(QFileInfo::exists(unwritten), c.leftInPlace);
        EXPECT_EQ(asideCopies().size(), c.asideCopies);
        EXPECT_EQ(log.linesWith(unwritten).size(), 1) << log.lines().join('\n').toStdString();
        QDir(unwritten).removeRecursively();
        for (const QString& copy : asideCopies())
            QFile::remove(local.filePath(copy));
    }

    // None there: nothing to say.
    log.clear();
    SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
    EXPECT_TRUE(log.lines().isEmpty());
}

// Entries of a readable file of unwritten entries that cannot be used (a damaged time) are
// dropped with one line of the log; the others are taken as ever.
TEST_F(SharedFolderTest, UnusableUnwrittenEntriesAreDroppedWithOneLine) {
    QTemporaryDir local;
    const QString unwritten = local.filePath("unwritten.json");
    const QByteArray root = QFile::encodeName(dir.path());
    struct Case {
        const char* what;
        QByteArray entries;
        bool usableTaken;
    };
    const Case cases[] = {
        {"its one entry", R"({"k":{"t":-5000,"v":"x"}})", false},
        {"one of two", R"({"k":{"t":-5000,"v":"x"},"ok":{"t":1000,"v":"y"}})", true},
        {"a time that is no number", R"({"k":{"t":"soon","v":"x"},"ok":{"t":1000,"v":"y"}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(unwritten, R"({"format":1,"device":"A","root":")" + root + R"(","entries":)" +
                                 c.entries + "}");
        velnor::test::WarningLog log;
        {
            SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
            EXPECT_FALSE(a.contains("k"));
            EXPECT_EQ(a.string("ok").has_value(), c.usableTaken);
            timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
        }
        EXPECT_EQ(log.linesWith(unwritten).size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(unwritten));
    }
}

// A file of unwritten entries that a quit kept aside because it could not be read is taken back
// at a later start once it can be, beside the file that quit wrote: nothing of either is lost,
// and both go once the folder holds their entries.
TEST_F(SharedFolderTest, AnUnwrittenFileKeptAsideIsTakenBackOnceReadable) {
    QTemporaryDir local;
    const QString unwritten = local.filePath("unwritten.json");
    const auto asideCopies = [&] {
        return QDir(local.path()).entryList({"unwritten.json.unreadable-*"}, QDir::Files);
    };
    quitBeforeTheFolderTakes(dir.path(), unwritten, timeA, "order", "second");
    QFile::setPermissions(unwritten, {});
    timeA.advance(1s);
    {
        const velnor::test::NoReadOverride asAnyUser;
        quitBeforeTheFolderTakes(dir.path(), unwritten, timeA, "name", "third");
    }
    ASSERT_EQ(asideCopies().size(), 1);
    const QString aside = local.filePath(asideCopies()[0]);

    // Still unreadable: left for a later start, with one line.
    {
        velnor::test::WarningLog log;
        const velnor::test::NoReadOverride asAnyUser;
        SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
        EXPECT_FALSE(a.contains("order"));
        EXPECT_EQ(a.string("name"), "third");
        EXPECT_EQ(log.linesWith(aside).size(), 1) << log.lines().join('\n').toStdString();
    }
    ASSERT_TRUE(QFile::exists(aside));

    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
    {
        SyncFolderKeyValueStore a(dir.path(), "A", timeA, timeA, timeA, unwritten);
        EXPECT_EQ(a.string("order"), "second");
        EXPECT_EQ(a.string("name"), "third");
        timeA.advance(SyncFolderKeyValueStore::kFlushDelay);
    }
    auto b = open("B", timeB);
    EXPECT_EQ(b->string("order"), "second");
    EXPECT_EQ(b->string("name"), "third");
    EXPECT_TRUE(asideCopies().isEmpty());
    EXPECT_FALSE(QFile::exists(unwritten));
}
