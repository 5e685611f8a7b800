#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "remote/RemoteMonitorService.h"
#include "support/HeldWorker.h"
#include "support/RemoteServiceRig.h"

using namespace std::chrono_literals;
using namespace velnor;
using platform::AccountStatus;
using remote::Availability;
using remote::BlockedDevice;
using remote::RemoteDevice;
using remote::RemoteMonitorService;
using Service = remote::RemoteMonitorService;
namespace dr = remote::devicerecord;
namespace rc = platform::recorderror;

namespace velnor::remote {
// Readable failures of list comparisons.
void PrintTo(const BlockedDevice& b, std::ostream* os) {
    *os << "{" << b.id.toStdString() << " | " << b.name.toStdString() << " | "
        << b.modelName.toStdString() << "}";
}
}  // namespace velnor::remote

namespace {

const remote::DeviceIdentity kMe{QStringLiteral("ME-0001"), QStringLiteral("Studio Desk"),
                                 QStringLiteral("Precision 3660"),
                                 QStringLiteral("desktopcomputer")};
const QString kAccount = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");

const BlockedDevice kLaptop{"LAPTOP-1", "Ada's Laptop", "MacBookPro18,3", "macbook"};
const BlockedDevice kDesk{"DESK-2", "Desk \"2\"", "OptiPlex 7090", "desktopcomputer"};
const QByteArray kLaptopJson =
    R"({"id":"LAPTOP-1","name":"Ada's Laptop","modelName":"MacBookPro18,3","sfSymbol":"macbook"})";
const QByteArray kDeskJson =
    R"({"id":"DESK-2","name":"Desk \"2\"","modelName":"OptiPlex 7090","sfSymbol":"desktopcomputer"})";

remote::StatsPayload payload() {
    remote::StatsPayload p;
    p.cpuPercent = 0.5;
    p.thermalState = QStringLiteral("Normal");
    return p;
}

class RemoteService : public ::testing::Test, protected test::RemoteFakes {
protected:
    void SetUp() override { records.accountID = kAccount; }

    Service& launch(const remote::DeviceIdentity& identity = kMe) {
        service.reset();
        service = std::make_unique<Service>(environment(identity, [this] { return fullName; }));
        return *service;
    }
    void signIn() {
        bool done = false;
        service->signIn([&] { done = true; });
        records.release();
        ASSERT_TRUE(done);
    }
    void listOtherDevice(const QString& id, const QString& name) {
        shared.setExternally(dr::kRegistryPrefix + id,
                             QJsonObject{{"deviceName", name},
                                         {"modelName", "MacBookPro18,3"},
                                         {"sfSymbol", "macbook"},
                                         {"lastSeen", double(time.now().toSecsSinceEpoch())}});
    }
    QByteArray storedList(const QString& key) const { return defaults.dataValue(key); }
    QByteArray sharedList(const QString& key) const {
        return shared.string(key).value_or(QStringLiteral("<none>")).toUtf8();
    }
    // Lists another computer wrote into the shared store; an empty one is not written.
    void writeSharedLists(const QList<BlockedDevice>& blocked,
                          const QList<BlockedDevice>& removed) {
        if (!blocked.isEmpty())
            shared.setExternally(Service::kSharedBlockedKey, json(blocked));
        if (!removed.isEmpty())
            shared.setExternally(Service::kSharedRemovedKey, json(removed));
    }
    static QString json(const QList<BlockedDevice>& list) {
        return QString::fromUtf8(remote::encodeBlockedDevices(list));
    }

    QString fullName = QStringLiteral("Ada Lovelace");
    std::unique_ptr<Service> service;
};

TEST_F(RemoteService, FirstSignInTurnsMonitoringOnOnlyWhenTheSwitchWasNeverSet) {
    struct Case {
        std::optional<bool> stored;
        bool enabledAfter;
    };
    for (const Case c : {Case{std::nullopt, true}, Case{false, false}, Case{true, true}}) {
        defaults.remove(Service::kEnabledKey);
        defaults.remove(Service::kUserIDKey);
        if (c.stored)
            defaults.setValue(Service::kEnabledKey, *c.stored);
        shared.setExternally(dr::kRegistryPrefix + kMe.deviceID, QJsonValue::Undefined);
        listOtherDevice("OTHER", "Laptop");
        launch();
        service->setSnapshotProvider(payload);
        EXPECT_FALSE(service->cloud().publishTask());
        signIn();
        EXPECT_TRUE(service->isSignedIn());
        EXPECT_EQ(service->appleUserID(), "icloud." + kAccount);
        EXPECT_EQ(defaults.stringValue(Service::kUserIDKey), "icloud." + kAccount);
        EXPECT_EQ(defaults.value(Service::kEnabledKey), QVariant(c.enabledAfter));
        // The device list is refreshed either way.
        ASSERT_EQ(service->remoteDevices().size(), 1);
        EXPECT_EQ(service->remoteDevices()[0].id, QStringLiteral("OTHER"));
        EXPECT_EQ(bool(service->cloud().publishTask()), c.enabledAfter);
        time.advance(0ms);
        EXPECT_EQ(shared.contains(dr::kRegistryPrefix + kMe.deviceID), c.enabledAfter);
        EXPECT_EQ(service->cloud().availability(), Availability::available());
    }
}

TEST_F(RemoteService, AFailedSignInOnlyExplainsItself) {
    struct Case {
        const char* operation;
        int error;
        AccountStatus status;
        QString message;
        Availability availability;
    };
    const Case cases[] = {
        {"accountStatus", rc::kNotAvailable, AccountStatus::Available,
         "Velnor Sync sign-in failed: The sync folder is not available.",
         Availability::unavailable("The sync folder is not available.")},
        {"", 0, AccountStatus::NoAccount, "Choose a Velnor Sync folder to use Remote Monitoring.",
         Availability::unavailable("Choose a Velnor Sync folder to enable Remote Monitoring.")},
        {"", 0, AccountStatus::Restricted, "Choose a Velnor Sync folder to use Remote Monitoring.",
         Availability::unavailable("Velnor Sync access is restricted on this device.")},
        {"", 0, AccountStatus::TemporarilyUnavailable,
         "Choose a Velnor Sync folder to use Remote Monitoring.",
         Availability::unavailable("Velnor Sync is temporarily unavailable. Try again shortly.")},
        {"", 0, AccountStatus::CouldNotDetermine,
         "Choose a Velnor Sync folder to use Remote Monitoring.",
         Availability::unavailable("Couldn't determine Velnor Sync status.")},
        {"userRecordName", rc::kReadWriteFailed, AccountStatus::Available,
         "Velnor Sync sign-in failed: The sync folder could not be read or written.",
         Availability::available()},
    };
    for (const Case& c : cases) {
        records.errors.clear();
        records.status = AccountStatus::Available;
        launch();
        time.advance(0ms);
        records.status = c.status;
        if (*c.operation)
            records.errors[c.operation] = c.error;
        service->setSnapshotProvider(payload);
        signIn();
        EXPECT_EQ(service->lastFetchError(), c.message);
        EXPECT_FALSE(service->isSignedIn());
        EXPECT_FALSE(service->appleUserID());
        EXPECT_FALSE(defaults.contains(Service::kUserIDKey));
        EXPECT_FALSE(defaults.contains(Service::kEnabledKey));
        EXPECT_FALSE(service->cloud().publishTask());
        EXPECT_EQ(service->cloud().availability(), c.availability) << c.message.toStdString();
    }
}

