/*
 * Checks the parsers for /proc text on literal lines, then the process source on whole trees: a
 * captured one, a missing one and a hostile one. The source is given the root of the tree and the
 * user id it treats as its own. listProcesses yields entries with their figures; disk usage and
 * sockets are then asked for with such an entry, and the executable path with a pid. The last test
 * turns cgroup text into the id of a sandboxed app.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "platform/linux/LinuxProcessSource.h"
#include "support/Fixtures.h"

using namespace velnor::platform;
using velnor::test::fixture;

namespace {
const QString kDesktop = fixture("desktop");
// Completes a stat line after the resident size. The code addresses fall on zeros here, so the
// checks of those addresses use lines of their own.
constexpr std::string_view kTail = " 0 0 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
}  // namespace

TEST(ProcStatParse, NameRunsToTheLastParenthesis) {
    struct Case {
        std::string line;
        // No value means that the parser must give nothing, as for missing or reversed
        // parentheses. An empty string is a valid name, as in the row for 44.
        std::optional<std::string_view> name;
        // False when the name was found but a later field is missing or not a number. The figures
        // in such a row are fillers and are not compared.
        bool complete;
        uint64_t utime, stime, start;
        int64_t threads;
    } cases[] = {
        {"812 (bash) S 1 812 812 0 -1 4194560 10 0 0 0 17 6 0 0 20 0 1 0 6001 11411456 1344" +
             std::string(kTail),
         "bash", true, 17, 6, 6001, 1},
        // A name with ") (", spaces and digits would shift every field with a first-")" parse.
        {"9 (a) (R 1 2 3) S 1 9 9 0 -1 4194304 5 0 0 0 250 50 0 0 20 0 4 0 51234 9123 25600" +
             std::string(kTail),
         "a) (R 1 2 3", true, 250, 50, 51234, 4},
        {"44 () S 1 44 44 0 -1 4194304 5 0 0 0 1 2 0 0 20 0 1 0 7 9123 1" + std::string(kTail), "",
         true, 1, 2, 7, 1},
        // Negative tty, priority and nice fields sit between the ones read.
        {"45 (x) S 1 45 45 -1 -1 4194304 5 0 0 0 3 4 -1 -1 -2 -20 2 0 8 9123 1" +
             std::string(kTail),
         "x", true, 3, 4, 8, 2},
        {"2230 (python3) S 2210 2230 2210 34816 2230 4194304 1200", "python3", false, 0, 0, 0, 0},
        {"46 (x) S 1 46 46 0 -1 4194304 5 0 0 0 abc 2 0 0 20 0 1 0 7 9123 1" + std::string(kTail),
         "x", false, 0, 0, 0, 0},
        {"47 bash S 1 2 3", std::nullopt, false, 0, 0, 0, 0},
        {"48 )bash( S", std::nullopt, false, 0, 0, 0, 0},
        {"", std::nullopt, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto stat = parseProcStat(c.line);
        ASSERT_EQ(stat.has_value(), c.name.has_value());
        if (!stat)
            continue;
        EXPECT_EQ(stat->name, *c.name);
        EXPECT_EQ(stat->complete, c.complete);
        if (!c.complete)
            continue;
        EXPECT_EQ(stat->utimeTicks, c.utime);
        EXPECT_EQ(stat->stimeTicks, c.stime);
        EXPECT_EQ(stat->startTime, c.start);
        EXPECT_EQ(stat->threads, c.threads);
        EXPECT_FALSE(stat->isKernelThread());
    }
    // Where the code lies, after rsslim: it moves when the process runs another program. A line
    // that ends at the resident size is still complete, without it.
    const auto withCode = parseProcStat(
        "812 (bash) S 1 812 812 0 -1 4194560 10 0 0 0 17 6 0 0 20 0 1 0 6001 "
        "11411456 1344 18446744073709551615 94371234000000 94371234500000 0 0\n");
    // The number before the two addresses is 2^64 - 1, the largest uint64_t, so the parser has to
    // get past a value that a signed 64-bit type cannot hold.
    ASSERT_TRUE(withCode && withCode->complete);
    EXPECT_EQ(withCode->codeStart, 94371234000000u);
    EXPECT_EQ(withCode->codeEnd, 94371234500000u);
    const auto shortLine =
        parseProcStat("812 (bash) S 1 812 812 0 -1 4194560 10 0 0 0 17 6 0 0 20 0 1 0 6001 1 1344");
    ASSERT_TRUE(shortLine && shortLine->complete);
    EXPECT_EQ(shortLine->codeStart, 0u);
    EXPECT_EQ(shortLine->codeEnd, 0u);

    const auto kthread = parseProcStat(
        "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 3 0 0 20 0 1 0 13 0 0" + std::string(kTail));
    // A kernel thread's line still parses; leaving the thread out is up to listProcesses.
    ASSERT_TRUE(kthread);
    EXPECT_TRUE(kthread->isKernelThread());
}

// Uid lists the real, effective, saved and filesystem ids, so su started by user 1000 has the
// effective id 0, from the second column. An unreadable id must stay absent, because 0 would make
// the process root's.
TEST(ProcStatusParse, ReadsTheEffectiveUserAndMemoryFields) {
    const auto status = parseProcStatus(
        "Name:\tsu\nUid:\t1000\t0\t0\t0\nVmRSS:\t  5376 kB\nRssAnon:\t 1792 kB\n"
        "RssShmem:\t 16 kB\nVmSwap:\t 8 kB\nKthread:\t0\n");
    EXPECT_EQ(status.effectiveUid, 0u);
    EXPECT_EQ(status.vmRssKiB, 5376u);
    EXPECT_EQ(status.rssAnonKiB, 1792u);
    EXPECT_EQ(status.rssShmemKiB, 16u);
    EXPECT_EQ(status.vmSwapKiB, 8u);
    EXPECT_FALSE(status.kernelThread);

    const auto bare = parseProcStatus("Name:\tworker\nUid:\tgarbage\nThreads:\t3\nKthread:\t1\n");
    EXPECT_EQ(bare.effectiveUid, std::nullopt);
    EXPECT_EQ(bare.vmRssKiB, std::nullopt);
    EXPECT_EQ(bare.rssAnonKiB, std::nullopt);
    EXPECT_TRUE(bare.kernelThread);
}

TEST(LinuxProcessSourceTest, ListsUserProcessesOfACapturedTree) {
    LinuxProcessSource source(kDesktop, 1000);
    // Sorted by pid, so the check does not depend on the order of listing. The pids are collected
    // before the byPid[...] lookups, which would add an empty entry for a pid that is not there.
    std::map<int32_t, ProcessEntry> byPid;
    for (auto& e : source.listProcesses())
        byPid[e.pid] = e;

    // The kernel thread (2) and the process that exited before its status was read (2211) are
    // left out; non-numeric entries of /proc are not processes.
    std::vector<int32_t> pids;
    for (const auto& [pid, e] : byPid)
        pids.push_back(pid);
    EXPECT_EQ(pids, (std::vector<int32_t>{1, 1402, 2210, 2230, 2240, 3100}));

    const ProcessEntry& app = byPid[1402];
    EXPECT_EQ(app.name, "my) (app x");
    EXPECT_EQ(app.uid, 1000u);
    EXPECT_EQ(app.startTime, 51234u);
    ASSERT_TRUE(app.task);
    EXPECT_EQ(app.task->cpuNanos, 3'000'000'000u);  // 250 + 50 ticks of 10 ms
    EXPECT_EQ(app.task->residentBytes, 102400u * 1024);
    // The three sizes add up to 84992 KiB, a figure of its own beside the 102400 KiB resident.
    EXPECT_EQ(app.task->footprintBytes, (81920u + 2048 + 1024) * 1024);
    EXPECT_EQ(app.task->threadCount, 4);

    EXPECT_EQ(byPid[1].uid, 0u);
    EXPECT_EQ(byPid[3100].uid, 1001u);
    EXPECT_FALSE(byPid[2230].task);  // truncated stat line: listed, figures unknown
    ASSERT_TRUE(byPid[2240].task);   // no Rss fields: resident from the stat line's page count
    // 512 pages times the page size of the machine running the test: 2097152 bytes with pages of
    // 4096. The footprint has no such fallback and stays absent.
    EXPECT_EQ(byPid[2240].task->residentBytes,
              512u * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(byPid[2240].task->footprintBytes, std::nullopt);

    EXPECT_EQ(source.executablePath(1402), QString("/opt/my app/bin/app x"));
    EXPECT_EQ(source.executablePath(2240), std::nullopt);
    EXPECT_EQ(source.executablePath(99999), std::nullopt);
}

// The entries are built by hand with just a pid and a uid; a process is own when its uid equals
// the 1000 given to the source. Disk usage has three outcomes: real figures for 1402, zeros for
// another user's process or one that shows no counters, and no value for a process that is gone.
TEST(LinuxProcessSourceTest, StorageAndSocketsOnlyForOwnProcesses) {
    LinuxProcessSource source(kDesktop, 1000);
    ProcessEntry own;
    own.pid = 1402;
    own.uid = 1000;
    ProcessEntry other;
    other.pid = 3100;
    other.uid = 1001;
    ProcessEntry gone;
    gone.pid = 99999;
    gone.uid = 1000;
    ProcessEntry noIo;  // listed, but shows no counters
    noIo.pid = 2240;
    noIo.uid = 1000;

    const auto io = source.diskUsage(own);
    ASSERT_TRUE(io);
    EXPECT_EQ(io->bytesRead, 4096000u);  // storage bytes, not rchar
    EXPECT_EQ(io->bytesWritten, 819200u);
    const auto otherIo = source.diskUsage(other);
    ASSERT_TRUE(otherIo);
    EXPECT_EQ(otherIo->bytesRead, 0u);
    const auto hidden = source.diskUsage(noIo);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->bytesRead, 0u);
    EXPECT_FALSE(source.diskUsage(gone));

    // Two "socket:[" links among a pipe, an anon inode, a device and a file named like a socket.
    EXPECT_EQ(source.countOpenSockets(own), 2);
    // Zero does not tell another user's process from one that is gone; diskUsage does make that
    // difference.
    EXPECT_EQ(source.countOpenSockets(other), 0);
    EXPECT_EQ(source.countOpenSockets(gone), 0);
}

TEST(LinuxProcessSourceTest, AMissingProcFolderGivesAnEmptyList) {
    LinuxProcessSource source(fixture("no-such-machine"), 1000);
    EXPECT_TRUE(source.listProcesses().empty());
    EXPECT_EQ(source.executablePath(1), std::nullopt);
    EXPECT_GE(source.processorCount(), 1);
}

TEST(LinuxProcessSourceTest, HostileTreeNeverBlocksNorOverflows) {
    QTemporaryDir dir;
    // Makes the parent folder first, as QFile does not. The file is closed when the lambda
    // returns, so its text is written out before a source reads it.
    const auto put = [&](const QString& rel, const QByteArray& text) {
        QDir().mkpath(QFileInfo(dir.filePath(rel)).absolutePath());
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    QFile stat(kDesktop + "/proc/1402/stat");
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    // A good stat file lets 1402 get as far as its status, which is the FIFO below.
    put("proc/1402/stat", stat.readAll());
    // A FIFO with no writer where the status should be: a blocking open would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("proc/1402/status")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("proc/1403")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("proc/1403/stat")).constData(), 0600), 0);
    // The largest int64_t, where adding one overflows; a range of 2^64 processors, whose count
    // wraps to 0 in 64 bits; and a reversed range, where 1 - 3 + 1 gives -1. The result must still
    // be at least 1.
    for (const QByteArray online : {"9223372036854775807", "0-18446744073709551615", "3-1"}) {
        put("sys/devices/system/cpu/online", online);
        LinuxProcessSource source(dir.path(), 1000);
        EXPECT_GE(source.processorCount(), 1) << online.constData();
        for (const ProcessEntry& e : source.listProcesses())
            EXPECT_NE(e.pid, 1403);
    }
}

TEST(SandboxAppId, CgroupLinesToIds) {
    struct Case {
        const char* text;
        std::optional<QString> id;
    };
    // A Flatpak id lies between the prefix and the last dash, so com.example.My-App-7 keeps its
    // inner dash, and a scope without an instance number gives nothing. A snap scope ends in a
    // UUID that has dashes itself and follows a dot or a dash, so the whole UUID has to go; the
    // snap and app names are then joined by an underscore. A path that does not start with a slash
    // is refused.
    const std::vector<Case> cases = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-flatpak-org.gnome.Calculator-81263.scope\n",
         "org.gnome.Calculator"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-flatpak-com.example.My-App-7.scope",
         "com.example.My-App"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "snap.firefox.firefox.2f1e5d6a-0f6b-4d5e-9c1a-3b2d8e7f6a5c.scope\n",
         "firefox_firefox"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "snap.code.code-url-handler-2f1e5d6a-0f6b-4d5e-9c1a-3b2d8e7f6a5c.scope\n",
         "code_code-url-handler"},
        // Nested below the scope: the last scope counts.
        {"0::/user.slice/app-flatpak-org.a.B-1.scope/inner.scope/child\n", std::nullopt},
        {"0::/user.slice/app-flatpak-org.a.B-1.scope/sub\n", "org.a.B"},
        // cgroup v1: the name=systemd line.
        {"12:cpuset:/\n11:memory:/user.slice\n"
         "1:name=systemd:/user.slice/user-1000.slice/app-flatpak-org.gimp.GIMP-4242.scope\n",
         "org.gimp.GIMP"},
        // Hybrid: the unified line stands.
        {"1:name=systemd:/user.slice/app-flatpak-org.old.App-1.scope\n"
         "0::/user.slice/app-flatpak-org.new.App-2.scope\n",
         "org.new.App"},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/system.slice/cups.service\n", std::nullopt},
        {"0::/user.slice/app-gnome-org.gnome.Terminal-3140.scope\n", std::nullopt},
        {"0::/app-flatpak-noinstance.scope\n", std::nullopt},
        {"0::/app-flatpak--12.scope\n", std::nullopt},
        {"0::/snap.scope\n", std::nullopt},
        {"0::/\n", std::nullopt},
        {"", std::nullopt},
        {"garbage without colons\n\n", std::nullopt},
        {"0::relative/app-flatpak-x.y-1.scope\n", std::nullopt},
        {"3:cpu:/app-flatpak-org.x.Y-1.scope\n", std::nullopt},  // not the systemd hierarchy
    };
    for (const auto& c : cases)
        EXPECT_EQ(velnor::platform::sandboxAppIDFromCgroup(c.text), c.id) << c.text;
}
