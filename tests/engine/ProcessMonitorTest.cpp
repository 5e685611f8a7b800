#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/ProcessMonitor.h"
#include "platform/linux/LinuxProcessSource.h"
#include "support/FakeProcessSource.h"
#include "support/Fixtures.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using velnor::engine::ProcessKind;
using velnor::engine::ProcessMonitor;
using velnor::engine::ProcessRecord;
using velnor::engine::ProcessTable;
using velnor::test::FakeProcessSource;
using velnor::test::fixture;
using velnor::test::VirtualTime;

namespace {

// A monitor over a scriptable process list, on virtual time.
struct Rig {
    VirtualTime time;
    FakeProcessSource* fake = nullptr;
    std::unique_ptr<ProcessMonitor> monitor;

    Rig() {
        auto source = std::make_unique<FakeProcessSource>();
        fake = source.get();
        monitor = std::make_unique<ProcessMonitor>(QString(), time, std::move(source));
    }
    std::vector<ProcessRecord> sample() { return monitor->sample().records; }
    void setCpu(int32_t pid, double seconds) {
        fake->find(pid)->entry.task->cpuNanos = static_cast<uint64_t>(seconds * 1e9);
    }
    void setDisk(int32_t pid, uint64_t read, uint64_t written) {
        fake->find(pid)->disk = velnor::platform::ProcessDiskUsage{read, written};
    }
};

const ProcessRecord* byPid(const std::vector<ProcessRecord>& list, int32_t pid) {
    for (const auto& r : list)
        if (r.pid == pid)
            return &r;
    return nullptr;
}

std::vector<int32_t> pids(const std::vector<ProcessRecord>& list) {
    std::vector<int32_t> out;
    for (const auto& r : list)
        out.push_back(r.pid);
    return out;
}

// A shell running `script`, whose standard input the test holds: closing it ends a `read`.
class ShellChild {
public:
    explicit ShellChild(const char* script, const char* argument = nullptr) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[0], STDIN_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl("/bin/sh", "sh", "-c", script, script, argument, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        input_ = fds[1];
    }
    ~ShellChild() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ShellChild(const ShellChild&) = delete;
    ShellChild& operator=(const ShellChild&) = delete;

    int32_t pid() const { return int32_t(pid_); }
    void closeInput() {
        if (input_ >= 0)
            ::close(std::exchange(input_, -1));
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// The program a command name runs, as the kernel names it (links resolved).
QString programPath(const QString& command) {
    return QFileInfo(QStandardPaths::findExecutable(command)).canonicalFilePath();
}

// Samples the live process table until `done` holds for the row of `pid`, for at most thirty
// seconds; every pass must list the pid at most once. The last row seen, if any.
std::optional<ProcessRecord> sampleUntil(ProcessMonitor& monitor, int32_t pid,
                                         const std::function<bool(const ProcessRecord&)>& done) {
    std::optional<ProcessRecord> row;
    const QDeadlineTimer deadline(30s);
    while (!deadline.hasExpired()) {
        const auto records = monitor.sample().records;
        const auto rows = std::count_if(records.begin(), records.end(),
                                        [pid](const ProcessRecord& r) { return r.pid == pid; });
        EXPECT_LE(rows, 1);
        if (const ProcessRecord* r = byPid(records, pid)) {
            row = *r;
            if (done(*r))
                break;
        }
    }
    return row;
}

}  // namespace

TEST(ProcessMonitorTest, FirstCallHasNoRatesAndKeepsTheKernelOrder) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(30, "c", 5, 3000),
                           FakeProcessSource::make(10, "a", 9, 1000),
                           FakeProcessSource::make(20, "b", 1, 2000)};
    rig.fake->find(10)->entry.task->footprintBytes = 777;
    rig.fake->find(10)->sockets = 4;
    rig.setDisk(10, 500, 600);

