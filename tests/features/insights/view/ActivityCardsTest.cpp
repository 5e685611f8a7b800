/*
 * Tests the activity widgets at three levels. The sparkline and the chart are first driven alone,
 * through the geometry they report and, for the chart, the pixels they paint. The tiles and the
 * trend card are then looked up on a whole screen built by the rig, where their texts must agree
 * with the view and their sizes must follow its width. The last test renders pictures for a
 * gallery and checks only that each one was saved.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>

#include "features/insights/view/ActivityCards.h"
#include "features/insights/view/InsightsScreenSupport.h"
#include "kit/KitColors.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using velnor::screens::ActivityBucket;
using velnor::test::InsightsRig;
using velnor::ui::InsightsView;

namespace {

// Paints the screen's own background colour, so that tiles rendered without the screen stand on
// the colour they have there.
class Background final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ui::resolveColor(*this, InsightsView::backgroundColor()));
    }
};

TEST(ActivityCards, SparklineBarsAndScale) {
    ui::KPISparkline spark;
    // Bar heights follow the widget's height, so the size is fixed before any bar is read; 32 is
    // the height of a full bar.
    spark.resize(100, 32);
    spark.setSeries({0, 0.5, 1}, theme::batteryGreenColor());
    auto bars = spark.barRects();
    ASSERT_EQ(bars.size(), 3u);
    // The shortest bar is 2 % of the height, here 0.64 pixels.
    EXPECT_NEAR(bars[0].height(), 0.02 * 32, 1e-9);  // a zero still shows
    EXPECT_NEAR(bars[2].height(), 32, 1e-9);
    spark.setSeries({0, 0.05}, theme::batteryGreenColor());
    bars = spark.barRects();
    // The largest value is only 0.05, so it is measured against 0.1 and fills half the height, 16
    // pixels. Without that floor an almost idle period would look like a busy one.
    EXPECT_NEAR(bars[1].height(), 0.5 * 32, 1e-9);  // the scale is at least 0.1
    spark.setSeries({}, theme::batteryGreenColor());
    EXPECT_TRUE(spark.barRects().empty());
}

TEST(ActivityCards, ChartAxisPeakAndSharedLabels) {
    InsightsRig rig;
    ui::ActivityChart chart;
    chart.resize(400, 150);
    // Two buckets share the label "1" (a month spanning February), and it is the peak.
    chart.setBuckets({{"31", 0.1}, {"1", 0.5}, {"2", 0.2}, {"1", 0.5}}, rig.theme->accent());
    // A repeated label keeps its first place, so four buckets give three categories.
    EXPECT_EQ(chart.categoryLabels(), QStringList({"31", "1", "2"}));
    // The axis ends a fifth above the highest value: 0.5 becomes 0.6.
    EXPECT_DOUBLE_EQ(chart.top(), 0.6);
    const auto peaks = chart.peakPoints();
    // Both buckets of 0.5 count as peaks. They share a label and a value, so their points must
    // coincide.
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0], peaks[1]);  // one place on the axis
    const auto values = chart.axisValues();
    EXPECT_GE(values.size(), 3u);
    EXPECT_LE(values.size(), 5u);
    // The curve and its area stay inside the plot, even where a spline would overshoot.
    chart.setBuckets({{"a", 0}, {"b", 0.9}, {"c", 0}, {"d", 0}}, rig.theme->accent());
    const QRectF plot = chart.plotRect();
    // The path itself is not cut off: a smooth curve falling from 0.9 to two zeros swings below
    // the axis. This line proves that the data really provokes the dip, since otherwise the pixel
    // check below would pass without testing anything. Larger y values lie lower.
    EXPECT_GT(chart.linePath().boundingRect().bottom(), plot.bottom() + 1);  // it would dip
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first. DrawChildren without
    // DrawWindowBackground leaves the widget's background out, and whatever alpha remains comes
    // from the chart's own painting.
    image.fill(Qt::transparent);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // This is the first pixel row under the plot; the loop also stays two pixels away from either
    // side.
    const int below = int(plot.bottom()) + 1;  // above the category labels
    for (int x = int(plot.left()) + 2; x < int(plot.right()) - 2; ++x)
        EXPECT_EQ(qAlpha(image.pixel(x, below)), 0) << x;
    // No buckets: no peak, the axis to 0.12.
    chart.setBuckets({}, rig.theme->accent());
    EXPECT_TRUE(chart.peakPoints().empty());
    EXPECT_DOUBLE_EQ(chart.top(), 0.12);
}

TEST(ActivityCards, TilesOnTheScreen) {
    InsightsRig rig;
    // The rules and the history are set up before the view is built, so the screen has its insight
    // and its samples from the start.
    rig.rulesOnly();
    rig.fillHistory(3, 0.45);
    auto view = rig.showView(1000, 1200);  // a tall screen: the full chart height
    auto* unlocked = qobject_cast<ui::KPITile*>(view->section(ui::InsightsSlot::unlockedTime));
    auto* heavy = qobject_cast<ui::KPITile*>(view->section(ui::InsightsSlot::heavyWork));
    // qobject_cast gives null when a slot holds another kind of widget, so the test stops here
    // before using the pointers.
    ASSERT_TRUE(unlocked && heavy);
    EXPECT_EQ(unlocked->valueText(), view->unlockedTime().value);
    EXPECT_EQ(heavy->valueText(), view->heavyWork().value);
    EXPECT_TRUE(unlocked->sparkline()->isVisibleTo(view.get()));
    EXPECT_EQ(unlocked->sparkline()->series().size(), 24u);
    auto* trend =
        qobject_cast<ui::ActivityTrendCard*>(view->section(ui::InsightsSlot::activityTrend));
    ASSERT_TRUE(trend);
    // At least its full height; beside the taller tile column it takes the card's spare height
    // instead of leaving it blank below.
    EXPECT_GE(trend->chart()->height(), 150);
    // The chart's corner is mapped into the card's coordinates, the ones tileRect() uses, so the
    // difference below is the blank band under the chart.
    const int chartBottom =
        trend->chart()->mapTo(trend, QPoint(0, 0)).y() + trend->chart()->height();
    EXPECT_LE(int(trend->tileRect().bottom()) - chartBottom, 16);
    EXPECT_TRUE(trend->averageText().startsWith(QLatin1String("avg ")));
    // The compact width leaves the sparklines out and lowers the chart.
    view->resize(700, 1200);
    // Lets posted layout events run before visibility and height are read again.
    QApplication::processEvents();
    EXPECT_FALSE(unlocked->sparkline()->isVisibleTo(view.get()));
    EXPECT_EQ(trend->chart()->height(), 120);
}

// Both tiles with a change and with the subtitle, wide and compact; the chart for each range and
// an empty history; light and dark.
TEST(ActivityCards, Screenshots) {
    for (const bool dark : {false, true}) {
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const auto range : screens::kAllTimeRanges) {
            InsightsRig rig;
            rig.rulesOnly();
            // Forty days are 11,520 samples, more than a month of them.
            rig.fillHistory(40, 0.4);
            // The range reaches the view through the settings, so it is stored before the view is
            // made.
            rig.defaults.setValue(screens::insightskeys::range, screens::rawValue(range));
            auto view = rig.makeView();
            const QImage image = test::renderWidget(*view, QSize(1100, 1000), dark);
            EXPECT_FALSE(
                test::saveScreenshot(image, QStringLiteral("gallery-insights-activity-%1-%2")
                                                .arg(screens::rawValue(range), mode))
                    .isEmpty());
        }
        {
            InsightsRig rig;
            rig.rulesOnly();
            auto view = rig.makeView();
            const QImage image = test::renderWidget(*view, QSize(700, 1000), dark);
            EXPECT_FALSE(
                test::saveScreenshot(
                    image, QStringLiteral("gallery-insights-activity-empty-compact-%1").arg(mode))
                    .isEmpty());
        }
        // The rig only lends its theme here. It is declared before the host, so it is destroyed
        // after the tiles that were given that theme.
        InsightsRig rig;
        Background host;
        auto* layout = new QHBoxLayout(&host);
        screens::KPI withChange{"person.fill.checkmark",
                                "Unlocked Time",
                                "5h 25m",
                                QStringLiteral("Active at the keyboard"),
                                screens::KPIDelta{0.23, true, screens::KPIDelta::Tone::load},
                                {0.1, 0.3, 0.5, 0.2, 0.05, 0.4, 0.6},
                                screens::KPI::SparkTone::accent};
        screens::KPI withSubtitle{"bolt.fill",
                                  "Heavy Work",
                                  "45m",
                                  QStringLiteral("CPU above 50%"),
                                  std::nullopt,
                                  {0, 0, 1, 0.5, 0, 0, 0},
                                  screens::KPI::SparkTone::load};
        // Shares everything with the subtitle tile except the change, so the pair shows one tile
        // with and without it.
        screens::KPI falling = withSubtitle;
        falling.delta = screens::KPIDelta{-0.4, true, screens::KPIDelta::Tone::amber};
        for (const auto& kpi : {withChange, withSubtitle, falling}) {
            for (const bool compactWidth : {false, true}) {
                // The layout hands each tile to the host as its parent, which deletes it; three
                // figures at two widths make six tiles in a row.
                auto* tile = new ui::KPITile;
                tile->setKPI(kpi, *rig.theme);
                tile->setLayoutState(false, compactWidth);
                layout->addWidget(tile, 0, Qt::AlignTop);
            }
        }
        const QImage image = test::renderWidget(host, QSize(1300, 200), dark);
        EXPECT_FALSE(
            test::saveScreenshot(image, QStringLiteral("gallery-insights-tiles-%1").arg(mode))
                .isEmpty());
    }
}

}  // namespace
