#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/detail/model/DetailRules.h"
#include "insights/Insight.h"
#include "kit/SoftTile.h"
#include "platform/Clock.h"

class QVBoxLayout;

namespace velnor::insights {
class IntelligenceService;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class OnScreenWatch;
class SymbolView;
class TileText;

namespace detail {

class CapsuleBadge;

// The tile shown while no insight exists: the header (with the spinner while one is being
// produced) and a line saying what is going on.
class InsightPlaceholder final : public SoftTile {
    Q_OBJECT
public:
    InsightPlaceholder(bool thinking, const ColorPair& accent, QWidget* parent = nullptr);
    bool isThinking() const { return thinking_; }
    QString message() const;
    static QString message(bool thinking);

private:
    bool thinking_;
    TileText* message_ = nullptr;
};

// One insight: header with the verdict badge and the age, the summary, the issues the screen's
// filter keeps and the first three suggestions.
class InsightCard final : public SoftTile {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kAgeRefresh{15};

    InsightCard(const insights::Insight& insight, const ColorPair& accent,
                const IssueFilter& filter, const DetailColors& colors, const platform::Clock& clock,
                platform::Scheduler& scheduler, QWidget* parent = nullptr);
    ~InsightCard() override;

    const insights::Insight& insight() const { return insight_; }
    const std::vector<Issue>& visibleIssues() const { return visible_; }
    QString ageText() const;
    QString verdictLabel() const;
    // Re-reads the theme colours (the fair verdict and info issues follow the palette).
    void setColors(const DetailColors& colors);
    int issueRowCount() const { return int(visible_.size()); }
    int suggestionRowCount() const { return int(shownSuggestions(insight_).size()); }
    int dividerCount() const;

private:
    void onScreenChanged(bool onScreen);
    void refreshAge();

    insights::Insight insight_;
    std::vector<Issue> visible_;
    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    platform::Scheduler::Handle ageTimer_ = 0;
    OnScreenWatch* watch_;
    CapsuleBadge* verdict_ = nullptr;
    TileText* age_ = nullptr;
    QList<QPair<SymbolView*, Issue::Severity>> severitySymbols_;
    int dividers_ = 0;
};

// The insight panel: the latest insight narrowed by the screen's filter, or the placeholder. It
// only reads the insight service and follows its changes; it starts nothing.
class InsightSection final : public QWidget {
    Q_OBJECT
public:
    InsightSection(insights::IntelligenceService& intelligence, theme::ThemeService& theme,
                   const platform::Clock& clock, platform::Scheduler& scheduler,
                   const ColorPair& accentColor, IssueFilter issueFilter = {},
                   QWidget* parent = nullptr);

    // Shows the given state (what the service holds; tests and previews may hand their own).
    void present(const std::optional<insights::Insight>& insight, bool thinking);

    InsightCard* card() const { return card_; }
    InsightPlaceholder* placeholder() const { return placeholder_; }

private:
    void follow();

    insights::IntelligenceService& intelligence_;
    theme::ThemeService& theme_;
    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    ColorPair accent_;
    IssueFilter filter_;
    QVBoxLayout* layout_;
    QPointer<InsightCard> card_;
    QPointer<InsightPlaceholder> placeholder_;
};

}  // namespace detail
}  // namespace velnor::ui
