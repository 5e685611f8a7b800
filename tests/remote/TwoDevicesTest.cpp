#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeRandomSource.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::RemoteDevice;
using Service = remote::RemoteMonitorService;

namespace {

// One device: its own settings, its own stores on the shared folder, and the real services.
struct Device {
    Device(const QString& folder, const remote::DeviceIdentity& identity, test::VirtualTime& time,
           double cpu)
        : syncFolder(defaults, folder),
          shared(folder, identity.deviceID, time, time, time),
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
    // Same host, so the names must differ: a twin of this device's name and model is hidden.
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
    // B sees A and its twin as one (same name and model): the newer entry.
    EXPECT_EQ(b.listed().size(), 1);
    EXPECT_EQ(twin.listed(), QStringList{"B-ID"});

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

}  // namespace
