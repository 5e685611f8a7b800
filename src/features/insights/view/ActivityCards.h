#pragma once

// The activity tiles (Unlocked Time, Heavy Work) and the Activity Trend chart of the Insights
// screen.

#include <QPainterPath>
#include <QWidget>
#include <vector>

#include "features/insights/model/ActivityBuckets.h"
#include "features/insights/view/InsightsParts.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// Bars of a series, one per element at max(element, 0.02) of a scale from 0 to the largest
// element (at least 0.1), in the tone's gradient.
class KPISparkline final : public QWidget {
    Q_OBJECT
public:
    explicit KPISparkline(QWidget* parent = nullptr);
    void setSeries(const std::vector<double>& values, const theme::ColorPair& tone);
    const std::vector<double>& series() const { return values_; }
    // The bars' rectangles at the current size.
    std::vector<QRectF> barRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
    theme::ColorPair tone_;
};

// One activity tile: header, amount, the change against the previous window (or the tile's
// subtitle) and the sparkline, which the compact width leaves out.
class KPITile final : public InsightsCard {
    Q_OBJECT
public:
    explicit KPITile(QWidget* parent = nullptr);
    void setKPI(const screens::KPI& kpi, const theme::ThemeService& theme);
    void setLayoutState(bool compactHeight, bool compactWidth);

    QString valueText() const { return value_->text(); }
    KPISparkline* sparkline() const { return spark_; }

private:
    SymbolView* icon_;
    WrappingText* label_;
    WrappingText* value_;
    WrappingText* change_;
    QWidget* sparkRoom_;
    KPISparkline* spark_;
    theme::ColorPair changeColor_;
};

// The smoothed area and line of the bucket means with the peak marked, a value axis on the
// leading side and about seven category labels.
class ActivityChart final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityChart(QWidget* parent = nullptr);
    void setBuckets(const std::vector<screens::ActivityBucket>& buckets,
                    const theme::ColorPair& color);
    // The chart's least height; it takes the rest of a taller card.
    void setChartHeight(int height);
    QSize sizeHint() const override;

    // Geometry as drawn, for tests.
    QRectF plotRect() const;
    double top() const { return top_; }
    std::vector<double> axisValues() const;
    QStringList categoryLabels() const { return categories_; }
    // The centres of the marked peak points.
    std::vector<QPointF> peakPoints() const;
    QPainterPath linePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPointF> points() const;

    std::vector<screens::ActivityBucket> buckets_;
    QStringList categories_;
    std::vector<int> positions_;  // the category of each bucket
    std::optional<size_t> peak_;
    double top_ = 0.12;
    theme::ColorPair color_;
    int chartHeight_ = 0;
};

// The "Activity Trend" card: its header with the range's mean, and the chart.
class ActivityTrendCard final : public InsightsCard {
    Q_OBJECT
public:
    explicit ActivityTrendCard(QWidget* parent = nullptr);
    void setActivity(const std::vector<screens::ActivityBucket>& buckets, double rangeMean,
                     const theme::ThemeService& theme);
    void setLayoutState(bool compactHeight, bool compactWidth);
    ActivityChart* chart() const { return chart_; }
    QString averageText() const { return average_->text(); }

private:
    WrappingText* average_;
    ActivityChart* chart_;
};

}  // namespace velnor::ui
