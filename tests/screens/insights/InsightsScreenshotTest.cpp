/*
 * Renders the insights screen in six cases, each light and dark, and saves the pictures. The rig
 * is set up first, with history, a finished insight or an available model, and only then is the
 * view built and rendered. The case with all flags false bypasses the view and pictures the empty
 * card alone. The checks cover the main content, the saved file and the background colour.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>
#include "screens/insights/InsightsParts.h"
#include "screens/insights/InsightsScreenSupport.h"
#include "support/Screenshot.h"

#include "theme/components/KitColors.h"

using namespace velnor;
using velnor::test::InsightsRig;
using velnor::ui::InsightsView;

namespace {

class ScreenBackground final : public QWidget {
protected:
    // The colour is resolved at each paint, so it follows the appearance in force at that moment.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ui::resolveColor(InsightsView::backgroundColor()));
    }
};

// The screen's states, wide and compact, with the spacing of a short and a tall scroll area,
// light and dark, on a fixed history and insight.
TEST(InsightsScreenshots, StatesLayoutsAndAppearances) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool history;
        bool insight;
        bool thinking;
    };
    const Case cases[] = {
        {"empty", 1000, 700, false, false, false}, {"thinking", 1000, 700, false, false, true},
        {"wide", 1100, 900, true, true, false},    {"wide-tall", 1100, 1200, true, true, false},
        {"compact", 620, 1000, true, true, false}, {"compact-tall", 620, 1300, true, true, false},
    };
    for (const Case& c : cases) {
        for (const bool dark : {false, true}) {
            InsightsRig rig;
            rig.samplers.memory = test::StaticSamplers::memoryOf(16'000, 12'000, 1'500, 500, 2'000);
            rig.samplers.memory.pressure = engine::MemoryPressure::warning;
            rig.time.advance(std::chrono::seconds(1));
            if (c.history)
                rig.fillHistory(3, 0.45);
            QImage image;
            if (!c.history && !c.insight && !c.thinking) {
                // A shown screen asks for an insight at once, so the empty card is pictured on
                // the screen's background by itself.
                ScreenBackground host;
                // The host owns the layout, and the card added to it becomes the host's child, so
                // both go when the host leaves scope. The stretch takes the spare height and keeps
                // the card away from the bottom corner, where the colour is checked.
                auto* layout = new QVBoxLayout(&host);
                layout->setContentsMargins(6, 12, 6, 0);
                layout->addWidget(new ui::EmptyInsightsCard(*rig.theme, {}));
                layout->addStretch(1);
                image = test::renderWidget(host, QSize(c.width, c.height), dark);
            } else {
                if (c.insight) {
                    // The insight is made before the view exists, so the picture already shows the
                    // sections.
                    rig.rulesOnly();
                    rig.intelligence->refresh(insights::StatsSnapshot::from(*rig.hub));
                } else {
                    rig.modelAvailable();
                }
                auto view = rig.makeView();
                image = test::renderWidget(*view, QSize(c.width, c.height), dark);
                // Read after rendering, since showing the view is what starts the request for an
                // insight.
                EXPECT_EQ(view->mainContent(), c.thinking ? InsightsView::MainContent::thinking
                                                          : InsightsView::MainContent::sections);
            }
            const QString name = QStringLiteral("gallery-insights-%1-%2")
                                     .arg(QLatin1String(c.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
            // In an image 700 pixels high this samples x 2, y 698.
            EXPECT_TRUE(test::colorsClose(image.pixelColor(2, image.height() - 2),
                                          InsightsView::backgroundColor().toQColor(dark)))
                << name.toStdString();
        }
    }
}

}  // namespace
