#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/linux/SyncFolderKeyValueStore.h"
#include "support/Files.h"
#include "support/VirtualTime.h"
#include "support/WatchReports.h"

using namespace velnor::platform;
using velnor::test::readFile;
using velnor::test::VirtualTime;
using velnor::test::writeFile;
using namespace std::chrono_literals;

namespace {

// Undoes a bind mount when it goes.
struct BindMount {
    BindMount(const QString& from, const QString& over) : path(QFile::encodeName(over)) {
        mounted = ::mount(QFile::encodeName(from).constData(), path.constData(), nullptr, MS_BIND,
                          nullptr) == 0;
        error = mounted ? 0 : errno;
    }
    ~BindMount() {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    QByteArray path;
    bool mounted = false;
    int error = 0;
};

// A sync folder that is not there yet at the start: the folder at the chosen path is empty (a
// mount point, say), and a folder prepared elsewhere, as a drive or share holds it, arrives at
// the path later.
class LateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the drive holds: this computer's file from an earlier session, and another's.
        const QString drive = base.filePath("drive");
        QDir().mkpath(drive);
        {
            SyncFolderKeyValueStore earlier(drive, "A", time, time, time);
            earlier.setString("there", "only on the drive");
            earlier.setString("both", "older");
        }
        driveA = readFile(drive + "/keyvalue/A.json");
        ASSERT_FALSE(driveA.isEmpty());
        time.advance(1min);
    }

    // With the local file of unwritten entries: starts on the empty folder and writes there,
    // lets `arrive` (when given) bring the drive during the session, and quits.
    void startEarlyAndQuit(const QString& unwritten, const std::function<void()>& arrive) {
        SyncFolderKeyValueStore a(root, "A", time, time, time, unwritten);
        a.setString("both", "newer");
        a.setString("early", "written before the drive came");
        time.advance(SyncFolderKeyValueStore::kRescanInterval);
        a.synchronize();
        EXPECT_FALSE(a.isLoaded());
        EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(a.string("early"), "written before the drive came");
        if (!arrive)
            return;
        arrive();
        a.rescanNow();
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        EXPECT_TRUE(a.isLoaded());
        EXPECT_EQ(a.string("there"), "only on the drive");
    }

    // What the drive held, and what was written before it came, all there.
    static void expectNothingLost(const SyncFolderKeyValueStore& store) {
        const std::pair<const char*, const char*> expected[] = {
            {"there", "only on the drive"},
            {"both", "newer"},
            {"early", "written before the drive came"},
            {"fromB", "b"},
        };
        for (const auto& [key, value] : expected)
            EXPECT_EQ(store.string(key), value) << key;
    }

    // A new copy of the drive, and an empty folder at the chosen path.
    QString freshRound(const QString& name) {
        const QString drive = base.filePath(name);
        writeFile(drive + "/keyvalue/A.json", driveA);
        writeFile(drive + "/keyvalue/B.json",
                  R"({"format":1,"device":"B","entries":{"fromB":{"t":1000,"v":"b"}}})");
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        return drive;
    }

    // Starts on the empty folder and writes there, lets `arrive` bring the drive to the path,
    // and checks that nothing is lost: with a write before the next reading of the folder, or
    // without.
    void startEarlyAndArrive(const std::function<void()>& arrive, bool writeFirst) {
        SyncFolderKeyValueStore a(root, "A", time, time, time);
        a.setString("both", "newer");
        a.setString("early", "written before the drive came");
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        ASSERT_TRUE(QFile::exists(root + "/keyvalue/A.json"));
        // Read again (and watched) as it stands, as the periodic rescan does.
        a.rescanNow();

        arrive();
        if (writeFirst) {
            time.advance(1s);
            a.setString("later", "written after");
            a.synchronize();
        }
        a.rescanNow();
        expectNothingLost(a);
        EXPECT_EQ(a.string("later").has_value(), writeFirst);

        // This computer's file on the drive holds it all, for the other computers.
        expectNothingLost(SyncFolderKeyValueStore(root, "C", time, time, time));

        // The watcher follows the folder now at the path.
        EXPECT_TRUE(velnor::test::watchReportsRead(a));
        time.advance(SyncFolderKeyValueStore::kSettleDelay);
        writeFile(root + "/keyvalue/B.json",
                  R"({"format":1,"device":"B","entries":{"fromB":{"t":2000,"v":"b2"}}})");
        EXPECT_TRUE(velnor::test::watchReportsRead(a));
        time.advance(SyncFolderKeyValueStore::kSettleDelay);
        EXPECT_EQ(a.string("fromB"), "b2");
    }

    QTemporaryDir base;
    const QString root = base.filePath("sync");
    QByteArray driveA;
    VirtualTime time;
};

}  // namespace

// The drive's folder renamed in place of the empty one.
TEST_F(LateFolderTest, AFolderRenamedInPlaceIsMergedBeforeAnyWrite) {
    for (const bool writeFirst : {false, true}) {
        SCOPED_TRACE(writeFirst ? "a write first" : "read first");
        const QString drive = freshRound(writeFirst ? "second" : "first");
        const QString bare = drive + "-bare";
        startEarlyAndArrive(
            [&] {
                EXPECT_TRUE(QDir().rename(root, bare));
                EXPECT_TRUE(QDir().rename(drive, root));
            },
            writeFirst);
        // What was written before the drive came is still in the folder it was written to.
        EXPECT_TRUE(readFile(bare + "/keyvalue/A.json").contains("written before the drive came"));
    }
}

