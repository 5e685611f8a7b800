// Nothing works for what nobody sees: a minimised dashboard draws nothing and animates nothing
// across sampling passes and catches up in one step when restored; the processes tile holds
// the hub's process data only while it lies inside the viewport of a shown window; a moving
// gauge repaints itself alone, over the card it sits on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <optional>

#include "DashboardScreenSupport.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/MeterRing.h"
#include "kit/OnScreen.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "support/CardBackdrops.h"
#include "support/PaintedClasses.h"
#include "support/Screenshot.h"
#include "zones/DashboardLayout.h"

using namespace velnor;
using dashboard::DashboardZone;

namespace {

// Counts the repaints scheduled (update requests) and done (paint events) anywhere in the app.
class RepaintCounter : public QObject {
public:
    RepaintCounter() { qApp->installEventFilter(this); }
    ~RepaintCounter() override { qApp->removeEventFilter(this); }
    int requests = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::UpdateLater)
            ++requests;
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Counts the paint events of the widgets it watches.
class PaintsOf : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

int movingSprings(const QWidget& root) {
    int moving = 0;
    for (const auto* spring : root.findChildren<ui::SpringAnimation*>())
        moving += spring->isMoving() ? 1 : 0;
    return moving;
}

void setLoad(test::DashboardRig& rig, double load) {
    rig.samplers.cpu = test::StaticSamplers::busyCPU(load);
    rig.samplers.memory.appBytes = uint64_t(4'000 + 3'000 * load);
    rig.samplers.gpu.utilization = load;
}

ui::TileCard* cardOf(const ui::DashboardView& view, DashboardZone zone) {
    for (ui::TileCard* card : view.cards())
        if (card && card->tile().zone == zone)
            return card;
    return nullptr;
}

}  // namespace

TEST(OffScreenWork, MinimisedWindowDrawsAndAnimatesNothingAndCatchesUpWhenRestored) {
    test::AppearanceScope motion(false, false);
    test::DashboardRig rig;
    rig.contents = ui::makeZoneTileContent;
    setLoad(rig, 0.2);
    rig.start();
    // A real (offscreen platform) window: minimising it is seen through its window state.
    auto view = rig.makeView();
    view->resize(1100, 900);
    view->show();
    QApplication::processEvents();
    ui::TileCard* cpu = cardOf(*view, DashboardZone::cpu);
    ASSERT_NE(cpu, nullptr);
    ASSERT_TRUE(ui::isOnScreen(cpu));

    // Shown, a new figure moves the gauges with their springs: the probe below can see springs.
    setLoad(rig, 0.8);
    rig.pass();
    EXPECT_GT(movingSprings(*view), 0);

    view->showMinimized();
    QApplication::processEvents();
    ASSERT_FALSE(ui::isOnScreen(cpu));
    EXPECT_EQ(movingSprings(*view), 0) << "springs in flight stop where they were headed";

    RepaintCounter counter;
    const QString wordBefore = cpu->statusWord();
    for (double load : {0.1, 0.95, 0.3, 0.99}) {
        setLoad(rig, load);
        rig.pass();
        EXPECT_EQ(movingSprings(*view), 0) << load;
    }
    QApplication::processEvents();
    EXPECT_EQ(counter.requests, 0);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(cpu->statusWord(), wordBefore) << "no refresh while minimised";

    // Restored: the latest figures at once, no animation to play back, and one repaint.
    view->showNormal();
    QApplication::processEvents();
    ASSERT_TRUE(ui::isOnScreen(cpu));
    EXPECT_EQ(cpu->statusWord(), "Critical");
    EXPECT_EQ(movingSprings(*view), 0);
    for (const auto* ring : cpu->findChildren<ui::RingGauge*>())
        EXPECT_DOUBLE_EQ(ring->displayedFraction(), ring->fraction());
    EXPECT_GT(counter.paints, 0);
}

