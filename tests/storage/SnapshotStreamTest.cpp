/*
 * Checks how snapshots and the end signal travel from a walk to its reader. The producer yields
 * into a continuation, and the reader's two handlers run later, when the reader's thread processes
 * its Qt events. The first three tests play both sides on one thread and call deliver() to choose
 * that moment; the last two have a real producer thread and run the event loop instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <thread>

#include "storage/SnapshotStream.h"
#include "storage/StorageTestSupport.h"

using namespace velnor::storage;
using namespace velnor::test;

namespace {

ScanSnapshot progress(qint64 examined) {
    ScanSnapshot s;
    s.examined = examined;
    return s;
}

ScanSnapshot complete(qint64 examined) {
    ScanSnapshot s;
    s.examined = examined;
    s.isComplete = true;
    return s;
}

struct Reader {
    std::vector<ScanSnapshot> got;
    int ends = 0;
    void attach(SnapshotStream& stream) {
        stream.read([this](ScanSnapshot s) { got.push_back(std::move(s)); }, [this] { ++ends; });
    }
    // Folds the kind of snapshot into the sign, so that one vector comparison checks order, number
    // and kind: progress 3 gives 3, complete 4 gives -4.
    std::vector<qint64> examined() const {
        std::vector<qint64> out;
        for (const ScanSnapshot& s : got)
            out.push_back(s.isComplete ? -s.examined : s.examined);
        return out;
    }
};

void deliver() {
    QCoreApplication::sendPostedEvents();
}

// Runs the event loop until `done` holds (the walk's thread cannot be stepped by hand).
bool waitFor(const std::function<bool()>& done) {
    // The deadline turns a stream that does not end into a failed assertion instead of a test run
    // that hangs.
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

}  // namespace

TEST(SnapshotStream, KeepsTheNewestProgressAndTheCompleteSnapshotApart) {
    SnapshotStream stream;
    Reader reader;
    reader.attach(stream);
    auto out = stream.continuation();

    out->yield(progress(1));
    out->yield(progress(2));
    deliver();
    EXPECT_EQ(reader.examined(), (std::vector<qint64>{2}));  // the unread 1 was replaced

    out->yield(progress(3));
    out->yield(complete(4));
    out->yield(progress(5));  // a straggler never replaces the complete snapshot
    out->finish();
    out->yield(progress(6));  // after the end: nothing
    deliver();
    // One delivery hands over both unread snapshots, progress before complete: 3 was not replaced
    // by 4, and 5 came too late to replace 3.
    EXPECT_EQ(reader.examined(), (std::vector<qint64>{2, 3, -4}));
    EXPECT_EQ(reader.ends, 1);
    EXPECT_TRUE(stream.hasEnded());
    deliver();
    EXPECT_EQ(reader.ends, 1);
}

TEST(SnapshotStream, AfterAStopNothingMoreArrives) {
    struct Case {
        const char* how;
        std::function<void(std::unique_ptr<SnapshotStream>&)> stop;
    };
    const Case cases[] = {
        {"stopped", [](std::unique_ptr<SnapshotStream>& s) { s->stop(); }},
        {"destroyed", [](std::unique_ptr<SnapshotStream>& s) { s.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto stream = std::make_unique<SnapshotStream>();
        Reader reader;
        reader.attach(*stream);
        auto out = stream->continuation();
        out->yield(progress(1));
        out->yield(complete(2));  // queued, not yet delivered
        EXPECT_FALSE(out->isCancelled());
        c.stop(stream);
        EXPECT_TRUE(out->isCancelled());  // the walk ends at its next entry
        // The continuation outlives the stream in the destroyed case, so late calls through it
        // must still be accepted and have no effect.
        out->yield(complete(3));
        out->finish();
        deliver();
        EXPECT_TRUE(reader.got.empty());
        EXPECT_EQ(reader.ends, 0);
    }
}

TEST(SnapshotStream, AHandlerMayStopOrDestroyTheStream) {
    auto stream = std::make_unique<SnapshotStream>();
    int calls = 0;
    stream->read(
        [&](ScanSnapshot) {
            ++calls;
            stream.reset();
        },
        [&] { ADD_FAILURE() << "ended after its destruction"; });
    // Taken before delivery because the handler empties the pointer. With 1, 2 and the end all
    // queued, the first call has to suppress the other two.
    auto out = stream->continuation();
    out->yield(progress(1));
    out->yield(complete(2));
    out->finish();
    deliver();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(out->isCancelled());
}

TEST(SnapshotStream, AWalkOnItsOwnThreadDeliversInOrderAndEndsLast) {
    SnapshotStream stream;
    Reader reader;
    reader.attach(stream);
    std::thread producer([out = stream.continuation()] {
        for (int i = 1; i <= 20000; ++i)
            out->yield(progress(i));
        out->yield(complete(20001));
        out->finish();
    });
    ASSERT_TRUE(waitFor([&] { return reader.ends == 1; }));
    producer.join();
    ASSERT_FALSE(reader.got.empty());
    // How many of the 20000 progress snapshots get through depends on timing, as unread ones are
    // replaced; just the rising order can be checked.
    for (size_t i = 1; i < reader.got.size(); ++i)
        EXPECT_LT(reader.got[i - 1].examined, reader.got[i].examined);
    EXPECT_TRUE(reader.got.back().isComplete);
    EXPECT_EQ(reader.got.back().examined, 20001);
}

TEST(SnapshotStream, TheHomeWalkRunsOnItsOwnThread) {
    Tree tree;
    tree.file("a/b", 6'000'000);
    tree.file(".cache/x/y", 7);
    auto priority = std::make_shared<FakeThreadPriority>();
    auto stream = startHomeWalk(options([&](WalkOptions& o) {
        o.home = tree.raw();
        o.priority = priority;
    }));
    Reader reader;
    reader.attach(*stream);
    ASSERT_TRUE(waitFor([&] { return reader.ends == 1; }));
    ASSERT_FALSE(reader.got.empty());
    const ScanSnapshot& done = reader.got.back();
    EXPECT_TRUE(done.isComplete);
    // The five entries are the folders a, .cache and .cache/x and the files a/b and .cache/x/y;
    // the sizes add up to 6,000,000 + 7.
    EXPECT_EQ(done.examined, 5);
    EXPECT_EQ(done.totalSize, 6'000'007);
    // The walk's own thread, not the reader's, stepped aside for the rest of the machine.
    EXPECT_EQ(priority->lowered.load(), 1);
    EXPECT_NE(priority->lastThread.load(), std::this_thread::get_id());

    // Without a usable home the stream ends with nothing.
    auto none = startHomeWalk(options([](WalkOptions& o) { o.home = "/"; }));
    Reader empty;
    empty.attach(*none);
    // The end must arrive even when nothing is walked, or a reader waiting for it would wait for
    // good.
    ASSERT_TRUE(waitFor([&] { return empty.ends == 1; }));
    EXPECT_TRUE(empty.got.empty());
}
