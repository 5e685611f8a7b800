// The live frame clock: 30 frames a second while a gauge moves fast, half as many once every
// moving gauge is in the slow tail of its spring, and on time again for a motion that starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <vector>

#include "kit/Environment.h"
#include "kit/LiveFrames.h"
#include "kit/Spring.h"
#include "support/VirtualTime.h"

using namespace velnor;
using namespace std::chrono_literals;

namespace {

// A shown window on a frame clock of its own in virtual time.
struct Rig {
    test::VirtualTime time;
    ui::LiveFrameClock clock{time, time};
    ui::Environment environment{nullptr, nullptr, &clock};
    QWidget window;

    Rig() {
        window.resize(120, 80);
        ui::setEnvironment(window, &environment);
        window.show();
        QApplication::processEvents();
    }
    ~Rig() { ui::setEnvironment(window, nullptr); }

    // A live spring on the window from 0 that records the clock's time of each step it draws
    // (and, when asked, the value it draws).
    ui::SpringAnimation* spring(double pixelsPerUnit, std::vector<qint64>& steps,
                                std::vector<double>* values = nullptr) {
        auto* s = new ui::SpringAnimation(
            {0.4, 1.0},
            [this, &steps, values](double v) {
                steps.push_back(clock.now());
                if (values)
                    values->push_back(v);
            },
            &window);
        s->jumpTo(0);
        s->setLiveFrames(true);
        s->setPixelsPerUnit(pixelsPerUnit);
        steps.clear();
        if (values)
            values->clear();
        return s;
    }
};

std::vector<qint64> intervals(const std::vector<qint64>& steps) {
    std::vector<qint64> out;
    for (size_t i = 1; i < steps.size(); ++i)
        out.push_back(steps[i] - steps[i - 1]);
    return out;
}

}  // namespace

TEST(LiveFramesTest, FramesComeHalfAsOftenOnceEveryMotionMovesUnderAPixelAFrame) {
    Rig rig;
    std::vector<qint64> scaled;
    std::vector<double> values;
    ui::SpringAnimation* slide = rig.spring(14, scaled, &values);
    slide->animateTo(1);
    rig.time.advance(1500ms);
    EXPECT_FALSE(slide->isMoving());
    const std::vector<qint64> gaps = intervals(scaled);
    ASSERT_GE(gaps.size(), 4u);
    // Full rate while it moves a pixel or more a frame, then half the rate to the end.
    size_t slowFrom = gaps.size();
    for (size_t i = 0; i < gaps.size(); ++i) {
        EXPECT_TRUE(gaps[i] == ui::kLiveFrameMs || gaps[i] == ui::kSlowLiveFrameMs) << gaps[i];
        if (gaps[i] == ui::kSlowLiveFrameMs && slowFrom == gaps.size())
            slowFrom = i;
    }
    ASSERT_LT(slowFrom, gaps.size());
    EXPECT_GE(slowFrom, 3u) << "slowed before the fast part was drawn";
    for (size_t i = slowFrom; i < gaps.size(); ++i)
        EXPECT_EQ(gaps[i], ui::kSlowLiveFrameMs) << i;
    // A slow frame moves it by two pixels at most, as two frames at the full rate would.
    for (size_t i = slowFrom + 1; i < values.size(); ++i)
        EXPECT_LT(14 * (values[i] - values[i - 1]), 2.0) << i;

    // A motion that does not say how far it moves on screen keeps the full rate.
    std::vector<qint64> unscaled;
    ui::SpringAnimation* fade = rig.spring(0, unscaled);
    fade->animateTo(1);
    rig.time.advance(1500ms);
    EXPECT_FALSE(fade->isMoving());
    for (qint64 gap : intervals(unscaled))
        EXPECT_EQ(gap, ui::kLiveFrameMs);
    EXPECT_GT(unscaled.size(), scaled.size());
}

