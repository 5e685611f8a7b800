#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeRandomSource.h"
#include "support/Files.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::RemoteDevice;
using Service = remote::RemoteMonitorService;

namespace {

// One device: its own settings, its own stores on the shared folder, and the real services.
struct Device {
    // `unwritten`: the local file of unwritten entries, as the app has it.
    Device(const QString& folder, const remote::DeviceIdentity& identity, test::VirtualTime& time,
           double cpu, const QString& unwritten = {})
        : syncFolder(defaults, folder),
          shared(folder, identity.deviceID, time, time, time, unwritten),
          records(syncFolder, time, time, time),
          service(remote::RemoteEnvironment{
              .records = records,
              .shared = shared,
              .defaults = defaults,
              .clock = time,
              .scheduler = time,
              .jitter = jitter,
              .identity = [identity] { return identity; },
              .fullUserName = [] { return QStringLiteral("Ada"); },
          }) {
        QObject::connect(&syncFolder, &platform::SyncFolder::rootChanged, &shared,
                         &platform::SyncFolderKeyValueStore::setRoot);
        QObject::connect(&shared, &platform::SyncFolderKeyValueStore::accountFileChanged, &records,
                         &platform::SyncFolderRecordStore::checkAccountFile);
        service.setSnapshotProvider([cpu] {
            remote::StatsPayload p;
            p.cpuPercent = cpu;
            p.memoryPercent = 0.5;
            p.thermalState = QStringLiteral("Normal");
            p.systemPowerWatts = 12;
            return p;
        });
    }
    QStringList listed() const {
        QStringList ids;
        for (const RemoteDevice& d : service.remoteDevices())
            ids << d.id;
        return ids;
    }

