#pragma once

#include <vector>

#include "features/detail/model/MemoryRules.h"
#include "features/detail/view/DetailFrame.h"

class QHBoxLayout;

namespace velnor::ui {

class ColorDot;
class HeroCard;
class MemoryRing;
class MemorySegmentBar;
class MiniBar;
class Sparkline;
class TileText;

namespace detail {

class InsightSection;

// The memory screen: usage hero, insight panel, breakdown, pressure and swap, and the processes
// with the most resident memory.
class MemoryDetailView final : public DetailScreen {
    Q_OBJECT
public:
    explicit MemoryDetailView(const DetailServices& services,
                              IssueFilter memoryInsightFilter = detail::memoryInsightFilter,
                              QWidget* parent = nullptr);
    ~MemoryDetailView() override;

    // The cards, for tests.
    QWidget* insightSection() const;
    QWidget* breakdownCard() const { return breakdownCard_; }
    QWidget* pressureAndSwapCard() const;
    QWidget* topConsumersCard() const { return topCard_; }
    // What the cards show now, for tests.
    QString usedPercentText() const;
    const CapsuleBadge* heroPressureBadge() const { return hero_.badge; }
    const CapsuleBadge* cardPressureBadge() const { return cardBadge_; }
    QString pressureRowText() const;
    bool swapShown() const;
    QString swapLineText() const;
    double swapFillWidth() const;
    // The fills of the four usage-row bars, in order.
    std::vector<double> usageFillWidths() const;
    int topConsumerRowCount() const;
    int topConsumerDividerCount() const;
    // How often the top consumers have been rebuilt.
    int topConsumerRebuilds() const { return topRebuilds_; }

protected:
    Wide wideArrangement() const override;
    QList<QWidget*> narrowArrangement() const override;

private:
    struct LegendItemView {
        KeySquare* key;
        tileblocks::MemoryLegendText texts;
    };
    void buildHero();
    void buildBreakdown();
    void buildPressure();
    void buildTopConsumers();
    bool memoryRead() const;
    void refreshHero();
    void refreshHistory();
    void refreshBreakdown();
    void refreshPressure();
    void refreshTopConsumers();

    IssueFilter filter_;
    UsageHero hero_;
    MemoryRing* ring_ = nullptr;
    InsightSection* insight_ = nullptr;
    DetailCard* breakdownCard_ = nullptr;
    TileText* totalText_ = nullptr;
    MemorySegmentBar* segments_ = nullptr;
    std::vector<LegendItemView> legend_;
    HeroCard* pressureCard_ = nullptr;
    CardHeader* pressureHeader_ = nullptr;
    CapsuleBadge* cardBadge_ = nullptr;
    ColorDot* pressureDot_ = nullptr;
    TileText* pressureName_ = nullptr;
    WrappingText* pressureSentence_ = nullptr;
    QWidget* swapBlock_ = nullptr;
    TileText* swapText_ = nullptr;
    CapsuleBar* swapBar_ = nullptr;
    DetailCard* topCard_ = nullptr;
    std::vector<ConsumerRowView> consumerRows_;
    int topRebuilds_ = 0;
    CardRefresh* heroRefresh_ = nullptr;
    CardRefresh* historyRefresh_ = nullptr;
    CardRefresh* breakdownRefresh_ = nullptr;
    CardRefresh* pressureRefresh_ = nullptr;
    CardRefresh* topRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
