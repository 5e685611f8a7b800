/*
 * Checks the values the welcome pages are drawn from, without building a widget or running a
 * clock. The first half goes from a page index to its counter, progress, controls and texts. The
 * second half hands a time in seconds, or a fill fraction, straight to the functions behind the
 * moving pictures and compares the numbers they return. The tests share no state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "features/welcome/model/WelcomeModel.h"

using namespace velnor::ui;
using namespace velnor::ui::welcome;

namespace {

TEST(WelcomePages, CounterProgressAndControlsFollowThePage) {
    struct Case {
        int page;
        const char* counter;
        double fraction;
        // Compared as a whole, so a control that a row leaves out must still be at its default:
        // the last page has to offer sign-in and must not keep skip, continue or back.
        PageControls controls;
    } cases[] = {
        {0, "01 / 06", 1.0 / 6, {.skip = true, .continueButton = true}},
        {1, "02 / 06", 2.0 / 6, {.skip = true, .continueButton = true, .back = true}},
        {4, "05 / 06", 5.0 / 6, {.skip = true, .continueButton = true, .back = true}},
        {5, "06 / 06", 1.0, {.signInSection = true}},
        // Out of range reads as the nearest page.
        {-3, "01 / 06", 1.0 / 6, {.skip = true, .continueButton = true}},
        {9, "06 / 06", 1.0, {.signInSection = true}},
    };
    // Page indexes count from 0 while the counter and the fraction count from 1: page 4 gives "05
    // / 06" and 5 / 6.
    for (const Case& c : cases) {
        EXPECT_EQ(counterText(c.page), QString::fromLatin1(c.counter)) << c.page;
        EXPECT_DOUBLE_EQ(progressFraction(c.page), c.fraction) << c.page;
        EXPECT_EQ(controlsFor(c.page), c.controls) << c.page;
    }
}

TEST(WelcomePages, TextsUseTheLocalWordingAndItsPunctuation) {
    const auto& list = pages();
    EXPECT_EQ(list[0].eyebrow, QStringLiteral(u"Velnor \u00B7 System Monitor"));
    EXPECT_EQ(
        list[0].body,
        QStringLiteral(u"Know exactly what your hardware is doing \u2014 in real time, across "
                       u"every device you own."));
    EXPECT_EQ(list[3].body, QStringLiteral("All your computers on one dashboard. Live signals "
                                           "from every device you own, wherever you are."));
    EXPECT_EQ(list[5].title, QStringLiteral("Use Velnor Sync"));
    EXPECT_TRUE(list[5].body.contains(QStringLiteral("It's what enables Remote Monitoring")));
    // Needs one entry per page, in page order, because the loop below indexes it up to kPageCount.
    const HeroKind kinds[] = {HeroKind::brand,  HeroKind::hardware, HeroKind::intelligence,
                              HeroKind::remote, HeroKind::storage,  HeroKind::signin};
    // The word check is a case-sensitive substring search over title and body, so "Machine" would
    // fail on "Mac" while "machine" passes.
    for (int i = 0; i < kPageCount; ++i) {
        EXPECT_EQ(list[size_t(i)].kind, kinds[i]) << i;
        // No text names the other platform.
        for (const QString& text : {list[size_t(i)].title, list[size_t(i)].body})
            for (const char* word : {"Apple", "iCloud", "Mac", "iPhone"})
                EXPECT_FALSE(text.contains(QLatin1String(word))) << i << word;
    }
}

// The processor figure runs from 26 at the trough to 70 at the peak.
TEST(WelcomeHeroes, HardwareFigureStaysWithinItsRange) {
    // The expected figures fit 48 + 22 * sin(0.8 * t): dividing a quarter turn by 0.8 gives the
    // time at which the sine reaches -1 or 1, hence 26 and 70, with 48 midway at t = 0.
    const double trough = -std::numbers::pi / 2 / 0.8;
    const double peak = std::numbers::pi / 2 / 0.8;
    EXPECT_EQ(hardwareLoadFigure(trough), 26);
    EXPECT_EQ(percentText(hardwareLoadFigure(trough)), QStringLiteral("26%"));
    EXPECT_EQ(hardwareLoadFigure(peak), 70);
    EXPECT_EQ(hardwareLoadFigure(0), 48);
    // A cycle lasts about 7.85 s, so steps of 0.37 s sample each one at some 21 different points.
    for (double t = -1000; t < 1000; t += 0.37) {
        const int v = hardwareLoadFigure(t);
        ASSERT_GE(v, 26) << t;
        ASSERT_LE(v, 70) << t;
    }
}

TEST(WelcomeHeroes, WaveSpansTheCanvasBetweenItsBands) {
    // y grows downward, so the lowest signal, -1.6, lands at 23.8 of 28 and the highest, 1.6, at
    // 4.2.
    EXPECT_DOUBLE_EQ(waveY(-1.6, 28), 0.85 * 28);
    EXPECT_DOUBLE_EQ(waveY(1.6, 28), 0.15 * 28);
    for (double t : {0.0, 3.3, 812345678.25}) {
        const QList<QPointF> points = wavePoints(110, 28, t);
        ASSERT_EQ(points.size(), kWavePoints);
        EXPECT_DOUBLE_EQ(points.front().x(), 0);
        EXPECT_DOUBLE_EQ(points.back().x(), 110);
        for (qsizetype i = 0; i < points.size(); ++i) {
            // The slack of 1e-9 absorbs rounding when a point lies right on a band's edge.
            EXPECT_GE(points[i].y(), 0.15 * 28 - 1e-9);
            EXPECT_LE(points[i].y(), 0.85 * 28 + 1e-9);
            // Each point is its signal mapped: a larger signal sits higher.
            EXPECT_DOUBLE_EQ(points[i].y(), waveY(waveSignal(int(i), t), 28));
        }
    }
}

TEST(WelcomeHeroes, RipplesRestartAtWholeCycles) {
    // Ring 0 at t = 2.6 s starts a new cycle: smallest and most opaque.
    EXPECT_NEAR(ripplePhase(0, 2.6), 0, 1e-12);
    EXPECT_DOUBLE_EQ(rippleScale(0), 0.35);
    EXPECT_DOUBLE_EQ(rippleOpacity(0), 0.65);
    // Just before, it is at its largest and almost gone.
    const double before = ripplePhase(0, 2.6 - 0.001);
    // One millisecond before the restart the phase is 1 - 0.001 / 2.6, about 0.9996.
    EXPECT_GT(rippleScale(before), 1.19);
    EXPECT_LT(rippleOpacity(before), 0.001);
    // Ring 1 restarts where 0.33 + t / 2.6 is whole.
    const double ring1 = ripplePhase(1, (1 - 0.33) * 2.6);
    // Rounding may leave the phase just above 0 or just below 1, and both count as the restart, so
    // the distance to the nearer end is measured.
    EXPECT_LT(std::min(ring1, 1 - ring1), 1e-9);
}

// A clock set far back or ahead still gives finite positions and a phase within 0 to 1.
TEST(WelcomeHeroes, AnyClockReadingGivesFinitePositions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double t : {-1e12, -5.5, -0.0001, 0.0, 1e9, 3.2e17, 1e300, nan, inf, -inf}) {
        for (int ring = 0; ring < 3; ++ring) {
            const double phase = ripplePhase(ring, t);
            // Also rejects a NaN phase, since every ordered comparison with NaN is false.
            EXPECT_GE(phase, 0) << t;
            EXPECT_LT(phase, 1) << t;
        }
        for (double angle : {orbitAngle(t), intelligenceRingAngle(t)}) {
            EXPECT_TRUE(std::isfinite(angle)) << t;
            EXPECT_GE(angle, 0) << t;
            EXPECT_LE(angle, 360) << t;
        }
        EXPECT_TRUE(std::isfinite(breathing(t))) << t;
        for (int blob = 0; blob < 3; ++blob) {
            const QPointF o = blobOffset(blob, t);
            EXPECT_TRUE(std::isfinite(o.x()) && std::isfinite(o.y())) << t;
        }
        for (const QPointF& p : wavePoints(110, 28, t))
            EXPECT_TRUE(std::isfinite(p.y())) << t;
        EXPECT_GE(hardwareLoadFigure(t), 26) << t;
        EXPECT_LE(hardwareLoadFigure(t), 70) << t;
    }
    // One turn a minute for the orbit, about 16.4 s for the intelligence ring.
    EXPECT_NEAR(orbitAngle(15), 90, 1e-9);
    // 22 degrees in one second makes a full turn in 360 / 22 seconds.
    EXPECT_NEAR(intelligenceRingAngle(1), 22, 1e-9);
}

TEST(WelcomeHeroes, StorageFigureReadsTheFill) {
    EXPECT_EQ(percentText(storageFigure(0)), QStringLiteral("0%"));
    EXPECT_EQ(percentText(storageFigure(kStorageTarget)), QStringLiteral("68%"));
    // The percentage is cut, not rounded: 67.9 reads as 67.
    EXPECT_EQ(storageFigure(0.679), 67);
    // NaN has no defined conversion to an integer in C++, so it must be caught before the cast; it
    // reads as empty.
    EXPECT_EQ(storageFigure(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
