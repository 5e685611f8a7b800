// A folder of the sync folder replaced by a link (by a peer, or by a sync tool's conflict
// handling): the link is never followed, the error names the folder, and publishing comes back
// by itself once the link is gone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "remote/CloudKitRemoteService.h"
#include "support/FakeRandomSource.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;

namespace {

const remote::DeviceIdentity kMe{QStringLiteral("ME-0001"), QStringLiteral("Studio Desk"),
                                 QStringLiteral("Precision 3660"),
                                 QStringLiteral("desktopcomputer")};

QStringList everything(const QString& folder) {
    QStringList out;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        out << info.fileName();
    return out;
}

TEST(LinkedSyncFolder, TheErrorNamesTheFolderAndPublishingResumesOnceTheLinkIsGone) {
    struct Case {
        const char* folder;  // the layout's folder that is a link
        QString error;
    };
    const QString tail = QStringLiteral(" in the sync folder is a link; it must be a real folder.");
    const Case cases[] = {
        {"zones", "Publish failed: The folder “zones”" + tail},
        {"zones/VelnorDevices", "Publish failed: The folder “zones/VelnorDevices”" + tail},
        {"keyvalue", "Publish failed: The folder “keyvalue”" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        QTemporaryDir dir;
        const QString root = dir.filePath("sync");
        const QString decoy = dir.filePath("elsewhere");
        const QString link = root + '/' + QString::fromUtf8(c.folder);
        ASSERT_TRUE(QDir().mkpath(decoy));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(decoy, link));

        test::VirtualTime time;
        test::FakeRandomSource jitter;
        platform::MemoryUserDefaults defaults;
        platform::SyncFolder folder(defaults, root);
        platform::SyncFolderKeyValueStore shared(root, kMe.deviceID, time, time, time);
        platform::SyncFolderRecordStore records(folder, time, time, time);
        remote::CloudKitRemoteService service(remote::RemoteEnvironment{
            .records = records,
            .shared = shared,
            .defaults = defaults,
            .clock = time,
            .scheduler = time,
            .jitter = jitter,
            .identity = [] { return kMe; },
        });
        service.startPublishing([] { return remote::StatsPayload{}; }, 4000ms);
        time.advance(1s);
        EXPECT_EQ(service.lastError(), c.error);
        EXPECT_EQ(service.lastPublishedAt(), std::nullopt);
        time.advance(60s);  // publishing goes on trying, with the same answer
        EXPECT_EQ(service.lastError(), c.error);
        EXPECT_GE(service.consecutivePublishFailures(), 2);
        EXPECT_EQ(everything(decoy), QStringList{});  // nothing went through the link

        ASSERT_TRUE(QFile::remove(link));
        time.advance(361s);  // the longest back-off, 300 s with its jitter
        EXPECT_EQ(service.lastError(), std::nullopt);
        EXPECT_NE(service.lastPublishedAt(), std::nullopt);
        EXPECT_EQ(service.consecutivePublishFailures(), 0);
        EXPECT_TRUE(QFileInfo(root + "/zones/VelnorDevices/ME-0001.json").isFile());
        EXPECT_TRUE(QFileInfo(root + "/keyvalue/ME-0001.json").isFile());
        EXPECT_EQ(everything(decoy), QStringList{});
    }
}

}  // namespace