    const auto list = rig.sample();
    EXPECT_EQ(pids(list), (std::vector<int32_t>{30, 10, 20}));
    for (const auto& r : list) {
        EXPECT_EQ(r.cpuPercent, 0);
        EXPECT_EQ(r.diskBytesReadPerSec, 0);
        EXPECT_EQ(r.openSockets, 0);
        EXPECT_EQ(r.physFootprintBytes, r.memoryBytes);
        EXPECT_EQ(r.totalDiskBytesRead, 0u);
        EXPECT_EQ(r.totalDiskBytesWritten, 0u);
    }
    const ProcessRecord* a = byPid(list, 10);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(a->executablePath, QString("/usr/bin/a"));
    EXPECT_DOUBLE_EQ(a->cpuTimeSeconds, 9.0);
    EXPECT_EQ(a->memoryBytes, 1000u);
    EXPECT_EQ(a->threadCount, 1);
    EXPECT_TRUE(a->ownedByCurrentUser);
#if defined(__x86_64__)
    EXPECT_EQ(a->kind, ProcessKind::intel);
#endif
}

TEST(ProcessMonitorTest, ShareIsAFractionOfTheWholeMachineSortedBusiestFirst) {
    Rig rig;  // four processors
    rig.fake->processes = {
        FakeProcessSource::make(1, "idle", 10),      FakeProcessSource::make(2, "one-core", 10),
        FakeProcessSource::make(3, "all-cores", 10), FakeProcessSource::make(4, "tied-a", 10),
        FakeProcessSource::make(5, "went-back", 10), FakeProcessSource::make(6, "tied-b", 10),
    };
    rig.fake->find(3)->entry.task->threadCount = 4;  // one thread per processor
    rig.sample();
    rig.time.advance(2s);
    struct Case {
        int32_t pid;
        double cpuSeconds;
        double share;
    } cases[] = {
        {1, 10, 0},                    // no processor time used
        {2, 11, 0.125},                // 1 s over 2 s on 4 processors
        {3, 18, 1.0},                  // every processor the whole time
        {4, 10.5, 0.0625}, {5, 4, 0},  // a counter that stepped back counts as no use
        {6, 10.5, 0.0625},
    };
    for (const auto& c : cases)
        rig.setCpu(c.pid, c.cpuSeconds);
    const auto list = rig.sample();
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(byPid(list, c.pid)->cpuPercent, c.share) << c.pid;
    // Equal shares keep the kernel's order.
    EXPECT_EQ(pids(list), (std::vector<int32_t>{3, 2, 4, 6, 1, 5}));
}

// Shares are divided by the count read with the listing, and the table carries that count, so a
// reader multiplying back uses the same one even when processors went offline in between. The
// first table's shares cover no interval, and it says so; the next one's do.
TEST(ProcessMonitorTest, TheTableCarriesTheCountItsSharesWereDividedBy) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(1, "busy", 10)};
    const ProcessTable first = rig.monitor->sample();
    EXPECT_EQ(first.processorCount, 4);
    EXPECT_FALSE(first.coversInterval);
    rig.fake->processors = 2;
    rig.time.advance(1s);
    rig.setCpu(1, 11);
    const ProcessTable table = rig.monitor->sample();
    EXPECT_TRUE(table.coversInterval);
    EXPECT_EQ(table.processorCount, 2);
    ASSERT_EQ(table.records.size(), 1u);
    EXPECT_DOUBLE_EQ(table.records[0].cpuPercent, 0.5);
    EXPECT_DOUBLE_EQ(table.records[0].cpuPercent * table.processorCount, 1.0);  // one processor

    rig.fake->processes.clear();
    EXPECT_EQ(rig.monitor->sample(), ProcessTable{});  // nothing listed: the empty table
}

TEST(ProcessMonitorTest, EqualSharesKeepTheKernelOrderInALongList) {
    Rig rig;
    // Forty processes in three groups of equal use, listed in a scrambled pid order.
    for (int i = 0; i < 40; ++i)
        rig.fake->processes.push_back(FakeProcessSource::make((i * 17) % 40 + 100, "p", 10));
    rig.sample();
    rig.time.advance(1s);
    for (auto& p : rig.fake->processes)
        p.entry.task->cpuNanos += (p.entry.pid % 3) * 500'000'000;

    std::vector<int32_t> expected;
    for (int group : {2, 1, 0})
        for (const auto& p : rig.fake->processes)
            if (p.entry.pid % 3 == group)
                expected.push_back(p.entry.pid);
    EXPECT_EQ(pids(rig.sample()), expected);
}

