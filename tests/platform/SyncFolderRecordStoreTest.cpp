/*
 * Checks a store that keeps records as JSON files, one folder per zone, under a folder that a sync
 * tool may change as well. A test makes one or more devices on a temporary folder, sends requests,
 * and checks both the answer given to the callback and the files left on disk. Virtual time that
 * also runs the work makes answers arrive inside the call; tests about deadlines and job
 * boundaries use a worker that holds its jobs, or a real thread. Files written directly play the
 * part of another device or the sync tool, and the fault hook that of a failing disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <deque>

#include "platform/SerialWorker.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/HeldWorker.h"
#include "support/StalledMount.h"
#include "support/VirtualTime.h"
#include "support/WatchReports.h"

using namespace velnor::platform;
using namespace velnor::platform::recorderror;
using velnor::test::fixture;
using velnor::test::HeldWorker;
using velnor::test::readFile;
using velnor::test::VirtualTime;
using velnor::test::writeFile;
using namespace std::chrono_literals;
using FileCall = SyncFolderRecordStore::FileCall;

namespace {

// Letters only, so the zone's folder bears the same name and the paths below can spell out
// zones/VelnorDevices; a name such as ../zone is escaped first.
const QString kZone = QStringLiteral("VelnorDevices");

// One field of each kind: string, double, 64-bit integer and date. 0.25 and the half second are
// exact in binary, so they can be compared with EXPECT_EQ after a round trip; 17179869184 is 2^34,
// too large for 32 bits. The golden file and the damaged variants below repeat these values, so a
// change here must be made there too.
Record sampleRecord(const QString& name = QStringLiteral("DEVICE-1")) {
    Record r(QStringLiteral("DeviceStats"), name);
    r.set("deviceName", QStringLiteral("Laptop"));
    r.set("cpuUsage", 0.25);
    r.set("memoryTotal", qint64(17179869184));
    r.set("timestamp", Record::Date{1765000000.5});
    return r;
}

// One device on a folder, its answers taken at once (the virtual time runs the work inline).
struct Device {
    // With chosen the root goes into the settings even when it is empty; without it the setting
    // stays absent and the default root applies. The setting is written before the store is made,
    // so the store starts with its root in place.
    explicit Device(const QString& root, const QString& defaultRoot = "/nonexistent/default",
                    bool chosen = true)
        : folder(defaults, defaultRoot) {
        if (chosen)
            defaults.setValue(SyncFolder::kSettingKey, root);
        // One VirtualTime serves as the worker and as both time arguments: work runs inside the
        // call, while deadlines and settling delays pass only when a test calls time.advance.
        store = std::make_unique<SyncFolderRecordStore>(folder, time, time, time);
    }
    // The code starts at -1, which no test expects, so a callback that did not run shows as a
    // failed comparison. The lambda writes to locals by reference, which works only because the
    // answer comes before the return; a worker that held the job would write to dead variables.
    // Both points hold for the helpers below too.
    std::pair<AccountStatus, int> status() {
        std::pair<AccountStatus, int> out{AccountStatus::CouldNotDetermine, -1};
        store->accountStatus(&context, [&](AccountStatus s, int e) { out = {s, e}; });
        return out;
    }
    std::pair<QString, int> account() {
        std::pair<QString, int> out{QString(), -1};
        store->userRecordName(&context, [&](QString id, int e) { out = {id, e}; });
        return out;
    }
    // Unlike account(), this makes no account in an empty folder. The error code is dropped, so an
    // empty result does not tell a missing account from a callback that never ran.
    std::optional<QString> readAccount() {
        std::optional<QString> out;
        store->readAccountIdentifier(&context,
                                     [&](FolderAccounts accounts, int) { out = accounts.agreed; });
        return out;
    }
    int saveZone(const QString& zone = kZone) {
        int out = -1;
        store->saveZone(zone, &context, [&](int e) { out = e; });
        return out;
    }
    int save(const Record& record, const QString& zone = kZone) {
        int out = -1;
        store->saveRecord(zone, record, &context, [&](int e) { out = e; });
        return out;
    }
    std::pair<std::optional<Record>, int> fetch(const QString& name, const QString& zone = kZone) {
        std::pair<std::optional<Record>, int> out{std::nullopt, -1};
        store->fetchRecord(zone, name, &context, [&](std::optional<Record> r, int e) {
            out = {std::move(r), e};
        });
        return out;
    }
    int remove(const QString& name, const QString& zone = kZone) {
        int out = -1;
        store->deleteRecord(zone, name, &context, [&](int e) { out = e; });
        return out;
    }

    // The order matters: folder is built on defaults, and store on folder and time. Destruction
    // runs the other way, so the store goes first, while what it was built on is still there.
    VirtualTime time;
    MemoryUserDefaults defaults;
    SyncFolder folder;
    QObject context;
    std::unique_ptr<SyncFolderRecordStore> store;
};

}  // namespace

// The error stays 0 for states found in the folder itself, even CouldNotDetermine for a damaged
// account file; only the failed read of the last row carries a code.
TEST(SyncFolderRecordStore, AccountStatusRowByRow) {
    struct Row {
        const char* name;
        // Hands the device back through the pointer because the ASSERT macros inside need a
        // function returning void. A failed ASSERT leaves only this function, with the pointer
        // still null, and the ASSERT_NE in the loop then ends the test.
        std::function<void(const QString& root, Device*& device)> setUp;
        AccountStatus status;
        int error;
    };
    // Owns the devices, so the raw pointer a row hands back stays valid after setUp returns.
    // Growing the vector moves the unique_ptrs, not the devices.
    std::vector<std::unique_ptr<Device>> keep;
    const auto make = [&](const QString& root) {
        keep.push_back(std::make_unique<Device>(root));
        return keep.back().get();
    };
    const Row rows[] = {
        {"setting empty", [&](const QString&, Device*& d) { d = make(""); },
         AccountStatus::NoAccount, 0},
        {"setting relative", [&](const QString&, Device*& d) { d = make("cloud/velnor"); },
         AccountStatus::NoAccount, 0},
        {"chosen folder missing",
         [&](const QString& root, Device*& d) { d = make(root + "/not-mounted"); },
         AccountStatus::TemporarilyUnavailable, 0},
        {"default folder missing is made",
         [&](const QString& root, Device*& d) {
             // Not chosen, so the empty root is not written and data/cloud is the default. A
             // missing default folder is made along with its parent, while the missing chosen
             // folder of the row before is only reported, as it may be a drive not yet mounted.
             keep.push_back(std::make_unique<Device>(QString(), root + "/data/cloud", false));
             d = keep.back().get();
         },
         AccountStatus::Available, 0},
        {"root is a file",
         [&](const QString& root, Device*& d) {
             writeFile(root + "/file", "x");
             d = make(root + "/file");
         },
         AccountStatus::Restricted, 0},
        {"root owned by another user",
         [&](const QString& root, Device*& d) {
             // Giving a folder to another user takes privileges on Linux; without them this ASSERT
             // fails. The group argument -1 keeps the group, so only the owner differs from an
             // accepted folder.
             ASSERT_EQ(::chown(QFile::encodeName(root).constData(), ::geteuid() + 4242, -1), 0);
             d = make(root);
         },
         AccountStatus::Restricted, 0},
        {"writable by others",
         [&](const QString& root, Device*& d) {
             ::chmod(QFile::encodeName(root).constData(), 0777);
             d = make(root);
         },
         AccountStatus::Restricted, 0},
        {"writable by another group",
         [&](const QString& root, Device*& d) {
             // The next row has the same mode 0770 and is accepted, so the foreign group alone
             // makes the difference here. The user argument -1 keeps the owner.
             ASSERT_EQ(::chown(QFile::encodeName(root).constData(), -1, ::getegid() + 4242), 0);
             ::chmod(QFile::encodeName(root).constData(), 0770);
             d = make(root);
         },
         AccountStatus::Restricted, 0},
        {"writable by the user's own group",
         [&](const QString& root, Device*& d) {
             ::chmod(QFile::encodeName(root).constData(), 0770);
             d = make(root);
         },
         AccountStatus::Available, 0},
        {"account file damaged",
         [&](const QString& root, Device*& d) {
             // Valid JSON of the right format, refused for its identifier. The next row is the
             // reverse: a well-formed identifier, refused for its format number.
             writeFile(root + "/account.json", R"({"format":1,"accountID":"not-a-uuid"})");
             d = make(root);
         },
         AccountStatus::CouldNotDetermine, 0},
        {"account file of a later format",
         [&](const QString& root, Device*& d) {
             writeFile(root + "/account.json",
                       R"({"format":2,"accountID":"0F1E2D3C-AAAA-BBBB-CCCC-000011112222"})");
             d = make(root);
         },
         AccountStatus::CouldNotDetermine, 0},
        {"account file present",
         [&](const QString& root, Device*& d) {
             writeFile(root + "/account.json",
                       R"({"format":1,"accountID":"0F1E2D3C-AAAA-BBBB-CCCC-000011112222"})");
             d = make(root);
         },
         AccountStatus::Available, 0},
        {"no account file yet", [&](const QString& root, Device*& d) { d = make(root); },
         AccountStatus::Available, 0},
        {"input/output error",
         [&](const QString& root, Device*& d) {
             d = make(root);
             // The hook is asked before a file call and returns the errno to fail it with, or 0 to
             // let it go ahead, so only reading the account file fails here.
             d->store->setFaults([](FileCall c) { return c == FileCall::ReadAccount ? EIO : 0; });
         },
         AccountStatus::CouldNotDetermine, kReadWriteFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row, since rows change its owner, its mode and its files.
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        Device* device = nullptr;
        row.setUp(dir.path(), device);
        ASSERT_NE(device, nullptr);
        const auto [status, error] = device->status();
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(error, row.error);
    }
    // The default folder was made, private to the user.
    EXPECT_EQ(QFileInfo(keep[3]->folder.root()).permissions() & 0x0077, 0);
}

TEST(SyncFolderRecordStore, EveryCodeHasItsSentence) {
    QTemporaryDir dir;
    Device d(dir.path());
    struct Case {
        const char* name;
        std::function<int()> run;
        int code;
    };
    // Builds a case whose record write fails with the given errno. The hook is taken off before
    // returning so that later cases meet a working folder, and error is captured by value because
    // the returned function runs after failingWrite has ended.
    const auto failingWrite = [&](int error) {
        return [&d, error] {
            d.store->setFaults(
                [error](FileCall c) { return c == FileCall::WriteRecord ? error : 0; });
            const int code = d.save(sampleRecord());
            d.store->setFaults({});
            return code;
        };
    };
    Record infinite = sampleRecord();
    // JSON has no way to write infinity, so this record cannot be encoded and the save is refused.
    infinite.set("cpuUsage", std::numeric_limits<double>::infinity());
    Record huge = sampleRecord();
    // The text alone is kMaxRecordBytes long, so the field names and braces around it take the
    // encoded record over the limit.
    huge.set("blob", QString(SyncFolderRecordStore::kMaxRecordBytes, 'x'));
    // The cases share one folder and their order matters: the zone is missing until "zone made",
    // and "deleted" needs the record that "saved" has just written.
    const Case cases[] = {
        {"zone missing on save", [&] { return d.save(sampleRecord()); }, kZoneNotFound},
        {"zone missing on fetch", [&] { return d.fetch("DEVICE-1").second; }, kZoneNotFound},
        {"zone made", [&] { return d.saveZone(); }, 0},
        {"zone made again", [&] { return d.saveZone(); }, 0},
        {"record missing", [&] { return d.fetch("DEVICE-1").second; }, kUnknownItem},
        {"delete missing", [&] { return d.remove("DEVICE-1"); }, kUnknownItem},
        {"disk full", failingWrite(ENOSPC), kFolderFull},
        {"quota", failingWrite(EDQUOT), kFolderFull},
        {"access", failingWrite(EACCES), kNotPermitted},
        {"permission", failingWrite(EPERM), kNotPermitted},
        {"read-only", failingWrite(EROFS), kNotPermitted},
        {"other error", failingWrite(EIO), kReadWriteFailed},
        {"non-finite number", [&] { return d.save(infinite); }, kInvalidName},
        {"too large", [&] { return d.save(huge); }, kTooLarge},
        {"empty name", [&] { return d.save(sampleRecord("")); }, kInvalidName},
        {"name over 200 bytes", [&] { return d.fetch(QString(67, QChar(0xE9))).second; },
         kInvalidName},
        {"empty zone", [&] { return d.saveZone(""); }, kInvalidName},
        {"saved", [&] { return d.save(sampleRecord()); }, 0},
        {"deleted", [&] { return d.remove("DEVICE-1"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.code);
    }
    // Numbers instead of constants pin the values themselves: giving a constant another number
    // makes this table fail even if its sentence stays the same.
    const std::pair<int, const char*> sentences[] = {
        {3, "The sync folder is not available."},
        {4, "The sync folder could not be read or written."},
        {10, "Velnor may not write to the sync folder."},
        {11, "The record does not exist."},
        {12, "The record name is not valid."},
        {25, "The disk of the sync folder is full."},
        {26, "The record zone does not exist."},
        {27, "The record is too large."},
        {20, "The request was cancelled."},
        {101, "The folder “zones” in the sync folder is a link; it must be a real folder."},
        {103, "The folder “keyvalue” in the sync folder is a link; it must be a real folder."},
    };
    for (const auto& [code, sentence] : sentences)
        EXPECT_EQ(message(code), QString::fromUtf8(sentence));
    // With the zone given as a second argument, the sentence names that zone's own folder below
    // zones.
    EXPECT_EQ(message(kZoneFolderLinked, kZone),
              "The folder “zones/VelnorDevices” in the sync folder is a link; it must be a real "
              "folder.");
}

TEST(SyncFolderRecordStore, RecordsRoundTripAndMatchTheGoldenFile) {
    QTemporaryDir dir;
    Device d(dir.path());
    ASSERT_EQ(d.saveZone(), 0);
    ASSERT_EQ(d.save(sampleRecord()), 0);
    // Comparing bytes fixes the key order and the way numbers are written, not just the values.
    // Only the fixture is trimmed, so the stored file must not end in a line break.
    EXPECT_EQ(readFile(dir.filePath("zones/VelnorDevices/DEVICE-1.json")),
              readFile(fixture("syncfolder/record.json")).trimmed());
    const auto [record, error] = d.fetch("DEVICE-1");
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type(), "DeviceStats");
    EXPECT_EQ(record->int64Value("memoryTotal"), 17179869184);
    EXPECT_EQ(record->dateValue("timestamp"), 1765000000.5);
    EXPECT_EQ(record->stringValue("deviceName"), "Laptop");
    EXPECT_EQ(record->doubleValue("cpuUsage"), 0.25);
}

// Text is never parsed and a date is not a number. An integer reads as a double, but a double
// reads as an integer only when it is whole and fits: 2.0 gives 2, 2.5 has a fraction, and 1e19 is
// above the largest qint64, about 9.22e18. A wrong kind and a missing field both give nullopt.
TEST(SyncFolderRecordStore, TypedReadsAcceptOnlyTheirKinds) {
    Record r("T", "n");
    r.set("d", 2.0);
    r.set("half", 2.5);
    r.set("i", qint64(7));
    r.set("big", 1e19);
    r.set("s", QStringLiteral("7"));
    r.set("date", Record::Date{3.0});
    EXPECT_EQ(r.doubleValue("d"), 2.0);
    EXPECT_EQ(r.doubleValue("i"), 7.0);
    EXPECT_EQ(r.doubleValue("s"), std::nullopt);
    EXPECT_EQ(r.doubleValue("date"), std::nullopt);
    EXPECT_EQ(r.int64Value("i"), 7);
    EXPECT_EQ(r.int64Value("d"), 2);
    EXPECT_EQ(r.int64Value("half"), std::nullopt);
    EXPECT_EQ(r.int64Value("big"), std::nullopt);
    EXPECT_EQ(r.int64Value("s"), std::nullopt);
    EXPECT_EQ(r.dateValue("date"), 3.0);
    EXPECT_EQ(r.dateValue("d"), std::nullopt);
    EXPECT_EQ(r.stringValue("s"), "7");
    EXPECT_EQ(r.stringValue("i"), std::nullopt);
    EXPECT_EQ(r.stringValue("missing"), std::nullopt);
    // Fields keep their order; setting again replaces in place.
    r.set("d", 1.0);
    EXPECT_EQ(r.fields().first().first, "d");
}

TEST(SyncFolderRecordStore, BadRecordFilesAreUnreadableAndLeftAlone) {
    QTemporaryDir dir;
    Device d(dir.path());
    ASSERT_EQ(d.saveZone(), 0);
    const QString path = dir.filePath("zones/VelnorDevices/DEVICE-2.json");
    const QByteArray good = *SyncFolderRecordStore::encodeRecord(sampleRecord("DEVICE-2"));
    QByteArray oversized = good;
    // Spaces after the opening brace keep the JSON valid, so size is the only reason to refuse
    // this one.
    oversized.insert(1, QByteArray(SyncFolderRecordStore::kMaxRecordBytes, ' '));
    // The edited variants change one thing each. The name inside must match the file's name. An
    // int64 is stored as text, since many JSON readers hold numbers as doubles, exact only up to
    // 2^53; a bare number is refused, and so is the twenty-digit text, which is over 2^63 - 1. A
    // date or a double given as text is refused too.
    const QByteArray bad[] = {
        good.left(good.size() / 2),
        "",
        "not json",
        oversized,
        QByteArray(good).replace("\"format\":1", "\"format\":2"),
        QByteArray(good).replace("\"recordName\":\"DEVICE-2\"", "\"recordName\":\"DEVICE-3\""),
        QByteArray(good).replace("\"int64\":\"17179869184\"", "\"int64\":17179869184"),
        QByteArray(good).replace("\"int64\":\"17179869184\"", "\"int64\":\"99999999999999999999\""),
        QByteArray(good).replace("{\"string\":\"Laptop\"}", "{\"date\":\"Laptop\"}"),
        QByteArray(good).replace("{\"double\":0.25}", "{\"double\":\"0.25\"}"),
    };
    for (const QByteArray& data : bad) {
        SCOPED_TRACE(data.left(120).toStdString());
        writeFile(path, data);
        const auto [record, error] = d.fetch("DEVICE-2");
        EXPECT_FALSE(record);
        EXPECT_EQ(error, kReadWriteFailed);
        // A refused file may be half synced or of a later format, so a fetch must not delete or
        // rewrite it.
        EXPECT_EQ(readFile(path), data);
    }
    // The same path with good bytes is readable at once: the refusals came from the content, and
    // no earlier failure is remembered.
    writeFile(path, good);
    EXPECT_EQ(d.fetch("DEVICE-2").second, 0);
}

TEST(SyncFolderRecordStore, NamesNeverLeaveTheirFolder) {
    QTemporaryDir dir;
    // The root lies one level down, so a name that climbed out of it would land in dir.path(),
    // where only root is expected. Unescaped, the zone ../zone would be root/zone, and
    // ../../escape from there would be a file beside root.
    Device d(dir.path() + "/root");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("root")));
    // The last name has a zero character inside, added through QChar(0) because a plain string
    // literal would end at it. It must come back whole, not cut to "nul".
    const QString names[] = {"../../escape", "..", "a/b", QString("nul") + QChar(0) + "x"};
    ASSERT_EQ(d.saveZone("../zone"), 0);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(d.save(sampleRecord(name), "../zone"), 0);
        const auto [record, error] = d.fetch(name, "../zone");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->name(), name);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"root"});
    // Dots and slashes become a percent sign and their hex code, so ../zone turns into
    // %2E%2E%2Fzone, a single folder name that no longer works as a path.
    EXPECT_EQ(QDir(dir.filePath("root/zones")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"%2E%2E%2Fzone"});
    // Four names give four files, so no two of them share an escaped form.
    EXPECT_EQ(QDir(dir.filePath("root/zones/%2E%2E%2Fzone")).entryList(QDir::Files).size(), 4);
}

TEST(SyncFolderRecordStore, OneFolderOneAccount) {
    QTemporaryDir dir;
    Device first(dir.path());
    Device second(dir.path());
    EXPECT_EQ(first.readAccount(), std::nullopt);  // reading never makes one
    EXPECT_FALSE(QFile::exists(dir.filePath("account.json")));

    const auto [id, error] = first.account();
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(id)
                    .hasMatch());
    // The second device finds the file and takes its identifier; making its own would split one
    // folder between two accounts.
    EXPECT_EQ(second.account().first, id);
    EXPECT_EQ(second.readAccount(), id);
    // Made when the first device signed in (the virtual clock's start).
    EXPECT_EQ(
        readFile(dir.filePath("account.json")).toStdString(),
        (QByteArray(R"({"accountID":")") + id.toLatin1() + R"(","created":1765000000,"format":1})")
            .toStdString());
    // Qt's permission flags use one hex digit for each class, the last two being group and others.
    // The mask 0x0077 therefore checks that neither has any right; it is not the octal 077.
    EXPECT_EQ(QFileInfo(dir.filePath("account.json")).permissions() & 0x0077, 0);
}

TEST(SyncFolderRecordStore, ARaceForTheAccountFileKeepsTheFirstAccount) {
    // Another device's file lands between our check and our write: its account wins.
    QTemporaryDir race;
    Device c(race.path());
    const QByteArray winner = R"({"format":1,"accountID":"0F1E2D3C-AAAA-BBBB-CCCC-000011112222"})";
    // The hook serves for its timing only: it runs just before the account file is written, puts
    // the other device's file in place and returns 0, so the store's own write goes on and meets a
    // name already taken.
    c.store->setFaults([&](FileCall call) {
        if (call == FileCall::WriteAccount)
            writeFile(race.filePath("account.json"), winner);
        return 0;
    });
    EXPECT_EQ(c.account(), std::make_pair(QString("0F1E2D3C-AAAA-BBBB-CCCC-000011112222"), 0));
    EXPECT_EQ(readFile(race.filePath("account.json")), winner);
    // Hidden files are listed as well, so a temporary file left by the losing write would show.
    EXPECT_EQ(QDir(race.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"account.json"});
}

// Two devices that signed in before their folders met made two accounts; the sync tool keeps one
// as the account file and the other as a conflict copy, whichever way round. Every device reads
// both and takes the same one: the older, then the smaller identifier. The account file is then
// made to hold it, so it stays agreed when the copy is cleaned away.
TEST(SyncFolderRecordStore, AccountsThatMetAgreeOnTheOlderOneThenTheSmallerIdentifier) {
    const QString small = QStringLiteral("11111111-0000-4000-8000-000000000000");
    const QString large = QStringLiteral("EEEEEEEE-0000-4000-8000-000000000000");
    const auto account = [](const QString& id, std::optional<double> created) {
        QByteArray out = R"({"format":1,"accountID":")" + id.toLatin1() + '"';
        if (created)
            out += R"(,"created":)" + QByteArray::number(*created, 'f', 3);
        return out + '}';
    };
    const QString copyName = QStringLiteral("account.sync-conflict-20251206-101500-ABC2DEF.json");
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray copy;
        QString agreed;
    };
    // In the first case the copy's 1000 is before the file's 2000, so large wins although small
    // sorts first. With 1000 on both sides the identifiers decide, and 1 sorts before E. A missing
    // date counts as older than 1000.
    const Case cases[] = {
        {"the older one is the copy", account(small, 2000), account(large, 1000), large},
        {"the older one is the file", account(large, 1000), account(small, 2000), large},
        {"made in the same moment: the smaller identifier", account(large, 1000),
         account(small, 1000), small},
        {"a file from before dates were kept is the older", account(large, std::nullopt),
         account(small, 1000), large},
        {"a copy that cannot be read is passed over", account(large, 2000),
         R"({"format":1,"accountID":"not an identifier","created":1})", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        Device d(dir.path());
        writeFile(dir.filePath("account.json"), c.file);
        writeFile(dir.filePath(copyName), c.copy);
        EXPECT_EQ(d.readAccount(), c.agreed);
        EXPECT_EQ(d.account(), std::make_pair(c.agreed, 0));
        EXPECT_EQ(d.status(), std::make_pair(AccountStatus::Available, 0));
        const auto accounts = [&] {
            FolderAccounts out;
            d.store->readAccountIdentifier(&d.context, [&](FolderAccounts a, int) { out = a; });
            return out;
        };
        // An unreadable copy adds no account, so met holds large alone. Otherwise it lists both,
        // sorted by identifier and not by which file they came from.
        const bool bothReadable = !c.copy.contains("not an identifier");
        const QStringList met = bothReadable ? QStringList{small, large} : QStringList{large};
        EXPECT_EQ(accounts().met, met);

        // Settled: the account file holds the agreed account and keeps the other it met, once.
        QSignalSpy written(d.store.get(), &SyncFolderRecordStore::fileWritten);
        // The second call finds nothing left to settle. One write is due even when the file
        // already holds the agreed account, because the other account must be noted in it; an
        // unreadable copy gives nothing to note, hence 0.
        d.store->checkAccountFile();
        d.store->checkAccountFile();
        EXPECT_EQ(written.count(), bothReadable ? 1 : 0);
        EXPECT_EQ(readFile(dir.filePath(copyName)), c.copy);  // the sync tool's file stays
        // The copy cleaned away, the agreement and the accounts met stay.
        QFile::remove(dir.filePath(copyName));
        // Only account.json is left now, so the other identifier can come only from the list kept
        // inside it.
        EXPECT_EQ(accounts(), (FolderAccounts{c.agreed, met}));
    }

    // A copy alone (the account file removed by hand) still names the account; none is made.
    QTemporaryDir dir;
    // The account file must end up with the copy's date of 1000, not the clock's 1765000000;
    // otherwise the account would look younger than it is when it meets another one.
    writeFile(dir.filePath(copyName), account(small, 1000));
    Device d(dir.path());
    EXPECT_EQ(d.account(), std::make_pair(small, 0));
    d.store->checkAccountFile();
    EXPECT_EQ(readFile(dir.filePath("account.json")),
              R"({"accountID":")" + small.toLatin1() + R"(","created":1000,"format":1,"met":[]})");
}

TEST(SyncFolderRecordStore, NoAnswerWithinTheDeadlineSaysTheFolderDoesNotAnswer) {
    QTemporaryDir dir;
    VirtualTime time;
    HeldWorker worker;
    MemoryUserDefaults defaults;
    defaults.setValue(SyncFolder::kSettingKey, dir.path());
    SyncFolder folder(defaults, "/nonexistent");
    SyncFolderRecordStore store(folder, time, worker, time);
    QObject context;
    // A list rather than one value, so that a second answer to the same request would show.
    std::vector<int> answers;
    store.saveZone(kZone, &context, [&](int e) { answers.push_back(e); });
    // The worker still holds the job, so only the deadline can answer: not one millisecond early,
    // but exactly when it is reached.
    time.advance(RecordStore::kDeadline - 1ms);
    EXPECT_TRUE(answers.empty());
    time.advance(1ms);
    EXPECT_EQ(answers, std::vector<int>{kNoAnswer});
    EXPECT_EQ(message(kNoAnswer), "The sync folder does not answer.");
    worker.releaseAll();  // the late answer is dropped
    EXPECT_EQ(answers, std::vector<int>{kNoAnswer});
    EXPECT_TRUE(QDir(dir.filePath("zones/VelnorDevices")).exists());  // the work itself ran

    // An answer in time cancels the deadline.
    store.saveZone(kZone, &context, [&](int e) { answers.push_back(e); });
    // Released before time moves, the request answers 0. A deadline still armed would add another
    // kNoAnswer in the advance that follows.
    worker.releaseAll();
    time.advance(RecordStore::kDeadline);
    EXPECT_EQ(answers, (std::vector<int>{kNoAnswer, 0}));
}

// A sync folder on a mount that stopped answering holds up nothing on the calling thread:
// following a zone, the requests, and the key-value store's writes and its end return at once;
// the requests answer at the deadline that the folder does not answer.
TEST(SyncFolderRecordStore, AFolderThatStoppedAnsweringHoldsUpNothing) {
    QTemporaryDir dir;
    velnor::test::StalledMount mount(dir.filePath("share"));
    if (!mount.mounted())
        GTEST_SKIP() << mount.why().toStdString();
    VirtualTime time;
    const QString root = dir.filePath("share/Sync");
    MemoryUserDefaults defaults;
    defaults.setValue(SyncFolder::kSettingKey, root);
    SyncFolder folder(defaults, "/nonexistent");
    QObject context;
    // Measures real time, while the deadlines pass in virtual time at once. A second or more here
    // means that some call, or the end of a store, blocked this thread.
    QElapsedTimer spent;
    spent.start();
    {
        // Its thread stays stuck in the folder until the mount goes, after the stores.
        SerialWorker worker;
        // Both stores share one worker, so a job stuck in the folder also holds back those queued
        // behind it. The closing brace of this block destroys the stores, and that is part of the
        // measured time.
        SyncFolderKeyValueStore shared(root, "ME", time, time, worker);
        SyncFolderRecordStore store(folder, time, worker, time);
        store.watchZone(kZone);
        std::vector<int> answers;
        std::optional<std::pair<AccountStatus, int>> status;
        store.accountStatus(&context, [&](AccountStatus s, int e) { status = {s, e}; });
        store.saveZone(kZone, &context, [&](int e) { answers.push_back(e); });
        store.saveRecord(kZone, sampleRecord(), &context, [&](int e) { answers.push_back(e); });
        shared.setValue("velnor.displayName", QStringLiteral("Ada"));
        EXPECT_TRUE(shared.synchronize());
        // The folder gives no answer, so this value can come only from what the key-value store
        // holds in memory.
        EXPECT_EQ(shared.value("velnor.displayName").toString(), "Ada");
        time.advance(RecordStore::kDeadline);
        EXPECT_EQ(answers, (std::vector<int>{kNoAnswer, kNoAnswer}));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->second, kNoAnswer);
        time.advance(kStalledReadPatience);
    }
    EXPECT_LT(spent.elapsed(), 1000);
}

TEST(SyncFolderRecordStore, AccountChangesAreAnnounced) {
    QTemporaryDir dir, other;
    Device d(dir.path());
    QSignalSpy spy(d.store.get(), &RecordStore::accountChanged);
    d.store->checkAccountFile();
    // There was no account file before and there is none now, which is not a change.
    EXPECT_EQ(spy.count(), 0);
    d.account();  // appears
    d.store->checkAccountFile();
    EXPECT_EQ(spy.count(), 1);
    d.store->checkAccountFile();
    // The account is the same as at the last check, so the notice is not repeated.
    EXPECT_EQ(spy.count(), 1);
    QFile::remove(dir.filePath("account.json"));  // vanishes
    d.store->checkAccountFile();
    EXPECT_EQ(spy.count(), 2);
    d.folder.setRoot(other.path());  // another folder
    // Choosing another root raises the notice by itself, without a call to checkAccountFile.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(d.store->containerIdentifier(), other.path());
}

// Every file the store writes or removes is reported with its path (what tells the sync tool);
// failures report nothing.
TEST(SyncFolderRecordStore, WrittenAndRemovedFilesAreReported) {
    QTemporaryDir dir;
    Device d(dir.path());
    QSignalSpy written(d.store.get(), &SyncFolderRecordStore::fileWritten);
    const QString record = dir.filePath("zones/VelnorDevices/DEVICE-1.json");
    // Gives the paths reported since the last call and empties the spy, so each check sees only
    // the steps just before it.
    const auto reported = [&] {
        QStringList paths;
        for (const QList<QVariant>& call : written)
            paths << call[0].toString();
        written.clear();
        return paths;
    };

    EXPECT_EQ(d.save(sampleRecord()), kZoneNotFound);
    EXPECT_EQ(reported(), QStringList{});
    d.account();  // made: reported
    EXPECT_EQ(reported(), QStringList{dir.filePath("account.json")});
    d.account();  // only read
    EXPECT_EQ(reported(), QStringList{});
    d.saveZone();
    EXPECT_EQ(d.save(sampleRecord()), 0);
    int code = -1;
    // The change returns the record as it was, yet the file is written and reported all the same.
    // Dereferencing r relies on the save just above having stored DEVICE-1.
    d.store->updateRecord(
        kZone, "DEVICE-1", [](std::optional<Record> r) { return *r; }, &d.context,
        [&](int e) { code = e; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(d.remove("DEVICE-1"), 0);
    EXPECT_EQ(d.remove("DEVICE-1"), kUnknownItem);
    // One report each for the save, the update and the first remove. Making the zone's folder adds
    // none, and neither does the second remove, which found no file.
    EXPECT_EQ(reported(), QStringList({record, record, record}));
}

// A followed zone's folder is watched: a record file of another device that appears or goes
// raises one notice after the reports settle; a record replaced in place, the sync tool's
// temporaries and conflict copies raise none.
TEST(SyncFolderRecordStore, AFollowedZoneReportsRecordsThatComeAndGo) {
    QTemporaryDir dir;
    Device d(dir.path());
    QSignalSpy changed(d.store.get(), &RecordStore::zoneChanged);
    d.store->watchZone(kZone);  // no folder yet: followed once it is made
    ASSERT_EQ(d.saveZone(), 0);
    const QString zone = dir.filePath("zones/VelnorDevices/");
    // Real file events, virtual settling time.
    const auto settled = [&] {
        // The waiting file events must be read before the virtual delay passes; the other way
        // round, the delay would be over before the store knew of a change.
        EXPECT_TRUE(velnor::test::watchReportsRead(*d.store));
        d.time.advance(SyncFolderRecordStore::kZoneSettleDelay);
        const int count = int(changed.count());
        changed.clear();
        return count;
    };
    // Delivers a record as a sync tool does, under a hidden temporary name first and then renamed.
    // QFile::rename does not overwrite, so the old file is removed before; the name goes and comes
    // back before the reports settle, which must count as no change.
    const auto arrive = [&](const QString& name) {
        writeFile(zone + ".syncthing." + name + ".tmp", "{}");
        QFile::remove(zone + name);
        QFile::rename(zone + ".syncthing." + name + ".tmp", zone + name);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int notices;
    };
    // The cases build on each other: OTHER.json must exist to be replaced and later removed. What
    // counts is the set of record names. It grows with OTHER and with DEVICE-1 and shrinks when
    // OTHER goes, one notice each; a second arrival or save leaves the names as they were and
    // gives 0.
    const Case cases[] = {
        {"a new device's first record", [&] { arrive("OTHER.json"); }, 1},
        {"the record replaced", [&] { arrive("OTHER.json"); }, 0},
        {"this device's own save", [&] { d.save(sampleRecord()); }, 1},
        {"this device's next save", [&] { d.save(sampleRecord()); }, 0},
        {"a conflict copy", [&] { writeFile(zone + "OTHER.sync-conflict-1.json", "{}"); }, 0},
        {"a record gone", [&] { QFile::remove(zone + "OTHER.json"); }, 1},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(settled(), c.notices) << c.what;
    }
    for (const QList<QVariant>& call : changed)
        EXPECT_EQ(call[0].toString(), kZone);

    // Another folder: its zone is followed from what is there.
    QTemporaryDir other;
    // Already there when the root changes, FIRST.json belongs to the starting state and raises
    // nothing; SECOND.json comes afterwards and raises one notice.
    writeFile(other.filePath("zones/VelnorDevices/FIRST.json"), "{}");
    d.folder.setRoot(other.path());
    EXPECT_EQ(settled(), 0);
    writeFile(other.filePath("zones/VelnorDevices/SECOND.json"), "{}");
    EXPECT_EQ(settled(), 1);
}

// An update is one job of the worker: the fetch, the caller's change and the save. The change
// gets the stored record (its other fields carried over), or nothing whenever it could not be
// fetched; the answer is the save's.
TEST(SyncFolderRecordStore, UpdateFetchesChangesAndSavesInOneStep) {
    QTemporaryDir dir;
    VirtualTime time;
    MemoryUserDefaults defaults;
    defaults.setValue(SyncFolder::kSettingKey, dir.path());
    SyncFolder folder(defaults, "/nonexistent/default");
    HeldWorker worker;
    SyncFolderRecordStore store(folder, time, worker, time);
    // Runs whatever jobs making the store may have queued, so that the later count of one job
    // belongs to the update alone.
    worker.releaseAll();
    QObject context;
    const QString file = dir.filePath("zones/VelnorDevices/DEVICE-1.json");

    struct Case {
        const char* what;
        std::function<void()> before;
        bool fetched;  // the change got the stored record
        int code;
    };
    // Each case starts from what the one before left on disk. The cut-short file cannot be
    // fetched, so the change begins a new record and the save overwrites the damage, where a plain
    // fetch would leave the file alone.
    const Case cases[] = {
        {"zone missing", [] {}, false, kZoneNotFound},
        {"record missing", [&] { QDir().mkpath(QFileInfo(file).absolutePath()); }, false, 0},
        {"record stored", [&] { writeFile(file, readFile(fixture("syncfolder/record.json"))); },
         true, 0},
        {"record cut short", [&] { writeFile(file, R"({"format":1,"recordType":"DeviceSt)"); },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        std::optional<Record> seen;
        int code = -1;
        store.updateRecord(
            kZone, "DEVICE-1",
            [&seen](std::optional<Record> fetched) {
                seen = fetched;
                Record r = fetched ? *fetched : Record("DeviceStats", "DEVICE-1");
                r.set("cpuUsage", 0.75);
                return r;
            },
            &context, [&](int e) { code = e; });
        // Were the fetch and the save separate jobs, another job could write the record in between
        // and its fields would be lost.
        ASSERT_EQ(worker.jobs.size(), 1u);
        worker.releaseAll();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(seen.has_value(), c.fetched);
        if (c.code)
            continue;
        // Decodes the file itself instead of fetching through the store, so the check does not
        // rest on a record the store may have kept.
        const std::optional<Record> stored =
            SyncFolderRecordStore::decodeRecord(readFile(file), "DEVICE-1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->doubleValue("cpuUsage"), 0.75);
        // The change sets only cpuUsage, so Laptop can come only from the stored record; one begun
        // afresh has no deviceName.
        EXPECT_EQ(stored->stringValue("deviceName"),
                  c.fetched ? std::optional<QString>("Laptop") : std::nullopt);
    }
    // No file is left behind but the record.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"DEVICE-1.json"});
}

// A fetch answers from the last reading or writing of a file whose size, time and inode are
// unchanged since, and reads every other change: another device's replacement, a damaged or
// removed file, an edit in place.
TEST(SyncFolderRecordStore, UnchangedFilesAreNotReadAgain) {
    QTemporaryDir dir;
    Device d(dir.path());
    ASSERT_EQ(d.saveZone(), 0);
    const QString file = dir.filePath("zones/VelnorDevices/DEVICE-1.json");
    const auto cpu = [&]() -> std::optional<double> {
        const auto [record, error] = d.fetch("DEVICE-1");
        return record ? record->doubleValue("cpuUsage") : std::nullopt;
    };
    // Writes beside the file and renames over it, which gives the name a new inode. The system's
    // rename replaces an existing file in one step, where QFile::rename would refuse.
    const auto replace = [&](double value) {
        Record r = sampleRecord();
        r.set("cpuUsage", value);
        const QString temp = file + ".new";
        writeFile(temp, *SyncFolderRecordStore::encodeRecord(r));
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData());
    };
    // Same size, same time, same file: what a stamp cannot tell apart.
    const auto editKeepingStamp = [&](double value) {
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        Record r = sampleRecord();
        r.set("cpuUsage", value);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(*SyncFolderRecordStore::encodeRecord(r));
        f.close();
        // Puts back the read and write times taken before the edit, to the nanosecond. The inode's
        // change time cannot be set this way, so a stamp that included it would notice the edit.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
    };

    ASSERT_EQ(d.save(sampleRecord()), 0);
    const auto [saved, error] = d.fetch("DEVICE-1");
    ASSERT_EQ(error, 0);
    // What was kept is what a reading of the file gives.
    EXPECT_EQ(saved, SyncFolderRecordStore::decodeRecord(readFile(file), "DEVICE-1"));

    editKeepingStamp(0.35);
    EXPECT_EQ(cpu(), 0.25) << "an unchanged stamp is not read again";
    replace(0.5);
    EXPECT_EQ(cpu(), 0.5) << "replaced by another device";
    editKeepingStamp(0.7);
    EXPECT_EQ(cpu(), 0.5) << "the replacement was kept";
    // Shorter than the record before, so the stamp differs and the file is read; the kept 0.5 must
    // not hide the damage.
    writeFile(file, "{\"format\":1,\"recordTy");
    EXPECT_EQ(d.fetch("DEVICE-1").second, kReadWriteFailed) << "damaged";
    replace(0.6);
    EXPECT_EQ(cpu(), 0.6);
    QFile::remove(file);
    EXPECT_EQ(d.fetch("DEVICE-1").second, kUnknownItem) << "removed";
    // Saving keeps the record for later fetches, so deleting must also put an end to that kept
    // answer.
    ASSERT_EQ(d.save(sampleRecord()), 0);
    ASSERT_EQ(d.remove("DEVICE-1"), 0);
    EXPECT_EQ(d.fetch("DEVICE-1").second, kUnknownItem) << "deleted";
}

namespace {

// Counts this process's inotify descriptors by the targets of the links in /proc/self/fd.
// QDir::System is needed because such entries are neither ordinary files nor folders.
int openInotifyDescriptors() {
    int count = 0;
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // Zero-filled, with one byte held back from readlink, which does not end its result with a
        // zero. A descriptor closed since the listing makes readlink fail and is not counted.
        char target[64] = {};
        const QByteArray path = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
            QByteArray(target).contains("inotify"))
            ++count;
    }
    return count;
}

}  // namespace

// A store that goes while a zone's watch is still being set up on the worker keeps its watch
// descriptor open until that set-up is done: the number is never reused under it.
TEST(SyncFolderRecordStore, AWatchBeingSetUpOutlivesItsStoreWithItsDescriptor) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("zones/VelnorDevices")));
    VirtualTime time;
    HeldWorker worker;
    MemoryUserDefaults defaults;
    defaults.setValue(SyncFolder::kSettingKey, dir.path());
    SyncFolder folder(defaults, "/nonexistent");
    // The process may hold other inotify descriptors, so the later counts are compared with this
    // one instead of with 0.
    const int before = openInotifyDescriptors();
    {
        SyncFolderRecordStore store(folder, time, worker, time);
        store.watchZone(kZone);
        // The set-up is still waiting in the worker, while the descriptor it will use is already
        // open.
        ASSERT_FALSE(worker.jobs.empty());
        EXPECT_EQ(openInotifyDescriptors(), before + 1);
    }
    EXPECT_EQ(openInotifyDescriptors(), before + 1);  // the set-up still holds it
    worker.releaseAll();
    // Once the held job has run, nothing needs the descriptor and it is closed, so a store that
    // goes early leaks none.
    EXPECT_EQ(openInotifyDescriptors(), before);
}
