// Reset Everything on in-memory stores and on a real settings file: what is removed, what is
// written back, what the services are told and in which order the shared store hears of it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <map>

#include "features/settings/model/ResetEverything.h"
#include "insights/HistoryService.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeIdleTime.h"
#include "support/HeldWorker.h"
#include "support/RemoteServiceRig.h"
#include "theme/ThemeService.h"

using namespace velnor;
using insights::HistoryService;
using remote::RemoteMonitorService;
using settings::ResetTargets;

namespace {

const QString kDeviceID = QStringLiteral("8C1D2E3F-0000-4000-8000-0000000000D1");
const QString kDefaultFolder = QStringLiteral("/nonexistent/velnor-default-sync");

std::vector<HistoryService::Sample> monthOfSamples(size_t count) {
    std::vector<HistoryService::Sample> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i].id = QUuid::createUuid();
        samples[i].date = 787'000'000.0 + 300.0 * double(i);
        samples[i].cpu = 0.25 + 0.5 * double(i % 7) / 7.0;
        samples[i].memory = 0.6;
        samples[i].downloadBPS = 1200.0 * double(i % 13);
        samples[i].uploadBPS = 300.0;
        samples[i].userActiveSeconds = double(i % 40);
    }
    return samples;
}

// What the app has written after some weeks of use: every key of the reset's list and a good
// many others, the history among them.
void fillAsAfterUse(platform::UserDefaults& d, bool withDeviceID) {
    const std::map<QString, QVariant> values{
        {"refreshIntervalSeconds", 5.0},
        {"preferBinaryUnits", true},
        {"dashboardZoneOrder", "A1B2C3D4:cpu,0F0F0F0F:memory"},
        {"hiddenZones", "gpu,battery"},
        {"tileSizes", "A1B2C3D4=wide"},
        {"tileStyleVariants", "A1B2C3D4=rings"},
        {"hasCompletedOnboarding", true},
        {"shareDiagnosticsEnabled", true},
        {"velnor.appleUserID", "icloud.5E1F0A7B"},
        {"velnor.displayName", "Ada Lovelace"},
        {"velnor.email", "ada@example.org"},
        {"velnor.remoteMonitoringEnabled", true},
        {"velnor.kvs.displayName", "Ada"},
        {"velnor.kvs.email", "ada@example.org"},
        {"menuBarEnabled", true},
        {"menuBarItemOrder", "cpu,wellness"},
        {"menuBarHiddenItems", "gpu"},
        {"velnor.update.autoCheckEnabled", false},
        {"velnor.update.lastCheckedAt", 787'100'000.0},
        {"velnor.update.dismissedBannerVersion", "9.1.0"},
        // Not on the list: gone with the rest of the store.
        {"notificationsEnabled", true},
        {"velnor.blockedDevices", R"([{"id":"X"}])"},
        {"velnor.theme.sidebarOrder", "cpu,memory"},
        {"velnor.deviceInfo.specsExpanded", true},
        {"velnor.processes.columns", "pid,name,cpu"},
        {"velnor.insights.range", "week"},
        {"velnor.sync.folder", "/srv/velnor-sync"},
        {"velnor.history.samples.unreadable", "[{broken"},
        {"velnor.window.frame", "100,100,1200,800"},
    };
    for (const auto& [key, value] : values)
        d.setValue(key, value);
    if (withDeviceID)
        d.setValue(QStringLiteral("velnor.deviceID"), kDeviceID);
    d.setValue(HistoryService::kStorageKey, *HistoryService::encode(monthOfSamples(8640)));
}

// Every stored value, for comparing whole stores.
std::map<QString, QVariant> snapshot(const platform::UserDefaults& d) {
    std::map<QString, QVariant> out;
    for (const QString& key : d.keys())
        out[key] = d.value(key);
    return out;
}

// The services a reset tells, on the given store, in virtual time.
struct World : test::RemoteFakes {
    explicit World(platform::UserDefaults& d)
        : store(d),
          theme(d, shared, time, time),
          remote(environment({kDeviceID, "Desk", "OptiPlex", "desktopcomputer"},
                             [] { return QStringLiteral("Ada"); }, {.defaults = &d})),
          history(d, idle, time, time),
          folder(d, kDefaultFolder) {
        history.load();
    }
    ResetTargets targets() { return {store, shared, remote, theme, &history, &folder}; }