TEST(ProcessMonitorTest, CostlyReadsFollowTheCallCounter) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(7, "svc", 1, 100)};
    auto& p = *rig.fake->find(7);
    p.entry.task->footprintBytes = 150;
    p.sockets = 3;
    p.sandboxAppID = QStringLiteral("org.example.Svc");

    std::vector<int> usageReads, socketCounts;
    std::vector<int64_t> sockets;
    std::vector<uint64_t> footprints;
    for (int call = 1; call <= 8; ++call) {
        if (call == 5) {
            p.sockets = 9;  // seen at the next fourth call only
            p.entry.task->footprintBytes = 250;
        }
        const auto list = rig.sample();
        usageReads.push_back(rig.fake->diskReads[7]);
        socketCounts.push_back(rig.fake->socketCounts[7]);
        sockets.push_back(list[0].openSockets);
        footprints.push_back(list[0].physFootprintBytes);
        rig.time.advance(3s);
    }
    EXPECT_EQ(usageReads, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4}));
    EXPECT_EQ(socketCounts, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(sockets, (std::vector<int64_t>{0, 0, 0, 3, 3, 3, 3, 9}));
    EXPECT_EQ(footprints, (std::vector<uint64_t>{100, 150, 150, 150, 150, 250, 250, 250}));
    EXPECT_EQ(rig.fake->pathReads[7], 1);    // the path is read once per process
    EXPECT_EQ(rig.fake->cgroupReads[7], 1);  // so is the control group
    EXPECT_EQ(rig.sample()[0].sandboxAppID, QStringLiteral("org.example.Svc"));
}

TEST(ProcessMonitorTest, DiskRatesHoldBetweenReadingsAndSpanTheTimeSinceTheLastOne) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(5, "db", 1)};
    struct Step {
        std::chrono::milliseconds after;  // since the previous call
        uint64_t read, written;           // counters the process shows at this call
        bool readFails;
        double readRate, writeRate;
        uint64_t totalRead;
    } steps[] = {
        {0s, 100, 0, false, 0, 0, 0},                  // 1: no usage reading
        {3s, 1'000, 500, false, 0, 0, 1'000},          // 2: first reading, nothing to compare with
        {3s, 5'000, 900, false, 0, 0, 1'000},          // 3: odd call, the reading stands
        {1s, 7'000, 2'500, false, 1'500, 500, 7'000},  // 4: 6,000 bytes over 4 s since call 2
        {3s, 9'000, 2'500, false, 1'500, 500, 7'000},  // 5: odd call keeps the rates
        {2s, 9'000, 2'500, true, 1'500, 500, 7'000},   // 6: failed reading keeps everything
        {3s, 9'000, 2'500, false, 1'500, 500, 7'000},  // 7: odd
        {2s, 17'000, 2'500, false, 1'000, 0, 17'000},  // 8: 10,000 bytes over 10 s since call 4
    };
    int call = 0;
    for (const auto& s : steps) {
        ++call;
        rig.time.advance(s.after);
        rig.setCpu(5, call);  // busy, so a processor baseline exists throughout
        if (s.readFails)
            rig.fake->find(5)->disk.reset();
        else
            rig.setDisk(5, s.read, s.written);
        const auto list = rig.sample();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_DOUBLE_EQ(list[0].diskBytesReadPerSec, s.readRate) << "call " << call;
        EXPECT_DOUBLE_EQ(list[0].diskBytesWrittenPerSec, s.writeRate) << "call " << call;
        EXPECT_EQ(list[0].totalDiskBytesRead, s.totalRead) << "call " << call;
    }
}

