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

TEST(QuitSignals, TheEarlierHandlingComesBackWhenTheWatchEnds) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        const std::unique_ptr<QuitSignals> watch = watchQuitSignals();
        ASSERT_TRUE(watch);
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
    // Free again for the next watcher.
    EXPECT_TRUE(watchQuitSignals());
}
