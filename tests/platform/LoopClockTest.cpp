/*
 * Runs LoopClock on virtual time: one VirtualTime object fills both constructor arguments, and
 * each advance() lets due timers run at once. Callbacks count in `done`, so a wait that ends
 * early, twice or not at all changes the number. The last test samples the system's random source
 * instead.
 */
#include <gtest/gtest.h>

#include "platform/LoopClock.h"
#include "support/VirtualTime.h"

using velnor::platform::LoopClock;
using velnor::test::VirtualTime;
using namespace std::chrono_literals;

TEST(LoopClock, WaitsTheGivenTimeInSlices) {
    for (const auto wait : {4s, 300s, 360s}) {
        SCOPED_TRACE(wait.count());
        VirtualTime time;
        LoopClock clock(time, time);
        int done = 0;
        clock.wait(wait, [&] { ++done; });
        EXPECT_LE(time.nextDueIn(), 60'000);  // no timer longer than a slice
        // Stops 1 ms short, so the slices must add up to the whole wait: 300s takes at least five
        // of 60s or less.
        time.advance(wait - 1ms);
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(clock.isWaiting());
        time.advance(1ms);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(clock.isWaiting());
        time.advance(1h);
        EXPECT_EQ(done, 1);
    }
}

TEST(LoopClock, CancelEndsTheWaitAtOnce) {
    VirtualTime time;
    LoopClock clock(time, time);
    int done = 0;
    clock.wait(300s, [&] { ++done; });
    time.advance(100s);
    clock.cancel();
    EXPECT_FALSE(clock.isWaiting());
    EXPECT_EQ(time.pendingTasks(), 0u);
    time.advance(1h);
    EXPECT_EQ(done, 0);

    // A new wait replaces the one running.
    clock.wait(10s, [&] { done += 10; });
    // Had both callbacks run, done would be 30.
    clock.wait(20s, [&] { done += 20; });
    time.advance(30s);
    EXPECT_EQ(done, 20);
}

TEST(LoopClock, WaitAcrossASuspendEndsWithinASliceOfWaking) {
    VirtualTime time;
    LoopClock clock(time, time);
    int done = 0;
    clock.wait(300s, [&] { ++done; });
    time.advance(10s);
    time.suspend(2h);  // timers stood still meanwhile
    EXPECT_EQ(done, 0);
    // Timers have covered only 10s of the 300s, so one slice suffices only if the suspended time
    // counts.
    time.advance(LoopClock::kMaxSlice);
    EXPECT_EQ(done, 1);
}

TEST(RandomSource, SystemDrawStaysInTheClosedRange) {
    auto& random = velnor::platform::systemRandom();
    for (int i = 0; i < 1000; ++i) {
        const double v = random.uniform(1.0, 1.2);
        ASSERT_GE(v, 1.0);
        ASSERT_LE(v, 1.2);
    }
    EXPECT_EQ(random.uniform(1.5, 1.5), 1.5);
}