    platform::MemoryUserDefaults defaults;
    test::FakeRandomSource jitter;
    platform::SyncFolder syncFolder;
    platform::SyncFolderKeyValueStore shared;
    platform::SyncFolderRecordStore records;
    Service service;
};

TEST(TwoDevices, OnOneFolderTheyListAndPollEachOtherUntilOneSignsOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::VirtualTime time;
    // A and its twin share a name and a model (two computers left at one host name): each takes
    // the other for a copy of itself, and the others see the two as one device.
    Device a(dir.path(), {"A-ID", "Peer A", "Model 1", "laptopcomputer"}, time, 0.25);
    Device b(dir.path(), {"B-ID", "Peer B", "Model 1", "laptopcomputer"}, time, 0.75);
    Device twin(dir.path(), {"T-ID", "Peer A", "Model 1", "laptopcomputer"}, time, 0.5);
    time.advance(0ms);

    for (Device* d : {&a, &b, &twin}) {
        d->syncFolder.setRoot(dir.path());
        bool done = false;
        d->service.signIn([&] { done = true; });
        time.advance(0ms);
        ASSERT_TRUE(done);
        ASSERT_TRUE(d->service.isSignedIn());
    }
    // One account: the first sign-in made it, the others joined.
    EXPECT_EQ(a.service.appleUserID(), b.service.appleUserID());
    time.advance(0ms);  // the publishes
    // The watcher's part: each store looks at the folder again.
    for (Device* d : {&a, &b, &twin})
        d->shared.rescanNow();
    time.advance(0ms);
    EXPECT_EQ(a.listed(), QStringList{"B-ID"});
    EXPECT_EQ(twin.listed(), QStringList{"B-ID"});
    // B lists A and its twin as one: the one seen last.
    ASSERT_EQ(b.listed().size(), 1);
    EXPECT_TRUE(QStringList({"A-ID", "T-ID"}).contains(b.listed().first()));

    a.service.select(a.service.remoteDevices()[0]);
    b.service.select(RemoteDevice{"A-ID", "Peer A", "Model 1"});
    time.advance(0ms);
    ASSERT_TRUE(a.service.selectedDeviceStats());
    ASSERT_TRUE(b.service.selectedDeviceStats());
    EXPECT_DOUBLE_EQ(a.service.selectedDeviceStats()->cpuPercent, 0.75);
    EXPECT_DOUBLE_EQ(b.service.selectedDeviceStats()->cpuPercent, 0.25);
    EXPECT_TRUE(a.service.selectedDevice()->isOnline);
    EXPECT_TRUE(a.service.confirmedOnline().contains("B-ID"));
    // Polls every 2 s while the records are republished every 4 s.
    time.advance(10s);
    EXPECT_EQ(a.service.selectedDeviceHistory().cpu.size(), 6);
    EXPECT_EQ(a.service.selectedDeviceHistory().power.last(), 12);

    // B leaves: its record and its entry go, and A lists nobody at A's next look.
    b.service.signOut();
    time.advance(0ms);
    a.shared.rescanNow();
    time.advance(0ms);
    EXPECT_TRUE(a.listed().isEmpty());
    // A's polls of B now fail: the last figures stay, the histories stop growing.
    const int polled = a.service.selectedDeviceHistory().cpu.size();
    time.advance(30s);
    EXPECT_EQ(a.service.selectedDeviceHistory().cpu.size(), polled);
    EXPECT_DOUBLE_EQ(a.service.selectedDeviceStats()->cpuPercent, 0.75);
}

// The first device to sign in into a new, empty folder makes the record zone there: its record
// is written at once, not after a save that finds no zone and the back-off that follows. The
// folder it launched with had the zone already.
TEST(TwoDevices, TheFirstIntoAnEmptyFolderPublishesAtSignIn) {
    QTemporaryDir launchFolder, chosen;
    ASSERT_TRUE(launchFolder.isValid() && chosen.isValid());
    test::VirtualTime time;
    Device a(launchFolder.path(), {"A-ID", "Peer A", "Model 1", "laptopcomputer"}, time, 0.25);
    time.advance(0ms);
    ASSERT_TRUE(a.service.cloud().zoneEnsured());
    ASSERT_TRUE(QFileInfo(launchFolder.path() + "/zones/VelnorDevices").isDir());

    a.syncFolder.setRoot(chosen.path());
    a.service.signIn();
    time.advance(1s);
    ASSERT_TRUE(a.service.isSignedIn());
    EXPECT_TRUE(QFile::exists(chosen.path() + "/zones/VelnorDevices/A-ID.json"));
    EXPECT_TRUE(a.service.cloud().lastPublishedAt());
    EXPECT_EQ(a.service.cloud().consecutivePublishFailures(), 0);
    EXPECT_EQ(a.service.cloud().lastError(), std::nullopt);
}

// A brand-new, empty folder chosen at the first sign-in is the sync folder from that sign-in on
// (its account file is made there), also for a store that keeps the entries of a folder not there
// yet in its local file: this computer's entries and its name go into it.
TEST(TwoDevices, ABrandNewFolderChosenAtTheFirstSignInTakesThisComputersEntries) {
    QTemporaryDir launchFolder, chosen, local;
    ASSERT_TRUE(launchFolder.isValid() && chosen.isValid() && local.isValid());
    test::VirtualTime time;
    QDir().mkpath(launchFolder.path() + "/.stfolder");
    Device a(launchFolder.path(), {"A-ID", "Peer A", "Model 1", "laptopcomputer"}, time, 0.25,
             local.filePath("unwritten.json"));
    a.shared.setString("velnor.kvs.theme.activePreset", "dusk");
    time.advance(1s);

    a.syncFolder.setRoot(chosen.path());
    a.service.signIn();
    time.advance(1s);
    ASSERT_TRUE(a.service.isSignedIn());
    EXPECT_TRUE(a.shared.isLoaded());
    EXPECT_EQ(a.service.displayName(), "Ada");
    platform::SyncFolderKeyValueStore newcomer(chosen.path(), "NEW", time, time, time);
    EXPECT_EQ(newcomer.string("velnor.kvs.theme.activePreset"), "dusk");
    EXPECT_EQ(newcomer.string(Service::kSharedDisplayNameKey), "Ada");
}

// Two devices sign in before their folders have met: two accounts. When the folders meet, the
// sync tool keeps one account file and renames the other to a conflict copy; which one it keeps
// depends on the tool, so both ways round are played, with either device signing in first.
// Each device, on its own, takes the older account; nobody is signed out, now or at the next
// launch (also once the conflict copy is cleaned away), and both folders' account files end up
// holding it.
TEST(TwoDevices, AccountsMadeApartAgreeOnTheOlderOneWhenTheirFoldersMeet) {
    struct Case {
        const char* what;
        bool aFirst;       // A signs in first: its account is the older
        bool olderIsCopy;  // the sync tool renames the older account file
    };
    const Case cases[] = {
        {"A first, the older renamed", true, true},
        {"A first, the newer renamed", true, false},
        {"B first, the older renamed", false, true},
        {"B first, the newer renamed", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir here, there;
        test::VirtualTime time;
        Device a(here.path(), {"A-ID", "Peer A", "Model 1", "laptopcomputer"}, time, 0.25);
        Device b(there.path(), {"B-ID", "Peer B", "Model 1", "laptopcomputer"}, time, 0.75);
        time.advance(0ms);
        Device& first = c.aFirst ? a : b;
        Device& second = c.aFirst ? b : a;
        for (Device* d : {&first, &second}) {
            d->syncFolder.setRoot(d == &a ? here.path() : there.path());
            d->service.signIn();
            time.advance(5s);
            ASSERT_TRUE(d->service.isSignedIn());
        }
        const QString older = *first.service.appleUserID();
        ASSERT_NE(older, *second.service.appleUserID());
        const QString olderFolder = c.aFirst ? here.path() : there.path();
        const QString newerFolder = c.aFirst ? there.path() : here.path();
        const QByteArray olderFile = test::readFile(olderFolder + "/account.json");
        const QByteArray newerFile = test::readFile(newerFolder + "/account.json");

        // The folders meet: both hold the same two files.
        const QString copy = QStringLiteral("/account.sync-conflict-20251206-101500-ABC2DEF.json");
        for (const QString& folder : {here.path(), there.path()}) {
            test::writeFile(folder + "/account.json", c.olderIsCopy ? newerFile : olderFile);
            test::writeFile(folder + copy, c.olderIsCopy ? olderFile : newerFile);
        }
        // The watcher's part: each store looks at the folder again.
        a.shared.rescanNow();
        b.shared.rescanNow();
        time.advance(0ms);
        for (Device* d : {&a, &b}) {
            EXPECT_TRUE(d->service.isSignedIn());
            EXPECT_EQ(d->service.appleUserID(), older);
            EXPECT_EQ(d->defaults.optionalString(Service::kUserIDKey), older);
        }
        // Both account files now name the older account, in the same bytes.
        EXPECT_EQ(test::readFile(here.path() + "/account.json"),
                  test::readFile(there.path() + "/account.json"));
        EXPECT_TRUE(
            test::readFile(here.path() + "/account.json").contains(older.mid(7).toLatin1()));

        // The next launch confirms the sign-in, also once the copy is cleaned away.
        QFile::remove(here.path() + copy);
        Service relaunched(remote::RemoteEnvironment{
            .records = a.records,
            .shared = a.shared,
            .defaults = a.defaults,
            .clock = time,
            .scheduler = time,
            .jitter = a.jitter,
            .identity =
                [] {
                    return remote::DeviceIdentity{"A-ID", "Peer A", "Model 1", "x"};
                },
            .fullUserName = [] { return QStringLiteral("Ada"); },
        });
        time.advance(0ms);
        EXPECT_TRUE(relaunched.isSignedIn());
        EXPECT_EQ(relaunched.appleUserID(), older);
    }
}

}  // namespace