TEST(ProcessMonitorTest, AReusedPidStartsANewBaseline) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(40, "old", 500, 0, 1000, /*startTime=*/100)};
    auto& p = *rig.fake->find(40);
    p.sockets = 6;
    for (int call = 1; call <= 4; ++call) {
        rig.setDisk(40, 1000u * call, 0);
        rig.sample();
        rig.time.advance(3s);
    }

    // A new process under the same pid, whose processor time and counters are unrelated to the old
    // one's: its higher time must not turn into a share, nor its counters into a rate.
    p = FakeProcessSource::make(40, "new", 900, 0, 1000, /*startTime=*/9000);
    p.path = QStringLiteral("/usr/bin/new");
    p.sockets = 6;
    p.disk = velnor::platform::ProcessDiskUsage{100'000, 0};
    auto list = rig.sample();  // call 5
    EXPECT_EQ(list[0].cpuPercent, 0);
    EXPECT_EQ(list[0].startTime, 9000u);  // the record names the new process
    EXPECT_EQ(list[0].name, "new");
    EXPECT_EQ(list[0].executablePath, QString("/usr/bin/new"));
    EXPECT_EQ(rig.fake->pathReads[40], 2);
    EXPECT_EQ(list[0].openSockets, 0);  // counted again at the next fourth call
    rig.time.advance(3s);
    list = rig.sample();  // call 6: the new process's first usage reading
    EXPECT_EQ(list[0].diskBytesReadPerSec, 0);
    EXPECT_EQ(list[0].totalDiskBytesRead, 100'000u);

    // Once both readings belong to the new process, its share counts.
    rig.time.advance(2s);
    rig.setCpu(40, 901);
    EXPECT_DOUBLE_EQ(rig.sample()[0].cpuPercent, 1.0 / 2 / 4);
}

TEST(ProcessMonitorTest, CachesKeepOnlyListedProcesses) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(1, "stays", 1),
                           FakeProcessSource::make(2, "leaves", 1)};
    rig.fake->find(2)->sockets = 5;
    for (int call = 1; call <= 4; ++call) {
        rig.setDisk(2, 100u * call, 0);
        rig.sample();
        rig.time.advance(1s);
    }
    const auto leaving = *rig.fake->find(2);
    rig.fake->processes.pop_back();
    EXPECT_EQ(rig.sample().size(), 1u);  // call 5
    rig.time.advance(1s);

    // Back with the same start time: nothing of the old entry survived.
    rig.fake->processes.push_back(leaving);
    rig.setCpu(2, 50);
    const auto list = rig.sample();  // call 6
    const ProcessRecord* back = byPid(list, 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rig.fake->pathReads[2], 2);
    EXPECT_EQ(back->cpuPercent, 0);
    EXPECT_EQ(back->openSockets, 0);
    EXPECT_EQ(back->diskBytesReadPerSec, 0);
}

TEST(ProcessMonitorTest, AnEmptyListChangesNothingButTheCounter) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(1, "p", 10)};
    rig.sample();  // call 1
    const auto saved = rig.fake->processes;
    rig.fake->processes.clear();
    rig.time.advance(1s);
    EXPECT_TRUE(rig.sample().empty());  // call 2
    rig.fake->processes = saved;
    rig.time.advance(1s);
    rig.setCpu(1, 12);
    const auto list = rig.sample();  // call 3: compares with call 1, two seconds before
    EXPECT_DOUBLE_EQ(list[0].cpuPercent, 2.0 / 2 / 4);
    EXPECT_EQ(rig.fake->pathReads[1], 1);
    EXPECT_EQ(rig.fake->diskReads[1], 0);  // call 3 is odd
    rig.sample();
    EXPECT_EQ(rig.fake->diskReads[1], 1);
}

TEST(ProcessMonitorTest, UnreadableFiguresGiveZerosNotSpikes) {
    Rig rig;
    auto blind = FakeProcessSource::make(8, "", 0, 0, 0);
    blind.entry.task.reset();
    blind.path.reset();
    rig.fake->processes = {FakeProcessSource::make(9, "busy", 100), blind};
    for (int call = 1; call <= 4; ++call) {
        rig.sample();
        rig.time.advance(1s);
    }
    const auto list = rig.sample();
    const ProcessRecord* r = byPid(list, 8);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "pid 8");
    EXPECT_EQ(r->executablePath, std::nullopt);
    EXPECT_EQ(r->memoryBytes, 0u);
    EXPECT_EQ(r->cpuTimeSeconds, 0);
    EXPECT_EQ(r->threadCount, 0);
    EXPECT_FALSE(r->ownedByCurrentUser);
    EXPECT_EQ(rig.fake->diskReads[8], 0);
    EXPECT_EQ(rig.fake->socketCounts[8], 0);
    EXPECT_EQ(rig.fake->pathReads[8], 1);

    // When its figures become readable, the first reading is a baseline, not 100 s of use.
    velnor::platform::ProcessTaskInfo task;
    task.cpuNanos = 100'000'000'000;
    rig.fake->find(8)->entry.task = task;
    rig.time.advance(1s);
    EXPECT_EQ(byPid(rig.sample(), 8)->cpuPercent, 0);

    // Two calls at the same instant give no share rather than a division by zero.
    rig.setCpu(9, 200);
    for (const auto& rec : rig.sample()) {
        EXPECT_TRUE(std::isfinite(rec.cpuPercent));
        EXPECT_EQ(rec.cpuPercent, 0);
    }
}

