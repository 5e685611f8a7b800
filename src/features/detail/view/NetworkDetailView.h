#pragma once

#include <vector>

#include "features/detail/model/NetworkRules.h"
#include "features/detail/view/DetailFrame.h"

class QBoxLayout;

namespace velnor::ui {

class ColorDot;
class HeroCard;
class MiniBar;
class Sparkline;
class TileText;

namespace detail {

class InsightSection;

// The network screen: live throughput, insight panel, the connection's Interface card and the
// processes with the most open sockets. Nothing on it reacts to clicks.
class NetworkDetailView final : public DetailScreen {
    Q_OBJECT
public:
    static constexpr int kThroughputHeight = 242;

    explicit NetworkDetailView(const DetailServices& services,
                               IssueFilter networkInsightFilter = detail::networkInsightFilter,
                               QWidget* parent = nullptr);
    ~NetworkDetailView() override;

    // The cards, for tests.
    QWidget* liveThroughputColumn() const { return throughputColumn_; }
    QWidget* insightSection() const;
    QWidget* interfaceCard() const { return interfaceCard_; }
    QWidget* topNetworkActivityCard() const { return activityCard_; }
    // What the cards show now, for tests.
    QString downloadText() const;
    QString uploadText() const;
    const Sparkline* downloadLine() const { return downloadLine_; }
    const Sparkline* uploadLine() const { return uploadLine_; }
    std::vector<InterfaceRow> shownInterfaceRows() const;
    bool showsNoSocketsText() const;
    int activityRowCount() const;
    int activityDividerCount() const;
    // How often the activity list has been rebuilt.
    int activityRebuilds() const { return activityRebuilds_; }

protected:
    Wide wideArrangement() const override;
    QList<QWidget*> narrowArrangement() const override;

private:
    struct RateBlockView {
        SymbolView* symbol;
        TileText* rate;
    };
    struct ActivityRowView {
        QWidget* box;
        ColorDot* dot;
        TileText* name;
        MiniBar* bar;
        TileText* sockets;
        TileText* share;
        QWidget* divider;
    };

    void buildThroughput();
    void buildInterface();
    void buildActivity();
    RateBlockView addRateBlock(QBoxLayout* row, const QString& symbol, const QString& title);
    bool networkRead() const;
    void refreshRates();
    void refreshHistories();
    void refreshInterface();
    void refreshActivity();

    IssueFilter filter_;
    HeroCard* throughputCard_ = nullptr;
    QWidget* throughputColumn_ = nullptr;
    CardHeader* throughputHeader_ = nullptr;
    RateBlockView download_{};
    RateBlockView upload_{};
    Sparkline* downloadLine_ = nullptr;
    Sparkline* uploadLine_ = nullptr;
    InsightSection* insight_ = nullptr;
    DetailCard* interfaceCard_ = nullptr;
    std::vector<std::pair<TileText*, TileText*>> interfaceRows_;
    DetailCard* activityCard_ = nullptr;
    CardHeader* activityHeader_ = nullptr;
    QWidget* emptyText_ = nullptr;
    QWidget* activityList_ = nullptr;
    std::vector<ActivityRowView> activityRows_;
    int activityRebuilds_ = 0;
    CardRefresh* ratesRefresh_ = nullptr;
    CardRefresh* historiesRefresh_ = nullptr;
    CardRefresh* interfaceRefresh_ = nullptr;
    CardRefresh* activityRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
