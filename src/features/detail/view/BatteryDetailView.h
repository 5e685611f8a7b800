#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "features/detail/model/BatteryRules.h"
#include "features/detail/view/DetailFrame.h"

class QScrollArea;

namespace velnor::ui {

class HeroCard;
class MeterRing;
class ScreenBar;
class Sparkline;
class SymbolView;
class TileText;

class CardStackLayout;

namespace detail {

class InsightSection;

// The page shown in place of the battery's cards on a machine without one: a large symbol, a
// title and a line of explanation, centred.
class NoBatteryPage final : public QWidget {
    Q_OBJECT
public:
    explicit NoBatteryPage(QWidget* parent = nullptr);
    QString title() const;
    QString description() const;

private:
    TileText* title_;
    WrappingText* description_;
};

// The battery screen: the status hero (charge ring, stats and history), the health card when the
// battery reports its health or cycle count, and the insight panel; on a machine without a
// battery only the no-battery page. One column at every width; it needs no process data.
class BatteryDetailView final : public QWidget {
    Q_OBJECT
public:
    explicit BatteryDetailView(const DetailServices& services, QWidget* parent = nullptr);
    ~BatteryDetailView() override;

    ScreenBar* screenBar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // The parts of the page and what they show, for tests.
    NoBatteryPage* noBatteryPage() const { return noBattery_; }
    HeroCard* statusHero() const { return hero_; }
    DetailCard* healthCard() const { return health_; }
    QWidget* insightSection() const;
    QString percentText() const;
    QString stateWordShown() const;
    QString badgeText() const;
    double ringValue() const;
    // "label: value" of each shown stats row, top to bottom.
    QStringList statRowTexts() const;
    // "label: value" of each shown health row, top to bottom.
    QStringList healthRowTexts() const;
    bool showsHealthBar() const;
    double healthBarFraction() const;
    ColorPair healthBarColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct StatRowView {
        QWidget* box;
        TileText* label;
        TileText* value;
    };
    struct HealthRowView {
        QWidget* box;
        TileText* label;
        TileText* value;
    };

    void buildHero();
    void buildHealth();
    void arrange();
    bool batteryRead() const;
    void refreshHero();
    void refreshHistory();
    void refreshHealth();
    void refreshAll();
    DetailColors colors() const;

    DetailServices services_;
    ScreenBar* bar_;
    QScrollArea* scroll_;
    QWidget* content_;
    CardStackLayout* column_;
    NoBatteryPage* noBattery_ = nullptr;
    HeroCard* hero_ = nullptr;
    CardHeader* heroHeader_ = nullptr;
    CapsuleBadge* badge_ = nullptr;
    MeterRing* ring_ = nullptr;
    TileText* percent_ = nullptr;
    TileText* stateWord_ = nullptr;
    std::vector<StatRowView> statRows_;
    Sparkline* sparkline_ = nullptr;
    DetailCard* health_ = nullptr;
    HealthRowView capacityRow_{};
    CapsuleBar* healthBar_ = nullptr;
    double healthFraction_ = 0;
    ColorPair healthColor_;
    HealthRowView cycleRow_{};
    InsightSection* insight_ = nullptr;
    std::vector<std::unique_ptr<CardRefresh>> refreshes_;
    CardRefresh* heroRefresh_ = nullptr;
    CardRefresh* historyRefresh_ = nullptr;
    CardRefresh* healthRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
