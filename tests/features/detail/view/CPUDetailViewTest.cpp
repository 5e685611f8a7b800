/*
 * Tests what the detail screens share (column layout, process lease, hero cards and their
 * animations) along with the CPU screen, its core grid and the insight panel. Figures go into
 * rig.samplers and reach a view when rig.advance moves the rig's time and the hub samples again;
 * processes are sampled while a shown screen holds the lease. Animation tests turn reduced motion
 * off, then step the springs by hand with setCurrentTime and process events to get the frame
 * painted. Drawing is judged by comparing images pixel for pixel, mostly against a second drawing
 * made another way. The last tests save screenshots.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "features/detail/view/BatteryDetailView.h"
#include "features/detail/view/CPUDetailView.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/InsightSection.h"
#include "features/detail/view/MemoryDetailView.h"
#include "features/detail/view/NetworkDetailView.h"
#include "kit/HeroCard.h"
#include "kit/MeterRing.h"
#include "kit/ScreenBar.h"
#include "kit/Spinner.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "support/CardBackdrops.h"
#include "support/PaintedClasses.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;
using insights::Insight;

namespace {

// Showing the view is what takes the process lease, so a test that needs processes has to show it
// before advancing time. Events are processed so that the layout is done when the caller reads
// sizes.
std::unique_ptr<CPUDetailView> showView(test::DetailRig& rig, QSize size) {
    auto view = std::make_unique<CPUDetailView>(rig.services());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
}

// Made to exceed the card's limits and to split under the CPU filter: of the four issues, three
// concern the processor or heat and one memory, and there are five suggestions where the card
// shows three. One title and one detail carry markup, which has to stay plain text.
Insight sampleInsight(const QDateTime& at, Insight::Verdict verdict = Insight::Verdict::fair) {
    Insight i;
    i.verdict = verdict;
    i.summary = QStringLiteral(
        "The processor is busy with a build while memory has room to spare; nothing needs you.");
    auto add = [&](const char* title, const char* detail, Insight::Issue::Severity s) {
        Insight::Issue issue;
        issue.id = QUuid::createUuid();
        issue.title = title;
        issue.detail = detail;
        issue.severity = s;
        i.issues.push_back(issue);
    };
    add("High CPU load", "cc1plus has kept four cores busy for two minutes.",
        Insight::Issue::Severity::warning);
    add("Memory pressure rising", "Swap grew by 1 GB.", Insight::Issue::Severity::info);
    add("Thermal state serious", "The fans are at full speed.", Insight::Issue::Severity::critical);
    add("<b>cpu</b> note", "Markup stays <i>plain</i>.", Insight::Issue::Severity::info);
    i.suggestions = {"Let the build finish before starting another.", "Close unused browser tabs.",
                     "Check the fan vents.", "A fourth suggestion.", "A fifth suggestion."};
    // The card's age text is counted from this time, so callers pass one taken from the rig's
    // clock, often some seconds back.
    i.generatedAt = at;
    return i;
}

// Two columns need both a scroll area at least 700 wide and a process list that is not empty;
// losing either goes back to one. The top-consumers card depends on the list alone, so it stays
// when the view is merely narrow.
TEST(DetailFrame, ColumnRuleFollowsWidthAndTheProcessList) {
    test::DetailRig rig;
    rig.start();
    auto view = showView(rig, QSize(900, 800));
    // No processes yet: narrow even though wide enough, and no top-consumers card.
    EXPECT_FALSE(view->isWide());
    EXPECT_TRUE(view->topConsumersCard()->isHidden());
    EXPECT_EQ(view->screenBar()->title(), "CPU");

    // The screen holds the lease, so the hub samples processes on its next round.
    rig.samplers.processes = test::DetailRig::someProcesses(7);
    rig.advance(3s);
    ASSERT_FALSE(rig.hub->processes().empty());
    EXPECT_TRUE(view->isWide());
    EXPECT_FALSE(view->topConsumersCard()->isHidden());
    // Seven processes are sampled but the card stops at five rows, with dividers just between
    // them, hence four.
    EXPECT_EQ(view->topConsumerRowCount(), 5);
    EXPECT_EQ(view->topConsumerDividerCount(), 4);

    // The rule reads the scroll area's width: 700 is wide, 699 narrow.
    view->resize(700, 800);
    QApplication::processEvents();
    EXPECT_EQ(view->scrollArea()->width(), 700);
    EXPECT_TRUE(view->isWide());
    view->resize(699, 800);
    QApplication::processEvents();
    EXPECT_FALSE(view->isWide());
    EXPECT_FALSE(view->topConsumersCard()->isHidden());

    // A wide row's cards end level.
    view->resize(1100, 800);
    QApplication::processEvents();
    ASSERT_TRUE(view->isWide());
    // The cards may sit in different parents, so both bottoms are mapped to the view's own
    // coordinates before they are compared.
    const int leftBottom = view->loadAverageCard()->mapTo(view.get(), QPoint(0, 0)).y() +
                           view->loadAverageCard()->height();
    const int rightBottom = view->topConsumersCard()->mapTo(view.get(), QPoint(0, 0)).y() +
                            view->topConsumersCard()->height();
    EXPECT_EQ(leftBottom, rightBottom);
    EXPECT_EQ(view->loadAverageCard()->width(), view->topConsumersCard()->width());

    // The list empties: back to narrow, without the card.
    rig.samplers.processes.clear();
    rig.advance(3s);
    EXPECT_FALSE(view->isWide());
    EXPECT_TRUE(view->topConsumersCard()->isHidden());
}

// Follows the hub's consumer count through show, hide, show and destruction. The view is destroyed
// while still shown, without a hide() call first, so destruction has to give the lease back as
// well.
TEST(DetailFrame, LeaseIsHeldWhileShownAndGivenBack) {
    test::DetailRig rig;
    rig.start();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
    auto view = showView(rig, QSize(800, 600));
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    EXPECT_TRUE(view->processLease().isHeld());
    view->hide();
    QApplication::processEvents();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    view.reset();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
}

namespace {

using Samplers = test::StaticSamplers;

// A detail screen, and its figures loaded quiet or busy.
struct Screen {
    const char* name;
    // Returns the base class, so one loop can run over screens of different types.
    std::function<std::unique_ptr<QWidget>(test::DetailRig&)> make;
    // Just writes to the samplers; the view sees the figures at the next sample.
    std::function<void(Samplers&, bool busy)> load;
};

// The factory has no captures, but the loader copies both figures: it runs after this function has
// returned, when references to the parameters would be dead.
Screen processorScreen(double quiet, double busy) {
    return {"processor",
            [](test::DetailRig& rig) { return std::make_unique<CPUDetailView>(rig.services()); },
            [=](Samplers& s, bool isBusy) { s.cpu = Samplers::busyCPU(isBusy ? busy : quiet); }};
}

Screen memoryScreen() {
    return {"memory",
            [](test::DetailRig& rig) { return std::make_unique<MemoryDetailView>(rig.services()); },
            [](Samplers& s, bool busy) { s.memory.appBytes = busy ? 9'000 : 4'000; }};
}

// The screen made on `rig` with its quiet figures, shown at 1100 x 900 and settled.
std::unique_ptr<QWidget> showQuiet(const Screen& screen, test::DetailRig& rig) {
    // The order matters. The quiet figures are in place before the first sample, and the
    // animations are settled last, so whatever moves afterwards was set off by the busy figures a
    // test loads next.
    screen.load(rig.samplers, false);
    rig.start();
    std::unique_ptr<QWidget> view = screen.make(rig);
    view->resize(1100, 900);
    view->show();
    QApplication::processEvents();
    test::settleAnimations(*view);
    return view;
}

}  // namespace

// A hero card lends its fill to the ring on it: a frame of the ring's arc repaints the ring and
// what lies on it, not the card or the screen beneath. Drawn so, every hero card of the screen
// looks as it does with its views drawn over the card like any other.
TEST(DetailFrame, HeroRingFramesRepaintTheRingAloneAndLookAsDrawnOverTheCard) {
    // With reduced motion the springs would not be left running, and there would be no frames to
    // look at.
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    // The network hero has no ring. It skips the frame checks and takes part just in the
    // comparison of pictures at the end.
    const Screen screens[] = {
        processorScreen(0.2, 0.45),
        memoryScreen(),
        {"battery",
         [](test::DetailRig& rig) { return std::make_unique<BatteryDetailView>(rig.services()); },
         [](Samplers& s, bool busy) { s.battery = Samplers::discharging(busy ? 0.4 : 0.8); }},
        {"network (no ring)",
         [](test::DetailRig& rig) { return std::make_unique<NetworkDetailView>(rig.services()); },
         [](Samplers& s, bool busy) { s.network.downloadBytesPerSec = busy ? 4e6 : 1e3; }},
    };
    // Climbs from the widget itself to its nearest hero card, or gives null when there is none.
    // This tells a hero's ring from rings elsewhere on the screen.
    const auto heroOf = [](const QWidget* w) -> HeroCard* {
        for (; w; w = w->parentWidget())
            if (auto* card = qobject_cast<HeroCard*>(const_cast<QWidget*>(w)))
                return card;
        return nullptr;
    };
    // The white ground gives each picture the same opaque start, so two images are equal exactly
    // when the widget painted the same pixels.
    const auto render = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image);
        return image;
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        test::DetailRig rig;
        const std::unique_ptr<QWidget> view = showQuiet(screen, rig);

        // The busy sample gives the ring a new target, which sets its spring moving.
        screen.load(rig.samplers, true);
        rig.advance(1s);
        RingGauge* ring = nullptr;
        for (RingGauge* r : view->findChildren<RingGauge*>())
            if (heroOf(r))
                ring = r;
        if (ring) {
            // Direct children only: a text on the ring can have a spring of its own, and a deep
            // search might return that one instead.
            auto* spring = ring->findChild<SpringAnimation*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_TRUE(spring && spring->isMoving());
            // Whatever else moves is brought to its end first.
            for (SpringAnimation* other : view->findChildren<SpringAnimation*>())
                if (other != spring)
                    other->finishNow();
            // Paints caused by finishing the other springs are flushed here. Left pending, they
            // would be logged below as if the ring's frames had caused them.
            QApplication::processEvents();

            test::PaintedClasses log;
            // Each time set moves the arc and asks for a repaint; processing events delivers it
            // while the log is listening.
            for (int t : {66, 132, 200}) {
                spring->setCurrentTime(t);
                QApplication::processEvents();
            }
            // Guards the checks below: if the ring itself had not been painted, the absence of the
            // card and the screen from the log would prove nothing.
            ASSERT_TRUE(log.painted.contains(QLatin1String(ring->metaObject()->className())));
            for (const char* beneath : {"velnor::ui::HeroCard", view->metaObject()->className()})
                EXPECT_FALSE(log.painted.contains(QLatin1String(beneath)))
                    << beneath << ": " << log.painted.join(u' ').toStdString();
        }
        test::settleAnimations(*view);

        for (const bool dark : {false, true}) {
            test::AppearanceScope appearance(dark, false);
            for (HeroCard* card : view->findChildren<HeroCard*>()) {
                // Drawn first with the lent fill, then again with it taken off, so that the ring
                // is drawn over the card in the ordinary way. The two pictures must match in light
                // and in dark.
                const QImage lent = render(*card);
                test::CardFillTakenOff takenOff(*card);
                // On the ring's card something must really have been taken off, or the comparison
                // would set a picture against itself.
                if (ring && card == heroOf(ring)) {
                    EXPECT_GT(takenOff.count(), 0);
                }
                EXPECT_TRUE(lent == render(*card)) << (dark ? "dark " : "light ") << card->y();
            }
        }
    }
}

// While a hero's percentage rolls to a new figure, its digits stay on their line: no frame of the
// roll puts ink on the rows above or below those its figures take when settled (the "in use"
// caption lies just below), on the processor's and the memory's screens.
TEST(DetailFrame, AHerosRollingPercentStaysOnItsLine) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    const Screen screens[] = {processorScreen(0.23, 0.58), memoryScreen()};
    // Paints of the percentage left out: the ring as it lies beneath it.
    struct Unpainted : QObject {
        // Returning true stops the paint event before the text gets it, while other events go
        // through. The text is thus missing from the picture but keeps its place in the layout.
        bool eventFilter(QObject*, QEvent* event) override {
            return event->type() == QEvent::Paint;
        }
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        test::DetailRig rig;
        const std::unique_ptr<QWidget> view = showQuiet(screen, rig);

        // The percentage is the rolling text on the hero's ring, the caption the other text.
        TileText* percent = nullptr;
        RingGauge* ring = nullptr;
        for (RingGauge* r : view->findChildren<RingGauge*>())
            for (TileText* t : r->findChildren<TileText*>())
                if (t->rolling()) {
                    ring = r;
                    percent = t;
                }
        ASSERT_TRUE(percent);
        // The text's area in the ring's coordinates, which are also those of the rendered images.
        const QRect line(percent->mapTo(ring, QPoint()), percent->size());
        const auto render = [ring] {
            QImage image(ring->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            ring->render(&image);
            return image;
        };
        // Hides the text for one render and puts it back at once, so the next render() shows it
        // again. What differs between the two pictures is the text's ink.
        const auto bare = [&] {
            Unpainted unpainted;
            percent->installEventFilter(&unpainted);
            const QImage image = render();
            percent->removeEventFilter(&unpainted);
            return image;
        };
        // The first and last rows of the percentage's area where `image` differs from `under`.
        const auto inkRows = [&line](const QImage& image, const QImage& under) {
            // Both stay -1 when no pixel differs. Otherwise the first hit fixes the top row, and
            // each later row with ink moves the bottom one down; the inner loop stops at a row's
            // first hit because one pixel settles it.
            std::pair<int, int> rows{-1, -1};
            for (int y = line.top(); y <= line.bottom(); ++y)
                for (int x = line.left(); x <= line.right(); ++x)
                    if (image.pixel(x, y) != under.pixel(x, y)) {
                        if (rows.first < 0)
                            rows.first = y;
                        rows.second = y;
                        break;
                    }
            return rows;
        };
        // The rows taken by the quiet figures, measured while nothing moves.
        const auto [firstBefore, lastBefore] = inkRows(render(), bare());

        screen.load(rig.samplers, true);
        rig.advance(1s);
        auto* spring = percent->findChild<SpringAnimation*>();
        ASSERT_TRUE(spring && spring->isMoving());
        // The ring's own spring is among those finished. The arc then stands still for the whole
        // roll, so the single `under` picture taken next serves as the ground for each frame.
        for (SpringAnimation* other : view->findChildren<SpringAnimation*>())
            if (other != spring)
                other->finishNow();
        QApplication::processEvents();
        const QImage under = bare();
        std::vector<std::pair<int, int>> frames;
        // Steps of 16 ms, about the frame time of a 60 Hz display. The fourth frame, at 64 ms, is
        // also saved as a picture.
        for (int t = 16; spring->isMoving() && t < spring->duration(); t += 16) {
            spring->setCurrentTime(t);
            QApplication::processEvents();
            const QImage frame = render();
            if (frames.size() == 3)
                test::saveScreenshot(frame, QStringLiteral("hero-percent-mid-roll-") +
                                                QString::fromLatin1(screen.name));
            frames.push_back(inkRows(frame, under));
        }
        ASSERT_GE(frames.size(), 4u);
        test::settleAnimations(*view);
        // Here the bare picture is taken anew for the settled figures, so it belongs to the same
        // state as the picture it is compared with.
        const auto [firstAfter, lastAfter] = inkRows(render(), bare());
        // Without ink a row is -1, and bounds built from that would be meaningless, so both
        // settled pictures must show some.
        ASSERT_GE(firstBefore, 0);
        ASSERT_GE(firstAfter, 0);
        // Digits can differ in height, so a frame may use the rows of the old figures and of the
        // new ones together. A frame without ink has -1 as its first row and fails the check
        // against top.
        const int top = std::min(firstBefore, firstAfter);
        const int bottom = std::max(lastBefore, lastAfter);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_GE(frames[i].first, top) << "frame " << i;
            EXPECT_LE(frames[i].second, bottom)
                << "frame " << i << ": the figures end at row " << bottom;
        }
    }
}

// Separates "no sample yet" from "a sample without cores". In the first case the per-core card
// stands with an empty grid; only a sample that really lacks the figures brings up the processor
// card.
TEST(CPUDetailView, PerCoreOrProcessorCardFollowsTheFigures) {
    test::DetailRig rig;
    auto view = showView(rig, QSize(680, 900));
    // Before the first sample nothing tells that no per-core figures come: the per-core card
    // stands, empty.
    EXPECT_TRUE(view->processorCard()->isHidden());
    EXPECT_FALSE(view->perCoreCard()->isHidden());
    EXPECT_TRUE(view->perCoreCard()->findChild<CoreGrid*>()->values().empty());
    rig.samplers.cpu.perCore = {0.1, 0.9, 0.5, 0.7};
    rig.start();
    EXPECT_TRUE(view->processorCard()->isHidden());
    EXPECT_FALSE(view->perCoreCard()->isHidden());
    auto* grid = view->perCoreCard()->findChild<CoreGrid*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->values().size(), 4u);
    rig.samplers.cpu.perCore.clear();
    rig.advance(1s);
    EXPECT_FALSE(view->processorCard()->isHidden());
}

TEST(CoreGrid, BarsSpringToTheirFiguresAndStopOnceDrawnThere) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    const DetailColors colors = DetailColors::from(nullptr);
    auto render = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image);
        return image;
    };
    // The values are set before the grid is shown, which makes a grid that stands at its heights
    // from the start. The test uses it both as its subject and, with the final figures, as the
    // picture to match.
    auto makeGrid = [&](const std::vector<double>& values) {
        auto grid = std::make_unique<CoreGrid>();
        grid->setAttribute(Qt::WA_DontShowOnScreen);
        grid->setValues(values, colors);
        grid->resize(320, grid->heightForWidth(320));
        grid->show();
        return grid;
    };
    auto grid = makeGrid({0.2, 0.5, 0.5, 0.5});
    render(*grid);
    // The first and third figures change and the others are repeated, so two bars have to move
    // while two stay at rest.
    grid->setValues({0.9, 0.5, 0.05, 0.5}, colors);
    const auto springs = grid->findChildren<SpringAnimation*>();
    // One spring for each core. The checks below use a spring's index as its core's, which holds
    // because findChildren returns them in the order they were added.
    ASSERT_EQ(springs.size(), 4);
    // Frames of the live clock, stepped by hand: each spring's time in its own motion.
    std::vector<int> at(size_t(springs.size()), 0);
    // Springs that have ended are passed over and keep their time, so the ones still moving
    // advance by themselves.
    auto step = [&](int ms) {
        for (size_t i = 0; i < at.size(); ++i) {
            if (springs[qsizetype(i)]->isMoving()) {
                at[i] += ms;
                springs[qsizetype(i)]->setCurrentTime(at[i]);
            }
        }
    };
    auto moving = [&] {
        return std::any_of(springs.begin(), springs.end(),
                           [](SpringAnimation* s) { return s->isMoving(); });
    };
    ASSERT_TRUE(springs[0]->isMoving());
    ASSERT_TRUE(springs[2]->isMoving());
    EXPECT_FALSE(springs[1]->isMoving());
    // Midway the bars are between their old and new heights.
    step(120);
    const auto mid = grid->shownHeights();
    EXPECT_GT(mid[0], coreFillHeight(0.2));
    EXPECT_LT(mid[0], coreFillHeight(0.9));
    EXPECT_GT(mid[2], coreFillHeight(0.05));
    EXPECT_DOUBLE_EQ(mid[1], coreFillHeight(0.5));
    render(*grid);

    // A new figure while a bar is on its way: it goes on from where it is drawn at the speed it
    // has (no restart from rest, no jump), towards the new height.
    const double speed = springs[0]->velocity();
    ASSERT_GT(speed, 0);
    grid->setValues({0.95, 0.5, 0.05, 0.5}, colors);
    // Core 0 has a new target and so a new motion, whose time starts from zero. Core 2 keeps its
    // 120 ms, because its figure was given again unchanged and its motion goes on.
    at[0] = 0;
    EXPECT_DOUBLE_EQ(grid->shownHeights()[0], mid[0]);
    EXPECT_NEAR(springs[0]->velocity(), speed, 1e-9);
    EXPECT_NEAR(springs[2]->value(), mid[2], 1e-12) << "an unchanged figure keeps its motion";

    // The springs end once every bar is drawn where it settles, before their full settling
    // time, and the picture is the one of a grid shown with these figures from the start.
    int t = 0;
    // The limit of 2000 ms keeps a spring that never ends from hanging the test; the check after
    // the loop then fails.
    while (moving() && t < 2000) {
        t += 33;
        step(33);
        render(*grid);
    }
    EXPECT_FALSE(moving());
    // t counts from the moment core 0 got its new target, the same start as that spring's own
    // time. One step of 33 ms is allowed on top of its duration.
    EXPECT_LT(t, springs[0]->duration() + 33);
    auto settled = makeGrid({0.95, 0.5, 0.05, 0.5});
    EXPECT_TRUE(render(*grid) == render(*settled));
    // (The bars are drawn: other figures make another picture.)
    EXPECT_FALSE(render(*makeGrid({0.3, 0.5, 0.05, 0.5})) == render(*settled));
}

TEST(CoreGrid, ANewPassRepaintsTheCoresWhoseFiguresChangedAndLooksAsIfDrawnAfresh) {
    // Shown in a window (the offscreen platform's backing store is what is compared): a pass
    // in which one core's figure changes repaints that core's cell, not the others', and the
    // window then shows what a grid made with the new figures shows.
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    const DetailColors colors = DetailColors::from(nullptr);
    // The window owns the grid through Qt's parent link, so the plain pointer needs no delete.
    // Reduced motion is on here, so the grid goes to new figures without frames in between.
    struct Shown {
        QWidget window;
        CoreGrid* grid;
        explicit Shown(const std::vector<double>& values, const DetailColors& colors) {
            window.resize(340, 200);
            grid = new CoreGrid(&window);
            grid->setValues(values, colors);
            grid->setGeometry(0, 0, 320, grid->heightForWidth(320));
            window.show();
            // Several rounds, because handling one event can post another, such as a repaint.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
        }
        QImage pixels() const { return test::windowPixels(window); }
    };
    struct PaintedRegion : QObject {
        QRegion region;
        // Adds up the areas of the paint events and returns false, so the grid still paints
        // itself.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;
    Shown shown({0.2, 0.5, 0.5, 0.5}, colors);
    // Four columns for four cores put them in a single row, and lastCell below relies on that to
    // find the fourth core.
    ASSERT_EQ(CoreGrid::columns(320), 4);
    shown.grid->installEventFilter(&painted);
    struct Case {
        std::vector<double> values;
        const char* what;
    };
    // The cases build on one another, as the same grid goes through them in turn. The fourth core
    // changes just once, from 0.5 to 0.504, which still reads as 50 %, so its cell must stay
    // untouched in each case.
    const Case cases[] = {
        {{0.25, 0.5, 0.5, 0.5}, "a figure that reads otherwise"},
        {{0.25, 0.5, 0.5, 0.504}, "a figure that reads the same"},
        {{0.95, 0.5, 0.5, 0.504}, "a core that turns to another colour"},
    };
    // At a width of 320 this runs from x = 242 to 319. The two pixels left out at its left edge
    // keep a repaint that ends at the cell border from counting as a hit.
    const QRect lastCell(shown.grid->width() * 3 / 4 + 2, 0, shown.grid->width() / 4 - 2,
                         shown.grid->height());
    for (const Case& c : cases) {
        painted.region = QRegion();
        shown.grid->setValues(c.values, colors);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(painted.region.intersects(lastCell)) << c.what;
        // A repaint that is too small would leave old pixels standing. Comparing with a new window
        // holding the same figures shows that none are left.
        const Shown fresh(c.values, colors);
        EXPECT_TRUE(shown.pixels() == fresh.pixels()) << c.what;
    }
}

// Gives NaN, infinite, negative and huge figures to the processor and to the process list, then
// paints the screen. The numbers are checked on the core bars; for the rest the test asks that
// sampling, layout and painting get through.
TEST(CPUDetailView, BadFiguresDrawNothingNaN) {
    test::DetailRig rig;
    rig.samplers.cpu.user = NAN;
    rig.samplers.cpu.system = -0.5;
    rig.samplers.cpu.nice = INFINITY;
    rig.samplers.cpu.perCore = {NAN, -1, 2, 0};
    rig.samplers.cpu.loadAverage = {NAN, -3, 1e308};
    auto bad = test::DetailRig::someProcesses(3);
    bad[0].cpuPercent = NAN;
    bad[1].name = QStringLiteral("<b>bold</b>");
    bad[2].memoryBytes = std::numeric_limits<uint64_t>::max();
    rig.samplers.processes = bad;
    rig.start();
    auto view = showView(rig, QSize(1100, 1200));
    rig.advance(3s);
    const QImage image = test::renderWidget(*view, QSize(1100, 1200), false);
    EXPECT_FALSE(image.isNull());
    auto* grid = view->findChild<CoreGrid*>();
    ASSERT_TRUE(grid);
    // The four cores are NaN, -1, 2 and 0. Whatever the input, a bar is at least 2 high, so an
    // idle core can still be seen, and at most kCoreBarHeight, so 200 % doesn't leave its cell.
    for (double h : grid->shownHeights()) {
        EXPECT_TRUE(std::isfinite(h));
        EXPECT_GE(h, 2);
        EXPECT_LE(h, kCoreBarHeight);
    }
}

// Takes one section through its states: nothing yet, analysing, an insight, and an insight with a
// new one on its way. Placeholder and card exclude each other.
TEST(InsightPanel, PlaceholderThenCardWhichStaysWhileANewOneIsMade) {
    test::DetailRig rig;
    InsightSection section(*rig.intelligence, *rig.theme, rig.time, rig.time, rig.theme->accent(),
                           cpuInsightFilter);
    section.present(std::nullopt, false);
    ASSERT_TRUE(section.placeholder());
    EXPECT_EQ(section.placeholder()->message(),
              "Insights will appear here after the first analysis.");
    EXPECT_FALSE(section.placeholder()->findChild<Spinner*>());

    section.present(std::nullopt, true);
    ASSERT_TRUE(section.placeholder());
    EXPECT_EQ(section.placeholder()->message(), "Analyzing your system\u2026");
    EXPECT_TRUE(section.placeholder()->findChild<Spinner*>());

    const Insight insight = sampleInsight(rig.time.now().addSecs(-300));
    section.present(insight, false);
    QApplication::processEvents();
    ASSERT_TRUE(section.card());
    EXPECT_FALSE(section.placeholder());
    InsightCard* card = section.card();
    // The CPU filter keeps the processor and heat issues, markup included as plain text.
    ASSERT_EQ(card->issueRowCount(), 3);
    EXPECT_EQ(card->visibleIssues()[1].title, "Thermal state serious");
    // Five suggestions are given and three shown. The two dividers belong to the issues and to the
    // suggestions, one for each part.
    EXPECT_EQ(card->suggestionRowCount(), 3);
    EXPECT_EQ(card->dividerCount(), 2);
    EXPECT_EQ(card->verdictLabel(), "Fair");

    // While the next insight is produced the card stays as it is.
    section.present(insight, true);
    // The pointer has to be the same: the card is kept, not built again with equal contents.
    EXPECT_EQ(section.card(), card);

    // A filter keeping nothing drops the issues' divider; no suggestions drop the other.
    Insight bare = insight;
    bare.suggestions.clear();
    InsightCard none(
        bare, rig.theme->accent(), [](const Issue&) { return false; },
        DetailColors::from(rig.theme.get()), rig.time, rig.time);
    EXPECT_EQ(none.issueRowCount(), 0);
    EXPECT_EQ(none.dividerCount(), 0);
    // An empty filter means no filtering, so the four issues all appear.
    InsightCard all(insight, rig.theme->accent(), {}, DetailColors::from(rig.theme.get()), rig.time,
                    rig.time);
    EXPECT_EQ(all.issueRowCount(), 4);
}

TEST(InsightPanel, FollowsTheServiceWithoutAskingForAnything) {
    test::DetailRig rig;
    InsightSection section(*rig.intelligence, *rig.theme, rig.time, rig.time, rig.theme->accent());
    ASSERT_TRUE(section.placeholder());
    // Building the section must not start an analysis by itself; the explicit refresh() below is
    // what sets one off.
    EXPECT_TRUE(rig.model.requests.empty());
    rig.intelligence->refresh(insights::StatsSnapshot::from(*rig.hub));
    rig.advance(1s);
    // Moves past the model's timeout, by which time the service has to hold an insight. The
    // section shows its card without present() being called here.
    rig.advance(std::chrono::seconds(insights::IntelligenceService::kModelTimeout) + 1s);
    ASSERT_TRUE(rig.intelligence->latestInsight());
    EXPECT_TRUE(section.card());
}

// The age is in whole minutes, rounded down: 119 s is 1 minute, and 15 s later 134 s is 2. Hidden
// for another 60 s the card reaches 194 s but keeps its old text, and being shown again brings "3
// minutes ago" at once, without waiting for the next refresh.
TEST(InsightPanel, AgeTextRefreshesEveryFifteenSecondsOnlyWhileShown) {
    test::DetailRig rig;
    const Insight insight = sampleInsight(rig.time.now().addSecs(-119));
    InsightCard card(insight, rig.theme->accent(), {}, DetailColors::from(rig.theme.get()),
                     rig.time, rig.time);
    EXPECT_EQ(card.ageText(), "1 minute ago");
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(500, 400);
    card.show();
    QApplication::processEvents();
    rig.advance(15s);
    EXPECT_EQ(card.ageText(), "2 minutes ago");
    card.hide();
    QApplication::processEvents();
    rig.advance(60s);
    EXPECT_EQ(card.ageText(), "2 minutes ago");
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.ageText(), "3 minutes ago");
}

TEST(InsightPanel, FairVerdictAndInfoIssuesFollowThePalette) {
    test::DetailRig rig;
    Insight insight = sampleInsight(rig.time.now());
    // The accent given here is a plain green, so the last check can tell whether the badge took
    // the accent instead of the palette's load colour.
    InsightSection section(*rig.intelligence, *rig.theme, rig.time, rig.time,
                           ColorPair(0x00FF00, 0x00FF00));
    section.present(insight, false);
    auto* badge = section.card()->findChild<CapsuleBadge*>();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->color(), DetailColors::from(rig.theme.get()).load);
    const auto& presets = theme::ThemeService::presets();
    ASSERT_GE(presets.size(), 2);
    const auto before = badge->color();
    // Picks the first preset whose load colour differs from the current one. With an equal colour,
    // a badge that missed the change would look the same as one that followed it.
    for (const auto& palette : presets)
        if (palette.loadPair() != before) {
            rig.theme->selectPreset(palette);
            break;
        }
    // The same badge object is read after the switch, so it must recolour itself in place; a
    // replaced card would not pass for it.
    EXPECT_NE(badge->color(), before);
    EXPECT_EQ(badge->color(), DetailColors::from(rig.theme.get()).load);
    EXPECT_NE(badge->color(), ColorPair(0x00FF00, 0x00FF00));
}

// ---- Screenshots --------------------------------------------------------------------------------

void saveBoth(QWidget& widget, QSize size, const QString& name) {
    // Renders the widget in light and then in dark and fails if a picture can't be saved. The
    // width goes into the file name, so the same state at two widths gives separate files.
    for (bool dark : {false, true}) {
        const QImage image = test::renderWidget(widget, size, dark);
        EXPECT_FALSE(test::saveScreenshot(image, QStringLiteral("detail-%1-%2-%3")
                                                     .arg(name, dark ? "dark" : "light")
                                                     .arg(size.width()))
                         .isEmpty());
    }
}

TEST(DetailScreenshots, InsightPanel) {
    test::DetailRig rig;
    const QDateTime at = rig.time.now().addSecs(-300);
    struct State {
        QString name;
        std::function<void(InsightSection&)> set;
        // Left empty, it keeps all issues. The "filtered-out" state uses one that refuses
        // everything, to picture a card without issue rows.
        IssueFilter filter;
    };
    std::vector<State> states{
        {"none", [](InsightSection& s) { s.present(std::nullopt, false); }, {}},
        {"thinking", [](InsightSection& s) { s.present(std::nullopt, true); }, {}},
        {"filtered-out", [&](InsightSection& s) { s.present(sampleInsight(at), false); },
         [](const Issue&) { return false; }},
        {"five-suggestions", [&](InsightSection& s) { s.present(sampleInsight(at), false); },
         cpuInsightFilter},
    };
    for (auto v : {Insight::Verdict::excellent, Insight::Verdict::good, Insight::Verdict::fair,
                   Insight::Verdict::poor, Insight::Verdict::critical}) {
        // v is captured by value because the loop variable is gone when the function is called
        // further down. The rest can be captured by reference, as the calls happen inside this
        // test.
        states.push_back({"verdict-" + insights::toRaw(v),
                          [&, v](InsightSection& s) { s.present(sampleInsight(at, v), false); },
                          {}});
    }
    for (const State& state : states) {
        for (int width : {1100, 680}) {
            InsightSection section(*rig.intelligence, *rig.theme, rig.time, rig.time,
                                   rig.theme->accent(), state.filter);
            state.set(section);
            QWidget frame;
            frame.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(14, 14, 14, 14);
            section.setParent(&frame);
            layout->addWidget(&section);
            layout->addStretch(1);
            saveBoth(frame, QSize(width, state.name.startsWith("verdict") ? 150 : 420),
                     "insight-" + state.name);
            // The section is a local declared before the frame, so the frame is destroyed first
            // and would delete its children. Taking the section out beforehand keeps a stack
            // object from being deleted that way.
            section.setParent(nullptr);
        }
    }
}

TEST(DetailScreenshots, CPUScreen) {
    struct State {
        QString name;
        std::function<void(test::DetailRig&)> set;
        // False leaves the rig unstarted, which is the one way to picture the screen before its
        // first sample.
        bool sample = true;
    };
    // Spreads the loads over 0 to 1 in a repeatable way: 0.07, 0.243, 0.416, and so on. From 1
    // upwards fmod wraps the value, so core 6 at 1.108 becomes 0.108.
    auto cores = [](int n) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
            v.push_back(std::fmod(0.07 + i * 0.173, 1.0));
        return v;
    };
    const std::vector<State> states{
        {"before-first-sample", [](test::DetailRig&) {}, false},
        {"4-cores",
         [&](test::DetailRig& r) {
             // busyCPU() fills the whole record, so it comes first; assigned later, it would
             // overwrite the single fields set below.
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.3);
             r.samplers.cpu.system = 0.08;
             r.samplers.cpu.perCore = cores(4);
             r.samplers.cpu.loadAverage = {1.2, 2.5, 6.1};
             r.samplers.processes = test::DetailRig::someProcesses(7);
         }},
        {"64-cores",
         [&](test::DetailRig& r) {
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.62);
             r.samplers.cpu.system = 0.1;
             r.samplers.cpu.idle = 0.2;
             r.samplers.cpu.nice = 0.08;
             r.samplers.cpu.perCore = cores(64);
             r.samplers.cpu.loadAverage = {40.5, 70, 100};
             r.samplers.cpu.thermalState = engine::ThermalLevel::fair;
             r.samplers.processes = test::DetailRig::someProcesses(9);
         }},
        {"no-per-core",
         [&](test::DetailRig& r) {
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.8);
             r.samplers.cpu.thermalState = engine::ThermalLevel::serious;
             r.samplers.cpu.loadAverage = {0.4, 0.3, 0.2};
             r.samplers.processes = test::DetailRig::someProcesses(3);
         }},
        {"critical",
         [&](test::DetailRig& r) {
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.97);
             r.samplers.cpu.perCore = cores(8);
             r.samplers.cpu.thermalState = engine::ThermalLevel::critical;
             r.samplers.cpu.loadAverage = {13, 9, 4};
             r.samplers.processes = test::DetailRig::someProcesses(6);
         }},
        {"no-processes",
         [&](test::DetailRig& r) {
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.12);
             r.samplers.cpu.perCore = cores(8);
         }},
    };
    for (const State& state : states) {
        for (int width : {1100, 680}) {
            test::DetailRig rig;
            // The figures are in place before the rig starts, so the first sample already shows
            // the state.
            state.set(rig);
            auto view = std::make_unique<CPUDetailView>(rig.services());
            // Shown first, so that it holds the lease and the hub samples processes.
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->resize(width, 1250);
            view->show();
            if (state.sample) {
                rig.start();
                // Eight more samples fill the history and give the hub time for a round of process
                // sampling, which the shown view's lease asks for.
                for (int i = 0; i < 8; ++i)
                    rig.advance(1s);
            }
            saveBoth(*view, QSize(width, 1250), "cpu-" + state.name);
        }
    }
}

}  // namespace