// A file of this computer that arrives in a form this version must leave alone (a later format)
// is not written over, also not by a write: the entries wait in memory until it can be read.
TEST_F(LateFolderTest, AnArrivingFileThisVersionMustLeaveAloneIsNotWrittenOver) {
    const QString drive = freshRound("later format");
    const QByteArray later = R"({"format":2,"device":"A","entries":{}})";
    writeFile(drive + "/keyvalue/A.json", later);
    SyncFolderKeyValueStore a(root, "A", time, time, time);
    a.setString("early", "written before the drive came");
    time.advance(SyncFolderKeyValueStore::kFlushDelay);
    a.rescanNow();
    ASSERT_TRUE(QDir().rename(root, drive + "-bare"));
    ASSERT_TRUE(QDir().rename(drive, root));
    time.advance(1s);
    a.setString("later", "written after");
    a.synchronize();
    a.rescanNow();
    time.advance(SyncFolderKeyValueStore::kFlushDelay);
    EXPECT_EQ(readFile(root + "/keyvalue/A.json"), later);
    EXPECT_EQ(a.string("early"), "written before the drive came");
    EXPECT_EQ(a.string("later"), "written after");
}

// The drive mounted over the empty folder (where this process may mount).
TEST_F(LateFolderTest, ADriveMountedOverTheFolderIsMergedBeforeAnyWrite) {
    {
        const BindMount probe(base.path(), base.path());
        if (!probe.mounted)
            GTEST_SKIP() << "no bind mount here: " << std::strerror(probe.error);
    }
    for (const bool writeFirst : {false, true}) {
        SCOPED_TRACE(writeFirst ? "a write first" : "read first");
        const QString drive = freshRound(writeFirst ? "second" : "first");
        {
            std::optional<BindMount> mount;
            startEarlyAndArrive(
                [&] {
                    mount.emplace(drive, root);
                    EXPECT_TRUE(mount->mounted) << std::strerror(mount->error);
                },
                writeFirst);
        }
        // What was written before the drive came is still on the bare folder, under the mount.
        EXPECT_TRUE(readFile(root + "/keyvalue/A.json").contains("written before the drive came"));
    }
}

// With a local file for the entries a quit leaves unwritten (as the app has it), an empty folder
// at the chosen path (a mount point before its drive arrives) is not taken for the sync folder:
// nothing is written into it, the store has not read its folder, and the entries wait in memory
// and, at a quit, in the local file. Once the drive is there, during the session or at a later
// start, its files are read and merged by time before anything is written: nothing is lost.
TEST_F(LateFolderTest, WithALocalFileAnEmptyMountPointIsNeverWrittenAndNothingIsLost) {
    bool canMount = false;
    {
        const BindMount probe(base.path(), base.path());
        canMount = probe.mounted;
    }
    for (const bool mounted : {false, true}) {
        for (const bool afterTheSession : {false, true}) {
            SCOPED_TRACE(std::string(mounted ? "mounted" : "renamed in place") +
                         (afterTheSession ? ", after the session" : ", during the session"));
            if (mounted && !canMount)
                continue;
            const QString round = QString("%1-%2").arg(mounted).arg(afterTheSession);
            const QString drive = freshRound(round);
            const QString unwritten = base.filePath(round + ".json");
            // The drive arrives at the chosen path; `bare` is the folder that was there.
            std::optional<BindMount> mount;
            const QString bare = mounted ? root : drive + "-bare";
            const auto arrive = [&] {
                if (mounted) {
                    mount.emplace(drive, root);
                    ASSERT_TRUE(mount->mounted) << std::strerror(mount->error);
                    return;
                }
                ASSERT_TRUE(QDir().rename(root, bare));
                ASSERT_TRUE(QDir().rename(drive, root));
            };
            startEarlyAndQuit(unwritten, afterTheSession ? std::function<void()>() : arrive);
            if (afterTheSession) {
                EXPECT_TRUE(readFile(unwritten).contains("written before the drive came"));
                arrive();
                SyncFolderKeyValueStore again(root, "A", time, time, time, unwritten);
                time.advance(SyncFolderKeyValueStore::kFlushDelay);
            }
            expectNothingLost(SyncFolderKeyValueStore(root, "C", time, time, time));
            EXPECT_FALSE(QFile::exists(unwritten));
            mount.reset();
            EXPECT_TRUE(QDir(bare).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }
}

// A chosen folder is the sync folder once it shows that it is one: it holds the account file (a
// brand-new folder gets it at the first sign-in), the key-value files, or the folder marker of the
// sync tool that keeps it (Syncthing's). The default folder is always one.
TEST_F(LateFolderTest, AChosenFolderIsWrittenOnceItShowsItIsTheSyncFolder) {
    const QString unwritten = base.filePath("unwritten.json");
    struct Case {
        const char* what;
        std::function<void(const QString&)> mark;
    };
    const Case cases[] = {
        {"the account file", [](const QString& f) { writeFile(f + "/account.json", "{}"); }},
        {"the key-value folder", [](const QString& f) { QDir().mkpath(f + "/keyvalue"); }},
        {"Syncthing's folder marker", [](const QString& f) { QDir().mkpath(f + "/.stfolder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        SyncFolderKeyValueStore a(folder.path(), "A", time, time, time, unwritten);
        a.setString("k", "v");
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        EXPECT_FALSE(a.isLoaded());
        EXPECT_FALSE(QFile::exists(a.ownFilePath()));
        c.mark(folder.path());
        a.synchronize();
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        EXPECT_TRUE(a.isLoaded());
        EXPECT_TRUE(readFile(a.ownFilePath()).contains("\"v\""));
    }
}
