#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "platform/SyncthingLink.h"
#include "support/FakeSyncthing.h"
#include "support/HeldWorker.h"
#include "support/VirtualTime.h"

using namespace velnor::platform;
using namespace velnor::test;
using namespace std::chrono_literals;

namespace {

const SyncthingAddress kApi{"127.0.0.1", 8384, {}, "key"};

struct Rig {
    Rig() {
        config->settings.folders = {{"shared", "/home/ada/Sync"}};
        config->settings.api = kApi;
    }
    VirtualTime time;
    std::shared_ptr<FakeSyncthingConfig> config = std::make_shared<FakeSyncthingConfig>();
    std::shared_ptr<FakeSyncthingApi> api = std::make_shared<FakeSyncthingApi>();
};

}  // namespace

// Each file this app writes is followed by one rescan of just that file, at most once a second
// per file: writes in between are gathered into one request at the end of the second.
TEST(SyncthingLink, RescansEachWrittenFileAtMostOncePerSecond) {
    Rig rig;
    SyncthingLink link(rig.config, rig.api, rig.time, rig.time, rig.time);
    const QString root = "/home/ada/Sync/velnor";
    const QString record = root + "/zones/VelnorDevices/ME.json";
    const QString values = root + "/keyvalue/ME.json";
    link.setRoot(root);

    // Off: nothing is read or sent.
    link.fileChanged(record);
    EXPECT_EQ(rig.config->reads, 0);
    EXPECT_TRUE(rig.api->rescans.empty());

    link.setActive(true);
    link.fileChanged(record);
    ASSERT_EQ(rig.api->rescans.size(), 1u);
    EXPECT_EQ(rig.api->rescans[0].folderID, "shared");
    EXPECT_EQ(rig.api->rescans[0].subPath, "velnor/zones/VelnorDevices/ME.json");
    EXPECT_EQ(rig.api->rescans[0].api, kApi);

    // Twice more within the second: one request, a second after the first.
    rig.time.advance(300ms);
    link.fileChanged(record);
    rig.time.advance(300ms);
    link.fileChanged(record);
    link.fileChanged(values);  // another file: at once
    EXPECT_EQ(rig.api->subPaths(),
              QStringList({"velnor/zones/VelnorDevices/ME.json", "velnor/keyvalue/ME.json"}));
    rig.time.advance(399ms);
    EXPECT_EQ(rig.api->rescans.size(), 2u);
    rig.time.advance(1ms);
    EXPECT_EQ(rig.api->subPaths().last(), "velnor/zones/VelnorDevices/ME.json");
    EXPECT_EQ(rig.api->rescans.size(), 3u);
    rig.time.advance(5s);
    EXPECT_EQ(rig.api->rescans.size(), 3u);

    // The record cadence of a publishing device: one request per write.
    for (int i = 0; i < 5; ++i) {
        link.fileChanged(record);
        rig.time.advance(4s);
    }
    EXPECT_EQ(rig.api->rescans.size(), 8u);
    // Files outside the sync folder are not this app's to announce.
    link.fileChanged("/home/ada/Sync/other.txt");
    link.fileChanged("/home/ada/Sync/velnor-old/keyvalue/ME.json");
    EXPECT_EQ(rig.api->rescans.size(), 8u);
    // The settings were read once for all of it; a new sync folder reads them again.
    EXPECT_EQ(rig.config->reads, 1);
    link.setRoot("/home/ada/Sync");
    link.fileChanged("/home/ada/Sync/account.json");
    EXPECT_EQ(rig.config->reads, 2);
    EXPECT_EQ(rig.api->subPaths().last(), "account.json");
}

