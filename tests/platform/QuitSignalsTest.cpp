#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <thread>

#include "platform/QuitSignals.h"

using velnor::platform::QuitSignals;
using velnor::platform::watchQuitSignals;

TEST(QuitSignals, EachPoliteSignalReachesTheEventLoopInsteadOfEndingTheProcess) {
    const std::unique_ptr<QuitSignals> watch = watchQuitSignals();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watchQuitSignals());  // one at a time
    QSignalSpy requested(watch.get(), &QuitSignals::quitRequested);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        requested.clear();
        ASSERT_EQ(::raise(signal), 0);
        // Nothing happens inside the handler: the request waits for the event loop.
        EXPECT_EQ(requested.count(), 0);
        ASSERT_TRUE(requested.wait(5000));
        ASSERT_EQ(requested.count(), 1);
        EXPECT_EQ(requested.at(0).at(0).toInt(), signal);
    }
    // A signal that lands on another thread reaches the main thread all the same.
    requested.clear();
    std::thread other([] { ::pthread_kill(::pthread_self(), SIGTERM); });
    other.join();
    ASSERT_TRUE(requested.wait(5000));
    EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
}

// One that comes before any event loop runs (during start-up) is delivered when asked, at once
// and once: the loop finds nothing left of it. Nothing comes when none has.
TEST(QuitSignals, OneThatCameBeforeTheLoopIsDeliveredWhenAsked) {
    const std::unique_ptr<QuitSignals> watch = watchQuitSignals();
    ASSERT_TRUE(watch);
    QSignalSpy requested(watch.get(), &QuitSignals::quitRequested);
    watch->deliverWaiting();
    EXPECT_EQ(requested.count(), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    watch->deliverWaiting();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), SIGINT);
    QCoreApplication::processEvents();
    EXPECT_EQ(requested.count(), 1);
}

// Whether one has come is known the moment its handler has run, on whichever thread it landed,
// before any event loop has taken it; a new watch starts with none.
TEST(QuitSignals, ItsArrivalIsKnownAtOnceWhereverItLanded) {
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread);
        const std::unique_ptr<QuitSignals> watch = watchQuitSignals();
        ASSERT_TRUE(watch);
        EXPECT_FALSE(watch->hasArrived());
        if (otherThread)
            std::thread([] { ::pthread_kill(::pthread_self(), SIGTERM); }).join();
        else
            ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(watch->hasArrived());
        // Still waiting for the loop all the same.
        QSignalSpy requested(watch.get(), &QuitSignals::quitRequested);
        watch->deliverWaiting();
        EXPECT_EQ(requested.count(), 1);
        EXPECT_TRUE(watch->hasArrived());
    }
}

namespace {
extern "C" void earlierHandler(int) {}
}  // namespace

// A handler set before the watch comes back when it ends; a signal ignored before it (nohup's
// SIGHUP) stays ignored all along, while the others still reach the loop.
TEST(QuitSignals, EarlierHandlingComesBackAndIgnoredSignalsStayIgnored) {
    struct sigaction earlier {
    }, ignore{}, savedHup{}, savedInt{};
    earlier.sa_handler = earlierHandler;
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGINT, &earlier, &savedInt), 0);
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &savedHup), 0);
    {
        const std::unique_ptr<QuitSignals> watch = watchQuitSignals();
        ASSERT_TRUE(watch);
        struct sigaction during {};
        ::sigaction(SIGINT, nullptr, &during);
        EXPECT_NE(during.sa_handler, earlierHandler);
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);

        QSignalSpy requested(watch.get(), &QuitSignals::quitRequested);
        // A signal raised on this thread is handled before raise() returns: an ignored one
        // leaves nothing for the loop, the next one is the only request.
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(requested.wait(5000));
        ASSERT_EQ(requested.count(), 1);
        EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
    }
    struct sigaction after {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, earlierHandler);
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGINT, &savedInt, nullptr);
    ::sigaction(SIGHUP, &savedHup, nullptr);
    // Free again for the next watcher.
    EXPECT_TRUE(watchQuitSignals());
}