TEST_F(RemoteService, LaunchRestoresAStoredSignInAndRefreshesSoon) {
    // Without a stored identity: signed out, no refresh, but the lists come in.
    defaults.setValue(Service::kBlockedKey, QByteArray("[" + kLaptopJson + "]"));
    shared.setExternally(Service::kSharedRemovedKey, QString::fromUtf8("[" + kDeskJson + "]"));
    listOtherDevice("OTHER", "Laptop");
    launch();
    time.advance(0ms);
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_TRUE(service->remoteDevices().isEmpty());
    EXPECT_EQ(service->blockedDevices(), QList<BlockedDevice>{kLaptop});
    EXPECT_EQ(service->permanentlyRemovedDevices(), QList<BlockedDevice>{kDesk});
    EXPECT_EQ(storedList(Service::kRemovedKey), "[" + kDeskJson + "]");

    // With one: signed in before any request, the refresh follows.
    defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
    defaults.setValue(Service::kDisplayNameKey, QStringLiteral("Ada"));
    defaults.setValue(Service::kEmailKey, QStringLiteral("ada@example.org"));
    records.calls.clear();
    launch();
    EXPECT_TRUE(service->isSignedIn());
    EXPECT_EQ(service->appleUserID(), "icloud." + kAccount);
    EXPECT_EQ(service->displayName(), QStringLiteral("Ada"));
    EXPECT_EQ(service->email(), QStringLiteral("ada@example.org"));
    EXPECT_TRUE(service->remoteDevices().isEmpty());
    time.advance(0ms);
    ASSERT_EQ(service->remoteDevices().size(), 1);
    // Publishing waits for the provider; then it starts with one publish and a refresh.
    EXPECT_FALSE(service->cloud().publishTask());
    defaults.setValue(Service::kEnabledKey, true);
    service->setSnapshotProvider(payload);
    EXPECT_TRUE(service->cloud().publishTask());
    time.advance(0ms);
    EXPECT_EQ(std::count_if(records.calls.begin(), records.calls.end(),
                            [](const auto& c) { return c.operation == "saveRecord"; }),
              2);  // the loop's first pass and the one-off publish
}

TEST_F(RemoteService, ARestoredSignInIsCheckedAgainstTheFolderOnce) {
    struct Case {
        const char* what;
        QString folderAccount;  // empty: none yet
        int error;
        bool signedIn;
    };
    const Case cases[] = {
        {"same account", kAccount, 0, true},
        {"another account", QStringLiteral("0000AAAA-0000-4000-8000-000000000000"), 0, false},
        {"no account file", QString(), 0, true},
        {"no answer", kAccount, rc::kNotAvailable, true},
    };
    for (const Case& c : cases) {
        defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
        records.accountID = c.folderAccount;
        records.errors.clear();
        if (c.error)
            records.errors["readAccountIdentifier"] = c.error;
        launch();
        time.advance(0ms);
        EXPECT_EQ(service->isSignedIn(), c.signedIn) << c.what;
        EXPECT_EQ(defaults.contains(Service::kUserIDKey), c.signedIn) << c.what;
    }
    // The folder appears later with another account: signed out then.
    records.accountID = QStringLiteral("0000AAAA-0000-4000-8000-000000000000");
    records.errors.clear();
    records.announceAccountChange();
    EXPECT_FALSE(service->isSignedIn());

    // A sign-in made while the app runs is not checked, and a checked one is not checked again.
    records.accountID = kAccount;
    defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
    launch();
    time.advance(0ms);
    ASSERT_TRUE(service->isSignedIn());
    records.accountID = QStringLiteral("0000BBBB-0000-4000-8000-000000000000");
    records.announceAccountChange();
    EXPECT_TRUE(service->isSignedIn());
    signIn();
    records.accountID = kAccount;
    records.announceAccountChange();
    EXPECT_TRUE(service->isSignedIn());
    // The old account text ("icloud." included) is compared as stored.
    defaults.setValue(Service::kUserIDKey, kAccount);
    launch();
    EXPECT_FALSE(service->isSignedIn());
}

TEST_F(RemoteService, SignOutForgetsTheIdentityAndRelaunchBringsTheListsBack) {
    defaults.setValue(Service::kEnabledKey, true);
    listOtherDevice("OTHER", "Laptop");
    launch();
    service->setSnapshotProvider(payload);
    signIn();
    time.advance(0ms);
    ASSERT_TRUE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    service->block(service->remoteDevices()[0]);
    shared.setExternally(Service::kSharedRemovedKey, QString::fromUtf8("[" + kDeskJson + "]"));
    service->pullRemovedFromKVS();
    records.errors["accountStatus"] = rc::kNotAvailable;
    signIn();  // a failure message that sign-out keeps
    const auto message = service->lastFetchError();
    ASSERT_TRUE(message);
    const QString deviceID = defaults.stringValue("velnor.deviceID");
    const remote::TaskHandle loop = service->cloud().publishTask();

    QSignalSpy blockedChanges(service.get(), &Service::blockedDevicesChanged);
    service->signOut();
    EXPECT_TRUE(loop->isCancelled());
    EXPECT_FALSE(service->cloud().publishTask());
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_FALSE(service->appleUserID());
    EXPECT_FALSE(service->displayName());
    EXPECT_TRUE(service->remoteDevices().isEmpty());
    EXPECT_TRUE(service->blockedDevices().isEmpty());
    EXPECT_TRUE(service->permanentlyRemovedDevices().isEmpty());
    EXPECT_EQ(blockedChanges.count(), 1);
    EXPECT_EQ(service->lastFetchError(), message);
    EXPECT_TRUE(service->snapshotProvider());
    for (const QString& key : {Service::kUserIDKey, Service::kDisplayNameKey, Service::kEmailKey,
                               Service::kBlockedKey, Service::kRemovedKey})
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_TRUE(defaults.contains(Service::kEnabledKey));
    EXPECT_EQ(defaults.stringValue("velnor.deviceID"), deviceID);
    // This device left the registry and the store.
    EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    EXPECT_FALSE(records.records.contains(dr::kZone + '/' + kMe.deviceID));
    time.advance(60s);
    EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));

    launch();
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_EQ(service->blockedDevices().size(), 1);
    EXPECT_EQ(service->permanentlyRemovedDevices(), QList<BlockedDevice>{kDesk});
    EXPECT_EQ(storedList(Service::kBlockedKey), sharedList(Service::kSharedBlockedKey));
    EXPECT_EQ(storedList(Service::kRemovedKey), "[" + kDeskJson + "]");
}

