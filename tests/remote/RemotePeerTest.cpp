/*
 * Runs real child processes through RemotePeerProcess: two peers on one shared folder with
 * separate config directories, then a shell in place of a peer to test the line reader. Each wait
 * consumes the lines it reads, matching or not, so waits on one process must follow the order of
 * its output.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "remote/RemotePeerProcess.h"

using namespace std::chrono_literals;
using velnor::test::RemotePeerProcess;

namespace {

// Two peer processes on one folder, in real time: each lists the other and polls its figures;
// the one that signs out leaves the other's list. Bounded by one 30 s deadline.
TEST(RemotePeers, TwoProcessesOnOneFolderListAndPollEachOther) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDeadlineTimer deadline(30s);

    // The values fill Options in declared order. Both figures, 0.25 and 0.75, are exact in binary,
    // so polled() can compare with ==.
    RemotePeerProcess a({folder, dir.filePath("a"), "PEER-A", "Peer A", "Test Model", "cpu=0.25"});
    ASSERT_TRUE(a.started());
    // B joins once A has made the account.
    ASSERT_TRUE(a.waitFor(RemotePeerProcess::event("signed-in"), deadline)) << a.transcript();
    RemotePeerProcess b({folder, dir.filePath("b"), "PEER-B", "Peer B", "Test Model", "cpu=0.75"});
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(b.waitFor(RemotePeerProcess::event("signed-in"), deadline)) << b.transcript();

    EXPECT_TRUE(a.waitFor(RemotePeerProcess::lists("PEER-B", true), deadline)) << a.transcript();
    EXPECT_TRUE(b.waitFor(RemotePeerProcess::lists("PEER-A", true), deadline)) << b.transcript();
    EXPECT_TRUE(a.waitFor(RemotePeerProcess::polled("PEER-B", 0.75), deadline)) << a.transcript();
    EXPECT_TRUE(b.waitFor(RemotePeerProcess::polled("PEER-A", 0.25), deadline)) << b.transcript();

    // Earlier lines are already consumed, so an old list without A cannot satisfy the next wait.
    a.send("sign-out");
    EXPECT_TRUE(b.waitFor(RemotePeerProcess::lists("PEER-A", false), deadline)) << b.transcript();

    // An exit code has meaning only after the process finishes, which end() waits for.
    a.end();
    b.end();
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
}

TEST(RemotePeers, ALineThatIsNotJsonFailsWithThatLineAtOnce) {
    RemotePeerProcess::Options o;
    o.id = "SHELL";
    o.program = "/bin/sh";
    // The first line is valid but does not match, so the reader must go on. The sleep keeps the
    // process running, so the wait cannot end because it exited.
    o.arguments = {"-c",
                   "echo '{\"event\":\"devices\",\"devices\":[]}'; echo 'half {'; exec sleep 30"};
    RemotePeerProcess p(o);
    ASSERT_TRUE(p.started());
    QElapsedTimer took;
    took.start();
    EXPECT_NONFATAL_FAILURE(
        EXPECT_FALSE(p.waitFor(RemotePeerProcess::event("signed-in"), QDeadlineTimer(20s))),
        "printed a line that is not JSON: half {");
    // Well below the 20 s deadline, so the bad line ended the wait, not a timeout.
    EXPECT_LT(took.elapsed(), 10'000);
}

}  // namespace
