#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "remote/RemoteMonitorService.h"
#include "support/RemoteServiceRig.h"

using namespace std::chrono_literals;
using namespace velnor;
using platform::SyncFolderKeyValueStore;
using Service = remote::RemoteMonitorService;

namespace {

const QString kAccount = QStringLiteral("5E1F0A7B-1111-4222-8333-444455556666");

// The shared name and e-mail on computers of their own, each with its settings, its store on its
// copy of the sync folder (with the local file of unwritten entries, as the app has it) and its
// monitor service, signed in.
class SharedProfile : public ::testing::Test, protected test::RemoteFakes {
protected:
    struct Computer {
        QString id;
        QString fullName;
        QString unwritten;
        platform::MemoryUserDefaults defaults;
        std::unique_ptr<SyncFolderKeyValueStore> store;
        std::unique_ptr<Service> service;
    };

    void SetUp() override { records.accountID = kAccount; }

    // A computer whose local name (and e-mail) are given; none: blank.
    Computer& computer(const QString& id, std::optional<QString> name,
                       std::optional<QString> email = std::nullopt) {
        auto c = std::make_unique<Computer>();
        c->id = id;
        c->fullName = QStringLiteral("Full Name of ") + id;
        c->unwritten = local.filePath(id + ".unwritten.json");
        c->defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
        if (name)
            c->defaults.setValue(Service::kDisplayNameKey, *name);
        if (email)
            c->defaults.setValue(Service::kEmailKey, *email);
        computers.push_back(std::move(c));
        return *computers.back();
    }
    // Starts (again) on `folder`: a new store and service, as at a launch.
    void start(Computer& c, const QString& folder) {
        c.service.reset();
        c.store.reset();
        c.store =
            std::make_unique<SyncFolderKeyValueStore>(folder, c.id, time, time, time, c.unwritten);
        c.service = std::make_unique<Service>(
            environment({c.id, c.id, "Model", "laptopcomputer"}, [&c] { return c.fullName; },
                        {.shared = c.store.get(), .defaults = &c.defaults}));
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
    }
    // What a computer that has just come to the folder reads there.
    std::optional<QString> newcomerReads(const QString& folder, const QString& key) {
        SyncFolderKeyValueStore newcomer(folder, "NEWCOMER", time, time, time);
        return newcomer.string(key);
    }
    // A folder a sync tool keeps, not filled yet.
    QString syncFolder(const QString& name) {
        const QString folder = base.filePath(name);
        QDir().mkpath(folder + "/.stfolder");
        return folder;
    }
    // The sync tool brings each copy the other's key-value files (a copy that is new to it: the
    // whole of the other's).
    static void meet(const QString& one, const QString& other) {
        for (const auto& [from, to] : {std::pair{one, other}, std::pair{other, one}}) {
            QDir().mkpath(to + "/keyvalue");
            for (const QString& file : QDir(from + "/keyvalue").entryList({"*.json"}, QDir::Files))
                if (!QFile::exists(to + "/keyvalue/" + file))
                    QFile::copy(from + "/keyvalue/" + file, to + "/keyvalue/" + file);
        }
    }

