#include "platform/ProcessorCount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/linux/LinuxProcessSource.h"
#include "support/Fixtures.h"

using namespace velnor::platform;
using Ids = std::vector<uint32_t>;
using velnor::test::fixture;

namespace {

ProcessorCount::AffinityReader mask(std::optional<Ids> ids) {
    return [ids] { return ids; };
}

TEST(ProcessorCount, ParsesKernelCpuLists) {
    EXPECT_EQ(cpuListIds("0-3,6,8-9\n"), (Ids{0, 1, 2, 3, 6, 8, 9}));
    EXPECT_EQ(cpuListIds("5"), (Ids{5}));
    EXPECT_EQ(cpuListIds("2,0-2"), (Ids{0, 1, 2}));  // repeats count once
    for (const char* bad : {"", "\n", "3-1", "a-b", "0-", ",", "0,,1", "0-99999999"})
        EXPECT_EQ(cpuListIds(bad), std::nullopt) << bad;
}

// The online list and the affinity mask from the fixture trees and injected masks.
TEST(ProcessorCount, CountsOnlineProcessorsTheProcessMayRunOn) {
    struct Case {
        const char* machine;
        std::optional<Ids> affinity;
        int expected;
    } cases[] = {
        {"desktop", Ids{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
        {"desktop", Ids{2, 3, 9}, 3},                      // narrowed mask (taskset)
        {"offline-cpus", Ids{0, 1, 2, 3, 4, 5, 6, 7}, 6},  // 2 and 3 offline
        {"offline-cpus", Ids{2, 3, 4}, 1},                 // only 4 is online and allowed
        {"offline-cpus", Ids{2, 3}, 6},     // a mask of offline processors only: the list stands
        {"offline-cpus", std::nullopt, 6},  // unreadable mask: the list alone
        {"bad", Ids{0, 1, 2}, 3},           // no online file: the mask alone
        {"no-such-machine", Ids{0, 5}, 2},
    };
    for (const Case& c : cases) {
        ProcessorCount count(fixture(c.machine), mask(c.affinity));
        EXPECT_EQ(count.read(), c.expected) << c.machine;
    }
    // Neither source: sysconf's figure, never below one.
    EXPECT_EQ(ProcessorCount::combine(std::nullopt, std::nullopt, 12), 12);
    EXPECT_EQ(ProcessorCount::combine(std::nullopt, std::nullopt, -1), 1);
    EXPECT_GE(ProcessorCount(fixture("no-such-machine"), mask(std::nullopt)).read(), 1);
}

TEST(ProcessorCount, TheLiveMachineAgreesWithItsOwnMask) {
    const auto affinity = currentAffinity();
    ASSERT_TRUE(affinity);
    const int count = ProcessorCount().read();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, static_cast<int>(affinity->size()));
}

// The process source reads the count with each listing: a processor going offline between two
// passes changes the next pass's divisor, never one pass halfway.
TEST(ProcessorCount, TheProcessSourceReadsTheCountWithEachListing) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("sys/devices/system/cpu"));
    ASSERT_TRUE(QDir(root.path()).mkpath("proc"));
    auto writeOnline = [&](const char* text) {
        QFile f(root.path() + "/sys/devices/system/cpu/online");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    writeOnline("0-7\n");
    LinuxProcessSource source(root.path(), 1000, mask(Ids{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(source.processorCount(), 6);
    writeOnline("0-3\n");
    EXPECT_EQ(source.processorCount(), 6);  // unchanged until the next listing
    source.listProcesses();
    EXPECT_EQ(source.processorCount(), 4);
    writeOnline("");  // an empty list: the mask alone
    source.listProcesses();
    EXPECT_EQ(source.processorCount(), 6);
}

}  // namespace
