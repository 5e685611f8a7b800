#include <gtest/gtest.h>

#include <QFile>

#include "app/AppHarness.h"
#include "storage/StorageScanner.h"

using namespace velnor;

// The application's storage scanner runs the walk and the Trash it was given: a test never walks
// the real home folder.
TEST(AppStorage, ScannerUsesTheGivenWalkAndTrash) {
    test::AppHarness harness;
    storage::StorageScanner& scanner = harness.services().storageScanner;
    scanner.startScan();
    ASSERT_EQ(harness.storageWalk.started(), 1u);
    storage::ScanSnapshot done;
    done.isComplete = true;
    const QString path = QStringLiteral("/home/u/.cache/pip");
    done.cacheBuckets.insert(path, {QStringLiteral("~/.cache/pip"), 6'000'000, 2,
                                    QFile::encodeName(path), QStringLiteral("/.cache")});
    harness.storageWalk.last().yield(std::move(done));
    harness.storageWalk.last().finish();
    test::ScriptedWalk::deliver();
    EXPECT_EQ(scanner.lastScanAt(), harness.time.now());
    EXPECT_EQ(scanner.clearCache(path, 6'000'000), 6'000'000);
    EXPECT_EQ(harness.trash.moved, std::vector<QString>{path});
}