TEST_F(RemoteService, APublishHeldAcrossSignOutListsNothingOnceReleased) {
    defaults.setValue(Service::kEnabledKey, true);
    launch();
    signIn();
    time.advance(0ms);
    service->cloud().unregister();
    ASSERT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    records.hold = true;
    service->setSnapshotProvider(payload);  // the loop and a one-off publish
    service->publishNow();
    time.advance(0ms);
    // Three publishes wait on their fetches; each has written the registry entry.
    ASSERT_EQ(records.held.size(), 3u);
    ASSERT_TRUE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    service->signOut();
    records.hold = false;
    records.release();
    time.advance(60s);
    EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    EXPECT_FALSE(records.records.contains(dr::kZone + '/' + kMe.deviceID));

    // Switched off while a save is under way: the unregister after it removes the record.
    launch();
    signIn();
    time.advance(0ms);
    records.hold = true;
    service->cloud().publish(payload());
    ASSERT_EQ(records.held.size(), 1u);  // the fetch
    auto fetched = std::move(records.held.front());
    records.held.pop_front();
    fetched();
    ASSERT_EQ(records.held.size(), 1u);  // the save
    service->setRemoteMonitoringEnabled(false);
    records.hold = false;
    records.release();
    EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    EXPECT_FALSE(records.records.contains(dr::kZone + '/' + kMe.deviceID));
    EXPECT_EQ(service->cloud().consecutivePublishFailures(), 0);
}

TEST_F(RemoteService, PublishingFollowsTheSwitchTheSignInAndTheProvider) {
    launch();
    time.advance(0ms);
    // Signed out: the provider is only kept.
    service->setSnapshotProvider(payload);
    service->publishNow();
    time.advance(0ms);
    EXPECT_FALSE(service->cloud().publishTask());
    EXPECT_TRUE(records.records.isEmpty());
    defaults.setValue(Service::kEnabledKey, false);
    signIn();
    service->publishNow();
    time.advance(0ms);
    EXPECT_TRUE(records.records.isEmpty());

    service->setRemoteMonitoringEnabled(true);
    ASSERT_TRUE(service->cloud().publishTask());
    time.advance(0ms);
    EXPECT_EQ(records.records.size(), 1);
    records.calls.clear();
    service->publishNow();
    time.advance(0ms);
    EXPECT_EQ(records.calls.back().operation, QStringLiteral("saveRecord"));

    // Off: the loop stops and this device is unregistered, even when nothing ran.
    service->setRemoteMonitoringEnabled(false);
    EXPECT_FALSE(service->cloud().publishTask());
    EXPECT_TRUE(records.records.isEmpty());
    EXPECT_FALSE(shared.contains(dr::kRegistryPrefix + kMe.deviceID));
    records.calls.clear();
    service->setRemoteMonitoringEnabled(false);
    EXPECT_EQ(records.calls.back().operation, QStringLiteral("deleteRecord"));
    EXPECT_FALSE(defaults.boolValue(Service::kEnabledKey, true));

    // Without a provider nothing publishes.
    launch();
    service->setRemoteMonitoringEnabled(true);
    service->publishNow();
    EXPECT_FALSE(service->cloud().publishTask());
}

