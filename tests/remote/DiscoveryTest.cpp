/*
 * Checks how devices are discovered from the entries of a shared key-value store, how a device's
 * stats record is read back, and how this machine's own name, model and symbol are derived from
 * files. The fixture runs one service on in-memory fakes and a virtual clock: tests write raw
 * entries or records, call the service, and compare what it returns. One test swaps the record
 * fake for the folder-backed store, so there the answers are awaited by advancing the virtual
 * time. The tests of the machine's identity need no service; they read from a temporary directory
 * that stands for the file system root.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <limits>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "remote/CloudKitRemoteService.h"
#include "remote/ThisDevice.h"
#include "support/RemoteServiceRig.h"

using namespace std::chrono_literals;
using namespace velnor;
using platform::Record;
using remote::CloudKitRemoteService;
using remote::RemoteDevice;
using remote::RemoteDeviceStats;
namespace dr = remote::devicerecord;

namespace {

// The service under test runs under this identity, so discovery must leave out entries that carry
// its identifier, or its name together with its model.
const remote::DeviceIdentity kMe{QStringLiteral("ME-0001"), QStringLiteral("Studio Desk"),
                                 QStringLiteral("Precision 3660"),
                                 QStringLiteral("desktopcomputer")};

// The fakes (shared, records, time) come from the base class and the service is a member of this
// class. C++ destroys members before bases, so the service is gone before the stores and the clock
// it refers to.
class Reader : public ::testing::Test, protected test::RemoteFakes {
protected:
    Reader() {
        service = std::make_unique<CloudKitRemoteService>(environment(kMe));
        // Advancing by zero runs what the service's construction has scheduled for the present
        // moment, so a test starts from a settled service.
        time.advance(0ms);
    }
    // Registry entries hold lastSeen as fractional seconds since the epoch. Dividing by 1000.0
    // keeps the milliseconds that an integer division would drop.
    double now() const { return double(time.now().toMSecsSinceEpoch()) / 1000.0; }
    // Takes any JSON value, not just an object, so that tests can write malformed entries under a
    // valid key.
    void entry(const QString& id, const QJsonValue& value) {
        shared.setExternally(dr::kRegistryPrefix + id, value);
    }
    static QJsonObject device(const QString& name, double lastSeen,
                              const QString& model = QStringLiteral("MacBookPro18,3")) {
        return QJsonObject{{"deviceName", name},
                           {"modelName", model},
                           {"sfSymbol", "macbook"},
                           {"lastSeen", lastSeen}};
    }
    // Keeps the order in which discovery returns the devices, because the callers compare the
    // order too.
    QStringList listedIDs() {
        QStringList ids;
        for (const RemoteDevice& d : service->discoverDevices())
            ids << d.id;
        return ids;
    }
    // Works only with a store that answers before fetchStats returns: the callback writes to
    // locals of this function, and no time is advanced here. The check on answered tells "answered
    // with nothing" from "did not answer", which would both leave out empty.
    std::optional<RemoteDeviceStats> fetch(const QString& id) {
        std::optional<RemoteDeviceStats> out;
        bool answered = false;
        service->fetchStats(id, [&](std::optional<RemoteDeviceStats> s) {
            out = std::move(s);
            answered = true;
        });
        EXPECT_TRUE(answered);
        return out;
    }

    std::unique_ptr<CloudKitRemoteService> service;
};

// Both limits are exclusive: an entry is listed while its age is below 86,400 s and online while
// it is below 120 s. So 86,399 s is listed but offline, and 119 s is online. A negative age, from
// a clock running ahead, counts as fresh.
TEST_F(Reader, RegistryEntriesBecomeDevicesWithinTheAgeLimits) {
    struct Case {
        const char* what;
        double age;  // seconds before now
        bool listed;
        bool online;
    };
    const Case cases[] = {
        {"a day old", 86'400, false, false},
        {"just under a day", 86'399, true, false},
        {"two minutes", 120, true, false},
        {"just under two minutes", 119, true, true},
        {"from the future", -3600, true, true},
        {"absurdly far in the past", 1e300, false, false},
        {"absurdly far in the future", -1e300, true, true},
    };
    for (const Case& c : cases) {
        // Setting a key to Undefined removes it, so each case starts without the entry of the one
        // before.
        shared.setExternally(dr::kRegistryPrefix + "OTHER", QJsonValue::Undefined);
        entry("OTHER", device("Laptop", now() - c.age));
        const QList<RemoteDevice> devices = service->discoverDevices();
        ASSERT_EQ(devices.size(), c.listed ? 1 : 0) << c.what;
        if (c.listed) {
            EXPECT_EQ(devices[0].id, QStringLiteral("OTHER"));
            EXPECT_EQ(devices[0].isOnline, c.online) << c.what;
            // Holds for the extreme ages as well: a lastSeen too large for a date must still give
            // a valid one.
            EXPECT_TRUE(devices[0].lastSeen.isValid()) << c.what;
        }
    }
    // Relies on the last case having left its entry in place. There lastSeen is now + 1e300 s,
    // which is beyond any date and is held at the distant future.
    EXPECT_EQ(service->discoverDevices()[0].lastSeen, remote::distantFuture());
}

// An entry needs a text deviceName and a numeric lastSeen, otherwise it is skipped. The model and
// the symbol are optional and fall back to "Unknown" and "laptopcomputer".
TEST_F(Reader, EntriesAreReadWithTheirDefaultsAndMalformedOnesSkipped) {
    entry("FULL", device("Office iMac", now() - 10, "iMac21,1"));
    entry("BARE", QJsonObject{{"deviceName", "Bare"}, {"lastSeen", now() - 20}});
    // An optional field of the wrong type is treated like a missing one: the entry stays listed
    // and takes the defaults, unlike the entries below, whose required fields are wrong.
    entry("ODD", QJsonObject{{"deviceName", "Odd"},
                             {"modelName", 7},
                             {"sfSymbol", QJsonObject{}},
                             {"lastSeen", now() - 30}});
    entry("TEXT", QJsonValue("not an object"));
    entry("NONAME", QJsonObject{{"lastSeen", now()}});
    entry("NUMNAME", QJsonObject{{"deviceName", 3}, {"lastSeen", now()}});
    entry("STRSEEN", QJsonObject{{"deviceName", "S"}, {"lastSeen", "yesterday"}});
    entry("ARRAY", QJsonArray{1, 2});
    // Neither this key nor the next one starts with the registry prefix, so even a well-formed
    // device under it is ignored.
    shared.setExternally("velnor.deviceX", device("NotPrefixed", now()));
    shared.setExternally("other.key", "x");

    const QList<RemoteDevice> devices = service->discoverDevices();
    // FULL, BARE and ODD remain, the most recently seen first: 10, 20 and 30 s ago.
    ASSERT_EQ(devices.size(), 3);
    // Compares the whole device. The true is the online mark, since 10 s is below the 120 s limit.
    EXPECT_EQ(devices[0], (RemoteDevice{"FULL", "Office iMac", "iMac21,1", "macbook", true,
                                        remote::dateFromSeconds(now() - 10)}));
    EXPECT_EQ(devices[1].id, QStringLiteral("BARE"));
    EXPECT_EQ(devices[1].modelName, QStringLiteral("Unknown"));
    EXPECT_EQ(devices[1].sfSymbol, QStringLiteral("laptopcomputer"));
    EXPECT_EQ(devices[2].modelName, QStringLiteral("Unknown"));
    EXPECT_EQ(devices[2].sfSymbol, QStringLiteral("laptopcomputer"));
}

// Which entries are this device, and which entries are one device.
TEST_F(Reader, ThisDeviceAndItsCopiesAreLeftOutAndOneDeviceStandsForEachNameAndModel) {
    // One registry entry as a case writes it; its age sets both the order in the result and which
    // of several copies is kept.
    struct Entry {
        QString id, name;
        std::optional<QString> model;  // none: written without a model
        double age;                    // seconds before now
    };
    struct Case {
        const char* what;
        QList<Entry> entries;
        QStringList listed;  // in order
    };
    const QString me = kMe.deviceName, myModel = kMe.modelName;
    // Entries that share name and model collapse into the one seen last. With OLD at 500 s and NEW
    // at 10 s, both "Laptop" and "MacBookPro18,3", NEW stands for the two; AIR has another model
    // and remains. The result is ordered by age: NEW 10 s, DESK 60 s, AIR 900 s. This device's
    // name and model hide an entry whatever its identifier or age, as with TWIN, which is newer
    // than this device's own entry.
    const Case cases[] = {
        {"this device's own entry", {{kMe.deviceID, "Anything", "Other", 1}}, {}},
        {"this machine under an earlier identifier", {{"EARLIER", me, myModel, 3000}}, {}},
        {"a second machine with this one's name and model, newer than this device",
         {{"TWIN", me, myModel, 0}, {kMe.deviceID, me, myModel, 5}},
         {}},
        {"this device's name without a model: listed as Unknown, never this device",
         {{"NOMODEL", me, std::nullopt, 1}},
         {"NOMODEL"}},
        {"this device's name with another model",
         {{"OTHERMODEL", me, "Precision 3680", 2}},
         {"OTHERMODEL"}},
        {"two others with one name and model, seen 10 and 500 s ago",
         {{"OLD", "Laptop", "MacBookPro18,3", 500}, {"NEW", "Laptop", "MacBookPro18,3", 10}},
         {"NEW"}},
        {"the same name with another model is another device",
         {{"OLD", "Laptop", "MacBookPro18,3", 500},
          {"NEW", "Laptop", "MacBookPro18,3", 10},
          {"DESK", "Desk", "MacBookPro18,3", 60},
          {"AIR", "Laptop", "MacBookAir10,1", 900}},
         {"NEW", "DESK", "AIR"}},
        {"two without a model under one name are one Unknown device",
         {{"BARE-1", "Bare", std::nullopt, 30}, {"BARE-2", "Bare", std::nullopt, 20}},
         {"BARE-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the whole store, so that an entry of an earlier case can neither be listed nor
        // merge with one of this case.
        for (const QString& key : shared.keys())
            shared.setExternally(key, QJsonValue::Undefined);
        for (const Entry& e : c.entries) {
            QJsonObject value{
                {"deviceName", e.name}, {"sfSymbol", "macbook"}, {"lastSeen", now() - e.age}};
            // Without a model the key is left out altogether rather than written empty. Discovery
            // then reads "Unknown", which differs from this device's model, so NOMODEL stays
            // listed.
            if (e.model)
                value.insert("modelName", *e.model);
            entry(e.id, value);
        }
        const QList<RemoteDevice> devices = service->discoverDevices();
        QStringList ids;
        for (const RemoteDevice& d : devices)
            ids << d.id;
        EXPECT_EQ(ids, c.listed);
        // A rule for every case, whatever its expected list: no listed device may carry both this
        // device's name and its model.
        for (const RemoteDevice& d : devices)
            EXPECT_FALSE(d.name == me && d.modelName == myModel) << d.id.toStdString();
    }
}

TEST_F(Reader, OddIdentifiersAreListedAndDiscoveryClearsTheLastError) {
    // A failed publish leaves a message; any discovery clears it.
    records.errors = {{"saveRecord", platform::recorderror::kFolderFull}};
    // The injected error makes the save fail. The assertion below proves that there was a message,
    // without which the final check for none would show nothing.
    service->publish({});
    ASSERT_TRUE(service->lastError());
    const QString huge(10'000, u'x');
    // An empty identifier makes the key equal to the bare prefix. It is still a valid entry, and
    // so is one with 10,000 characters; discovery sets no limit on identifiers.
    entry("", device("Bare Prefix", now() - 5));
    entry(huge, device("Huge", now() - 6));
    EXPECT_EQ(listedIDs(), (QStringList{"", huge}));
    EXPECT_EQ(service->lastError(), std::nullopt);
}

// Reading never rejects a record: a field that is missing or of an unusable type takes its
// default, so each stored record gives a full set of stats.
TEST_F(Reader, RecordsReadAsStatsWithTheReadersDefaults) {
    records.zones.insert(dr::kZone);
    // Stores records directly under "zone/name", past the publishing code, so that fields can hold
    // types a publisher would not write.
    auto put = [&](const QString& name, const QList<Record::Field>& fields) {
        Record r(dr::kRecordType, name);
        for (const auto& [k, v] : fields)
            r.set(k, v);
        records.records.insert(dr::kZone + '/' + name, r);
    };
    // Integers and doubles are interchangeable where the value fits: memoryPercent 1 reads as 1.0
    // and memoryTotalBytes 200.0 as 200. A nonzero isCharging, here 7, means true, and a
    // diskUsedBytes of -5 is raised to 0.
    put("FULL", {{"cpuPercent", 0.5},
                 {"memoryPercent", qint64(1)},
                 {"diskPercent", 0.25},
                 {"batteryLevel", 0.4},
                 {"isCharging", qint64(7)},
                 {"thermalState", QStringLiteral("Serious")},
                 {"uploadBytesPerSec", 10.0},
                 {"downloadBytesPerSec", 20.0},
                 {"gpuPercent", 0.125},
                 {"memoryUsedBytes", qint64(100)},
                 {"memoryTotalBytes", 200.0},
                 {"diskUsedBytes", qint64(-5)},
                 {"diskTotalBytes", std::numeric_limits<qint64>::max()},
                 {"systemPowerWatts", 30.0},
                 {"adapterWatts", qint64(96)},
                 {"lastSeen", Record::Date{1'765'000'000.5}}});
    put("EMPTY", {});
    // Each of these values must count as absent. A double is accepted for a count or a flag only
    // when it is whole, so 1.5 is refused where 200.0 and 1.0 are taken. A plain number is not
    // accepted for lastSeen, which has to be a date.
    put("WRONG", {{"cpuPercent", QStringLiteral("0.5")},
                  {"batteryLevel", Record::Date{1}},
                  {"isCharging", 1.5},
                  {"thermalState", 3.0},
                  {"gpuPercent", QStringLiteral("x")},
                  {"memoryUsedBytes", 1.5},
                  {"lastSeen", 1'765'000'000.0}});
    put("FARFUTURE", {{"isCharging", 1.0}, {"lastSeen", Record::Date{1e300}}});

    const auto full = fetch("FULL");
    ASSERT_TRUE(full);
    RemoteDeviceStats want;
    want.cpuPercent = 0.5;
    want.memoryPercent = 1;
    want.diskPercent = 0.25;
    want.batteryLevel = 0.4;
    want.isCharging = true;
    want.thermalState = QStringLiteral("Serious");
    want.uploadBytesPerSec = 10;
    want.downloadBytesPerSec = 20;
    want.gpuPercent = 0.125;
    want.memoryUsedBytes = 100;
    want.memoryTotalBytes = 200;
    want.diskUsedBytes = 0;  // negative counts have no meaning
    want.diskTotalBytes = uint64_t(std::numeric_limits<qint64>::max());
    want.systemPowerWatts = 30;
    want.adapterWatts = 96;
    // 1,765,000,000.5 s becomes 1,765,000,000,500 ms, so the half second must survive the
    // conversion.
    want.timestamp = QDateTime::fromMSecsSinceEpoch(1'765'000'000'500, Qt::UTC);
    EXPECT_EQ(*full, want);

    RemoteDeviceStats defaults;
    // A record without a usable time gets the distant past rather than the present, so it cannot
    // pass for a recent one.
    defaults.timestamp = remote::distantPast();
    EXPECT_EQ(fetch("EMPTY"), defaults);
    EXPECT_EQ(fetch("WRONG"), defaults);
    const auto far = fetch("FARFUTURE");
    ASSERT_TRUE(far);
    EXPECT_TRUE(far->isCharging);
    EXPECT_EQ(far->timestamp, remote::distantFuture());

    // Never published, or the store fails: nothing, and no trace left.
    EXPECT_EQ(fetch("NEVER"), std::nullopt);
    // FULL is still stored and was read above, so only the injected error can turn the answer into
    // nothing.
    records.errors = {{"fetchRecord", platform::recorderror::kNotAvailable}};
    EXPECT_EQ(fetch("FULL"), std::nullopt);
    EXPECT_EQ(service->lastError(), std::nullopt);
}

// Writer and reader have to agree on field names and types; this sends a payload through both.
TEST_F(Reader, WhatOnePublishesTheOtherReadsBack) {
    remote::StatsPayload p;
    p.cpuPercent = 0.33;
    p.batteryLevel = 0.9;
    p.thermalState = QStringLiteral("Critical");
    p.memoryUsedBytes = 123;
    p.adapterWatts = 140;
    // No record may exist yet, so that the one read back below can only come from this publish.
    ASSERT_TRUE(records.records.isEmpty());
    bool saved = false;
    service->publish(p, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(saved);
    const auto stats = fetch(kMe.deviceID);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->cpuPercent, 0.33);
    EXPECT_EQ(stats->batteryLevel, 0.9);
    EXPECT_EQ(stats->thermalState, QStringLiteral("Critical"));
    EXPECT_EQ(stats->memoryUsedBytes, 123u);
    // The payload left gpuPercent unset, and it must come back as absent, not as 0.
    EXPECT_EQ(stats->gpuPercent, std::nullopt);
    EXPECT_EQ(stats->adapterWatts, 140.0);
    // Exact equality is possible because the virtual time does not move between publishing and
    // this check.
    EXPECT_EQ(stats->timestamp, time.now());
}

// The identifiers go to the folder store as they are; only it turns them into file names.
TEST(ReaderOnTheSyncFolder, NamesTheFolderCannotHoldFailWithTheInvalidNameCode) {
    // Declared first and so destroyed last: the directory outlives the stores that work in it.
    QTemporaryDir dir;
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    // The setting decides where the folder is; the "default" path given to SyncFolder is not used
    // here, as the file check at the end of the test confirms.
    defaults.setValue(platform::SyncFolder::kSettingKey, dir.path());
    platform::SyncFolder folder(defaults, dir.filePath("default"));
    platform::SyncFolderRecordStore records(folder, time, time, time);
    test::FakeKeyValueStore shared;
    test::FakeRandomSource jitter;
    CloudKitRemoteService service(remote::RemoteEnvironment{
        .records = records,
        .shared = shared,
        .defaults = defaults,
        .clock = time,
        .scheduler = time,
        .jitter = jitter,
        .identity = [] { return kMe; },
    });
    // The zone has to be in place before the records are tried, otherwise the failures below could
    // come from a missing zone instead of the name.
    time.advance(0ms);
    ASSERT_TRUE(service.zoneEnsured());
    // An empty name and one of 10,000 characters: the same kinds of identifier that discovery
    // lists without complaint.
    for (const QString& id : {QString(), QString(10'000, u'x')}) {
        // Starts at a value that is not the expected code, so a callback that does not run fails
        // the comparison.
        int code = -1;
        records.fetchRecord(dr::kZone, id, &service,
                            [&](std::optional<Record>, int error) { code = error; });
        // The answer is delivered as scheduled work, so the callback runs only once time is
        // advanced, even by zero.
        time.advance(0ms);
        EXPECT_EQ(code, platform::recorderror::kInvalidName);
        bool answered = false;
        // The service gives the same name to the store and turns the failure into an empty answer;
        // the caller still gets its callback.
        service.fetchStats(id, [&](std::optional<RemoteDeviceStats> s) {
            EXPECT_FALSE(s);
            answered = true;
        });
        time.advance(0ms);
        EXPECT_TRUE(answered);
    }
    // An ordinary identifier round-trips through the files.
    bool saved = false;
    service.publish({}, [&](bool ok) { saved = ok; });
    time.advance(0ms);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(QDir(dir.filePath("zones/VelnorDevices")).exists("ME-0001.json"));
}

// The name is tried first and the chassis number only when the name gives no answer. A "Mac mini"
// with chassis 9 is still macmini, though 9 makes the ThinkPad a laptopcomputer. Letter case does
// not matter, as "MACBOOKPRO18,3" shows, and with neither hint the answer is desktopcomputer.
TEST(ThisDevice, SymbolFollowsTheModelNameThenTheChassis) {
    struct Case {
        const char* name;
        std::optional<int> chassis;
        const char* symbol;
    };
    const Case cases[] = {
        {"MacBook Pro (14-inch, M3 Max, 2023)", std::nullopt, "macbook"},
        {"MacBook Air (M2, 2022)", 3, "macbook"},
        {"MacBook (Retina, 12-inch, 2017)", std::nullopt, "macbook"},
        {"Mac mini (M2, 2023)", 9, "macmini"},
        {"Mac Studio (M2 Max, 2023)", std::nullopt, "macstudio"},
        {"iMac (24-inch, M1, 2021)", std::nullopt, "desktopcomputer"},
        {"Mac Pro (Intel, 2019)", 10, "macpro.gen3"},
        {"MACBOOKPRO18,3", std::nullopt, "macbook"},
        // Not a Mac: the chassis says what it is.
        {"ThinkPad X1 Carbon Gen 11", 10, "laptopcomputer"},
        {"ThinkPad X1 Carbon Gen 11", 9, "laptopcomputer"},
        {"Surface Pro", 32, "laptopcomputer"},
        {"OptiPlex 7090", 3, "desktopcomputer"},
        {"Standard PC (Q35 + ICH9, 2009)", 1, "desktopcomputer"},
        {"Unknown", std::nullopt, "desktopcomputer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remote::thisdevice::symbolFor(c.name, c.chassis), c.symbol) << c.name;
}

// The published model names the machine's make: its product name, else its main board with the
// board's maker, else "Unknown". A host name is the device's name and never its model, nor a hint
// of its shape.
TEST(ThisDevice, ModelIsTheProductElseTheBoardElseUnknown) {
    struct Case {
        const char* what;
        // Paths are relative to the temporary root. The texts end in a newline, as such system
        // files do, and the expected model is without it.
        QList<std::pair<const char*, QByteArray>> files;
        const char* model;
        const char* symbol;
    };
    // The product name wins over the board. For a board, the maker comes first without its "Co.,
    // Ltd.", then the board's name; with no maker, the board's name stands alone. The placeholder
    // "Default string" counts as no name. The host names "Mac mini" and "imac" would give a Mac
    // symbol if they were used, so they show that host names do not count.
    const Case cases[] = {
        {"nothing readable", {}, "Unknown", "desktopcomputer"},
        {"only a host name",
         {{"etc/machine-info", "PRETTY_HOSTNAME=\"Mac mini\"\n"},
          {"proc/sys/kernel/hostname", "imac\n"}},
         "Unknown",
         "desktopcomputer"},
        {"a placeholder board",
         {{"sys/class/dmi/id/board_vendor", "Default string\n"},
          {"sys/class/dmi/id/board_name", "Default string\n"},
          {"etc/machine-info", "PRETTY_HOSTNAME=\"Tower\"\n"}},
         "Unknown",
         "desktopcomputer"},
        {"a board and its maker",
         {{"sys/class/dmi/id/board_vendor", "Gigabyte Technology Co., Ltd.\n"},
          {"sys/class/dmi/id/board_name", "B550M AORUS PRO\n"},
          {"etc/machine-info", "PRETTY_HOSTNAME=\"Mac mini\"\n"}},
         "Gigabyte Technology B550M AORUS PRO",
         "desktopcomputer"},
        {"a board on a portable chassis",
         {{"sys/class/dmi/id/board_name", "NS50MU\n"}, {"sys/class/dmi/id/chassis_type", "10\n"}},
         "NS50MU",
         "laptopcomputer"},
        {"a product name before the board",
         {{"sys/class/dmi/id/product_name", "20XW0055GE\n"},
          {"sys/class/dmi/id/board_name", "20XW0055GE-BOARD\n"},
          {"sys/class/dmi/id/chassis_type", "10\n"}},
         "20XW0055GE",
         "laptopcomputer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        for (const auto& [path, text] : c.files) {
            QDir().mkpath(QFileInfo(root.filePath(path)).path());
            // The file is closed, and so written out, when f goes out of scope at the end of each
            // turn, before the functions below read it.
            QFile f(root.filePath(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        EXPECT_EQ(remote::thisdevice::modelName(root.path()), c.model);
        EXPECT_EQ(remote::thisdevice::deviceSymbol(root.path()), c.symbol);
        // Some name must come back in every case, even where no file was written.
        EXPECT_FALSE(remote::thisdevice::deviceName(root.path()).isEmpty());
    }
}

TEST(ThisDevice, ReadsNameModelAndSymbolUnderTheRoot) {
    QTemporaryDir root;
    // Opening with WriteOnly truncates, so a second write to a path replaces its content; the end
    // of this test depends on that. The assertion inside leaves only the lambda, not the test.
    auto write = [&](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(root.filePath(path)).path());
        QFile f(root.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // In the file the apostrophe and the inner quotes are preceded by backslashes. The reader has
    // to strip the outer quotes and undo these escapes.
    write("etc/machine-info",
          "ICON_NAME=computer-laptop\nPRETTY_HOSTNAME=\"Ada\\'s \\\"Laptop\\\"\"\n");
    write("sys/class/dmi/id/product_name", "20XW0055GE\n");
    write("sys/class/dmi/id/chassis_type", "10\n");
    EXPECT_EQ(remote::thisdevice::deviceName(root.path()), QStringLiteral("Ada's \"Laptop\""));
    EXPECT_EQ(remote::thisdevice::modelName(root.path()), QStringLiteral("20XW0055GE"));
    EXPECT_EQ(remote::thisdevice::deviceSymbol(root.path()), QStringLiteral("laptopcomputer"));

    platform::MemoryUserDefaults defaults;
    // The first read creates the identifier and stores it in the defaults; 36 characters is the
    // length of a UUID with hyphens and no braces. The second read must find the stored one, or
    // the device would change its identity at each start.
    const remote::DeviceIdentity first = remote::thisdevice::read(defaults, root.path());
    EXPECT_EQ(first.deviceID.size(), 36);
    EXPECT_EQ(first.deviceID, defaults.stringValue("velnor.deviceID"));
    EXPECT_EQ(remote::thisdevice::read(defaults, root.path()), first);

    // A blank pretty name falls back to the kernel's host name.
    write("etc/machine-info", "PRETTY_HOSTNAME=\"  \"\n");
    // No host name file was written under this root, so the exact name is not fixed; the checks
    // ask only for one that is not blank.
    EXPECT_NE(remote::thisdevice::deviceName(root.path()), QStringLiteral("  "));
    EXPECT_FALSE(remote::thisdevice::deviceName(root.path()).trimmed().isEmpty());
}

}  // namespace
