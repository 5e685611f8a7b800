/*
 * Drives the insight service on virtual time, from fake machine figures to published insights,
 * wellness readings and notifications. The fixture's hub samples a Machine that tests edit between
 * passes; the service's loop reads the hub, asks a scripted language model or falls back on the
 * fixed rules, publishes an insight, then a wellness reading, and passes the insight on to the
 * notification service. The first pass comes 5 s after run(), and the next 180 s after the
 * previous one ended. A test has to call checkAvailability() before the model is used, and nothing
 * moves until it advances the time.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "engine/SystemMonitor.h"
#include "insights/IntelligenceService.h"
#include "insights/NotificationService.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxLanguageModel.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeNotifier.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor::engine;
using namespace velnor::insights;
using velnor::test::FakeLanguageModel;
using velnor::test::FakeNotifier;
using velnor::test::VirtualTime;
using Verdict = Insight::Verdict;
using Reply = FakeLanguageModel::Reply;

namespace {

constexpr uint64_t GiB = 1024ull * 1024 * 1024;

// The cpu value is a fraction, so 0.6 means 60%.
ProcessRecord process(const char* name, double cpu, uint64_t memory) {
    ProcessRecord p;
    // Derived from the name, so a process keeps its pid across samples; the result lies between 2
    // and 30001.
    p.pid = static_cast<int32_t>(qHash(QString::fromLatin1(name)) % 30000 + 2);
    p.name = QString::fromLatin1(name);
    p.cpuPercent = cpu;
    p.memoryBytes = memory;
    return p;
}

// Runs the sample calls at once but hands their results back on a later turn of the (virtual)
// event loop, as the real thread pool does.
class DeferredWorker final : public velnor::platform::Worker {
public:
    explicit DeferredWorker(VirtualTime& time) : time_(time) {}
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        work();
        // A delay of zero still waits for the next advance(), which is why a test calls
        // advance(0ms) to receive the first results.
        time_.after(0ms, context, std::move(done));
    }

private:
    // Held by reference, so the VirtualTime must outlive the worker.
    VirtualTime& time_;
};

// What the fake samplers of the hub return; tests change it between passes.
struct Machine {
    CPUStats cpu;
    // Used is 1 + 1 + 0 = 2 of 16 GiB, a memory headroom of 0.875. With a load headroom of 0.9 and
    // battery health of 0.95 this is the lowest figure, and the rules call it excellent.
    MemoryStats memory{16 * GiB, 1 * GiB, 1 * GiB, 0, 14 * GiB, MemoryPressure::normal, 0, 0};
    DiskStats disk{
        {DiskVolume{QStringLiteral("Root"), QStringLiteral("/"), 100 * GiB, 40 * GiB, 60 * GiB}}};
    NetworkStats network;
    BatteryStats battery{0.8,         BatteryState::discharging, 100, std::nullopt, 300, 0.95, 8.0,
                         std::nullopt};
    // Listed by falling CPU use, as a real table would be. The last two hold the same 3 GiB, so
    // ordering by memory must keep them in this order and move the first entry to the end.
    std::vector<ProcessRecord> processes{process("ffmpeg", 0.6, 1 * GiB),
                                         process("chromium", 0.2, 3 * GiB),
                                         process("slack", 0.1, 3 * GiB)};

    Machine() {
        cpu.user = 0.1;
        cpu.idle = 0.9;
    }

    // The functions capture this and read the fields at each call, so an edit shows up in the
    // hub's next sample. The Machine must therefore stay where it is and outlive the hub.
    Samplers samplers() {
        Samplers s;
        s.cpu = [this] { return cpu; };
        s.memory = [this] { return memory; };
        s.network = [this] { return network; };
        s.battery = [this] { return battery; };
        s.gpu = [] { return GPUStats{}; };
        s.disk = [this] { return disk; };
        s.processes = [this] { return ProcessTable{processes}; };
        s.ports = [] { return PortPowerStats{}; };
        return s;
    }
};

class InsightLoop : public ::testing::Test {
protected:
    // The service gets a plain pointer to the notification service, which must exist first. One
    // VirtualTime is passed for both time arguments, so delays and timestamps move together.
    InsightLoop() {
        hub = std::make_unique<SystemMonitor>(machine.samplers(), time, time, worker);
        notifications = std::make_unique<NotificationService>(defaults, notifier, time);
        service = std::make_unique<IntelligenceService>(notifications.get(), model, time, time);
    }

    // The rules' critical insight: memory under critical pressure.
    void makeMemoryCritical() { machine.memory.pressure = MemoryPressure::critical; }

    // Builds the reply through the same type the service expects, so the field names always match;
    // the verdict and severity travel as plain strings that the service has to translate.
    static QJsonObject modelInsight(const char* verdict, const char* summary) {
        return GeneratedInsight{QString::fromLatin1(verdict),
                                QString::fromLatin1(summary),
                                {{QStringLiteral("Memory"), QStringLiteral("chromium holds 3 GB."),
                                  QStringLiteral("warning")}},
                                {QStringLiteral("Quit chromium.")}}
            .toContent();
    }
    static QJsonObject modelWellness(const char* verdict, const char* summary) {
        return GeneratedWellness{QString::fromLatin1(verdict), QString::fromLatin1(summary)}
            .toContent();
    }

    // Order matters from here on: the worker needs the time when it is initialised, and members
    // are destroyed from the bottom up, so the service goes before the notifications and the hub,
    // and these before the fakes they refer to.
    VirtualTime time;
    DeferredWorker worker{time};
    Machine machine;
    velnor::platform::MemoryUserDefaults defaults;
    FakeNotifier notifier;
    FakeLanguageModel model;
    std::unique_ptr<SystemMonitor> hub;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<IntelligenceService> service;
};

}  // namespace

// Checks how a process table becomes the two name lists of a snapshot: the CPU list follows the
// table, and the memory list is sorted by falling memory use.
TEST(StatsSnapshotNames, TopProcessNames) {
    EXPECT_TRUE(StatsSnapshot::topCPUNames({}).isEmpty());
    EXPECT_TRUE(StatsSnapshot::topMemoryNames({}).isEmpty());

    const std::vector<ProcessRecord> three{process("a", 0.5, 10), process("b", 0.3, 30),
                                           process("c", 0.1, 20)};
    EXPECT_EQ(StatsSnapshot::topCPUNames(three), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(StatsSnapshot::topMemoryNames(three), (QStringList{"b", "c", "a"}));

    // Equal memory keeps the processor order; only five names are kept.
    const std::vector<ProcessRecord> seven{
        process("p1", 0.9, 5), process("p2", 0.8, 7), process("p3", 0.7, 5), process("p4", 0.6, 7),
        process("p5", 0.5, 1), process("p6", 0.4, 5), process("p7", 0.3, 9)};
    EXPECT_EQ(StatsSnapshot::topCPUNames(seven), (QStringList{"p1", "p2", "p3", "p4", "p5"}));
    // p7 leads with 9, then p2 and p4 with 7, then p1 and p3 with 5. p6 also holds 5 but comes
    // sixth and is cut.
    EXPECT_EQ(StatsSnapshot::topMemoryNames(seven), (QStringList{"p7", "p2", "p4", "p1", "p3"}));

    // A long table of equal amounts (long enough that an unstable sort would reorder it).
    std::vector<ProcessRecord> many;
    for (int i = 0; i < 40; ++i) {
        ProcessRecord p;
        p.name = QStringLiteral("q%1").arg(i);
        // Every third entry is larger, so the first five of these, q0 to q12, must come out in
        // table order.
        p.memoryBytes = i % 3 == 0 ? 64 : 32;
        many.push_back(p);
    }
    EXPECT_EQ(StatsSnapshot::topMemoryNames(many), (QStringList{"q0", "q3", "q6", "q9", "q12"}));
}

// A snapshot copies what the hub holds and does not sample anything itself.
TEST_F(InsightLoop, SnapshotReadsTheHubAndItsLastProcessTable) {
    hub->start();
    time.advance(0ms);  // the first pass's results come back
    StatsSnapshot before = StatsSnapshot::from(*hub);
    EXPECT_TRUE(before.topCPUProcesses.isEmpty());  // nobody asked for processes yet
    EXPECT_EQ(before.memory, machine.memory);
    EXPECT_EQ(before.disk, machine.disk);
    EXPECT_EQ(before.battery, machine.battery);

    // The hub reads the process table just while someone has asked for it, so the request has to
    // span a sampling pass.
    hub->requestProcessData();
    time.advance(1s);
    hub->releaseProcessData();
    // Emptied after the release: had the hub gone on sampling, the names would be gone from the
    // next snapshot. They remain because it keeps its last table.
    machine.processes.clear();
    time.advance(5s);
    const StatsSnapshot after = StatsSnapshot::from(*hub);
    EXPECT_EQ(after.topCPUProcesses, (QStringList{"ffmpeg", "chromium", "slack"}));
    EXPECT_EQ(after.topMemoryProcesses, (QStringList{"chromium", "slack", "ffmpeg"}));
}

// With a model that cannot be used, the loop still publishes an insight and a wellness reading on
// each pass, and makes no session.
TEST_F(InsightLoop, LinuxModelIsUnavailableAndTheRulesAnswerEveryPass) {
    velnor::platform::LinuxLanguageModel linuxModel;
    IntelligenceService rulesOnly(notifications.get(), linuxModel, time, time);
    QSignalSpy availabilitySpy(&rulesOnly, &IntelligenceService::availabilityChanged);
    EXPECT_EQ(rulesOnly.availability(), Availability::checking());
    rulesOnly.checkAvailability();
    // The second check finds the same answer, so the change signal is sent once, for the step from
    // checking to unavailable.
    rulesOnly.checkAvailability();
    EXPECT_EQ(rulesOnly.availability(),
              Availability::unavailable(
                  QStringLiteral("The on-device language model is not available on this system.")));
    EXPECT_EQ(availabilitySpy.count(), 1);

    hub->start();
    rulesOnly.run(*hub);
    rulesOnly.run(*hub);  // a second start changes nothing
    // The spies are set up before any time passes, so they count from the first pass on.
    QSignalSpy insightSpy(&rulesOnly, &IntelligenceService::latestInsightChanged);
    QSignalSpy wellnessSpy(&rulesOnly, &IntelligenceService::wellnessChanged);
    QSignalSpy thinkingSpy(&rulesOnly, &IntelligenceService::isThinkingChanged);

    // The first pass is due at 5 s; stopping 100 ms short shows that it does not come early.
    time.advance(4900ms);
    EXPECT_FALSE(rulesOnly.latestInsight());
    EXPECT_FALSE(rulesOnly.wellness());
    time.advance(100ms);
    ASSERT_TRUE(rulesOnly.latestInsight());
    EXPECT_EQ(
        rulesOnly.latestInsight()->summary,
        QStringLiteral("Your device is running smoothly \u2014 nothing to worry about right now."));
    EXPECT_EQ(rulesOnly.latestInsight()->generatedAt, time.now());
    ASSERT_TRUE(rulesOnly.wellness());
    EXPECT_EQ(rulesOnly.wellness()->summary,
              QStringLiteral("All systems healthy \u2014 your device is running comfortably."));
    EXPECT_EQ(rulesOnly.wellness()->verdict, Verdict::excellent);
    EXPECT_EQ(thinkingSpy.count(), 2);  // raised and lowered even for the rules
    EXPECT_FALSE(rulesOnly.isThinking());
    EXPECT_FALSE(rulesOnly.isThinkingWellness());
    EXPECT_FALSE(rulesOnly.hasSession());

    // Then one pass every 180 s.
    time.advance(179'900ms);
    EXPECT_EQ(insightSpy.count(), 1);
    time.advance(100ms);
    EXPECT_EQ(insightSpy.count(), 2);
    EXPECT_EQ(wellnessSpy.count(), 2);
    time.advance(180s);
    EXPECT_EQ(insightSpy.count(), 3);
    EXPECT_FALSE(rulesOnly.hasSession());
}

// Nothing is judged from the zeros of a first reading: a request made before the hub has measured
// figures thinks until they come and then answers for them; the loop's first pass waits too.
TEST_F(InsightLoop, NothingIsJudgedBeforeTheHubHasMeasuredFigures) {
    machine.cpu = CPUStats::empty();  // the first reading after launch: idle, no interval
    // A mark that shows in the result: the critical verdict below can come from this level alone,
    // as the other figures are harmless.
    machine.cpu.thermalState = ThermalLevel::critical;
    hub->start();
    ASSERT_FALSE(hub->cpu().coversInterval);
    bool answered = false;
    // The request is kept rather than refused, and its callback runs when the answer is published.
    service->refreshFrom(*hub, [&answered] { answered = true; });
    EXPECT_TRUE(service->isThinking());  // the screens show their waiting state
    service->run(*hub);
    QSignalSpy insights(service.get(), &IntelligenceService::latestInsightChanged);
    // The hub keeps failing to measure: still nothing after the loop's first pass was due.
    time.advance(6s);
    EXPECT_FALSE(service->latestInsight());
    EXPECT_FALSE(service->wellness());
    EXPECT_FALSE(answered);
    EXPECT_TRUE(service->isThinking());

    // From here the fake reports a real interval, and the hub's next sample releases both the
    // waiting request and the loop's pass.
    machine.cpu.coversInterval = true;
    machine.cpu.user = 0.1;
    machine.cpu.idle = 0.9;
    time.advance(1s);
    EXPECT_TRUE(answered);
    ASSERT_TRUE(service->latestInsight());
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::critical);  // the measured figures
    ASSERT_TRUE(service->wellness());  // the loop's pass ran with them too
    EXPECT_FALSE(service->isThinking());
    EXPECT_FALSE(service->isThinkingWellness());
    // Then the loop keeps its pace: the next pass 180 s after this one.
    const auto published = insights.count();
    time.advance(179s);
    EXPECT_EQ(insights.count(), published);
    time.advance(1s);
    EXPECT_EQ(insights.count(), published + 1);
}

// Without checkAvailability() the state is still checking. The loop does not wait for it or start
// a session; the rules answer at once.
TEST_F(InsightLoop, ModelNotCheckedYetMeansRules) {
    hub->start();
    service->run(*hub);
    time.advance(5s);
    ASSERT_TRUE(service->latestInsight());
    EXPECT_TRUE(model.sessionsMade.empty());
    EXPECT_TRUE(model.requests.empty());
}

TEST_F(InsightLoop, WellnessReadsTheHubAfterTheInsight) {
    machine.cpu.thermalState = ThermalLevel::critical;  // load headroom 0.1
    // Asked for before the start, so the table is there by the first pass and the summary can name
    // the top CPU process.
    hub->requestProcessData();
    hub->start();
    service->run(*hub);
    time.advance(5s);
    ASSERT_TRUE(service->wellness());
    // The processor alone would leave 0.9, but the thermal limit of 0.1 is smaller and becomes the
    // load headroom. It is the lowest area and falls in the critical range.
    EXPECT_EQ(service->wellness()->summary,
              QStringLiteral("Load is heavy right now \u2014 ffmpeg is using a lot of CPU."));
    EXPECT_EQ(service->wellness()->verdict, Verdict::critical);
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::critical);
    // Memory, disk and battery are all within their limits, so the thermal issue ends the list.
    EXPECT_EQ(service->latestInsight()->issues.back().title, QStringLiteral("Thermal critical"));
}

// Follows one full pass with a working model, from the prompts it receives to the notification.
TEST_F(InsightLoop, ModelAnswersInsightAndWellnessOnOneSession) {
    // Replies are used in the order of the requests, so the insight answer must come first and the
    // wellness answer second.
    model.script = {Reply::answer(modelInsight("poor", "chromium is eating memory.")),
                    Reply::answer(modelWellness("fair", "Memory is tight."))};
    defaults.setValue(NotificationService::kEnabledKey, true);
    service->checkAvailability();
    EXPECT_EQ(service->availability(), Availability::available());
    hub->requestProcessData();
    hub->start();
    service->run(*hub);
    time.advance(5s);

    ASSERT_TRUE(service->latestInsight());
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::poor);
    EXPECT_EQ(service->latestInsight()->summary, QStringLiteral("chromium is eating memory."));
    ASSERT_EQ(service->latestInsight()->issues.size(), 1u);
    EXPECT_EQ(service->latestInsight()->issues[0].severity, Insight::Issue::Severity::warning);
    ASSERT_TRUE(service->wellness());
    EXPECT_EQ(service->wellness()->summary, QStringLiteral("Memory is tight."));
    EXPECT_EQ(service->wellness()->verdict, Verdict::fair);

    // One session, made with the insight instructions, serves both requests.
    ASSERT_EQ(model.sessionsMade.size(), 1u);
    EXPECT_EQ(model.sessionsMade[0], IntelligenceService::insightInstructions());
    ASSERT_EQ(model.requests.size(), 2u);
    EXPECT_EQ(model.requests[0]->schemaType, QStringLiteral("GeneratedInsight"));
    // The prompt can be rebuilt here because the fake figures have not changed since the pass.
    EXPECT_EQ(model.requests[0]->prompt,
              IntelligenceService::insightPrompt(StatsSnapshot::from(*hub)));
    EXPECT_TRUE(model.requests[0]->includeSchemaInPrompt);
    EXPECT_EQ(model.requests[1]->schemaType, QStringLiteral("GeneratedWellness"));
    EXPECT_EQ(model.requests[1]->instructions, IntelligenceService::insightInstructions());
    EXPECT_TRUE(model.requests[1]->prompt.startsWith(QStringLiteral("Headroom values:\n")));

    // The poor verdict is handed on and notified.
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].body, QStringLiteral("chromium is eating memory."));
}

// Each request falls back by itself: the first fails outright, and the second gets a form without
// a summary, which cannot be used.
TEST_F(InsightLoop, FailedOrMalformedModelAnswersFallBackToTheRules) {
    makeMemoryCritical();
    model.script = {
        Reply::failure(),
        Reply::answer(QJsonObject{{QStringLiteral("verdict"), QStringLiteral("good")}})};
    service->checkAvailability();
    hub->start();
    service->run(*hub);
    time.advance(5s);

    ASSERT_TRUE(service->latestInsight());
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::critical);
    EXPECT_EQ(service->latestInsight()->issues[0].title,
              QStringLiteral("Critical memory pressure"));
    ASSERT_TRUE(service->wellness());
    // Wellness goes by the share of memory used, 2 of 16 GiB, and not by the pressure level, so it
    // stays healthy beside a critical insight.
    EXPECT_EQ(service->wellness()->summary,
              QStringLiteral("All systems healthy \u2014 your device is running comfortably."));
    EXPECT_EQ(service->availability(),
              Availability::available());  // a failure changes nothing else
    // Two requests for two answers: a failed one is not sent again.
    EXPECT_EQ(model.requests.size(), 2u);
}

// The timeline is 5 s for the insight request, 65 s for its end and the start of the wellness
// request, 125 s for the end of that, and 305 s for the next pass.
TEST_F(InsightLoop, HangingModelIsAbandonedAfterSixtySecondsAndNoPassOverlaps) {
    model.defaultReply = Reply::hang();
    service->checkAvailability();
    hub->start();
    service->run(*hub);

    time.advance(5s);
    EXPECT_TRUE(service->isThinking());
    EXPECT_FALSE(service->latestInsight());
    time.advance(59'900ms);
    EXPECT_TRUE(service->isThinking());
    time.advance(100ms);  // 65 s: the rules answer
    EXPECT_FALSE(service->isThinking());
    ASSERT_TRUE(service->latestInsight());
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::excellent);
    // The wellness request starts as soon as the insight is settled, even if the rules had to
    // settle it, and it hangs in turn.
    EXPECT_TRUE(service->isThinkingWellness());
    ASSERT_EQ(model.requests.size(), 2u);

    time.advance(60s);  // 125 s
    EXPECT_FALSE(service->isThinkingWellness());
    ASSERT_TRUE(service->wellness());

    // A late answer is dropped.
    const Insight published = *service->latestInsight();
    model.answer(0, modelInsight("critical", "Too late."));
    EXPECT_EQ(*service->latestInsight(), published);

    // The next pass starts 180 s after this one ended, not while it ran.
    time.advance(179'900ms);
    EXPECT_EQ(model.requests.size(), 2u);
    time.advance(100ms);  // 305 s
    EXPECT_EQ(model.requests.size(), 3u);
    EXPECT_TRUE(service->isThinking());
}

// One insight request runs at a time. A second caller gets its callback immediately, its snapshot
// is not used, and no request goes to the model.
TEST_F(InsightLoop, RefreshWhileThinkingReturnsAtOnce) {
    model.defaultReply = Reply::hang();
    service->checkAvailability();
    StatsSnapshot a, b;
    a.memory.pressure = MemoryPressure::urgent;
    // The callbacks write to these locals, so they must live until both have run.
    bool firstDone = false, secondDone = false;
    service->refresh(a, [&] { firstDone = true; });
    EXPECT_TRUE(service->isThinking());
    service->refresh(b, [&] { secondDone = true; });
    EXPECT_TRUE(secondDone);
    EXPECT_FALSE(firstDone);
    EXPECT_FALSE(service->latestInsight());
    ASSERT_EQ(model.requests.size(), 1u);

    // Answers the first request by its index; publishing, the callback and the end of thinking all
    // happen within this call.
    model.answer(0, modelInsight("fair", "Memory is under some pressure."));
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(service->isThinking());
    ASSERT_TRUE(service->latestInsight());
    EXPECT_EQ(service->latestInsight()->summary, QStringLiteral("Memory is under some pressure."));
}

TEST_F(InsightLoop, LoopPassDuringAnOnDemandRequestPostsThePublishedInsight) {
    defaults.setValue(NotificationService::kEnabledKey, true);
    // The second reply never comes, which keeps the screen's request open while the loop's pass
    // runs.
    model.script = {Reply::answer(modelInsight("critical", "Earlier answer.")), Reply::hang(),
                    Reply::answer(modelWellness("good", "Fine."))};
    service->checkAvailability();
    service->refresh(StatsSnapshot{});  // answered at once
    ASSERT_EQ(service->latestInsight()->summary, QStringLiteral("Earlier answer."));
    hub->start();
    service->run(*hub);
    time.advance(4s);
    service->refresh(StatsSnapshot{});  // the screen's request, left waiting
    time.advance(1s);                   // the loop's pass comes while it waits

    EXPECT_EQ(model.requests.size(), 3u);  // insight, screen's insight, loop's wellness
    // One notification in all, although a critical insight was published and two more insight
    // requests followed.
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].body, QStringLiteral("Earlier answer."));
    ASSERT_TRUE(service->wellness());
    EXPECT_EQ(service->wellness()->summary, QStringLiteral("Fine."));
    // The wellness reading went through on its own; the screen's insight request is still open.
    EXPECT_TRUE(service->isThinking());
}

// Instructions belong to the session and are fixed by whichever request creates it, so here the
// insight request runs under the wellness instructions.
TEST_F(InsightLoop, SessionMadeByAWellnessRequestKeepsItsInstructions) {
    model.defaultReply = Reply::answer(modelWellness("good", "Fine."));
    service->checkAvailability();
    std::optional<WellnessReading> reading;
    service->generateWellness(0.9, 0.9, std::nullopt, std::nullopt, std::nullopt,
                              [&](std::optional<WellnessReading> r) { reading = r; });
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->generatedAt, time.now());

    // Starts with a value on purpose: it can only become empty if the callback runs with no
    // insight, so a callback that is not called fails the check.
    std::optional<Insight> insight = Insight{};
    service->generateInsight(StatsSnapshot{}, [&](std::optional<Insight> i) { insight = i; });
    EXPECT_FALSE(insight);  // a wellness form is no insight: the request fails
    ASSERT_EQ(model.sessionsMade.size(), 1u);
    EXPECT_EQ(model.sessionsMade[0], IntelligenceService::wellnessInstructions());
    EXPECT_EQ(model.requests[1]->instructions, IntelligenceService::wellnessInstructions());
}

// Passes run at 5, 185, 365, 545 and 725 s. The setting is looked up for each insight, so
// switching it on takes effect at the next pass without a restart.
TEST_F(InsightLoop, NotificationsFollowVerdictAndSetting) {
    hub->start();
    service->run(*hub);

    time.advance(5s);  // excellent, setting absent
    EXPECT_TRUE(notifier.shown.empty());

    // Changes just the fake machine; the hub samples it well before the next pass reads the
    // figures.
    makeMemoryCritical();
    time.advance(180s);  // critical, setting absent
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::critical);
    EXPECT_TRUE(notifier.shown.empty());

    defaults.setValue(NotificationService::kEnabledKey, true);
    time.advance(180s);
    time.advance(180s);  // no de-duplication: one per pass
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[0].title, QStringLiteral("Velnor \u2014 System Alert"));
    EXPECT_EQ(notifier.shown[0].body, QStringLiteral("Detected 1 thing worth your attention."));
    // Different identifiers keep the two alerts apart although their texts are equal.
    EXPECT_NE(notifier.shown[0].identifier, notifier.shown[1].identifier);

    // Urgent pressure fires the stress rule even at 2 of 16 GiB used.
    machine.memory.pressure = MemoryPressure::urgent;  // fair: never notified
    time.advance(180s);
    EXPECT_EQ(service->latestInsight()->verdict, Verdict::fair);
    EXPECT_EQ(notifier.shown.size(), 2u);
}

// The loop is given a hub it does not own, so it has to stop when that hub is destroyed instead of
// reading it later.
TEST_F(InsightLoop, LoopEndsWhenTheHubGoes) {
    hub->start();
    service->run(*hub);
    hub.reset();
    // Far past the 5 s at which the first pass was due, so a loop still running would have
    // published by now.
    time.advance(10min);
    EXPECT_FALSE(service->latestInsight());
}
