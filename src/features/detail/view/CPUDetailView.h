#pragma once

#include <QImage>
#include <QList>
#include <optional>
#include <vector>

#include "features/detail/model/CPURules.h"
#include "features/detail/view/DetailFrame.h"

class QHBoxLayout;
class QVBoxLayout;

namespace velnor::ui {

class ColorDot;
class CPURing;
class HeroCard;
class MiniBar;
class Sparkline;
class TileText;
class SpringAnimation;

namespace detail {

class InsightSection;

// The per-core bars: adaptive columns of at least 68 points, 8 apart, one cell per logical
// processor (C1 first). Bar heights follow new figures with a spring of response 0.4 s.
class CoreGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinColumn = 68, kSpacing = 8;
    explicit CoreGrid(QWidget* parent = nullptr);

    void setValues(const std::vector<double>& values, const DetailColors& colors);
    // The plain colour the grid lies on (a card's fill), or none. With one the grid paints it
    // under its cells and counts as opaque.
    void setBackdrop(std::optional<ColorPair> backdrop);
    const std::vector<double>& values() const { return to_; }
    static int columns(double width);
    double cellHeight() const;
    // The bar heights drawn now (mid-animation included).
    std::vector<double> shownHeights() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        int cols = 1;
        double cellW = 0, cellH = 0, labelH = 0, valueH = 0;
    };
    struct BaseKey {
        QSize size;
        qreal dpr = 0;
        size_t count = 0;
        QRgb plate = 0, track = 0, label = 0, backdrop = 0;
        bool operator==(const BaseKey&) const = default;
    };
    Geometry geometry() const;
    static QRectF cellRect(const Geometry& g, size_t index);
    // Where core `index`'s figure is written, under its bar.
    static QRectF valueRect(const Geometry& g, size_t index);
    const QImage& baseLayer(const Geometry& g);

    // One frame of bar `index`'s spring: repaints its track when its drawn height changed, and
    // ends the spring once the bar is drawn where it settles.
    void barMoved(size_t index);
    // A bar height rounded to a quarter of a device pixel: the height drawn.
    double drawnHeight(double height) const;
    void placePieces();
    // Paints bar `index` as its piece (at `piece`, grid coordinates) shows it.
    void paintBar(QPainter& p, size_t index, const QRect& piece);
    static QRectF barRect(const Geometry& g, size_t index);

    std::vector<double> to_;
    // Each bar's height follows its own spring, so a new figure retargets a bar in flight.
    std::vector<SpringAnimation*> springs_;
    // Each bar is drawn by a child over its track (a BarPiece).
    std::vector<QWidget*> pieces_;
    // The heights the bars were last painted at.
    std::vector<double> painted_;
    mutable double cellHeight_ = 0;
    mutable double labelHeight_ = 0;
    mutable double valueHeight_ = 0;
    QImage base_;
    BaseKey baseKey_;
    DetailColors colors_;
    std::optional<ColorPair> backdrop_;
};

// The CPU screen: usage hero, insight panel, per-core or processor card, load averages and the
// busiest processes.
class CPUDetailView final : public DetailScreen {
    Q_OBJECT
public:
    explicit CPUDetailView(const DetailServices& services,
                           IssueFilter cpuInsightFilter = detail::cpuInsightFilter,
                           QWidget* parent = nullptr);
    ~CPUDetailView() override;

    // The cards, for tests.
    QWidget* insightSection() const;
    QWidget* perCoreCard() const { return perCoreCard_; }
    QWidget* processorCard() const { return processorCard_; }
    QWidget* loadAverageCard() const;
    QWidget* topConsumersCard() const { return topCard_; }
    int topConsumerRowCount() const;
    int topConsumerDividerCount() const;

protected:
    Wide wideArrangement() const override;
    QList<QWidget*> narrowArrangement() const override;

private:
    struct LoadTileView {
        TileText* value;
        CapsuleBar* bar;
    };

    void buildHero();
    void buildPerCore();
    void buildProcessor();
    void buildLoad();
    void buildTopConsumers();
    void refreshHero();
    void refreshHistory();
    void refreshPerCore();
    void refreshProcessor();
    void refreshLoad();
    void refreshTopConsumers();
    bool cpuRead() const;
    QWidget* perCoreOrProcessor() const;
    engine::DeviceInfo deviceFacts() const;

    IssueFilter filter_;
    UsageHero hero_;
    CPURing* ring_ = nullptr;
    InsightSection* insight_ = nullptr;
    DetailCard* perCoreCard_ = nullptr;
    TileText* coreCountText_ = nullptr;
    CoreGrid* coreGrid_ = nullptr;
    TileText* coresSampling_ = nullptr;
    DetailCard* processorCard_ = nullptr;
    QList<QPair<TileText*, TileText*>> facts_;
    QHBoxLayout* factsRow_ = nullptr;
    HeroCard* loadCard_ = nullptr;
    CapsuleBadge* loadStatus_ = nullptr;
    std::vector<LoadTileView> loadTiles_;
    WrappingText* explanation_ = nullptr;
    DetailCard* topCard_ = nullptr;
    std::vector<ConsumerRowView> consumerRows_;
    CardRefresh* heroRefresh_ = nullptr;
    CardRefresh* historyRefresh_ = nullptr;
    CardRefresh* perCoreRefresh_ = nullptr;
    CardRefresh* processorRefresh_ = nullptr;
    CardRefresh* loadRefresh_ = nullptr;
    CardRefresh* topRefresh_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