TEST_F(RemoteService, ProfileMirrorPrefersLocalNamesAndTrimsOnlyTheFullName) {
    struct Case {
        const char* what;
        std::optional<QString> localName;
        std::optional<QString> sharedName;
        QString fullName;
        std::optional<QString> nameAfter;
        std::optional<QString> sharedAfter;
    };
    const Case cases[] = {
        {"blank everywhere", std::nullopt, std::nullopt, "  Ada Lovelace \n", "Ada Lovelace",
         "Ada Lovelace"},
        // Only the full name is trimmed: the pushed spaces fill the store.
        {"spaces only", QStringLiteral("   "), QString(), "Ada Lovelace", "Ada Lovelace",
         QStringLiteral("   ")},
        {"store already filled", std::nullopt, QStringLiteral("Ada (shared)"), "Ada Lovelace",
         "Ada (shared)", "Ada (shared)"},
        {"spaces and a filled store", QStringLiteral("  "), QStringLiteral("Ada (shared)"),
         "Ada Lovelace", "Ada Lovelace", "Ada (shared)"},
        {"local name wins", QStringLiteral("Ada"), QStringLiteral("Ada (shared)"), "X", "Ada",
         "Ada (shared)"},
        {"local name pushed", QStringLiteral("Ada"), std::nullopt, "X", "Ada", "Ada"},
        {"blank full name", QStringLiteral("   "), std::nullopt, " \t", QStringLiteral("   "),
         QStringLiteral("   ")},
        {"no name at all", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        defaults.remove(Service::kDisplayNameKey);
        if (c.localName)
            defaults.setValue(Service::kDisplayNameKey, *c.localName);
        shared.setExternally(Service::kSharedDisplayNameKey,
                             c.sharedName ? QJsonValue(*c.sharedName) : QJsonValue::Undefined);
        defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
        fullName = c.fullName;
        launch();
        EXPECT_EQ(service->displayName(), c.nameAfter) << c.what;
        EXPECT_EQ(defaults.optionalString(Service::kDisplayNameKey), c.nameAfter) << c.what;
        EXPECT_EQ(shared.string(Service::kSharedDisplayNameKey), c.sharedAfter) << c.what;
    }
    // E-mail: pulled when blank here, pushed when blank there; no operation makes one up.
    defaults.remove(Service::kEmailKey);
    shared.setExternally(Service::kSharedEmailKey, "ada@example.org");
    launch();
    EXPECT_EQ(service->email(), QStringLiteral("ada@example.org"));
    EXPECT_EQ(defaults.stringValue(Service::kEmailKey), QStringLiteral("ada@example.org"));
    shared.setExternally(Service::kSharedEmailKey, "");
    service->pushProfileToKVS();
    EXPECT_EQ(shared.string(Service::kSharedEmailKey), QStringLiteral("ada@example.org"));
    // A value of another kind in the store counts as missing.
    shared.setExternally(Service::kSharedDisplayNameKey, 42);
    defaults.remove(Service::kDisplayNameKey);
    fullName.clear();
    launch();
    EXPECT_EQ(service->displayName(), std::nullopt);
}

TEST_F(RemoteService, ListOperationsStoreTheSameBytesInBothPlaces) {
    launch();
    signIn();
    const RemoteDevice laptop{kLaptop.id, kLaptop.name, kLaptop.modelName, kLaptop.sfSymbol};
    const RemoteDevice desk{kDesk.id, kDesk.name, kDesk.modelName, kDesk.sfSymbol};
    listOtherDevice(kLaptop.id, kLaptop.name);
    service->refreshDevices();
    service->select(service->remoteDevices()[0]);
    auto both = [&](const QString& key, const QString& sharedKey) {
        EXPECT_EQ(storedList(key), sharedList(sharedKey));
        return storedList(key);
    };

    service->block(laptop);
    EXPECT_TRUE(service->remoteDevices().isEmpty());
    EXPECT_FALSE(service->selectedDevice());
    service->block(desk);
    EXPECT_EQ(both(Service::kBlockedKey, Service::kSharedBlockedKey),
              "[" + kLaptopJson + "," + kDeskJson + "]");
    // Already blocked: no second entry, nothing stored.
    shared.writes.clear();
    service->block(laptop);
    EXPECT_EQ(service->blockedDevices().size(), 2);
    EXPECT_TRUE(shared.writes.isEmpty());

    // Delete of a device that is not blocked does nothing at all.
    QSignalSpy blockedChanges(service.get(), &Service::blockedDevicesChanged);
    service->deletePermanently(QStringLiteral("NOT-BLOCKED"));
    EXPECT_EQ(blockedChanges.count(), 0);
    EXPECT_TRUE(shared.writes.isEmpty());

    service->deletePermanently(kLaptop.id);
    EXPECT_EQ(both(Service::kBlockedKey, Service::kSharedBlockedKey), "[" + kDeskJson + "]");
    EXPECT_EQ(both(Service::kRemovedKey, Service::kSharedRemovedKey), "[" + kLaptopJson + "]");
    // Blocked again and deleted again: out of the blocked list, no second removed entry.
    service->block(laptop);
    shared.writes.clear();
    service->deletePermanently(kLaptop.id);
    EXPECT_EQ(shared.writes, QStringList{Service::kSharedBlockedKey});
    EXPECT_EQ(service->permanentlyRemovedDevices().size(), 1);

    // Add Back of a device that is not blocked stores the same list again and refreshes.
    listOtherDevice(kDesk.id, kDesk.name);
    shared.writes.clear();
    service->unblock(QStringLiteral("NOT-BLOCKED"));
    EXPECT_EQ(shared.writes, QStringList{Service::kSharedBlockedKey});
    Service::callRemoteMonitorAction(*service, kDesk.id, Service::DeviceAction::unblock);
    EXPECT_EQ(both(Service::kBlockedKey, Service::kSharedBlockedKey), "[]");
    time.advance(0ms);
    // The deleted laptop stays hidden by its name and model.
    ASSERT_EQ(service->remoteDevices().size(), 1);
    EXPECT_EQ(service->remoteDevices()[0].id, kDesk.id);

    Service::callRemoteMonitorAction(*service, kLaptop.id, Service::DeviceAction::restore);
    EXPECT_EQ(both(Service::kRemovedKey, Service::kSharedRemovedKey), "[]");
    EXPECT_TRUE(service->blockedDevices().isEmpty());
    time.advance(0ms);
    EXPECT_EQ(service->remoteDevices().size(), 2);
    Service::callRemoteMonitorAction(*service, kLaptop.id, Service::DeviceAction::restore);
    EXPECT_EQ(both(Service::kRemovedKey, Service::kSharedRemovedKey), "[]");
}

// The registry as other computers wrote it, the removed lists another computer shared, and what
// this device makes of them: the devices it lists are the ones it can remove, the entries naming
// this device are neither listed, shown nor acted on, and signing in changes no shared list.
TEST_F(RemoteService, ListedDevicesAreRemovableThisDeviceIsNotAndSignInLeavesTheSharedListsAlone) {
    struct Entry {
        QString id, name, model;
        double age;  // seconds before now
    };
    const BlockedDevice self{kMe.deviceID, kMe.deviceName, kMe.modelName, kMe.sfSymbol};
    // This machine under an earlier identifier, or a second machine with its name and model.
    const BlockedDevice twin{"TWIN", kMe.deviceName, kMe.modelName, "desktopcomputer"};
    struct Case {
        const char* what;
        QList<Entry> registry;
        QList<BlockedDevice> sharedBlocked, sharedRemoved;
        QStringList listed;
    };
    const Case cases[] = {
        {"a twin of this device beside another computer",
         {{"TWIN", kMe.deviceName, kMe.modelName, 1}, {"DESK", "Desk", "Tower", 5}},
         {},
         {},
         {"DESK"}},
        {"two others with one name and model, and a twin removed elsewhere",
         {{"OLD", "Laptop", "ThinkPad", 500},
          {"NEW", "Laptop", "ThinkPad", 10},
          {"TWIN", kMe.deviceName, kMe.modelName, 2}},
         {twin, kLaptop},
         {self},
         {"NEW"}},
        {"this device's name on another model, this device removed elsewhere",
         {{"OTHER-MODEL", kMe.deviceName, "Precision 3680", 3}},
         {self},
         {twin, kDesk},
         {"OTHER-MODEL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& key : shared.keys())
            shared.setExternally(key, QJsonValue::Undefined);
        defaults.remove(Service::kUserIDKey);
        defaults.remove(Service::kBlockedKey);
        defaults.remove(Service::kRemovedKey);
        const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
        for (const Entry& e : c.registry)
            shared.setExternally(dr::kRegistryPrefix + e.id,
                                 QJsonObject{{"deviceName", e.name},
                                             {"modelName", e.model},
                                             {"sfSymbol", "pc"},
                                             {"lastSeen", now - e.age}});
        writeSharedLists(c.sharedBlocked, c.sharedRemoved);
        launch();
        signIn();
        const QByteArray blockedBefore = sharedList(Service::kSharedBlockedKey);
        const QByteArray removedBefore = sharedList(Service::kSharedRemovedKey);

        // Listed: what the discovery finds; shown as removed: the shared lists without this
        // device.
        QStringList listed;
        for (const RemoteDevice& d : service->remoteDevices())
            listed << d.id;
        EXPECT_EQ(listed, c.listed);
        for (const BlockedDevice& b :
             service->shownBlockedDevices() + service->shownPermanentlyRemovedDevices())
            EXPECT_FALSE(service->namesThisDevice(b)) << b.id.toStdString();

        // A sign-in changes neither shared list, also a second one after a sign-out, and the
        // lists come back from the shared store.
        service->signOut();
        shared.writes.clear();
        signIn();
        EXPECT_FALSE(shared.writes.contains(Service::kSharedBlockedKey));
        EXPECT_FALSE(shared.writes.contains(Service::kSharedRemovedKey));
        EXPECT_EQ(sharedList(Service::kSharedBlockedKey), blockedBefore);
        EXPECT_EQ(sharedList(Service::kSharedRemovedKey), removedBefore);
        EXPECT_EQ(service->blockedDevices(), c.sharedBlocked);
        EXPECT_EQ(service->permanentlyRemovedDevices(), c.sharedRemoved);

        // This device is never removed or deleted from here, under any of its names.
        shared.writes.clear();
        service->block({self.id, self.name, self.modelName, self.sfSymbol});
        service->block({twin.id, twin.name, twin.modelName, twin.sfSymbol});
        service->deletePermanently(self.id);
        service->deletePermanently(twin.id);
        EXPECT_TRUE(shared.writes.isEmpty());

        // "Remove Device" on every listed tile removes it: off the list, into the removed
        // devices shown here, added to what the other computer shared.
        for (const RemoteDevice& d : QList<RemoteDevice>(service->remoteDevices())) {
            service->block(d);
            EXPECT_FALSE(std::any_of(service->remoteDevices().cbegin(),
                                     service->remoteDevices().cend(),
                                     [&](const RemoteDevice& r) { return r.id == d.id; }));
            EXPECT_TRUE(service->shownBlockedDevices().contains(
                BlockedDevice{d.id, d.name, d.modelName, d.sfSymbol}));
        }
        QList<BlockedDevice> expected = c.sharedBlocked;
        for (const QString& id : c.listed)
            for (const Entry& e : c.registry)
                if (e.id == id)
                    expected.append({e.id, e.name, e.model, "pc"});
        EXPECT_EQ(sharedList(Service::kSharedBlockedKey), json(expected).toUtf8());
        service->refreshDevices();
        EXPECT_TRUE(service->remoteDevices().isEmpty());
    }
}

// Two other computers with one name and one model, both running, are one device whichever of
// them wrote last. Each action on it, taken while the two go on writing in turn, holds for that
// one device at every later write: removed stays removed, added back stays listed, and each
// removed list shows it once; also when the shared lists already hold both identifiers (two
// removals from before, or from two computers). A third computer is listed throughout.
TEST_F(RemoteService, TwinsWritingInTurnAreOneDeviceToEveryAction) {
    const BlockedDevice twin1{"TWIN-1", "Twin", "Model T", "pc"};
    const BlockedDevice twin2{"TWIN-2", "Twin", "Model T", "pc"};
    enum class Action { remove, addBack, deleteIt, restore };
    using enum Action;
    struct Case {
        const char* what;
        QList<BlockedDevice> sharedBlocked, sharedRemoved;
        QList<Action> actions;
        bool listed;
        int shownBlocked, shownRemoved;
    };
    const Case cases[] = {
        {"Remove", {}, {}, {remove}, false, 1, 0},
        {"Remove, Add Back", {}, {}, {remove, addBack}, true, 0, 0},
        {"Remove, Delete", {}, {}, {remove, deleteIt}, false, 0, 1},
        {"Remove, Delete, Restore", {}, {}, {remove, deleteIt, restore}, true, 0, 0},
        {"Remove, Add Back, Remove", {}, {}, {remove, addBack, remove}, false, 1, 0},
        {"both removed before", {twin1, twin2}, {}, {}, false, 1, 0},
        {"both removed before, Add Back", {twin1, twin2}, {}, {addBack}, true, 0, 0},
        {"both removed before, Delete", {twin2, twin1}, {}, {deleteIt}, false, 0, 1},
        {"both deleted before", {}, {twin1, twin2}, {}, false, 0, 1},
        {"both deleted before, Restore", {}, {twin1, twin2}, {restore}, true, 0, 0},
        {"one removed, the other deleted, Delete", {twin1}, {twin2}, {deleteIt}, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& key : shared.keys())
            shared.setExternally(key, QJsonValue::Undefined);
        for (const QString& key : {Service::kUserIDKey, Service::kBlockedKey, Service::kRemovedKey})
            defaults.remove(key);
        writeSharedLists(c.sharedBlocked, c.sharedRemoved);
        const auto seenNow = [&] { return double(time.now().toMSecsSinceEpoch()) / 1000.0; };
        shared.setExternally(dr::kRegistryPrefix + "DESK", QJsonObject{{"deviceName", "Desk"},
                                                                       {"modelName", "Tower"},
                                                                       {"sfSymbol", "pc"},
                                                                       {"lastSeen", seenNow()}});
        // The twins write in turn, 2 s apart: the one listed changes with every write.
        int writes = 0;
        const auto write = [&] {
            const QString key = dr::kRegistryPrefix + (writes++ % 2 ? twin2.id : twin1.id);
            shared.setExternally(key, QJsonObject{{"deviceName", "Twin"},
                                                  {"modelName", "Model T"},
                                                  {"sfSymbol", "pc"},
                                                  {"lastSeen", seenNow()}});
            shared.deliverExternalChange({key});
            time.advance(2s);
        };
        const auto twinRows = [](const QList<BlockedDevice>& rows) {
            return std::count_if(rows.cbegin(), rows.cend(),
                                 [](const BlockedDevice& b) { return b.name == u"Twin"; });
        };
        const auto listedTwin = [&]() -> std::optional<RemoteDevice> {
            for (const RemoteDevice& d : service->remoteDevices())
                if (d.name == u"Twin")
                    return d;
            return std::nullopt;
        };
        launch();
        signIn();
        write();
        write();

        for (const Action action : c.actions) {
            write();
            switch (action) {
                case remove: {
                    const auto twin = listedTwin();
                    ASSERT_TRUE(twin);
                    service->block(*twin);
                    break;
                }
                case addBack:
                case deleteIt:
                    ASSERT_EQ(twinRows(service->shownBlockedDevices()), 1);
                    Service::callRemoteMonitorAction(
                        *service, service->shownBlockedDevices()[0].id,
                        action == addBack ? Service::DeviceAction::unblock
                                          : Service::DeviceAction::deletePermanently);
                    break;
                case restore:
                    ASSERT_EQ(twinRows(service->shownPermanentlyRemovedDevices()), 1);
                    Service::callRemoteMonitorAction(
                        *service, service->shownPermanentlyRemovedDevices()[0].id,
                        Service::DeviceAction::restore);
                    break;
            }
        }
        for (int i = 0; i < 6; ++i) {
            write();
            SCOPED_TRACE(testing::Message() << "after write " << writes);
            EXPECT_EQ(bool(listedTwin()), c.listed);
            EXPECT_EQ(service->remoteDevices().size(), c.listed ? 2 : 1);
            EXPECT_EQ(twinRows(service->shownBlockedDevices()), c.shownBlocked);
            EXPECT_EQ(twinRows(service->shownPermanentlyRemovedDevices()), c.shownRemoved);
        }
        // The shared lists keep their form: every entry one identifier, name, model and symbol.
        for (const QString& key : {Service::kSharedBlockedKey, Service::kSharedRemovedKey}) {
            const auto list = remote::decodeBlockedDevices(sharedList(key));
            EXPECT_TRUE(list || sharedList(key) == "<none>") << key.toStdString();
        }
    }
}

// On a machine without a model ("Unknown", as in many virtual machines), a registry entry with
// this machine's name and no model is another device: the discovery lists it, so it can be
// removed, deleted and restored here, and its removal by another computer shows here with
// "Add Back". An entry with "Unknown" written out is this machine under an earlier identifier:
// never listed, never shown as removed, and Add Back of the other leaves it in the shared list.
TEST_F(RemoteService, OnAMachineWithoutAModelAnEntryWithoutOneIsAnotherDevice) {
    const remote::DeviceIdentity vm{"VM-1", "Build VM", "Unknown", "desktopcomputer"};
    const BlockedDevice other{"NO-MODEL", "Build VM", "Unknown", "pc"};
    const BlockedDevice earlier{"EARLIER", "Build VM", "Unknown", "desktopcomputer"};
    const BlockedDevice self{vm.deviceID, vm.deviceName, vm.modelName, vm.sfSymbol};
    const double now = double(time.now().toMSecsSinceEpoch()) / 1000.0;
    shared.setExternally(
        dr::kRegistryPrefix + other.id,
        QJsonObject{{"deviceName", "Build VM"}, {"sfSymbol", "pc"}, {"lastSeen", now}});
    shared.setExternally(dr::kRegistryPrefix + earlier.id,
                         QJsonObject{{"deviceName", "Build VM"},
                                     {"modelName", "Unknown"},
                                     {"sfSymbol", "desktopcomputer"},
                                     {"lastSeen", now}});
    launch(vm);
    signIn();
    const auto listed = [&] {
        QStringList ids;
        for (const RemoteDevice& d : service->remoteDevices())
            ids << d.id;
        return ids;
    };
    ASSERT_EQ(listed(), QStringList{other.id});
    EXPECT_EQ(service->remoteDevices()[0].modelName, QStringLiteral("Unknown"));

    service->block(service->remoteDevices()[0]);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(service->shownBlockedDevices(), QList<BlockedDevice>{other});
    service->deletePermanently(other.id);
    EXPECT_EQ(service->shownPermanentlyRemovedDevices(), QList<BlockedDevice>{other});
    service->refreshDevices();
    EXPECT_TRUE(listed().isEmpty());
    service->restore(other.id);
    time.advance(0ms);
    EXPECT_EQ(listed(), QStringList{other.id});

    // Another computer removed it, this machine under its earlier identifier, and this machine.
    const QString fromElsewhere =
        QString::fromUtf8(remote::encodeBlockedDevices({other, earlier, self}));
    shared.setExternally(Service::kSharedBlockedKey, fromElsewhere);
    shared.deliverExternalChange({Service::kSharedBlockedKey});
    time.advance(0ms);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(service->shownBlockedDevices(), QList<BlockedDevice>{other});
    Service::callRemoteMonitorAction(*service, other.id, Service::DeviceAction::unblock);
    time.advance(0ms);
    EXPECT_EQ(listed(), QStringList{other.id});
    EXPECT_EQ(service->blockedDevices(), (QList<BlockedDevice>{earlier, self}));
    // Neither of this machine's entries is removed or deleted from here.
    shared.writes.clear();
    service->deletePermanently(earlier.id);
    service->block({earlier.id, earlier.name, earlier.modelName, earlier.sfSymbol});
    EXPECT_TRUE(shared.writes.isEmpty());
}

TEST_F(RemoteService, PullsTakeOnlyReadableListsAndTheSharedStoreWins) {
    defaults.setValue(Service::kBlockedKey, QByteArray("[" + kLaptopJson + "]"));
    launch();
    const QByteArray before = storedList(Service::kBlockedKey);
    struct Case {
        const char* what;
        QJsonValue shared;
    };
    const Case unreadable[] = {
        {"not JSON", "[{"},
        {"an object", R"({"id":"A"})"},
        {"a member missing", R"([{"id":"A","name":"N","modelName":"M"}])"},
        {"a number for a text", R"([{"id":1,"name":"N","modelName":"M","sfSymbol":"S"}])"},
        {"one bad entry of two",
         QString::fromUtf8("[" + kDeskJson +
                           R"(,{"id":"B","name":null,"modelName":"M","sfSymbol":"S"}])")},
        {"a number in the store", 7},
    };
    for (const Case& c : unreadable) {
        shared.setExternally(Service::kSharedBlockedKey, c.shared);
        QSignalSpy changes(service.get(), &Service::blockedDevicesChanged);
        service->pullBlockedFromKVS();
        EXPECT_EQ(changes.count(), 0) << c.what;
        EXPECT_EQ(service->blockedDevices(), QList<BlockedDevice>{kLaptop}) << c.what;
        EXPECT_EQ(storedList(Service::kBlockedKey), before) << c.what;
    }
    // Extra members are ignored; equal lists still notify; an empty array empties.
    shared.setExternally(Service::kSharedBlockedKey,
                         R"([{"sfSymbol":"macbook","id":"LAPTOP-1","extra":[1],"modelName":)"
                         R"("MacBookPro18,3","name":"Ada's Laptop"}])");
    QSignalSpy changes(service.get(), &Service::blockedDevicesChanged);
    service->pullBlockedFromKVS();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(service->blockedDevices(), QList<BlockedDevice>{kLaptop});
    shared.setExternally(Service::kSharedBlockedKey, "[]");
    service->pullBlockedFromKVS();
    EXPECT_TRUE(service->blockedDevices().isEmpty());
    EXPECT_EQ(storedList(Service::kBlockedKey), "[]");
    // A pull never writes the shared store.
    EXPECT_TRUE(shared.writes.isEmpty());

    // A long list comes through whole.
    QByteArray many = "[";
    for (int i = 0; i < 10'000; ++i)
        many += (i ? "," : "") + QByteArray(R"({"id":"D)") + QByteArray::number(i) +
                R"(","name":"N","modelName":"M","sfSymbol":"S"})";
    many += "]";
    shared.setExternally(Service::kSharedRemovedKey, QString::fromUtf8(many));
    service->pullRemovedFromKVS();
    EXPECT_EQ(service->permanentlyRemovedDevices().size(), 10'000);
    EXPECT_EQ(storedList(Service::kRemovedKey), many);
}

TEST_F(RemoteService, AnUnreadableStoredListIsSetAsideBeforeItIsOverwritten) {
    // Bytes that are not UTF-8 are as unreadable as a cut list.
    const QByteArray notUtf8 = QByteArray(R"([{"id":"A","name":")") + char(0xC3) + char(0x28) +
                               R"(","modelName":"M","sfSymbol":"S"}])";
    defaults.setValue(Service::kRemovedKey, notUtf8);
    launch();
    EXPECT_TRUE(service->permanentlyRemovedDevices().isEmpty());
    defaults.setValue(Service::kBlockedKey, QByteArray("[{\"id\":"));
    defaults.setValue(Service::kRemovedKey, QByteArray("not json"));
    launch();
    EXPECT_TRUE(service->blockedDevices().isEmpty());
    EXPECT_EQ(storedList(Service::kBlockedKey), QByteArray("[{\"id\":"));
    service->block(RemoteDevice{kLaptop.id, kLaptop.name, kLaptop.modelName, kLaptop.sfSymbol});
    EXPECT_EQ(storedList(Service::kBlockedKey), "[" + kLaptopJson + "]");
    EXPECT_EQ(storedList(Service::kBlockedKey + ".unreadable"), QByteArray("[{\"id\":"));
    // Sign-out removes the lists, but keeps what it could not read.
    defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
    launch();
    service->signOut();
    EXPECT_EQ(storedList(Service::kRemovedKey + ".unreadable"), QByteArray("not json"));
}

TEST_F(RemoteService, AnotherDevicesChangeRunsThePullThenTheRefresh) {
    QTemporaryDir dir;
    platform::SyncFolderKeyValueStore mine(dir.path(), kMe.deviceID, time, time, time);
    platform::SyncFolderKeyValueStore theirs(dir.path(), "OTHER", time, time, time);
    defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
    fullName.clear();
    service =
        std::make_unique<Service>(environment(kMe, [this] { return fullName; }, {.shared = &mine}));
    time.advance(0ms);
    ASSERT_TRUE(service->remoteDevices().isEmpty());
    ASSERT_FALSE(service->displayName());

    theirs.setValue(Service::kSharedDisplayNameKey, "Ada");
    theirs.setValue(Service::kSharedBlockedKey, QString::fromUtf8("[" + kDeskJson + "]"));
    theirs.setValue(dr::kRegistryPrefix + QStringLiteral("OTHER"),
                    QJsonObject{{"deviceName", "Other"},
                                {"modelName", "Other Model"},
                                {"sfSymbol", "laptopcomputer"},
                                {"lastSeen", double(time.now().toSecsSinceEpoch())}});
    theirs.synchronize();
    mine.rescanNow();
    time.advance(0ms);
    EXPECT_EQ(service->displayName(), QStringLiteral("Ada"));
    EXPECT_EQ(service->blockedDevices(), QList<BlockedDevice>{kDesk});
    EXPECT_EQ(storedList(Service::kBlockedKey), "[" + kDeskJson + "]");
    ASSERT_EQ(service->remoteDevices().size(), 1);
    EXPECT_EQ(service->remoteDevices()[0].id, QStringLiteral("OTHER"));

    // Signed out, the task runs all the same.
    service->signOut();
    theirs.setValue(Service::kSharedRemovedKey, QString::fromUtf8("[" + kLaptopJson + "]"));
    theirs.synchronize();
    mine.rescanNow();
    time.advance(0ms);
    EXPECT_EQ(service->permanentlyRemovedDevices(), QList<BlockedDevice>{kLaptop});
}

// Lets a store on a held worker read its folder and write what it has.
void letTheFolderAnswer(test::VirtualTime& time, test::HeldWorker& worker) {
    for (int i = 0; i < 3; ++i) {
        worker.releaseAll();
        time.advance(platform::SyncFolderKeyValueStore::kFlushDelay);
    }
    worker.releaseAll();
}

// Local lists older than this computer's own entries in the folder (a settings backup put back,
// or a save of the settings that failed while the folder took the write): once the folder is
// read, the service lists what the folder holds and stores it, and the next removal adds to it.
TEST_F(RemoteService, ThisComputersListsInTheFolderWinOverOlderLocalOnes) {
    using platform::SyncFolderKeyValueStore;
    const RemoteDevice tablet{"TABLET-3", "Tab", "iPad13,1", "ipad"};
    const QByteArray tabletJson =
        R"({"id":"TABLET-3","name":"Tab","modelName":"iPad13,1","sfSymbol":"ipad"})";
    QTemporaryDir dir;
    {
        SyncFolderKeyValueStore store(dir.path(), kMe.deviceID, time, time, time);
        service = std::make_unique<Service>(environment(kMe, {}, {.shared = &store}));
        service->block({kLaptop.id, kLaptop.name, kLaptop.modelName, kLaptop.sfSymbol});
        service->deletePermanently(kLaptop.id);
        service->block({kDesk.id, kDesk.name, kDesk.modelName, kDesk.sfSymbol});
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        service.reset();
    }
    defaults.setValue(Service::kBlockedKey, QByteArray("[]"));
    defaults.setValue(Service::kRemovedKey, QByteArray("[]"));
    time.advance(1min);

    // The next start: the folder is read on the worker, after the service has started.
    test::HeldWorker slow;
    SyncFolderKeyValueStore store(dir.path(), kMe.deviceID, time, time, slow);
    service = std::make_unique<Service>(environment(kMe, {}, {.shared = &store}));
    time.advance(0ms);
    letTheFolderAnswer(time, slow);
    EXPECT_EQ(service->blockedDevices(), QList<BlockedDevice>{kDesk});
    EXPECT_EQ(service->permanentlyRemovedDevices(), QList<BlockedDevice>{kLaptop});
    EXPECT_EQ(storedList(Service::kBlockedKey), "[" + kDeskJson + "]");
    EXPECT_EQ(storedList(Service::kRemovedKey), "[" + kLaptopJson + "]");

    service->block(tablet);
    letTheFolderAnswer(time, slow);
    SyncFolderKeyValueStore other(dir.path(), "OTHER", time, time, time);
    EXPECT_EQ(other.string(Service::kSharedBlockedKey),
              QString::fromUtf8("[" + kDeskJson + "," + tabletJson + "]"));
    EXPECT_EQ(other.string(Service::kSharedRemovedKey), QString::fromUtf8("[" + kLaptopJson + "]"));
    service.reset();
}

// At the start of a signed-in computer the profile fills only the gaps the folder leaves, decided
// once the folder has been read: a name in the folder (another computer's, or this one's from an
// earlier session) is never replaced by the local one, and a blank local name takes it.
TEST_F(RemoteService, TheProfileFillsOnlyTheGapsTheFolderLeaves) {
    using platform::SyncFolderKeyValueStore;
    struct Case {
        const char* what;
        QString writer;  // who put the name in the folder; empty: nobody
        std::optional<QString> localName;
        QString nameAfter, sharedAfter;
    };
    const Case cases[] = {
        {"another computer's name stays", "OTHER", "Ada", "Ada", "Bob"},
        {"this computer's earlier name stays", kMe.deviceID, "Ada", "Ada", "Bob"},
        {"a blank local name takes the folder's", "OTHER", std::nullopt, "Bob", "Bob"},
        {"a gap is filled", {}, "Ada", "Ada", "Ada"},
        {"a gap is filled with the full name", {}, std::nullopt, "Ada Lovelace", "Ada Lovelace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        if (!c.writer.isEmpty()) {
            SyncFolderKeyValueStore earlier(dir.path(), c.writer, time, time, time);
            earlier.setString(Service::kSharedDisplayNameKey, "Bob");
        }
        time.advance(1min);
        defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
        if (c.localName)
            defaults.setValue(Service::kDisplayNameKey, *c.localName);
        else
            defaults.remove(Service::kDisplayNameKey);

        test::HeldWorker slow;
        SyncFolderKeyValueStore store(dir.path(), kMe.deviceID, time, time, slow);
        service = std::make_unique<Service>(
            environment(kMe, [this] { return fullName; }, {.shared = &store}));
        time.advance(0ms);
        letTheFolderAnswer(time, slow);
        EXPECT_EQ(service->displayName(), c.nameAfter);
        EXPECT_EQ(defaults.optionalString(Service::kDisplayNameKey), c.nameAfter);
        SyncFolderKeyValueStore third(dir.path(), "THIRD", time, time, time);
        EXPECT_EQ(third.string(Service::kSharedDisplayNameKey), c.sharedAfter);
        service.reset();
    }
}

// A folder on a drive that is mounted after the start: the empty mount point is read first, and
// its gap is filled with the local name; the name the drive holds, written by whichever computer
// before, wins once the drive is there, in the folder and for every computer.
TEST_F(RemoteService, ANameFillingTheGapOfAnEmptyMountPointGivesWayToTheDrives) {
    using platform::SyncFolderKeyValueStore;
    for (const QString& writer : {QStringLiteral("OTHER"), kMe.deviceID}) {
        SCOPED_TRACE(writer.toStdString());
        QTemporaryDir base;
        const QString root = base.filePath("sync"), drive = base.filePath("drive");
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_TRUE(QDir().mkpath(drive));
        {
            SyncFolderKeyValueStore earlier(drive, writer, time, time, time);
            earlier.setString(Service::kSharedDisplayNameKey, "Bob");
        }
        time.advance(1min);
        defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
        defaults.setValue(Service::kDisplayNameKey, QStringLiteral("Ada"));

        SyncFolderKeyValueStore store(root, kMe.deviceID, time, time, time);
        service = std::make_unique<Service>(
            environment(kMe, [this] { return fullName; }, {.shared = &store}));
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        ASSERT_EQ(store.string(Service::kSharedDisplayNameKey), QStringLiteral("Ada"));

        ASSERT_TRUE(QDir().rename(root, root + "-bare"));
        ASSERT_TRUE(QDir().rename(drive, root));
        time.advance(1min);
        store.rescanNow();
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        EXPECT_EQ(store.string(Service::kSharedDisplayNameKey), QStringLiteral("Bob"));
        EXPECT_EQ(service->displayName(), QStringLiteral("Ada"));
        SyncFolderKeyValueStore third(root, "THIRD", time, time, time);
        EXPECT_EQ(third.string(Service::kSharedDisplayNameKey), QStringLiteral("Bob"));
        service.reset();
    }
}

// Signing in is choosing a folder: the profile of a sign-in waits for that folder to be read too,
// so a name another computer left there is taken, not replaced.
TEST_F(RemoteService, ASignInTakesTheNameOfTheFolderChosenOnceItIsRead) {
    using platform::SyncFolderKeyValueStore;
    QTemporaryDir before, chosen;
    {
        SyncFolderKeyValueStore other(chosen.path(), "OTHER", time, time, time);
        other.setString(Service::kSharedDisplayNameKey, "Bob");
    }
    time.advance(1min);
    test::HeldWorker slow;
    SyncFolderKeyValueStore store(before.path(), kMe.deviceID, time, time, slow);
    letTheFolderAnswer(time, slow);
    service = std::make_unique<Service>(
        environment(kMe, [this] { return fullName; }, {.shared = &store}));
    store.setRoot(chosen.path());
    signIn();
    letTheFolderAnswer(time, slow);
    EXPECT_EQ(service->displayName(), QStringLiteral("Bob"));
    SyncFolderKeyValueStore third(chosen.path(), "THIRD", time, time, time);
    EXPECT_EQ(third.string(Service::kSharedDisplayNameKey), QStringLiteral("Bob"));
    service.reset();
}

}  // namespace

