#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "engine/SystemMonitor.h"
#include "insights/GeneratedForms.h"
#include "insights/Insight.h"
#include "platform/Clock.h"
#include "platform/LanguageModel.h"

namespace velnor::insights {

class NotificationService;

// The three headroom values behind a wellness reading, each a fraction where 1 means ample room.
struct Headroom {
    double load = 1;
    double memory = 1;
    std::optional<double> batteryHealth;

    static double processor(double smoothedCPU);
    static double thermal(engine::ThermalLevel state);
    static double memoryOf(const engine::MemoryStats& memory);
    static std::optional<double> batteryHealthOf(const engine::BatteryStats& battery);
    static Headroom from(double smoothedCPU, const engine::CPUStats& cpu,
                         const engine::MemoryStats& memory, const engine::BatteryStats& battery);
};

// Writes insights and wellness readings: from the on-device model when it may be used, from the
// fixed rules otherwise or when the model fails. Lives on the main thread.
class IntelligenceService : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<velnor::insights::WellnessReading> wellness READ wellness NOTIFY
                   wellnessChanged)
    Q_PROPERTY(bool isThinkingWellness READ isThinkingWellness NOTIFY isThinkingWellnessChanged)
    Q_PROPERTY(std::optional<velnor::insights::Insight> latestInsight READ latestInsight NOTIFY
                   latestInsightChanged)
    Q_PROPERTY(bool isThinking READ isThinking NOTIFY isThinkingChanged)
    Q_PROPERTY(
        velnor::insights::Availability availability READ availability NOTIFY availabilityChanged)

public:
    using Insight = insights::Insight;
    using WellnessReading = insights::WellnessReading;
    using Availability = insights::Availability;
    using GeneratedInsight = insights::GeneratedInsight;
    using GeneratedIssue = insights::GeneratedIssue;
    using GeneratedWellness = insights::GeneratedWellness;

    // A model request that has not answered by then is abandoned and the rules answer.
    static constexpr std::chrono::seconds kModelTimeout{60};
    static constexpr std::chrono::seconds kFirstPassDelay{5};
    static constexpr std::chrono::seconds kPassInterval{180};

    // `notifications` may be null (nothing is handed over then).
    IntelligenceService(NotificationService* notifications, platform::LanguageModel& model,
                        platform::Clock& clock, platform::Scheduler& scheduler,
                        QObject* parent = nullptr);
    ~IntelligenceService() override;

    const std::optional<WellnessReading>& wellness() const { return wellness_; }
    bool isThinkingWellness() const { return isThinkingWellness_; }
    const std::optional<Insight>& latestInsight() const { return latestInsight_; }
    // How long ago the latest insight was published, on the continuous clock: its age whatever
    // the wall clock did meanwhile (the insight's own date stays the wall time it was written).
    // Absent before the first one.
    std::optional<std::chrono::nanoseconds> latestInsightAge() const;
    bool isThinking() const { return isThinking_; }
    const Availability& availability() const { return availability_; }
    bool hasSession() const { return session_ != nullptr; }

    // Asks the model once whether it may be used.
    void checkAvailability();

    // The insight loop: the first pass 5 s after the call (or, when the hub has no measured
    // figures by then, as soon as it has), then a pass 180 s after each pass ends. Starts once;
    // later calls do nothing. The loop ends when the hub is destroyed.
    void run(engine::SystemMonitor& hub);

    // Produces and publishes one insight for `snapshot`; returns at once (calling `done` at
    // once) while another is being produced. `done` runs after publishing.
    void refresh(const StatsSnapshot& snapshot, std::function<void()> done = {});
    // The same for the hub's figures. Until the hub has measured figures (the first pass after
    // launch has none) the service is thinking and waits for them, so nothing judges the zeros
    // of a first reading.
    void refreshFrom(engine::SystemMonitor& hub, std::function<void()> done = {});

    // Model requests. `done` gets nullopt when the request failed or did not answer in time.
    void generateInsight(const StatsSnapshot& snapshot,
                         std::function<void(std::optional<Insight>)> done);
    void generateWellness(double loadHeadroom, double memoryHeadroom,
                          std::optional<double> batteryHealth,
                          const std::optional<QString>& topCPUProcess,
                          const std::optional<QString>& topMemoryProcess,
                          std::function<void(std::optional<WellnessReading>)> done);

    // Instructions and prompts.
    static const QString& insightInstructions();
    static const QString& wellnessInstructions();
    static QString insightPrompt(const StatsSnapshot& snapshot);
    static QString wellnessPrompt(double loadHeadroom, double memoryHeadroom,
                                  std::optional<double> batteryHealth,
                                  const std::optional<QString>& topCPUProcess,
                                  const std::optional<QString>& topMemoryProcess);

    // Generated forms to records; unknown words become `good` and `info`.
    static Insight insightFrom(const GeneratedInsight& form, const QDateTime& now);
    static WellnessReading wellnessFrom(const GeneratedWellness& form, const QDateTime& now);

    // The fixed rules.
    static Insight ruleBasedInsight(const StatsSnapshot& snapshot, const QDateTime& now);
    static QString ruleBasedWellnessSummary(double loadHeadroom, double memoryHeadroom,
                                            std::optional<double> batteryHealth,
                                            const std::optional<QString>& topCPUProcess,
                                            const std::optional<QString>& topMemoryProcess);
    static Insight::Verdict wellnessVerdict(double loadHeadroom, double memoryHeadroom,
                                            std::optional<double> batteryHealth);

signals:
    void wellnessChanged();
    void isThinkingWellnessChanged();
    void latestInsightChanged();
    void isThinkingChanged();
    void availabilityChanged();

private:
    void ask(const QString& instructions, const QString& prompt,
             const platform::GenerationSchema& schema, platform::LanguageModelSession::Reply done);
    void pass();
    // Publishes an insight for `snapshot`; isThinking is already raised.
    void produceInsight(const StatsSnapshot& snapshot, std::function<void()> done);
    // Runs `then` once the hub's figures are measured: at once, or at the first reading that is.
    void whenMeasured(engine::SystemMonitor& hub, std::function<void()> then);
    void wellnessStep(const StatsSnapshot& snapshot, std::function<void()> done);
    void scheduleNextPass(std::chrono::milliseconds delay);

    void setWellness(const WellnessReading& value);
    void setIsThinkingWellness(bool value);
    void setLatestInsight(const Insight& value);
    void setIsThinking(bool value);
    void setAvailability(const Availability& value);

    NotificationService* notifications_;
    platform::LanguageModel& model_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;

    std::optional<WellnessReading> wellness_;
    bool isThinkingWellness_ = false;
    std::optional<Insight> latestInsight_;
    std::optional<std::chrono::nanoseconds> latestInsightAt_;  // on the continuous clock
    bool isThinking_ = false;
    Availability availability_ = Availability::checking();
    std::shared_ptr<platform::LanguageModelSession> session_;

    QPointer<engine::SystemMonitor> hub_;
    bool running_ = false;
    platform::Scheduler::Handle passHandle_ = 0;
};

}  // namespace velnor::insights
