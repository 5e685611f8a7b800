/*
 * Renders the Insights screen and its parts in fixed states, saves each picture for a gallery, and
 * checks what can be checked without a reference picture. The first test builds the whole screen
 * from a rig and also looks at its state, the room under the chart and a background pixel. The
 * second fills the snapshot section and the health factors card directly with prepared content.
 * Pictures are taken in light and dark, and the names are built from the state and the mode, so
 * none overwrites another.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>
#include "features/insights/view/ActivityCards.h"
#include "features/insights/view/HealthFactorsCard.h"
#include "features/insights/view/InsightsParts.h"
#include "features/insights/view/InsightsScreenSupport.h"
#include "features/insights/view/SnapshotSection.h"
#include "support/Screenshot.h"

#include "kit/KitColors.h"

using namespace velnor;
using velnor::test::InsightsRig;
using velnor::ui::InsightsView;

namespace {

// Stands in for the screen behind a part that is rendered by itself, with the same background
// colour.
class ScreenBackground final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ui::resolveColor(*this, InsightsView::backgroundColor()));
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
        {"empty", 1000, 700, false, false, false},   {"thinking", 1000, 700, false, false, true},
        {"wide", 1100, 900, true, true, false},      {"wide-tall", 1100, 1200, true, true, false},
        {"compact", 620, 1000, true, true, false},   {"compact-tall", 620, 1300, true, true, false},
        {"wide-1296", 1035, 855, true, true, false},
    };
    for (const Case& c : cases) {
        for (const bool dark : {false, true}) {
            // A new rig for every picture keeps the insight, history and clock of one state out of
            // the next.
            InsightsRig rig;
            rig.samplers.memory = test::StaticSamplers::memoryOf(16'000, 12'000, 1'500, 500, 2'000);
            rig.samplers.memory.pressure = engine::MemoryPressure::warning;
            // The memory figures were changed after the hub had started, so virtual time moves on
            // a second to let it sample again.
            rig.time.advance(std::chrono::seconds(1));
            if (c.history)
                rig.fillHistory(3, 0.45);
            QImage image;
            if (!c.history && !c.insight && !c.thinking) {
                // A shown screen asks for an insight at once, so the empty card is pictured on
                // the screen's background by itself.
                ScreenBackground host;
                auto* layout = new QVBoxLayout(&host);
                layout->setContentsMargins(6, 12, 6, 0);
                layout->addWidget(new ui::EmptyInsightsCard(*rig.theme, {}));
                // Takes up the spare height, so the card keeps its own height at the top.
                layout->addStretch(1);
                image = test::renderWidget(host, QSize(c.width, c.height), dark);
            } else {
                if (c.insight) {
                    // The order matters: with the rules chosen first, refresh() has its insight at
                    // once and the view opens on its sections. With the model still in use the
                    // request would hang.
                    rig.rulesOnly();
                    rig.intelligence->refresh(insights::StatsSnapshot::from(*rig.hub));
                } else {
                    // Only the thinking case comes here. The model counts as available but never
                    // answers, so the view keeps waiting.
                    rig.modelAvailable();
                }
                auto view = rig.makeView();
                image = test::renderWidget(*view, QSize(c.width, c.height), dark);
                // The activity chart fills its card: no blank band under it, however tall the
                // row beside it makes the card.
                if (auto* trend = view->findChild<ui::ActivityTrendCard*>()) {
                    // QRect::bottom() is the last row inside the rectangle, one less than y plus
                    // height, so a gap measured this way reads one pixel larger than with y plus
                    // height.
                    const QRect chart(trend->chart()->mapTo(trend, QPoint(0, 0)),
                                      trend->chart()->size());
                    EXPECT_LE(int(trend->tileRect().bottom()) - chart.bottom(), 16) << c.name;
                }
                EXPECT_EQ(view->mainContent(), c.thinking ? InsightsView::MainContent::thinking
                                                          : InsightsView::MainContent::sections);
            }
            const QString name = QStringLiteral("gallery-insights-%1-%2")
                                     .arg(QLatin1String(c.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
            // Samples the lower left corner, where no card should reach, and compares it with the
            // background colour of the chosen mode.
            EXPECT_TRUE(test::colorsClose(image.pixelColor(2, image.height() - 2),
                                          InsightsView::backgroundColor().toQColor(dark)))
                << name.toStdString();
        }
    }
}

// The snapshot section by itself at one, two and four columns, with and without a battery, and
// with no process sample yet; the health factors card with and without its Battery row.
TEST(InsightsScreenshots, SnapshotAndHealthFactors) {
    using screens::SnapshotProcessRow;
    std::vector<engine::ProcessRecord> processes;
    const char* names[] = {"firefox-esr", "gnome-shell", "code", "pipewire", "Xwayland", "tracker"};
    for (int i = 0; i < 6; ++i) {
        // Shares and sizes both fall with the index, which gives a clear order: 0.3, 0.15, 0.1 and
        // so on, and 1.9 billion bytes, then 950 million.
        auto r = test::StaticSamplers::process(100 + i, QString::fromLatin1(names[i]),
                                               0.3 / (i + 1), uint64_t(1'900'000'000) / (i + 1));
        // The second process belongs to another user, so the pictures include a row of that kind.
        r.ownedByCurrentUser = i != 1;
        processes.push_back(r);
    }
    struct Case {
        const char* name;
        int width;
        bool battery;
        bool processes;
    };
    const Case cases[] = {
        {"one-column", 300, true, true},
        {"two-columns", 600, true, true},
        {"four-columns", 1140, true, true},
        {"four-columns-no-battery", 1140, false, true},
        {"two-columns-no-battery", 600, false, true},
        {"empty-processes", 600, true, false},
    };
    // One rig serves all the pictures of this test, since only its theme is used.
    InsightsRig rig;
    for (const Case& c : cases) {
        for (const bool dark : {false, true}) {
            ScreenBackground host;
            auto* layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* section = new ui::SnapshotSection;
            layout->addWidget(section);
            layout->addStretch(1);
            ui::SnapshotContent content;
            // Without processes both lists keep their initial state, which is how the section
            // learns that there is no sample yet. The battery fields below are left unset in the
            // same way.
            if (c.processes) {
                content.mostActive = screens::mostActiveRows(processes, 8);
                content.memoryHogs =
                    screens::memoryHogRows(processes, velnor::theme::ByteUnits::decimal);
            }
            if (c.battery) {
                content.cycleCount = 642;
                content.batteryHealth = 0.876;
            }
            // The sum is 277,320 seconds: three days, five hours and two minutes.
            content.uptime = screens::uptimeParts(3 * 86'400 + 5 * 3'600 + 120);
            content.deviceLine =
                screens::deviceLine(QStringLiteral("ThinkPad X1 Carbon Gen 11"),
                                    QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
            section->setContent(content, *rig.theme);
            // The height depends on the content and on how many columns fit the width, so it is
            // asked for only after setContent(). Four pixels are added as spare room.
            const int height = section->heightForWidth(c.width) + 4;
            const QImage image = test::renderWidget(host, QSize(c.width, height), dark);
            const QString name = QStringLiteral("gallery-insights-snapshot-%1-%2")
                                     .arg(QLatin1String(c.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
        }
    }

    for (const bool battery : {true, false}) {
        for (const bool dark : {false, true}) {
            ScreenBackground host;
            auto* layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* card = new ui::HealthFactorsCard;
            layout->addWidget(card);
            layout->addStretch(1);
            // A hundred samples let the counts below be read as percentages.
            std::vector<insights::HistoryService::Sample> samples(100);
            for (size_t i = 0; i < samples.size(); ++i) {
                // 17 samples, or 17 %, have a very busy processor, and 3 % have memory at 0.9; the
                // rest stay at moderate values.
                samples[i].cpu = i < 17 ? 0.95 : 0.3;
                samples[i].memory = i < 3 ? 0.9 : 0.6;
            }
            screens::SampleRefs refs;
            // The references point into the vector, so it must not grow or go away while they are
            // in use.
            for (const auto& s : samples)
                refs.push_back(&s);
            screens::LiveHealth live;
            // 910 of 1000 is a volume 91 % full.
            live.firstVolume = screens::LiveHealth::VolumeUse{1000, 910};
            // Left unset, the battery health gives the card no Battery row.
            if (battery)
                live.batteryHealth = 0.876;
            // Sixteen and a half days, or 1,425,600 seconds.
            live.uptimeSeconds = 16.5 * 86'400;
            card->healthFactorsSection(screens::healthFactors(refs, live), *rig.theme);
            const QImage image = test::renderWidget(host, QSize(330, 240), dark);
            const QString name =
                QStringLiteral("gallery-insights-factors-%1-%2")
                    .arg(battery ? QStringLiteral("battery") : QStringLiteral("no-battery"),
                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
        }
    }
}

}  // namespace