// The captured tree holds an init of root, a kernel thread, a name with ") (", a process that
// exited before its status was read, a truncated stat line, a status without the Rss fields,
// and a process of another user.
TEST(ProcessMonitorTest, ReadsACapturedProcTree) {
    VirtualTime time;
    const QString root = fixture("desktop");
    ProcessMonitor monitor(root, time,
                           std::make_unique<velnor::platform::LinuxProcessSource>(root, 1000));
    std::vector<ProcessRecord> list;
    for (int call = 1; call <= 4; ++call) {
        list = monitor.sample().records;
        time.advance(3s);
    }
    std::vector<int32_t> listed = pids(list);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<int32_t>{1, 1402, 2210, 2230, 2240, 3100}));

    const ProcessRecord* app = byPid(list, 1402);
    EXPECT_EQ(app->name, "my) (app x");
    EXPECT_EQ(app->executablePath, QString("/opt/my app/bin/app x"));
    EXPECT_DOUBLE_EQ(app->cpuTimeSeconds, 3.0);
    EXPECT_EQ(app->threadCount, 4);
    EXPECT_EQ(app->memoryBytes, 102400u * 1024);
    EXPECT_EQ(app->physFootprintBytes, (81920u + 2048 + 1024) * 1024);
    EXPECT_EQ(app->openSockets, 2);
    EXPECT_EQ(app->totalDiskBytesRead, 4096000u);
    EXPECT_EQ(app->totalDiskBytesWritten, 819200u);
    EXPECT_TRUE(app->ownedByCurrentUser);
    EXPECT_EQ(app->startTime, 51234u);  // stat field 22, raw ticks
    EXPECT_EQ(app->ownerUid, 1000u);

    const ProcessRecord* other = byPid(list, 3100);
    EXPECT_FALSE(other->ownedByCurrentUser);
    EXPECT_EQ(other->ownerUid, 1001u);
    EXPECT_EQ(other->totalDiskBytesRead, 0u);
    EXPECT_EQ(other->openSockets, 0);
    EXPECT_EQ(other->memoryBytes, 32768u * 1024);
    EXPECT_EQ(other->physFootprintBytes, (16384u + 8192) * 1024);

    const ProcessRecord* truncated = byPid(list, 2230);
    EXPECT_EQ(truncated->name, "python3");
    EXPECT_EQ(truncated->memoryBytes, 0u);
    EXPECT_EQ(truncated->executablePath, QString("/usr/bin/python3.11"));

    const ProcessRecord* noRss = byPid(list, 2240);
    EXPECT_EQ(noRss->executablePath, std::nullopt);
    EXPECT_EQ(noRss->threadCount, 3);
    EXPECT_EQ(noRss->physFootprintBytes, noRss->memoryBytes);
    EXPECT_DOUBLE_EQ(noRss->cpuTimeSeconds, 1.0);
}

// A process that runs another program keeps its pid and start time; its name comes with every
// listing, and its path is read again when the name or the place of its code changed.
TEST(ProcessMonitorTest, ThePathIsReadAgainWhenTheProcessRunsAnotherProgram) {
    Rig rig;
    rig.fake->processes = {FakeProcessSource::make(12, "bash", 1)};
    auto& p = *rig.fake->find(12);
    p.entry.codeStart = 0x1000;
    p.entry.codeEnd = 0x2000;
    p.path = QStringLiteral("/usr/bin/bash");
    rig.sample();
    struct Step {
        const char* what;
        QString name, path;
        uint64_t codeStart, codeEnd;
        int pathReads;  // in all, after this call
        std::optional<QString> shown;
    } steps[] = {
        {"nothing changed", "bash", "/usr/bin/bash", 0x1000, 0x2000, 1, "/usr/bin/bash"},
        {"exec of tail", "tail", "/usr/bin/tail", 0x5000, 0x6000, 2, "/usr/bin/tail"},
        {"still tail", "tail", "/usr/bin/tail", 0x5000, 0x6000, 2, "/usr/bin/tail"},
        {"same name, another build", "tail", "/opt/bin/tail", 0x7000, 0x9000, 3, "/opt/bin/tail"},
        {"same name and code, path moved", "tail", "/srv/tail", 0x7000, 0x9000, 3, "/opt/bin/tail"},
        {"exec whose path cannot be read", "secret", "", 0x7000, 0x9000, 4, std::nullopt},
        {"back to a readable one", "bash", "/usr/bin/bash", 0x1000, 0x2000, 5, "/usr/bin/bash"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        p.entry.name = step.name;
        p.entry.codeStart = step.codeStart;
        p.entry.codeEnd = step.codeEnd;
        p.path = step.path.isEmpty() ? std::nullopt : std::optional<QString>(step.path);
        rig.time.advance(1s);
        const auto list = rig.sample();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, step.name);
        EXPECT_EQ(list[0].executablePath, step.shown);
        EXPECT_EQ(rig.fake->pathReads[12], step.pathReads);
        EXPECT_EQ(rig.fake->cgroupReads[12], 1);  // the sandbox stays with the process
    }
}