    // The settings under test (the fakes' own stay unused).
    platform::UserDefaults& store;
    test::FakeIdleTime idle;
    theme::ThemeService theme;
    RemoteMonitorService remote;
    HistoryService history;
    platform::SyncFolder folder;
};

// What a reset leaves in the store, whatever was there before: the defaults, and the time the
// default palette was chosen at.
std::map<QString, QVariant> expectedAfterReset(bool withDeviceID, const QDateTime& resetAt) {
    std::map<QString, QVariant> out{
        {"refreshIntervalSeconds", 1.0},
        {"preferBinaryUnits", false},
        {"dashboardZoneOrder", "cpu,gpu,memory,disk,network,thermal,energy,battery,processes"},
        {"hiddenZones", QString()},
        {"tileSizes", QString()},
        {"tileStyleVariants", QString()},
        {"shareDiagnosticsEnabled", false},
        {"menuBarEnabled", false},
        {"menuBarItemOrder", QString()},
        {"menuBarHiddenItems", "battery"},
        {"velnor.theme.activePreset", "tide"},
        {"velnor.theme.activePreset.modified", resetAt.toMSecsSinceEpoch()},
    };
    if (withDeviceID)
        out["velnor.deviceID"] = kDeviceID;
    return out;
}

void fillShared(test::FakeKeyValueStore& shared) {
    for (const QString& key : settings::resetSharedKeys())
        shared.setValue(key, QStringLiteral("old ") + key);
    shared.setValue(QStringLiteral("velnor.kvs.theme.customThemes.v2"), QStringLiteral("[]"));
    shared.setValue(QStringLiteral("velnor.kvs.sidebarOrder"), QStringLiteral("cpu"));
    shared.setValue(QStringLiteral("velnor.device.OTHER-1"), QJsonObject{{"deviceName", "Laptop"}});
}

TEST(ResetEverythingTest, LeavesTheDefaultsAndOnlyThemInMemory) {
    for (const bool withDeviceID : {true, false}) {
        SCOPED_TRACE(withDeviceID ? "with a device identifier" : "without one");
        platform::MemoryUserDefaults defaults;
        fillAsAfterUse(defaults, withDeviceID);
        World world(defaults);
        fillShared(world.shared);
        ASSERT_TRUE(world.remote.isSignedIn());
        ASSERT_EQ(world.history.samples().size(), 8640u);
        const theme::ThemePalette mine =
            world.theme.addCustomTheme(QStringLiteral("Mine"), theme::Color{0.8, 0.2, 0.3});
        world.theme.selectPreset(mine);
        ASSERT_EQ(world.theme.activePresetID(), mine.id);

        settings::resetEverything(world.targets());

        EXPECT_EQ(snapshot(defaults), expectedAfterReset(withDeviceID, world.time.now()));
        EXPECT_FALSE(defaults.boolValue(QStringLiteral("notificationsEnabled"), false));
        EXPECT_FALSE(world.remote.isSignedIn());
        EXPECT_FALSE(world.remote.displayName().has_value());
        EXPECT_EQ(world.theme.activePresetID(), "tide");
        EXPECT_EQ(world.theme.activePalette().name, "Tide");

        // The history is gone from memory, so the next save writes no old sample back.
        EXPECT_TRUE(world.history.samples().empty());
        world.history.save();
        const auto saved = HistoryService::decode(defaults.dataValue(HistoryService::kStorageKey));
        ASSERT_TRUE(saved.has_value());
        EXPECT_TRUE(saved->empty());

        // The shared store loses the account's four keys; other kinds stay.
        for (const QString& key : settings::resetSharedKeys())
            EXPECT_FALSE(world.shared.contains(key)) << key.toStdString();
        EXPECT_TRUE(world.shared.contains(QStringLiteral("velnor.kvs.theme.customThemes.v2")));
        EXPECT_TRUE(world.shared.contains(QStringLiteral("velnor.kvs.sidebarOrder")));
        EXPECT_TRUE(world.shared.contains(QStringLiteral("velnor.device.OTHER-1")));
        EXPECT_EQ(world.shared.string(QStringLiteral("velnor.kvs.theme.activePreset")), "tide");
    }
}

TEST(ResetEverythingTest, TwiceIsOnce) {
    platform::MemoryUserDefaults defaults;
    fillAsAfterUse(defaults, true);
    World world(defaults);
    settings::resetEverything(world.targets());
    const auto once = snapshot(defaults);
    const QStringList sharedOnce = world.shared.keys();
    settings::resetEverything(world.targets());
    EXPECT_EQ(snapshot(defaults), once);
    QStringList sharedTwice = world.shared.keys();
    sharedTwice.sort();
    QStringList sorted = sharedOnce;
    sorted.sort();
    EXPECT_EQ(sharedTwice, sorted);
}