    QTemporaryDir base, local;
    std::vector<std::unique_ptr<Computer>> computers;
};

// The name that reached the folder first stays, whichever computer's identifier sorts first: a
// computer that fills a gap it only seems to see (its copy of the folder not synced yet, or an
// empty mount point before its drive arrives) does not replace it anywhere.
TEST_F(SharedProfile, TheNameThatReachedTheFolderFirstStays) {
    for (const bool lateOnAMountPoint : {false, true}) {
        for (const auto& [first, late] :
             {std::pair{"AAA-W", "ZZZ-L"}, std::pair{"ZZZ-W", "AAA-L"}}) {
            SCOPED_TRACE(std::string(lateOnAMountPoint ? "mount point " : "unsynced copy ") +
                         first + " then " + late);
            computers.clear();
            const QString folderW = syncFolder(QStringLiteral("w-") + first);
            Computer& w = computer(first, QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
            start(w, folderW);
            time.advance(1min);

            Computer& l = computer(late, QStringLiteral("Ada"), QStringLiteral("ada@example.org"));
            const QString folderL = lateOnAMountPoint ? base.filePath(QStringLiteral("l-") + late)
                                                      : syncFolder(QStringLiteral("l-") + late);
            QDir().mkpath(folderL);
            start(l, folderL);
            time.advance(1min);
            if (lateOnAMountPoint) {
                // The drive arrives at the mount point, holding what W wrote.
                ASSERT_TRUE(QDir(folderL).removeRecursively());
                QDir().mkpath(folderL + "/.stfolder");
            }
            meet(folderW, folderL);
            for (Computer* c : {&w, &l})
                c->store->rescanNow();
            time.advance(SyncFolderKeyValueStore::kFlushDelay);
            meet(folderW, folderL);

            for (const QString& folder : {folderW, folderL}) {
                EXPECT_EQ(newcomerReads(folder, Service::kSharedDisplayNameKey), "Bob");
                EXPECT_EQ(newcomerReads(folder, Service::kSharedEmailKey), "bob@example.org");
            }
            for (Computer* c : {&w, &l})
                EXPECT_EQ(c->store->string(Service::kSharedDisplayNameKey), "Bob")
                    << c->id.toStdString();
            // Each computer's own name stays its own.
            EXPECT_EQ(w.service->displayName(), "Bob");
            EXPECT_EQ(l.service->displayName(), "Ada");
            EXPECT_EQ(l.service->email(), "ada@example.org");
            // A computer new to the folder takes the shared name.
            Computer& n = computer("NEW", std::nullopt);
            start(n, folderL);
            EXPECT_EQ(n.service->displayName(), "Bob");
            EXPECT_EQ(n.service->email(), "bob@example.org");
        }
    }
}

// After a reset on any computer has removed the shared name and e-mail, the next computer that
// has them (another one at its next start, or the one that was reset, once it has a name again)
// writes them again, and the others see them. A name written before the reset does not come back.
TEST_F(SharedProfile, AfterAResetTheNextComputerWithANameFillsTheProfileAgain) {
    for (const bool resetOneRefills : {false, true}) {
        SCOPED_TRACE(resetOneRefills ? "the reset computer refills" : "another computer refills");
        computers.clear();
        const QString folder = syncFolder(resetOneRefills ? "one" : "other");
        Computer& w = computer("W", QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
        start(w, folder);
        time.advance(1min);
        Computer& r = computer("R", QStringLiteral("Ada"), QStringLiteral("ada@example.org"));
        start(r, folder);
        ASSERT_EQ(r.store->string(Service::kSharedDisplayNameKey), "Bob");

        // The reset on R: the shared entries go, and R's settings with them.
        time.advance(1min);
        for (const QString& key : {Service::kSharedDisplayNameKey, Service::kSharedEmailKey})
            r.store->remove(key);
        r.store->synchronize();
        r.service->signOut();
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        ASSERT_EQ(newcomerReads(folder, Service::kSharedDisplayNameKey), std::nullopt);

        time.advance(1min);
        if (resetOneRefills) {
            r.defaults.setValue(Service::kUserIDKey, "icloud." + kAccount);
            start(r, folder);
        } else {
            start(w, folder);
        }
        const QString name = resetOneRefills ? r.fullName : QStringLiteral("Bob");
        const std::optional<QString> email =
            resetOneRefills ? std::nullopt : std::optional<QString>("bob@example.org");
        EXPECT_EQ(newcomerReads(folder, Service::kSharedDisplayNameKey), name);
        EXPECT_EQ(newcomerReads(folder, Service::kSharedEmailKey), email);
        Computer& n = computer("NEW", std::nullopt);
        start(n, folder);
        EXPECT_EQ(n.service->displayName(), name);
    }
}

// The local name taken from the user's full name needs no folder: with a chosen folder that is
// not there, it shows at once. The folder's name is still taken once the folder is there, and a
// gap there is still filled.
TEST_F(SharedProfile, TheFullNameShowsAtOnceWithoutTheFolder) {
    for (const bool folderHoldsAName : {false, true}) {
        SCOPED_TRACE(folderHoldsAName ? "the folder holds a name" : "the folder holds none");
        computers.clear();
        const QString folder = base.filePath(folderHoldsAName ? "named" : "unnamed");
        Computer& l = computer("L", std::nullopt);
        start(l, folder);
        time.advance(1min);
        EXPECT_EQ(l.service->displayName(), l.fullName);

        QDir().mkpath(folder + "/.stfolder");
        if (folderHoldsAName)
            SyncFolderKeyValueStore(folder, "W", time, time, time)
                .setString(Service::kSharedDisplayNameKey, "Bob");
        l.store->rescanNow();
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
        const QString name = folderHoldsAName ? QStringLiteral("Bob") : l.fullName;
        EXPECT_EQ(l.service->displayName(), name);
        EXPECT_EQ(l.defaults.optionalString(Service::kDisplayNameKey), name);
        EXPECT_EQ(newcomerReads(folder, Service::kSharedDisplayNameKey), name);
    }
}

}  // namespace