namespace {

// Accounts made apart (two first sign-ins before the folders met) leave the folder holding
// both; each device takes the agreed one on its own, at launch or while running, and nobody is
// signed out for it. An account the folder does not hold at all still signs a restored sign-in
// out at launch, and changes nothing while running.
TEST_F(RemoteService, AccountsThatMetTakeTheAgreedOneWithoutASignOut) {
    const QString other = QStringLiteral("0000AAAA-0000-4000-8000-000000000000");
    const QString stranger = QStringLiteral("FFFF0000-0000-4000-8000-000000000000");
    struct Case {
        const char* what;
        bool atLaunch;
        QString agreed;
        QStringList met;
        bool signedIn;
        QString account;
    };
    const Case cases[] = {
        {"restored, met", true, other, {other, kAccount}, true, other},
        {"running, met", false, other, {other, kAccount}, true, other},
        {"restored, this account agreed", true, kAccount, {other, kAccount}, true, kAccount},
        {"restored, not met", true, stranger, {stranger}, false, {}},
        {"running, not met", false, stranger, {stranger}, true, kAccount},
    };
    for (const Case& c : cases) {
        defaults.remove(Service::kUserIDKey);
        records.accountID = kAccount;
        records.metAccounts.clear();
        if (c.atLaunch) {
            defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
            records.accountID = c.agreed;
            records.metAccounts = c.met;
            launch();
            time.advance(0ms);
        } else {
            launch();
            signIn();
            ASSERT_EQ(service->appleUserID(), "icloud." + kAccount) << c.what;
            records.accountID = c.agreed;
            records.metAccounts = c.met;
            records.announceAccountChange();
            time.advance(0ms);
        }
        EXPECT_EQ(service->isSignedIn(), c.signedIn) << c.what;
        const std::optional<QString> expected =
            c.signedIn ? std::optional<QString>("icloud." + c.account) : std::nullopt;
        EXPECT_EQ(service->appleUserID(), expected) << c.what;
        EXPECT_EQ(defaults.optionalString(Service::kUserIDKey), expected) << c.what;
    }
}

// A device's first record arriving, or its last going, refreshes the list at once (not at the
// next tick of the refresh loop), while signed in.
TEST_F(RemoteService, ARecordComingOrGoingRefreshesTheListAtOnce) {
    launch();
    EXPECT_TRUE(records.watchedZones.contains(dr::kZone));
    signIn();
    time.advance(0ms);
    ASSERT_TRUE(service->remoteDevices().isEmpty());
    listOtherDevice("OTHER", "Laptop");
    const int synchronized = shared.synchronizations;
    records.announceZoneChange("SomeOtherZone");
    time.advance(0ms);
    EXPECT_TRUE(service->remoteDevices().isEmpty());
    records.announceZoneChange(dr::kZone);
    time.advance(0ms);
    ASSERT_EQ(service->remoteDevices().size(), 1);
    EXPECT_GT(shared.synchronizations, synchronized);  // the store is asked to look again

    service->signOut();
    listOtherDevice("SECOND", "Desk");
    records.announceZoneChange(dr::kZone);
    time.advance(0ms);
    EXPECT_TRUE(service->remoteDevices().isEmpty());
}

}  // namespace
