/*
 * Runs a repeating loop that turns the hub's figures into an insight and then a wellness reading,
 * each written by the language model when it is available and by fixed rules otherwise. run() arms
 * a timer, pass() takes a snapshot, refresh() publishes the insight, and its callback starts
 * wellnessStep(), whose callback arms the next timer. The loop lives only in that chain of
 * callbacks, so a step that drops its callback ends it. isThinking_ and isThinkingWellness_ keep
 * the published production of each kind to one at a time.
 */
#include "insights/IntelligenceService.h"

#include "engine/SystemMonitor.h"
#include "insights/NotificationService.h"

namespace velnor::insights {

IntelligenceService::IntelligenceService(NotificationService* notifications,
                                         platform::LanguageModel& model, platform::Clock& clock,
                                         platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      notifications_(notifications),
      model_(model),
      clock_(clock),
      scheduler_(scheduler) {}

IntelligenceService::~IntelligenceService() {
    // A non-zero handle means a pass is still waiting on its timer; the timer's callback zeroes it
    // before the pass runs.
    if (passHandle_)
        scheduler_.cancel(passHandle_);
}

void IntelligenceService::checkAvailability() {
    const auto answer = model_.availability();
    setAvailability(answer.available ? Availability::available()
                                     : Availability::unavailable(answer.reason));
}

// One model request with its time limit. `done` runs exactly once: with the answer, with
// nullopt on failure, or with nullopt when the model has not answered in time (a late answer
// is then dropped).
void IntelligenceService::ask(const QString& instructions, const QString& prompt,
                              const platform::GenerationSchema& schema,
                              platform::LanguageModelSession::Reply done) {
    if (!session_)
        session_ = model_.makeSession(instructions);
    // Here `done` runs before ask() returns, so callers must have their own state ready first.
    // Nothing is stored, so the next request tries to make a session again.
    if (!session_) {
        done(std::nullopt);
        return;
    }
    struct Request {
        bool finished = false;
        platform::Scheduler::Handle timer = 0;
        platform::LanguageModelSession::Reply done;
    };
    // The timer's callback and the model's reply share this record, and whichever comes first
    // settles the request. Shared ownership keeps it alive until both callbacks are gone.
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    platform::Scheduler* scheduler = &scheduler_;
    auto finish = [request, scheduler](std::optional<QJsonObject> content, bool timedOut) {
        if (request->finished)
            return;
        request->finished = true;
        // On a timeout the timer has already fired, so only an answer has something to cancel.
        if (!timedOut && request->timer)
            scheduler->cancel(request->timer);
        // Moved out of the shared record so that the callback and what it captured are released
        // after this call, even while the other path still holds the record.
        auto reply = std::move(request->done);
        reply(std::move(content));
    };
    // Armed before respond(), so an answer delivered during that call already finds the handle and
    // can cancel the timer.
    request->timer =
        scheduler_.after(kModelTimeout, this, [finish] { finish(std::nullopt, true); });
    // Keep the session alive for the whole request even if it were ever replaced.
    auto session = session_;
    session->respond(prompt, schema, true, this, [finish](std::optional<QJsonObject> content) {
        finish(std::move(content), false);
    });
}

void IntelligenceService::generateInsight(const StatsSnapshot& snapshot,
                                          std::function<void(std::optional<Insight>)> done) {
    ask(insightInstructions(), insightPrompt(snapshot), GeneratedInsight::schema(),
        [this, done = std::move(done)](std::optional<QJsonObject> content) {
            // Stays empty when no content came, so a failed or timed-out request reaches the
            // caller as nullopt.
            std::optional<GeneratedInsight> form;
            if (content)
                form = GeneratedInsight::fromContent(*content);
            if (!form)
                return done(std::nullopt);
            done(insightFrom(*form, clock_.now()));
        });
}

void IntelligenceService::generateWellness(
    double loadHeadroom, double memoryHeadroom, std::optional<double> batteryHealth,
    const std::optional<QString>& topCPUProcess, const std::optional<QString>& topMemoryProcess,
    std::function<void(std::optional<WellnessReading>)> done) {
    ask(wellnessInstructions(),
        wellnessPrompt(loadHeadroom, memoryHeadroom, batteryHealth, topCPUProcess,
                       topMemoryProcess),
        GeneratedWellness::schema(),
        [this, done = std::move(done)](std::optional<QJsonObject> content) {
            std::optional<GeneratedWellness> form;
            if (content)
                form = GeneratedWellness::fromContent(*content);
            if (!form)
                return done(std::nullopt);
            done(wellnessFrom(*form, clock_.now()));
        });
}

// The busy path still calls `done`, because pass() continues its loop from that callback.
void IntelligenceService::refresh(const StatsSnapshot& snapshot, std::function<void()> done) {
    if (isThinking_) {
        if (done)
            done();
        return;
    }
    setIsThinking(true);
    produceInsight(snapshot, std::move(done));
}

void IntelligenceService::refreshFrom(engine::SystemMonitor& hub, std::function<void()> done) {
    if (isThinking_) {
        if (done)
            done();
        return;
    }
    // Raised before the wait, not after it, so that a second refresh arriving while the hub is
    // still unmeasured turns back at the check above.
    setIsThinking(true);
    QPointer<engine::SystemMonitor> source(&hub);
    whenMeasured(hub, [this, source, done = std::move(done)]() mutable {
        if (source)
            produceInsight(StatsSnapshot::from(*source), std::move(done));
    });
}

void IntelligenceService::whenMeasured(engine::SystemMonitor& hub, std::function<void()> then) {
    hub.whenRead(engine::SystemMonitor::Record::cpu, this, std::move(then));
}

void IntelligenceService::produceInsight(const StatsSnapshot& snapshot,
                                         std::function<void()> done) {
    auto publish = [this, done = std::move(done)](const Insight& insight) {
        // Stamped before the change signal, so a slot that reads latestInsightAge() gets the new
        // age. The stamp also moves when the new insight equals the old one and no signal is sent.
        latestInsightAt_ = clock_.monotonic();
        setLatestInsight(insight);
        // Lowered before `done` runs, so the callback may start another refresh without being
        // turned away as busy.
        setIsThinking(false);
        if (done)
            done();
    };
    if (!availability_.isAvailable()) {
        publish(ruleBasedInsight(snapshot, clock_.now()));
        return;
    }
    // A failed or abandoned request is answered by the rules for the same figures.
    generateInsight(snapshot,
                    [this, snapshot, publish = std::move(publish)](std::optional<Insight> insight) {
                        publish(insight ? *insight : ruleBasedInsight(snapshot, clock_.now()));
                    });
}

void IntelligenceService::run(engine::SystemMonitor& hub) {
    if (running_)
        return;
    running_ = true;
    hub_ = &hub;
    scheduleNextPass(kFirstPassDelay);
}

void IntelligenceService::scheduleNextPass(std::chrono::milliseconds delay) {
    passHandle_ = scheduler_.after(delay, this, [this] {
        // Must come before pass(). With the rules answering, the whole pass can finish inside this
        // call and arm the next timer; clearing afterwards would wipe that new handle and the
        // destructor could not cancel it.
        passHandle_ = 0;
        pass();
    });
}

void IntelligenceService::pass() {
    if (!hub_)
        return;  // the hub is gone: the loop ends
    // Without a measured CPU record the pass is not skipped but starts again from the top once
    // there is one, so the hub is checked anew.
    if (!hub_->isRead(engine::SystemMonitor::Record::cpu)) {
        whenMeasured(*hub_, [this] { pass(); });
        return;
    }
    const StatsSnapshot snapshot = StatsSnapshot::from(*hub_);
    // The interval counts from the end of the pass. If the insight takes 20 s and the wellness
    // reading 10 s, the next pass starts 20 + 10 + 180 = 210 s after this one; with both requests
    // timing out it is 60 + 60 + 180 = 300 s.
    refresh(snapshot, [this, snapshot] {
        if (latestInsight_ && notifications_)
            notifications_->post(*latestInsight_);
        wellnessStep(snapshot, [this] { scheduleNextPass(kPassInterval); });
    });
}

void IntelligenceService::wellnessStep(const StatsSnapshot& snapshot, std::function<void()> done) {
    // Leaving without `done` schedules no further pass, which is how the loop ends if the hub went
    // away while the insight was being written.
    if (!hub_)
        return;
    // The figures are read now, after the insight, so they can be newer than the snapshot's.
    const Headroom headroom =
        Headroom::from(hub_->smoothedCPU(), hub_->cpu(), hub_->memory(), hub_->battery());
    std::optional<QString> topMemory, topCPU;
    if (!snapshot.topMemoryProcesses.isEmpty())
        topMemory = snapshot.topMemoryProcesses.first();
    if (!snapshot.topCPUProcesses.isEmpty())
        topCPU = snapshot.topCPUProcesses.first();

    // Another reading is in progress, so this one is skipped, but `done` must still run to arm the
    // next pass.
    if (isThinkingWellness_) {
        done();
        return;
    }
    setIsThinkingWellness(true);
    // Holds copies of the figures because it may run only after the model has failed, up to a
    // minute later. The clock is read at that moment, so the reading carries the time it was
    // written.
    auto rules = [this, headroom, topCPU, topMemory] {
        return WellnessReading{
            ruleBasedWellnessSummary(headroom.load, headroom.memory, headroom.batteryHealth, topCPU,
                                     topMemory),
            wellnessVerdict(headroom.load, headroom.memory, headroom.batteryHealth), clock_.now()};
    };
    auto publish = [this, done = std::move(done)](const WellnessReading& reading) {
        setWellness(reading);
        setIsThinkingWellness(false);
        done();
    };
    if (!availability_.isAvailable()) {
        publish(rules());
        return;
    }
    generateWellness(headroom.load, headroom.memory, headroom.batteryHealth, topCPU, topMemory,
                     [rules, publish](std::optional<WellnessReading> reading) {
                         publish(reading ? *reading : rules());
                     });
}

// An equal value is dropped without a signal; the first one is always announced because wellness_
// starts empty.
void IntelligenceService::setWellness(const WellnessReading& value) {
    if (wellness_ && *wellness_ == value)
        return;
    wellness_ = value;
    emit wellnessChanged();
}

void IntelligenceService::setIsThinkingWellness(bool value) {
    if (isThinkingWellness_ == value)
        return;
    isThinkingWellness_ = value;
    emit isThinkingWellnessChanged();
}

std::optional<std::chrono::nanoseconds> IntelligenceService::latestInsightAge() const {
    if (!latestInsightAt_)
        return std::nullopt;
    return clock_.monotonic() - *latestInsightAt_;
}

void IntelligenceService::setLatestInsight(const Insight& value) {
    if (latestInsight_ && *latestInsight_ == value)
        return;
    latestInsight_ = value;
    emit latestInsightChanged();
}

void IntelligenceService::setIsThinking(bool value) {
    if (isThinking_ == value)
        return;
    isThinking_ = value;
    emit isThinkingChanged();
}

void IntelligenceService::setAvailability(const Availability& value) {
    if (availability_ == value)
        return;
    availability_ = value;
    emit availabilityChanged();
}

}  // namespace velnor::insights