// A file written again while its request is still out is asked for once more after that
// request answers, never two at a time.
TEST(SyncthingLink, OneRequestPerFileAtATime) {
    Rig rig;
    HeldWorker worker;
    SyncthingLink link(rig.config, rig.api, rig.time, rig.time, worker);
    link.setRoot("/home/ada/Sync");
    link.setActive(true);
    const QString file = "/home/ada/Sync/keyvalue/ME.json";
    link.fileChanged(file);
    worker.releaseOne();  // the settings
    ASSERT_EQ(worker.jobs.size(), 1u);
    rig.time.advance(3s);
    link.fileChanged(file);
    link.fileChanged(file);
    EXPECT_EQ(worker.jobs.size(), 1u);
    worker.releaseOne();
    ASSERT_EQ(worker.jobs.size(), 1u);  // the interval has passed: at once
    worker.releaseOne();
    EXPECT_EQ(rig.api->rescans.size(), 2u);

    // The answer for a sync folder left meanwhile asks for nothing more.
    rig.time.advance(2s);
    link.fileChanged(file);
    link.fileChanged(file);
    link.setRoot("/home/ada/Other");
    worker.releaseAll();
    rig.time.advance(5s);
    EXPECT_TRUE(worker.jobs.empty());
    EXPECT_EQ(rig.api->rescans.size(), 3u);
}

// No Syncthing folder holds the sync folder, or its interface cannot be used: nothing is ever
// sent, and the settings are not read again for each write.
TEST(SyncthingLink, WithoutAUsableSyncthingNothingIsSent) {
    struct Case {
        const char* what;
        std::function<void(FakeSyncthingConfig&)> setUp;
    };
    const Case cases[] = {
        {"no settings", [](FakeSyncthingConfig& c) { c.settings = {}; }},
        {"another folder",
         [](FakeSyncthingConfig& c) {
             c.settings.folders = {{"x", "/srv"}};
         }},
        {"no usable interface", [](FakeSyncthingConfig& c) { c.settings.api.reset(); }},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.setUp(*rig.config);
        SyncthingLink link(rig.config, rig.api, rig.time, rig.time, rig.time);
        link.setRoot("/home/ada/Sync/velnor");
        link.setActive(true);
        for (int i = 0; i < 10; ++i) {
            link.fileChanged("/home/ada/Sync/velnor/keyvalue/ME.json");
            rig.time.advance(4s);
        }
        EXPECT_TRUE(rig.api->rescans.empty()) << c.what;
        EXPECT_EQ(rig.config->reads, 1) << c.what;
    }
}

// Switched off (sign-out, monitoring off), the writes that take this device off the other
// devices' lists still go out; later ones do not.
TEST(SyncthingLink, AnnouncesTheLastWritesAfterSwitchingOff) {
    Rig rig;
    SyncthingLink link(rig.config, rig.api, rig.time, rig.time, rig.time);
    link.setRoot("/home/ada/Sync");
    link.setActive(true);
    link.setActive(false);
    rig.time.advance(SyncthingLink::kClosingTime - 1ms);
    link.fileChanged("/home/ada/Sync/zones/VelnorDevices/ME.json");
    EXPECT_EQ(rig.api->rescans.size(), 1u);
    rig.time.advance(1ms);
    link.fileChanged("/home/ada/Sync/keyvalue/ME.json");
    EXPECT_EQ(rig.api->rescans.size(), 1u);
    // Never switched on: nothing at all.
    SyncthingLink quiet(rig.config, rig.api, rig.time, rig.time, rig.time);
    quiet.setRoot("/home/ada/Sync");
    quiet.setActive(false);
    quiet.fileChanged("/home/ada/Sync/keyvalue/ME.json");
    EXPECT_EQ(rig.api->rescans.size(), 1u);
}

// The account file of a first sign-in is written before publishing starts: Syncthing hears of it
// when announcing comes on, not only when its own watcher finds it (which it may never do when
// the file came before the watcher started). Writes of another sync folder are not told.
TEST(SyncthingLink, TellsTheWritesMadeBeforeAnnouncingCameOn) {
    Rig rig;
    SyncthingLink link(rig.config, rig.api, rig.time, rig.time, rig.time);
    link.setRoot("/home/ada/Sync/old");
    link.fileChanged("/home/ada/Sync/old/keyvalue/ME.json");
    link.setRoot("/home/ada/Sync");
    link.fileChanged("/home/ada/Sync/account.json");
    link.fileChanged("/home/ada/Sync/account.json");
    link.fileChanged("/home/ada/Documents/notes.json");
    rig.time.advance(1min);
    EXPECT_TRUE(rig.api->rescans.empty());
    EXPECT_EQ(rig.config->reads, 0);

    link.setActive(true);
    EXPECT_EQ(rig.api->subPaths(), QStringList({"account.json"}));
    // Told once: switching on again sends nothing more.
    link.setActive(false);
    rig.time.advance(SyncthingLink::kClosingTime);
    link.setActive(true);
    EXPECT_EQ(rig.api->rescans.size(), 1u);
}

