#include <gtest/gtest.h>

#include <memory>

#include "engine/SystemMonitor.h"
#include "features/insights/model/InsightRefreshLoop.h"
#include "insights/IntelligenceService.h"
#include "support/FakeLanguageModel.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using velnor::screens::InsightRefreshLoop;
using velnor::test::FakeLanguageModel;
using velnor::test::StaticSamplers;
using velnor::test::VirtualTime;
using Reply = FakeLanguageModel::Reply;

namespace {

// A hub on fixed figures and an engine whose model answers at once, fails or hangs as scripted.
struct Loop : ::testing::Test {
    // The hub samples on its own clock, so the loop's timers are the only ones on `time`.
    VirtualTime hubTime;
    VirtualTime time;
    StaticSamplers samplers;
    FakeLanguageModel model;
    std::unique_ptr<engine::SystemMonitor> hub;
    std::unique_ptr<insights::IntelligenceService> service;

    void SetUp() override {
        samplers.processes = {StaticSamplers::process(10, "busy", 0.5, 100),
                              StaticSamplers::process(11, "big", 0.2, 900),
                              StaticSamplers::process(12, "idle", 0.0, 50)};
        hub = std::make_unique<engine::SystemMonitor>(samplers.make(), hubTime, hubTime, hubTime);
        hub->requestProcessData();
        hub->start();
        hubTime.advance(0ms);
        service = std::make_unique<insights::IntelligenceService>(nullptr, model, time, time);
        model.defaultReply = Reply::hang();
    }
    // The engine on the fixed rules: every request answers at once.
    void rulesOnly() {
        model.modelAvailability = {false, QStringLiteral("none")};
        service->checkAvailability();
    }
    void modelAvailable() { service->checkAvailability(); }
    QDateTime insightTime() const { return service->latestInsight()->generatedAt; }
};

TEST_F(Loop, AnswersAtOnceThenChecksEverySixtySeconds) {
    rulesOnly();
    InsightRefreshLoop loop(*hub, *service, time, time);
    loop.start();
    ASSERT_TRUE(service->latestInsight());  // the first check runs as soon as it starts
    const QDateTime first = insightTime();

    // 240 s old at a check is not stale; the check 60 s after that asks again.
    for (int i = 0; i < 4; ++i)
        time.advance(60s);
    EXPECT_EQ(insightTime(), first);
    time.advance(60s);
    EXPECT_EQ(insightTime(), first.addSecs(300));
}

TEST_F(Loop, SnapshotNamesTheBusiestAndLargestProcesses) {
    modelAvailable();
    InsightRefreshLoop loop(*hub, *service, time, time);
    loop.start();
    ASSERT_EQ(model.requests.size(), 1u);
    const auto snapshot = insights::StatsSnapshot::from(*hub);
    EXPECT_EQ(snapshot.topCPUProcesses, QStringList({"busy", "big", "idle"}));
    EXPECT_EQ(snapshot.topMemoryProcesses, QStringList({"big", "busy", "idle"}));
    EXPECT_EQ(model.requests[0]->prompt, insights::IntelligenceService::insightPrompt(snapshot));
}

TEST_F(Loop, SlowEngineDelaysTheNextCheckUntilItFinishes) {
    modelAvailable();
    InsightRefreshLoop loop(*hub, *service, time, time);
    loop.start();
    ASSERT_TRUE(service->isThinking());
    time.advance(50s);
    model.answer(0, std::nullopt);  // fails: the rules answer now
    ASSERT_TRUE(service->latestInsight());
    const QDateTime answered = insightTime();
    EXPECT_EQ(answered, time.now());
    // The next check is 60 s after the request finished, not after it started.
    EXPECT_EQ(time.nextDueIn(), 60'000);
    time.advance(60s);
    EXPECT_EQ(model.requests.size(), 1u);  // fresh enough: no request
}

TEST_F(Loop, BusyEngineCountsAsThePass) {
    modelAvailable();
    service->refresh(insights::StatsSnapshot::from(*hub));  // someone else's request hangs
    ASSERT_TRUE(service->isThinking());
    InsightRefreshLoop loop(*hub, *service, time, time);
    loop.start();
    EXPECT_EQ(model.requests.size(), 1u);  // dropped by the engine
    EXPECT_EQ(time.nextDueIn(), 60'000);   // the loop goes on
}

TEST_F(Loop, StopMidRequestNeverRestarts) {
    modelAvailable();
    auto loop = std::make_unique<InsightRefreshLoop>(*hub, *service, time, time);
    loop->start();
    loop->stop();
    model.answer(0, std::nullopt);
    EXPECT_TRUE(service->latestInsight());  // the engine finishes the request
    EXPECT_FALSE(loop->isRunning());
    time.advance(600s);
    EXPECT_EQ(model.requests.size(), 1u);

    // Started again: an immediate check (the insight is old by now).
    loop->start();
    EXPECT_EQ(model.requests.size(), 2u);
    // Destroyed mid-request: the completion finds nothing.
    loop.reset();
    model.answer(1, std::nullopt);
    time.advance(600s);
    EXPECT_EQ(model.requests.size(), 2u);
}

// The age since publishing on the continuous clock decides: none yet asks, exactly 240 s does not,
// 240.5 s does.
TEST(LoopStaleRule, AgeOnTheContinuousClock) {
    using Age = std::optional<std::chrono::nanoseconds>;
    EXPECT_TRUE(InsightRefreshLoop::needsInsight(std::nullopt));
    EXPECT_FALSE(InsightRefreshLoop::needsInsight(Age(0s)));
    EXPECT_FALSE(InsightRefreshLoop::needsInsight(Age(10s)));
    EXPECT_FALSE(InsightRefreshLoop::needsInsight(Age(240s)));
    EXPECT_TRUE(InsightRefreshLoop::needsInsight(Age(240'500ms)));
}

// A wall clock set back or forward changes neither when the next insight is asked for (still at
// the check after 240 s) nor the wall dates the insights carry.
TEST_F(Loop, ANewInsightComesAfterTheSameRealTimeWhenTheWallClockIsSet) {
    for (const auto step : {-1h, 1h}) {
        SCOPED_TRACE(step.count());
        rulesOnly();
        InsightRefreshLoop loop(*hub, *service, time, time);
        loop.start();
        const QDateTime first = insightTime();
        EXPECT_EQ(service->latestInsightAge(), std::chrono::nanoseconds(0));
        time.advance(30s);
        time.shiftWall(step);
        time.advance(30s);  // the check at 60 s
        EXPECT_EQ(insightTime(), first);
        for (int i = 0; i < 3; ++i)  // 120, 180 and 240 s: not old yet
            time.advance(60s);
        EXPECT_EQ(insightTime(), first);
        time.advance(60s);  // 300 s
        EXPECT_EQ(insightTime(), first.addSecs(300 + step.count() * 3600));
        loop.stop();
        time.advance(600s);
    }
}

TEST_F(Loop, RequestOutlivesWhoeverAsked) {
    modelAvailable();
    InsightRefreshLoop::requestInsight(*hub, *service);
    EXPECT_TRUE(service->isThinking());
    model.answer(0, std::nullopt);
    EXPECT_FALSE(service->isThinking());
    EXPECT_TRUE(service->latestInsight());
}

}  // namespace