TEST(ResetEverythingTest, TheFolderMovesToTheDefaultOnlyAfterTheSharedStoreWasCleared) {
    platform::MemoryUserDefaults defaults;
    fillAsAfterUse(defaults, true);
    World world(defaults);
    fillShared(world.shared);
    ASSERT_EQ(world.folder.root(), "/srv/velnor-sync");
    world.shared.writes.clear();
    const int syncsBefore = world.shared.synchronizations;

    QStringList writesAtSwitch;
    int syncsAtSwitch = -1;
    QObject::connect(&world.folder, &platform::SyncFolder::rootChanged, [&] {
        writesAtSwitch = world.shared.writes;
        syncsAtSwitch = world.shared.synchronizations;
    });
    settings::resetEverything(world.targets());

    EXPECT_TRUE(world.folder.isDefault());
    EXPECT_EQ(world.folder.root(), kDefaultFolder);
    // The theme's id, then the four removals and the synchronisation, all on the old folder.
    ASSERT_GE(writesAtSwitch.size(), 5);
    EXPECT_EQ(writesAtSwitch.mid(writesAtSwitch.size() - 4), settings::resetSharedKeys());
    EXPECT_TRUE(writesAtSwitch.contains("velnor.kvs.theme.activePreset"));
    EXPECT_EQ(syncsAtSwitch, world.shared.synchronizations);
    EXPECT_GT(syncsAtSwitch, syncsBefore);
}

TEST(ResetEverythingTest, TheWelcomeGateClosesAfterSignOutAndTheDefaultsFollow) {
    // Step order as the rest of the app sees it through the store's change notices.
    platform::MemoryUserDefaults defaults;
    fillAsAfterUse(defaults, true);
    World world(defaults);
    QStringList heard;
    bool signedInWhenGateClosed = true;
    QObject::connect(&defaults, &platform::UserDefaults::valueChanged, [&](const QString& key) {
        heard << key;
        if (key == "hasCompletedOnboarding")
            signedInWhenGateClosed = world.remote.isSignedIn();
    });
    settings::resetEverything(world.targets());
    EXPECT_FALSE(signedInWhenGateClosed);
    // The listed keys in their order; those the sign-out already removed make no notice.
    const qsizetype stepThree = heard.indexOf(QStringLiteral("refreshIntervalSeconds"));
    ASSERT_GE(stepThree, 0);
    QStringList firstHeard;
    for (const QString& key : heard.mid(stepThree))
        if (settings::resetRemovedKeys().contains(key) && !firstHeard.contains(key))
            firstHeard << key;
    QStringList expected = settings::resetRemovedKeys();
    for (const QString& gone :
         {RemoteMonitorService::kUserIDKey, RemoteMonitorService::kDisplayNameKey,
          RemoteMonitorService::kEmailKey})
        expected.removeAll(gone);
    EXPECT_EQ(firstHeard, expected);
    // The defaults come last, the device identifier before them, the theme after them.
    const qsizetype device = heard.lastIndexOf(QStringLiteral("velnor.deviceID"));
    const qsizetype rate = heard.lastIndexOf(QStringLiteral("refreshIntervalSeconds"));
    const qsizetype hidden = heard.lastIndexOf(QStringLiteral("menuBarHiddenItems"));
    const qsizetype theme = heard.lastIndexOf(QStringLiteral("velnor.theme.activePreset"));
    EXPECT_LT(device, rate);
    EXPECT_LT(rate, hidden);
    EXPECT_LT(hidden, theme);
}

// A shared store whose folder cannot be written: writes are dropped and synchronising fails.
class UnwritableStore final : public platform::KeyValueStore {
public:
    QJsonValue value(const QString&) const override { return QJsonValue::Undefined; }
    void setValue(const QString&, const QJsonValue&) override { ++attempts; }
    void remove(const QString&) override { ++attempts; }
    QStringList keys() const override { return {}; }
    bool synchronize() override {
        ++attempts;
        return false;
    }
    int attempts = 0;
};