TEST(OffScreenWork, ProcessesTileHoldsProcessDataOnlyInsideTheViewport) {
    test::DashboardRig rig;
    rig.contents = ui::makeZoneTileContent;
    rig.start();
    // Short enough that the processes tile (last of the first-start tiles) starts below the fold.
    auto view = rig.showView(700, 420);
    ui::TileCard* processes = cardOf(*view, DashboardZone::processes);
    ASSERT_NE(processes, nullptr);
    auto* tile = qobject_cast<ui::ProcessesTileContent*>(processes->content());
    ASSERT_NE(tile, nullptr);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    struct Step {
        const char* what;
        int scroll;  // -1: to the bottom
        bool holds;
    };
    const Step steps[] = {
        {"at the top, out of view", 0, false},
        {"scrolled to it", -1, true},
        {"scrolled away again", 0, false},
        {"back in view", -1, true},
    };
    for (const Step& step : steps) {
        bar->setValue(step.scroll < 0 ? bar->maximum() : step.scroll);
        QApplication::processEvents();
        EXPECT_EQ(tile->holdsProcessData(), step.holds) << step.what;
        EXPECT_EQ(rig.hub->processConsumers(), step.holds ? 1 : 0) << step.what;
    }

    // In view but its window hidden: released; shown again: asked again.
    view->hide();
    QApplication::processEvents();
    EXPECT_FALSE(tile->holdsProcessData());
    EXPECT_EQ(rig.hub->processConsumers(), 0);
    view->show();
    QApplication::processEvents();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    tile =
        qobject_cast<ui::ProcessesTileContent*>(cardOf(*view, DashboardZone::processes)->content());
    EXPECT_TRUE(tile->holdsProcessData());
    EXPECT_EQ(rig.hub->processConsumers(), 1);
}

// The processes tile builds its rows as processes arrive, long after its card was made: they
// take the card's fill all the same, so a new figure in a row repaints the row's views alone.
TEST(OffScreenWork, ProcessesTileRowsBuiltAfterTheCardPaintItsFill) {
    test::AppearanceScope scope(false, false);
    test::DashboardRig rig;
    rig.contents = ui::makeZoneTileContent;
    rig.start();
    auto view = rig.showView(1100, 1400);
    ui::TileCard* card = cardOf(*view, DashboardZone::processes);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(ui::isOnScreen(card));
    rig.samplers.processes = {test::StaticSamplers::process(101, "firefox", 0.2, 900'000'000),
                              test::StaticSamplers::process(102, "code", 0.1, 600'000'000)};
    rig.pass();
    rig.pass();
    QApplication::processEvents();
    const QList<ui::TileText*> texts = card->content()->findChildren<ui::TileText*>();
    int rowTexts = 0;
    for (const ui::TileText* text : texts)
        if (text->text() == "firefox" || text->text() == "code") {
            ++rowTexts;
            EXPECT_TRUE(text->testAttribute(Qt::WA_OpaquePaintEvent)) << text->text().toStdString();
        }
    ASSERT_EQ(rowTexts, 2);

    // The card and what lies between it and the rows; the rows' own views repaint.
    PaintsOf beneath;
    beneath.watch(card);
    for (ui::SoftTile* tile : card->findChildren<ui::SoftTile*>())
        beneath.watch(tile);
    beneath.watch(card->content());
    PaintsOf rows;
    for (ui::TileText* text : texts)
        rows.watch(text);
    rig.samplers.processes[0].cpuPercent = 0.3;
    rig.samplers.processes[1].physFootprintBytes = 700'000'000;
    rig.samplers.processes[1].memoryBytes = 700'000'000;
    rig.pass();
    rig.pass();
    QApplication::processEvents();
    EXPECT_GT(rows.paints, 0);
    EXPECT_EQ(beneath.paints, 0);
}

