#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/Clock.h"

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::insights {
class IntelligenceService;
}

namespace velnor::screens {

// Keeps the insight fresh while the Insights screen is shown: a check at once, then one 60 s
// after each check has finished; a check asks for a new insight when there is none or the latest
// is more than 240 s old. stop() ends the loop; a request still under way then finishes without
// scheduling anything, and start() begins again with an immediate check.
class InsightRefreshLoop final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCheckInterval{60};
    static constexpr double kStaleSeconds = 240;

    InsightRefreshLoop(engine::SystemMonitor& monitor, insights::IntelligenceService& service,
                       platform::Clock& clock, platform::Scheduler& scheduler,
                       QObject* parent = nullptr);
    ~InsightRefreshLoop() override;

    void start();
    void stop();
    bool isRunning() const { return running_; }

    // Whether a check asks for an insight: none yet (`age` is empty), or one published more than
    // 240 s ago on the continuous clock, so a wall clock set back or forward changes nothing.
    static bool needsInsight(std::optional<std::chrono::nanoseconds> age);
    // Asks the engine for an insight on the hub's current figures and busiest processes. Holds
    // nothing of any screen, so it finishes whatever happens to the screen that asked.
    static void requestInsight(engine::SystemMonitor& monitor,
                               insights::IntelligenceService& service,
                               std::function<void()> done = {});

private:
    void check(quint64 generation);
    void scheduleNext(quint64 generation);

    engine::SystemMonitor& monitor_;
    insights::IntelligenceService& service_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    bool running_ = false;
    quint64 generation_ = 0;
    platform::Scheduler::Handle next_ = 0;
};

}  // namespace velnor::screens