TEST(LiveFramesTest, AMotionThatStartsWhileFramesAreSpacedOutGetsItsFirstFrameOnTime) {
    Rig rig;
    std::vector<qint64> tail;
    ui::SpringAnimation* slow = rig.spring(14, tail);
    slow->animateTo(1);
    // Into the slow tail: the last two steps of the first motion are a slow frame apart.
    while (tail.size() < 2 || tail[tail.size() - 1] - tail[tail.size() - 2] != ui::kSlowLiveFrameMs)
        rig.time.advance(1ms);
    ASSERT_TRUE(slow->isMoving());
    rig.time.advance(2ms);

    std::vector<qint64> fresh;
    ui::SpringAnimation* fast = rig.spring(200, fresh);
    const qint64 start = rig.clock.now();
    fast->animateTo(1);
    rig.time.advance(std::chrono::milliseconds(ui::kLiveFrameMs));
    ASSERT_FALSE(fresh.empty());
    EXPECT_LE(fresh.front() - start, ui::kLiveFrameMs);
    // And both move at the full rate while the new one is fast.
    const size_t before = fresh.size();
    rig.time.advance(std::chrono::milliseconds(ui::kLiveFrameMs));
    EXPECT_EQ(fresh.size(), before + 1);
}

TEST(LiveFramesTest, ATickerKeepsTheFullRate) {
    Rig rig;
    std::vector<qint64> steps;
    ui::SpringAnimation* slide = rig.spring(14, steps);
    std::vector<qint64> ticks;
    ui::LiveFrameTicker ticker([&] { ticks.push_back(rig.clock.now()); }, &rig.window);
    ticker.start();
    slide->animateTo(1);
    rig.time.advance(800ms);
    ticker.stop();
    ASSERT_GE(ticks.size(), 20u);
    for (qint64 gap : intervals(ticks))
        EXPECT_EQ(gap, ui::kLiveFrameMs);
}

TEST(LiveFramesTest, ARidingTickerIsCalledOnFramesThatComeAnywayAndNeverRunsTheClock) {
    Rig rig;
    std::vector<qint64> rides;
    ui::LiveFrameTicker rider([&] { rides.push_back(rig.clock.now()); }, &rig.window,
                              ui::LiveFrameTicker::Kind::rides);
    rider.start();
    EXPECT_FALSE(rig.clock.isRunning());
    rig.time.advance(500ms);
    EXPECT_TRUE(rides.empty());
    // A motion's frames carry it, one call a frame; when the motion ends, so do the calls.
    std::vector<qint64> steps;
    ui::SpringAnimation* slide = rig.spring(14, steps);
    slide->animateTo(1);
    rig.time.advance(2000ms);
    EXPECT_FALSE(rig.clock.isRunning());
    ASSERT_GE(rides.size(), 5u);
    EXPECT_GE(rides.size(), steps.size());
    const size_t after = rides.size();
    rig.time.advance(500ms);
    EXPECT_EQ(rides.size(), after);
}

// A live spring tells what it does as any animation does: Running from the start of a motion,
// Stopped with finished() once it reaches its end, Stopped without finished() when stopped or
// made to jump; and it runs on the clock of its parent widget's window, which it looks up as the
// motion starts (a widget joins its window after it is made).
TEST(LiveFramesTest, ALiveSpringIsRunningWhileItMovesOnItsParentWindowsClock) {
    Rig rig;
    std::vector<qint64> steps;
    ui::SpringAnimation* slide = rig.spring(14, steps);
    std::vector<QAbstractAnimation::State> states;
    int finished = 0;
    QObject::connect(
        slide, &QAbstractAnimation::stateChanged,
        [&](QAbstractAnimation::State now, QAbstractAnimation::State) { states.push_back(now); });
    QObject::connect(slide, &QAbstractAnimation::finished, [&] { ++finished; });
    EXPECT_EQ(slide->state(), QAbstractAnimation::Stopped);
    slide->animateTo(1);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(rig.clock.isRunning()) << "not on the window's frame clock";
    rig.time.advance(1500ms);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(states, (std::vector{QAbstractAnimation::Running, QAbstractAnimation::Stopped}));

    states.clear();
    slide->animateTo(0);
    slide->jumpTo(0.5);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(states, (std::vector{QAbstractAnimation::Running, QAbstractAnimation::Stopped}));
    EXPECT_FALSE(rig.clock.isRunning());

    // Made before its widget joins the window, it finds the window's clock when it starts.
    auto* late = new QWidget;
    std::vector<double> values;
    auto* spring = new ui::SpringAnimation(
        {0.4, 1.0}, [&](double v) { values.push_back(v); }, late);
    spring->setLiveFrames(true);
    late->setParent(&rig.window);
    late->show();
    QApplication::processEvents();
    spring->animateTo(1);
    EXPECT_TRUE(rig.clock.isRunning());
    rig.time.advance(1500ms);
    EXPECT_FALSE(spring->isMoving());
    EXPECT_GE(values.size(), 5u);
    EXPECT_EQ(values.back(), 1);
}