TEST(ResetEverythingTest, ASharedStoreThatCannotWriteStillGetsAFullReset) {
    platform::MemoryUserDefaults defaults;
    fillAsAfterUse(defaults, false);
    World world(defaults);
    UnwritableStore unwritable;
    const ResetTargets all = world.targets();
    settings::resetEverything(
        {all.defaults, unwritable, all.remote, all.theme, all.history, all.syncFolder});
    EXPECT_EQ(snapshot(defaults), expectedAfterReset(false, world.time.now()));
    EXPECT_GE(unwritable.attempts, 5);
    EXPECT_TRUE(world.folder.isDefault());
}

// --- On two sync folders -----------------------------------------------------------------------

// This device's key-value file in a folder, entry by entry; empty when there is none.
QJsonObject ownEntries(const QString& root) {
    QFile file(root + QStringLiteral("/keyvalue/") + kDeviceID + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("entries").toObject();
}

// A reset while signed in to a shared folder, the shared store kept in real folders (the shared
// one and the local default one) and written by a worker the test lets run. The local default
// folder gets this device's palette, the default one, and nothing else; a local folder that is
// not there is not made.
TEST(ResetEverythingOnFolders, TheSharedFolderLosesThisDevicesEntriesAndTheLocalOneGetsThePalette) {
    for (const bool localExists : {true, false}) {
        SCOPED_TRACE(localExists ? "local folder there" : "no local folder");
        QTemporaryDir sharedDir, localDir;
        ASSERT_TRUE(sharedDir.isValid() && localDir.isValid());
        const QString local = localDir.filePath(QStringLiteral("cloud"));
        if (localExists) {
            ASSERT_TRUE(QDir().mkpath(local));
        }
        platform::MemoryUserDefaults defaults;
        fillAsAfterUse(defaults, true);
        defaults.setValue(platform::SyncFolder::kSettingKey, sharedDir.path());

        test::RemoteFakes fakes;
        test::HeldWorker worker;
        platform::SyncFolder folder(defaults, local);
        platform::SyncFolderKeyValueStore shared(folder.root(), kDeviceID, fakes.time, fakes.time,
                                                 worker);
        QObject::connect(&folder, &platform::SyncFolder::rootChanged, &shared,
                         &platform::SyncFolderKeyValueStore::setRoot);
        const auto runWorker = [&] {
            for (int i = 0; i < 5; ++i) {
                worker.releaseAll();
                fakes.records.release();
                fakes.time.advance(std::chrono::seconds(1));
            }
        };
        runWorker();

        test::FakeIdleTime idle;
        theme::ThemeService theme(defaults, shared, fakes.time, fakes.time);
        RemoteMonitorService remote(fakes.environment(
            {kDeviceID, "Desk", "OptiPlex", "desktopcomputer"},
            [] { return QStringLiteral("Ada"); }, {.shared = &shared, .defaults = &defaults}));
        HistoryService history(defaults, idle, fakes.time, fakes.time);
        ASSERT_TRUE(remote.isSignedIn());
        // What a signed-in device has put into the shared folder.
        remote.cloud().registerInKVS();
        remote.block({"OTHER-1", "Laptop", "ThinkPad", "laptopcomputer"});
        runWorker();
        const QString registryKey = QStringLiteral("velnor.device.") + kDeviceID;
        ASSERT_TRUE(ownEntries(sharedDir.path()).contains(registryKey));
        ASSERT_TRUE(
            ownEntries(sharedDir.path()).contains(RemoteMonitorService::kSharedDisplayNameKey));
        ASSERT_TRUE(ownEntries(sharedDir.path()).contains(RemoteMonitorService::kSharedEmailKey));

        // A write is still under way when the reset starts.
        shared.setString(QStringLiteral("velnor.kvs.sidebarOrder"), QStringLiteral("cpu"));
        shared.synchronize();
        ASSERT_FALSE(worker.jobs.empty());

        settings::resetEverything({defaults, shared, remote, theme, &history, &folder});
        EXPECT_TRUE(folder.isDefault());
        runWorker();

        // In the shared folder: this device's registry entry, the profile and the removed-device
        // lists are gone (markers the other devices read); its other entries stay.
        const QJsonObject mine = ownEntries(sharedDir.path());
        QStringList gone = settings::resetSharedKeys();
        gone << registryKey;
        for (const QString& key : gone)
            EXPECT_TRUE(mine.value(key).toObject().value("removed").toBool()) << key.toStdString();
        EXPECT_EQ(mine.value("velnor.kvs.sidebarOrder").toObject().value("v").toString(), "cpu");
        EXPECT_EQ(mine.value("velnor.kvs.theme.activePreset").toObject().value("v").toString(),
                  "tide");

        // In the local default folder: the default palette, nothing of the shared folder's.
        const QJsonObject there = ownEntries(local);
        if (localExists) {
            EXPECT_EQ(there.keys(), QStringList{"velnor.kvs.theme.activePreset"});
            EXPECT_EQ(there.value("velnor.kvs.theme.activePreset").toObject().value("v").toString(),
                      "tide");
        } else {
            EXPECT_FALSE(QFileInfo::exists(local)) << "made: " << local.toStdString();
            EXPECT_TRUE(there.isEmpty());
        }
        EXPECT_EQ(shared.root(), local);
        EXPECT_FALSE(shared.contains(registryKey));
    }
}

// --- On the settings file ------------------------------------------------------------------------

class ResetOnFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("velnor/velnor.ini"));
        valuesDir = dir.filePath(QStringLiteral("velnor/velnor.values"));
    }
    QStringList valueFiles() const {
        return QDir(valuesDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir;
    QString path;
    QString valuesDir;
};

TEST_F(ResetOnFileTest, TheFileHoldsOnlyTheDefaultsAndNothingBesideItIsTouched) {
    // Files that are not the store's own: a copy kept of a damaged file, another program's.
    const QString corrupt =
        dir.filePath(QStringLiteral("velnor/velnor.ini.corrupt-20261201-101010"));
    const QString other = dir.filePath(QStringLiteral("velnor/notes.txt"));
    {
        platform::SettingsUserDefaults defaults(path);
        fillAsAfterUse(defaults, true);
        defaults.setValue(QStringLiteral("velnor.big.unreadable"),
                          QByteArray(platform::SettingsUserDefaults::kLargeValueBytes + 10, 'x'));
        defaults.sync();
    }
    for (const QString& file : {corrupt, other}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_EQ(valueFiles().size(), 2);

    QDateTime resetAt;
    {
        platform::SettingsUserDefaults defaults(path);
        World world(defaults);
        ASSERT_EQ(world.history.samples().size(), 8640u);
        resetAt = world.time.now();
        settings::resetEverything(world.targets());
        EXPECT_TRUE(valueFiles().isEmpty());
        // Recording goes on: a new, small history lands in the emptied store.
        world.history.save();
    }

    platform::SettingsUserDefaults reopened(path);
    auto after = snapshot(reopened);
    ASSERT_TRUE(after.count(HistoryService::kStorageKey));
    EXPECT_TRUE(HistoryService::decode(reopened.dataValue(HistoryService::kStorageKey))->empty());
    after.erase(HistoryService::kStorageKey);
    // Read back from text, the values compare as text.
    std::map<QString, QString> afterText, expectedText;
    for (const auto& [k, v] : after)
        afterText[k] = v.toString();
    for (const auto& [k, v] : expectedAfterReset(true, resetAt))
        expectedText[k] =
            v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString();
    EXPECT_EQ(afterText, expectedText);
    EXPECT_DOUBLE_EQ(reopened.doubleValue("refreshIntervalSeconds", 0), 1.0);
    EXPECT_FALSE(reopened.boolValue("preferBinaryUnits", true));
    EXPECT_FALSE(reopened.boolValue("notificationsEnabled", false));
    for (const QString& file : {corrupt, other}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(f.readAll(), "keep me");
    }
}

TEST_F(ResetOnFileTest, AnUnusableSettingsFileStillGetsAFullReset) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"damaged lines",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("\n\"\nvelnor.half=\"open\n\x01\x02\n");
         }},
        {"a folder where the file should be",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkpath(path + "/inner"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath("velnor")).removeRecursively();
        {
            platform::SettingsUserDefaults defaults(path);
            fillAsAfterUse(defaults, true);
        }
        c.spoil();
        {
            platform::SettingsUserDefaults defaults(path);
            World world(defaults);
            settings::resetEverything(world.targets());
            EXPECT_TRUE(world.history.samples().empty());
        }
        platform::SettingsUserDefaults reopened(path);
        EXPECT_EQ(reopened.stringValue("menuBarHiddenItems"), "battery");
        EXPECT_EQ(reopened.stringValue("dashboardZoneOrder"),
                  "cpu,gpu,memory,disk,network,thermal,energy,battery,processes");
        EXPECT_FALSE(reopened.contains("hasCompletedOnboarding"));
        EXPECT_TRUE(valueFiles().isEmpty());
    }
}

}  // namespace