TEST(ProcessMonitorTest, AChildThatExecsShowsItsNewProgram) {
    VirtualTime time;
    ProcessMonitor monitor(QStringLiteral("/"), time);
    ShellChild child("read line; exec sleep 30");
    ASSERT_GT(child.pid(), 0);
    const QString sh = programPath(QStringLiteral("sh"));
    const QString sleep = programPath(QStringLiteral("sleep"));
    ASSERT_NE(sh, sleep);

    const auto before = sampleUntil(monitor, child.pid(),
                                    [&](const ProcessRecord& r) { return r.executablePath == sh; });
    ASSERT_TRUE(before);
    ASSERT_EQ(before->executablePath, sh);

    child.closeInput();  // the shell's read ends and it runs sleep in its place
    const auto after = sampleUntil(monitor, child.pid(), [](const ProcessRecord& r) {
        return r.name == QStringLiteral("sleep");
    });
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, QStringLiteral("sleep"));
    EXPECT_EQ(after->executablePath, sleep);  // on the very pass that shows the new name
    EXPECT_EQ(after->startTime, before->startTime);
}

// A process that runs one program after another as fast as it can: every pass lists it
// once, and the pass that first sees its last program shows that program's path.
TEST(ProcessMonitorTest, AChildExecingOverAndOverEndsOnItsLastProgram) {
    VirtualTime time;
    ProcessMonitor monitor(QStringLiteral("/"), time);
    ShellChild child(
        "if [ \"$1\" -gt 0 ]; then exec env sh -c \"$0\" \"$0\" $(($1 - 1)); fi; exec sleep 30",
        "40");
    ASSERT_GT(child.pid(), 0);
    int passes = 0;
    const auto last = sampleUntil(monitor, child.pid(), [&passes](const ProcessRecord& r) {
        ++passes;
        return r.name == QStringLiteral("sleep");
    });
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, QStringLiteral("sleep"));
    EXPECT_EQ(last->executablePath, programPath(QStringLiteral("sleep")));
    EXPECT_GT(passes, 1);
}

// A share above the process's own threads, or above the whole machine, is the few microseconds
// between reading the kernel's time and the clock: it is cut there, and nothing below moves.
TEST(ProcessMonitorTest, ASharePastItsThreadsIsCutAtTheirFullUse) {
    Rig rig;  // four processors
    struct Case {
        int64_t threads;
        double cpuSeconds;  // used over one second
        double share;
    } cases[] = {
        {1, 1.001, 0.25},  // one thread read as 100.1 %
        {1, 0.999, 0.999 / 4}, {2, 1.5, 0.375},
        {2, 2.002, 0.5},       {0, 1.2, 0.25},   // an unread thread count counts as one
        {8, 3.0, 0.75},        {8, 4.004, 1.0},  // never more than the whole machine
    };
    int32_t pid = 1;
    for (const auto& c : cases) {
        rig.fake->processes.push_back(FakeProcessSource::make(pid, "p", 10));
        rig.fake->find(pid)->entry.task->threadCount = c.threads;
        ++pid;
    }
    rig.sample();
    rig.time.advance(1s);
    pid = 1;
    for (const auto& c : cases)
        rig.setCpu(pid++, 10 + c.cpuSeconds);
    const auto list = rig.sample();
    pid = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(pid);
        EXPECT_NEAR(byPid(list, pid++)->cpuPercent, c.share, 1e-9);
    }
}
