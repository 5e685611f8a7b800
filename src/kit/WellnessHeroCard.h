#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

#include "platform/Clock.h"
#include "theme/Color.h"
#include "theme/HealthGrading.h"

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::insights {
class IntelligenceService;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class MeterRing;
class TileText;
class WellnessText;
class WellnessDot;
class WellnessBadge;
class WellnessColorSpring;

// The grade badge's fill and text colours by level (watch or warn). The dark appearance has its
// own texts, readable at 4.5:1 or better on the badge over a dark card.
theme::ColorPair wellnessBadgeFill(theme::HealthLevel level);
theme::ColorPair wellnessBadgeInk(theme::HealthLevel level);

// The wellness card at the top of the dashboard: three concentric rings (processor load, memory
// load, and battery health or, without a battery, storage), the caption, a one-line headline of
// the machine's state, one row per ring with its value and grade, and the latest short wellness
// reading. Below 620 points of width it stacks compactly; from 620 up it lays out wide. It draws
// no background: the dashboard gives it its surroundings.
class OnScreenWatch;

class WellnessHeroCard : public QWidget {
    Q_OBJECT
public:
    using Signal = theme::HealthSignal;
    using Metric = theme::HealthMetric;
    using MetricDirection = theme::MetricDirection;

    // Narrower than this (once measured) the card uses its compact layout.
    static constexpr int kCompactBelow = 620;

    enum class Note { none, progress, reading };

    // `theme` may be null: the app's theme store is used then, else the default palette.
    WellnessHeroCard(engine::SystemMonitor& monitor, insights::IntelligenceService& intelligence,
                     theme::ThemeService* theme, platform::Clock& clock, QWidget* parent = nullptr);
    ~WellnessHeroCard() override;

    // The grades of the hub's figures right now.
    theme::HealthGrading grading() const;
    // The colour of a metric's ring and row dot.
    theme::ColorPair color(const Metric& metric) const;

    // What the card shows (for the dashboard and for tests).
    int measuredWidth() const { return measuredWidth_; }
    bool isCompact() const { return compact_; }
    QSize ringGroupSize() const;
    // Where the ring group, the caption and the headline sit in the card.
    QRect ringGroupRect() const;
    QRect captionRect() const;
    QRect headlineRect() const;
    QString headlineText() const;
    QString rowLabel(int index) const;
    QString rowValue(int index) const;
    // "Watch", "Warn", or empty for a calm metric.
    QString rowBadge(int index) const;
    theme::ColorPair ringColor(int index) const;
    double ringValue(int index) const;
    Note note() const;
    QString noteText() const;
    // How many times the card has switched between its layouts.
    int layoutSwitches() const { return layoutSwitches_; }

    // The plain colour the card is laid on (a tile's fill), or none. With one, the outermost ring
    // paints it under the ring group and each row's dot around itself, so a frame of any ring or
    // dot repaints the rings or the dot alone rather than the card and the screen beneath them.
    // (The inner rings overlap the outer one's box and stay see-through.)
    void setBackdrop(std::optional<theme::ColorPair> backdrop);

    // Re-grades and updates everything at once (changes are otherwise gathered and applied on
    // the next turn of the event loop).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        WellnessDot* dot = nullptr;
        WellnessText* label = nullptr;
        TileText* value = nullptr;  // rolls to each new figure
        WellnessBadge* badge = nullptr;
    };

    void scheduleRefresh();
    void applyLayout();
    void placeRings();
    const theme::ThemeService* themeStore() const;

    engine::SystemMonitor& monitor_;
    insights::IntelligenceService& intelligence_;
    QPointer<theme::ThemeService> theme_;
    platform::Clock& clock_;

    int measuredWidth_ = 0;
    bool compact_ = false;
    bool refreshPending_ = false;
    // A shown card off screen (window minimised or unmapped, scrolled away) skips refreshes and
    // catches up in one step when it is seen again.
    OnScreenWatch* onScreen_ = nullptr;
    bool stale_ = false;
    int layoutSwitches_ = 0;

    QWidget* ringFrame_ = nullptr;
    std::array<MeterRing*, 3> rings_{};
    std::array<WellnessColorSpring*, 3> ringColors_{};
    std::array<theme::ColorPair, 3> ringTargets_{};
    WellnessText* caption_ = nullptr;
    WellnessText* headline_ = nullptr;
    QWidget* rows_ = nullptr;
    std::array<Row, 3> rowViews_{};
    QWidget* note_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QWidget* readingRow_ = nullptr;
    WellnessText* readingText_ = nullptr;
};

}  // namespace velnor::ui