TEST(OffScreenWork, GaugesJumpInsteadOfAnimatingFromUndefinedOrBySubPixelSteps) {
    test::AppearanceScope scope(false, false);
    ui::MeterRing ring(0.5, 6, theme::ColorPair(0x336699, 0x336699));
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.resize(64, 64);
    ring.show();
    QApplication::processEvents();
    const auto* spring = ring.findChild<ui::SpringAnimation*>();
    ASSERT_NE(spring, nullptr);

    struct Case {
        const char* what;
        double from;
        double to;
        bool animates;
    };
    const Case cases[] = {
        {"a visible move", 0.2, 0.7, true},
        {"under a pixel along the circle", 0.5, 0.5015, false},
        {"from an undefined figure", std::nan(""), 0.9, false},
        {"to an undefined figure", 0.4, std::nan(""), false},
    };
    for (const Case& c : cases) {
        ring.setValue(c.from);
        const_cast<ui::SpringAnimation*>(spring)->finishNow();
        ring.setValue(c.to);
        EXPECT_EQ(spring->isMoving(), c.animates) << c.what;
        if (!c.animates) {
            EXPECT_DOUBLE_EQ(ring.displayedFraction(), ring.fraction()) << c.what;
        }
        const_cast<ui::SpringAnimation*>(spring)->finishNow();
    }
}

TEST(OffScreenWork, GaugeFramesAndFiguresRepaintThemselvesAloneAndDrawWhatAFreshPaintDraws) {
    test::AppearanceScope scope(false, false);
    test::DashboardRig rig;
    rig.contents = ui::makeZoneTileContent;
    setLoad(rig, 0.2);
    rig.start();
    auto view = rig.makeView();
    view->resize(1100, 900);
    view->show();
    QApplication::processEvents();

    // A move that keeps every status level: only the tiles' rings and bars have frames to draw
    // (the wellness card above them is not a tile).
    setLoad(rig, 0.45);
    rig.pass();
    QApplication::processEvents();
    QList<ui::SpringAnimation*> gauges;
    for (ui::TileCard* card : view->cards())
        for (QWidget* w : card->findChildren<QWidget*>())
            if (qobject_cast<ui::RingGauge*>(w) || qobject_cast<ui::LevelBar*>(w))
                if (auto* spring =
                        w->findChild<ui::SpringAnimation*>(QString(), Qt::FindDirectChildrenOnly);
                    spring && spring->isMoving())
                    gauges.append(spring);
    ASSERT_GE(gauges.size(), 3);
    // Whatever else moves (the wellness card's rings) is brought to its end first.
    for (ui::SpringAnimation* spring : view->findChildren<ui::SpringAnimation*>())
        if (!gauges.contains(spring))
            spring->finishNow();
    QApplication::processEvents();

    test::PaintedClasses log;
    for (int t : {66, 132, 200}) {
        for (ui::SpringAnimation* spring : gauges)
            spring->setCurrentTime(t);
        QApplication::processEvents();
    }
    ASSERT_FALSE(log.painted.isEmpty());
    const char* const beneath[] = {"velnor::ui::SoftTile", "velnor::ui::TileCard",
                                   "velnor::ui::DashboardView", "QScrollArea"};
    for (const char* under : beneath)
        EXPECT_FALSE(log.painted.contains(QLatin1String(under))) << under;

    // So do the texts of a tile that lie on its fill (all but those on a capsule or a panel of
    // their own), for a new figure or a frame of its roll: the card beneath is left as it is.
    log.painted.clear();
    int texts = 0;
    int onFill = 0;
    for (ui::TileCard* card : view->cards())
        for (ui::TileText* text : card->findChildren<ui::TileText*>()) {
            ++texts;
            if (text->testAttribute(Qt::WA_OpaquePaintEvent)) {
                text->update();
                ++onFill;
            }
        }
    QApplication::processEvents();
    ASSERT_GT(texts, 10);
    EXPECT_GE(onFill, texts * 3 / 4);
    for (const char* under : beneath)
        EXPECT_FALSE(log.painted.contains(QLatin1String(under))) << under;

    // Mid-way, in either appearance, each card looks as it does with its gauges drawn over the
    // card like any other view.
    auto render = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image);
        return image;
    };
    for (bool dark : {false, true}) {
        test::AppearanceScope appearance(dark, false);
        for (ui::TileCard* card : view->cards()) {
            const QImage framed = render(*card);
            test::CardFillTakenOff takenOff(*card);
            EXPECT_TRUE(framed == render(*card)) << card->title().toStdString() << " " << dark;
        }
    }
}
