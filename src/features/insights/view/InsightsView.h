#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "engine/ProcessDataLease.h"
#include "features/insights/model/ActivityBuckets.h"
#include "features/insights/model/HealthFactors.h"
#include "features/insights/model/InsightsScore.h"
#include "features/insights/model/Takeaways.h"

class QScrollArea;

namespace velnor::engine {
class SystemMonitor;
class DeviceInfoService;
}  // namespace velnor::engine
namespace velnor::insights {
class IntelligenceService;
class HistoryService;
}  // namespace velnor::insights
namespace velnor::platform {
class UserDefaults;
class Clock;
class Scheduler;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::screens {
class InsightRefreshLoop;
}

namespace velnor::ui {

class GlassCapsuleSwitcher;
class ScreenBar;
class OnScreenWatch;
class ThinkingCard;
class EmptyInsightsCard;
class ScoreHeroCard;
class InsightsSections;
class HealthFactorsCard;
class SnapshotSection;

// The places of the screen's sections, in the order the compact layout stacks them.
enum class InsightsSlot {
    scoreHero,
    healthFactors,
    unlockedTime,
    heavyWork,
    activityTrend,
    snapshot
};
inline constexpr int kInsightsSlotCount = 6;

// The Insights screen: a health score over a chosen range of the stored history with its grade,
// narrative and takeaways, the activity figures and the other sections, laid out in one column
// below 760 points of width and in two rows of a wide card and a side column above it. While it
// is shown it keeps the insight fresh and asks the hub for process samples.
class InsightsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        engine::SystemMonitor& monitor;
        insights::IntelligenceService& intelligence;
        insights::HistoryService& history;
        theme::ThemeService& theme;
        engine::DeviceInfoService& deviceInfo;
        platform::UserDefaults& defaults;
        platform::Clock& clock;
        platform::Scheduler& scheduler;
        // The number of processors the process shares are divided by, read at every refresh.
        std::function<int()> processorCount;
    };

    static constexpr double kCompactWidthThreshold = 760;
    static constexpr double kCompactHeightThreshold = 1080;
    // The wide layout's bar: the switcher with 12 points above and below it, over a band of the
    // background that the content scrolls under.
    static constexpr int kTopBandHeight = 64;

    explicit InsightsView(const Services& services, QWidget* parent = nullptr);
    ~InsightsView() override;

    // The chosen range (a stored text that is no range reads as today; reading never writes).
    screens::TimeRange range() const;
    void setRange(screens::TimeRange range);

    bool hasData() const;
    double measuredWidth() const { return measuredWidth_; }
    bool isCompact() const;
    bool compactHeight() const { return compactHeight_; }
    double sectionSpacing() const { return compactHeight_ ? 10 : 14; }
    double contentSpacing() const { return compactHeight_ ? 10 : 12; }
    double switcherWidth() const;
    double sideColumnWidth() const;
    // No minimum in the compact layout.
    std::optional<double> sectionMinHeight() const;

    enum class MainContent { thinking, sections, empty };
    MainContent mainContent() const;

    // Asks for a fresh insight; the request finishes even if the screen goes away meanwhile.
    void runAnalysis();
    // Recomputes what the screen shows from the services now.
    void refresh();

    // The section in a place.
    QWidget* section(InsightsSlot slot) const;

    // The selections and figures of the last refresh.
    const screens::SampleSelection& selection() const { return selection_; }
    const screens::ScoreHero& hero() const { return hero_; }
    const std::vector<screens::Takeaway>& takeaways() const { return takeaways_; }
    const screens::KPI& unlockedTime() const { return unlockedTime_; }
    const screens::KPI& heavyWork() const { return heavyWork_; }
    const std::vector<screens::ActivityBucket>& activity() const { return activity_; }
    screens::LiveHealth liveHealth() const;
    const std::vector<screens::HealthFactor>& healthFactors() const { return factors_; }

    // Parts, for tests.
    ScreenBar* screenBar() const { return bar_; }
    GlassCapsuleSwitcher* barSwitcher() const { return barSwitcher_; }
    GlassCapsuleSwitcher* inlineSwitcher() const { return inlineSwitcher_; }
    QWidget* inlineSwitcherRow() const { return inlineRow_; }
    QWidget* topBand() const { return band_; }
    QScrollArea* scrollArea() const { return scroll_; }
    EmptyInsightsCard* emptyCard() const { return empty_; }
    ScoreHeroCard* scoreCard() const;
    HealthFactorsCard* healthFactorsCard() const;
    SnapshotSection* snapshotSection() const;
    screens::InsightRefreshLoop& refreshLoop() const { return *loop_; }
    const engine::ProcessDataLease& processLease() const { return lease_; }
    int contentTopPadding() const;

    static theme::ColorPair backgroundColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShown(bool shown);
    void scheduleRefresh(bool full);
    // The score's live parts and the takeaways only, on the selection of the last refresh.
    // The score hero and its takeaways from the selected samples and the live figures.
    void refreshHero();
    void refreshLive();
    // The health factors and the snapshot's cards, from the last selection and the hub now.
    void refreshFactorsAndSnapshot();
    void applyFrame();
    void placeChildren();
    void layoutContent();

    Services services_;
    double measuredWidth_ = 0;
    bool compactHeight_ = false;
    bool shown_ = false;
    bool refreshQueued_ = false;
    bool wantFull_ = false;
    std::chrono::nanoseconds lastFull_{0};
    static constexpr std::chrono::seconds kFullRefreshInterval{60};

    ScreenBar* bar_ = nullptr;
    QWidget* band_ = nullptr;
    GlassCapsuleSwitcher* barSwitcher_ = nullptr;
    QWidget* inlineRow_ = nullptr;
    GlassCapsuleSwitcher* inlineSwitcher_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    ThinkingCard* thinking_ = nullptr;
    EmptyInsightsCard* empty_ = nullptr;
    InsightsSections* sections_ = nullptr;
    OnScreenWatch* onScreen_ = nullptr;

    screens::InsightRefreshLoop* loop_ = nullptr;
    engine::ProcessDataLease lease_;

    screens::SampleSelection selection_;
    screens::ScoreHero hero_;
    std::vector<screens::Takeaway> takeaways_;
    screens::KPI unlockedTime_;
    screens::KPI heavyWork_;
    std::vector<screens::ActivityBucket> activity_;
    std::vector<screens::HealthFactor> factors_;
};

// The sections in their places: one column in the compact layout; in the wide one a row of the
// score card and the health factors, a row of the activity chart and the two tiles, then the
// snapshot across the width. Cards are placed by their visible edges; their shadows may overlap.
class InsightsSections final : public QWidget {
    Q_OBJECT
public:
    explicit InsightsSections(QWidget* parent = nullptr);

    QWidget* slot(InsightsSlot slot) const { return slots_[size_t(slot)]; }
    void setSlot(InsightsSlot slot, QWidget* widget);
    // Compact layout, the spacing between sections and between the two blocks, and the side
    // column's width in the wide layout.
    void setArrangement(bool compact, double sectionSpacing, double blockSpacing,
                        double sideColumnWidth, std::optional<double> minHeight);

    // The height the sections take at `width`; arrange() places them.
    int heightAt(int width) const;
    void arrange();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(width); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;

    std::array<QWidget*, kInsightsSlotCount> slots_{};
    bool compact_ = false;
    double spacing_ = 14;
    double blockSpacing_ = 12;
    double side_ = 300;
    std::optional<double> minHeight_ = 200;
};

}  // namespace velnor::ui