// The folder step asks whether Syncthing shares a folder and with how many other devices, and
// so learns whether it runs.
TEST(SyncthingLink, TellsHowAFolderIsShared) {
    using Reply = SyncthingApi::Devices::Reply;
    using Asked = FolderSharing::Asked;
    Rig rig;
    rig.api->devices = {Reply::counted, 2};
    SyncthingLink link(rig.config, rig.api, rig.time, rig.time, rig.time);
    QObject context;
    const auto lookUp = [&](const QString& folder) {
        std::optional<FolderSharing> out;
        link.lookUp(folder, &context, [&](FolderSharing s) { out = s; });
        return out;
    };
    using Tool = FolderSharing::Tool;
    EXPECT_EQ(lookUp("/home/ada/Sync/velnor"),
              (FolderSharing{Tool::syncthing, 2, Asked::answered}));
    EXPECT_EQ(lookUp("/home/ada/Documents"), (FolderSharing{Tool::none, std::nullopt}));
    rig.api->devices = {Reply::notRunning, 0};
    EXPECT_EQ(lookUp("/home/ada/Sync"),
              (FolderSharing{Tool::syncthing, std::nullopt, Asked::notRunning}));
    rig.api->devices = {Reply::cannotTell, 0};
    EXPECT_EQ(lookUp("/home/ada/Sync"),
              (FolderSharing{Tool::syncthing, std::nullopt, Asked::cannotTell}));
    rig.config->settings.api.reset();
    const int asked = rig.api->deviceQuestions;
    EXPECT_EQ(lookUp("/home/ada/Sync"),
              (FolderSharing{Tool::syncthing, std::nullopt, Asked::notAsked}));
    EXPECT_EQ(rig.api->deviceQuestions, asked);  // nothing sent without a usable interface

    // The settings read for the sync folder serve its rescans: no second read.
    rig.config->settings.api = kApi;
    link.setRoot("/home/ada/Sync");
    const int reads = rig.config->reads;
    lookUp("/home/ada/Sync");
    link.setActive(true);
    link.fileChanged("/home/ada/Sync/keyvalue/ME.json");
    EXPECT_EQ(rig.config->reads, reads + 1);
    EXPECT_EQ(rig.api->rescans.size(), 1u);

    // A step closed before the answer hears nothing.
    HeldWorker worker;
    SyncthingLink held(rig.config, rig.api, rig.time, rig.time, worker);
    bool answered = false;
    {
        QObject gone;
        held.lookUp("/home/ada/Sync", &gone, [&](FolderSharing) { answered = true; });
    }
    worker.releaseAll();
    EXPECT_FALSE(answered);
}

// A check held up on its way (the settings on a folder that stopped answering, a request still
// waiting before it) cannot tell, and says so at the deadline; its late answer is dropped.
TEST(SyncthingLink, ACheckHeldUpCannotTellAtTheDeadline) {
    Rig rig;
    rig.api->devices = {SyncthingApi::Devices::Reply::counted, 2};
    HeldWorker worker;
    SyncthingLink link(rig.config, rig.api, rig.time, rig.time, worker);
    QObject context;
    std::vector<FolderSharing> answers;
    link.lookUp("/home/ada/Sync", &context, [&](FolderSharing s) { answers.push_back(s); });
    rig.time.advance(SyncthingLink::kLookUpPatience - 1ms);
    EXPECT_TRUE(answers.empty());
    rig.time.advance(1ms);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].asked, FolderSharing::Asked::cannotTell);
    worker.releaseAll();
    EXPECT_EQ(answers.size(), 1u);

    // An answer in time is the only one.
    link.lookUp("/home/ada/Sync", &context, [&](FolderSharing s) { answers.push_back(s); });
    worker.releaseAll();
    rig.time.advance(SyncthingLink::kLookUpPatience);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1],
              (FolderSharing{FolderSharing::Tool::syncthing, 2, FolderSharing::Asked::answered}));
}
