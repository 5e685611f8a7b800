#include <gtest/gtest.h>
#include <QImage>
#include <algorithm>

#include <QAccessible>
#include <QLinearGradient>
#include <chrono>

#include "kit/VelnorLogo.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using Level = velnor::ui::LogoStressLevel;

TEST(WaveformShapeTest, MapsTheDesignBoxOntoTheRectangle) {
    const QPainterPath p = VelnorWaveformShape{}.path(QRectF(0, 0, 624, 435.2));
    ASSERT_EQ(p.elementCount(), 8);
    auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
    };
    EXPECT_TRUE(near(p.elementAt(0), QPointF(0, 233.6)));
    EXPECT_TRUE(near(p.elementAt(4), QPointF(366, 81.6)));
    EXPECT_TRUE(near(p.elementAt(7), QPointF(624, 233.6)));
    EXPECT_TRUE(p.elementAt(0).isMoveTo());
    EXPECT_TRUE(p.elementAt(7).isLineTo());  // open: no closing segment back to the start

    // Offset rectangles move every point with them.
    const QPainterPath q = VelnorWaveformShape{}.path(QRectF(10, 20, 62.4, 43.52));
    EXPECT_TRUE(near(q.elementAt(0), QPointF(10, 20 + 23.36)));

    EXPECT_TRUE(VelnorWaveformShape{{}}.path(QRectF(0, 0, 100, 100)).isEmpty());

    EXPECT_NEAR(logoLineWidth(44), 5.28, 1e-12);
    EXPECT_NEAR(logoFrameSize(44).width(), 63.088235294117645, 1e-9);
    EXPECT_DOUBLE_EQ(logoFrameSize(44).height(), 44);
}

TEST(LogoLevelTest, ThresholdsWithHysteresis) {
    struct Case {
        Level shown;
        double v;
        Level target;
    };
    const Case cases[] = {
        {Level::calm, 0.65, Level::calm}, {Level::calm, 0.66, Level::warm},
        {Level::calm, 0.9, Level::warm},  {Level::calm, 0.91, Level::hot},
        {Level::warm, 0.55, Level::warm}, {Level::warm, 0.54, Level::calm},
        {Level::warm, 0.9, Level::warm},  {Level::warm, 0.91, Level::hot},
        {Level::hot, 0.85, Level::hot},   {Level::hot, 0.84, Level::warm},
        {Level::hot, 0.54, Level::calm},  {Level::hot, 0.55, Level::warm},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logoTargetLevel(c.shown, c.v), c.target) << int(c.shown) << " at " << c.v;
}

TEST(LogoLevelTest, HoldOfFiveSecondsCheckedOnNewValues) {
    auto feed = [](LogoStressTracker& t, std::initializer_list<double> values, int startSecond) {
        int s = startSecond;
        for (double v : values)
            t.update(v, std::chrono::seconds(s++));
        return s;
    };
    {
        // Above 0.65 from second 0: warm at the first value at least 5 s later.
        LogoStressTracker t;
        feed(t, {0.7, 0.7, 0.72, 0.7, 0.71}, 0);
        EXPECT_EQ(t.level(), Level::calm);
        EXPECT_EQ(t.candidateLevel(), Level::warm);
        EXPECT_TRUE(t.update(0.7, 5s));
        EXPECT_EQ(t.level(), Level::warm);
        EXPECT_EQ(t.sustainedSince(), std::nullopt);
    }
    {
        // Warm for 3 s, then hot: the hold starts again for hot.
        LogoStressTracker t;
        feed(t, {0.7, 0.7, 0.7}, 0);
        t.update(0.95, 3s);
        EXPECT_EQ(t.candidateLevel(), Level::hot);
        EXPECT_EQ(t.sustainedSince(), std::optional<std::chrono::nanoseconds>(3s));
        EXPECT_FALSE(t.update(0.96, 7s));
        EXPECT_TRUE(t.update(0.97, 8s));
        EXPECT_EQ(t.level(), Level::hot);
    }
    {
        // A value pointing back at the shown level clears the hold.
        LogoStressTracker t;
        feed(t, {0.7, 0.7, 0.6, 0.7, 0.7, 0.7, 0.7, 0.7}, 0);
        EXPECT_EQ(t.level(), Level::calm);  // 5 s after the 0.6 value have not passed yet
        EXPECT_TRUE(t.update(0.7, 8s));
        // Hot falls straight to calm.
        LogoStressTracker h;
        feed(h, {0.95, 0.95}, 0);
        EXPECT_TRUE(h.update(0.95, 5s));
        h.update(0.5, 6s);
        EXPECT_EQ(h.candidateLevel(), Level::calm);
        EXPECT_TRUE(h.update(0.4, 11s));
        EXPECT_EQ(h.level(), Level::calm);
    }
}

TEST(LogoShimmerTest, PhaseSweepsAcrossAndBack) {
    EXPECT_DOUBLE_EQ(shimmerPhase(0), 0);
    EXPECT_NEAR(shimmerPhase(4), 0.5, 1e-6);
    EXPECT_NEAR(shimmerPhase(8), 1, 1e-6);
    EXPECT_NEAR(shimmerPhase(12), 0.5, 1e-6);
    EXPECT_NEAR(shimmerPhase(16), 0, 1e-6);
    EXPECT_NEAR(shimmerPhase(20), 0.5, 1e-6);
    // Ease in and out: slow at the ends, fast in the middle.
    EXPECT_LT(shimmerPhase(0.8), 0.05);
    EXPECT_GT(shimmerPhase(4.4) - shimmerPhase(3.6), 0.15);
}

namespace {

struct LiveLogo {
    explicit LiveLogo(bool reduceMotion = false,
                      std::optional<theme::ColorPair> tint = std::nullopt)
        : scope(false, reduceMotion), view(44, 0.1, tint, nullptr, time, time) {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(view.sizeHint());
        view.show();
    }
    // One load a second, as the sampling hub feeds it.
    void feed(std::initializer_list<double> values) {
        for (double v : values) {
            time.advance(1s);
            view.setCpu(v);
        }
    }
    test::AppearanceScope scope{false};
    test::VirtualTime time;
    LiveVelnorLogoView view;
};

}  // namespace

TEST(LiveLogoTest, LevelFollowsSustainedLoadOnVirtualTime) {
    LiveLogo logo;
    EXPECT_EQ(logo.view.accessibleName(), QStringLiteral("Velnor — calm"));
    logo.feed({0.7, 0.71, 0.72, 0.73, 0.74});
    EXPECT_EQ(logo.view.level(), Level::calm);
    logo.feed({0.75});
    EXPECT_EQ(logo.view.level(), Level::warm);
    EXPECT_EQ(logo.view.accessibleName(), QStringLiteral("Velnor — moderate system load"));

    // An unchanged value does not run the check, so the switch waits for the next new value.
    logo.feed({0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95});
    EXPECT_EQ(logo.view.level(), Level::warm);
    logo.feed({0.96});
    EXPECT_EQ(logo.view.level(), Level::hot);
    EXPECT_EQ(logo.view.accessibleName(), QStringLiteral("Velnor — high system load"));

    // Garbage loads are ignored rather than read as a change.
    logo.feed({std::nan(""), std::nan("")});
    EXPECT_EQ(logo.view.candidateLevel(), Level::hot);
}

TEST(LiveLogoTest, NewLevelColoursFadeInOverOneAndAHalfSeconds) {
    LiveLogo logo;
    const QColor calm = logo.view.levelColors(Level::calm).first.toQColor(false);
    const QColor warm = logo.view.levelColors(Level::warm).first.toQColor(false);
    auto baseColor = [&] {
        // The colour at the stroke's leading end, well away from the highlight at phase 0.
        const QBrush b = logo.view.fillStyle(logo.view.frameRect());
        return static_cast<const QLinearGradient*>(b.gradient())->stops().at(0).second;
    };
    logo.feed({0.7, 0.71, 0.72, 0.73, 0.74, 0.75});
    ASSERT_EQ(logo.view.level(), Level::warm);
    EXPECT_TRUE(test::colorsClose(baseColor(), calm, 1));
    logo.time.advance(750ms);
    const QColor mid = baseColor();
    EXPECT_FALSE(test::colorsClose(mid, calm, 8));
    EXPECT_FALSE(test::colorsClose(mid, warm, 8));
    logo.time.advance(800ms);
    EXPECT_TRUE(test::colorsClose(baseColor(), warm, 1));
}

TEST(LiveLogoTest, ShimmerRunsOnTheSchedulerAndStopsWhenHidden) {
    LiveLogo logo;
    // The drawn highlight is at most one step behind the sweep.
    const double step = LiveVelnorLogoView::kShimmerStep /
                        (2 * logo.view.frameRect().width() * logo.view.devicePixelRatioF());
    EXPECT_TRUE(logo.view.isShimmering());
    EXPECT_DOUBLE_EQ(logo.view.phase(), 0);
    logo.time.advance(4s);
    EXPECT_NEAR(logo.view.phase(), 0.5, step);
    logo.time.advance(4s);
    EXPECT_NEAR(logo.view.phase(), 1, step);
    logo.time.advance(4s);
    EXPECT_NEAR(logo.view.phase(), 0.5, step);

    logo.view.hide();
    EXPECT_FALSE(logo.view.isShimmering());
    EXPECT_EQ(logo.time.pendingTasks(), 0u);
    logo.view.show();
    EXPECT_TRUE(logo.view.isShimmering());
    EXPECT_DOUBLE_EQ(logo.view.phase(), 0);
}

// The sweep is drawn only when the highlight has moved a few device pixels, at most every
// 160 ms: the slow ends of each 8 s sweep wake far fewer frames than the middle, the middle keeps
// the full pace, and no frame moves the highlight by less than a step.
TEST(LiveLogoTest, ShimmerFramesComeWhenTheHighlightMoves) {
    LiveLogo logo;
    const double travel = 2 * logo.view.frameRect().width() * logo.view.devicePixelRatioF();
    const auto framesOver = [&](std::chrono::milliseconds span) {
        int frames = 0;
        double last = logo.view.phase();
        for (auto t = 0ms; t < span; t += 10ms) {
            logo.time.advance(10ms);
            if (logo.view.phase() != last) {
                ++frames;
                EXPECT_GE(std::abs(logo.view.phase() - last) * travel,
                          LiveVelnorLogoView::kShimmerStep);
            }
            last = logo.view.phase();
        }
        return frames;
    };
    const int ends = framesOver(1s);  // the first second: the sweep is setting off
    logo.time.advance(2500ms);
    const int middle = framesOver(1s);  // around the middle of the sweep
    EXPECT_GE(middle, 5);
    EXPECT_LE(middle, 7);  // 1 s / 160 ms, and one more where the second starts between frames
    EXPECT_LT(ends, middle / 2);
    EXPECT_GT(ends, 0);
    // A whole sweep and back: the highlight ends where it started, in few frames.
    int sweep = 0;
    for (int i = 0; i < 10; ++i)
        sweep += framesOver(1s);
    EXPECT_LT(sweep, 10 * 6);
}

// Over an opaque backdrop the mark is drawn as one opaque picture: the same pixels, to a step of
// rounding, as the mark without a backdrop laid over that colour.
TEST(LiveLogoTest, AnOpaqueBackdropDrawsTheMarkAsItLooksOverThatColour) {
    const auto sidebar = theme::Color::fromRgb255(236, 238, 244);
    LiveLogo plain;
    LiveLogo backed;
    backed.view.setBackdrop(theme::ColorPair(sidebar, sidebar));
    for (LiveLogo* logo : {&plain, &backed})
        logo->time.advance(4s);  // the highlight in the middle of the mark
    ASSERT_DOUBLE_EQ(plain.view.phase(), backed.view.phase());

    const QSize size = plain.view.size();
    QImage over(size, QImage::Format_ARGB32_Premultiplied);
    over.fill(sidebar.toQColor());
    plain.view.render(&over, {}, {}, QWidget::RenderFlags());
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::black);  // nothing of this may show through
    backed.view.render(&drawn, {}, {}, QWidget::RenderFlags());

    int stroke = 0;
    int worst = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = over.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
            if (a != over.pixel(0, 0))
                ++stroke;
        }
    }
    EXPECT_GT(stroke, 100);
    EXPECT_LE(worst, 1);
}

TEST(LiveLogoTest, ReduceMotionHoldsTheHighlightInTheMiddle) {
    LiveLogo logo(/*reduceMotion=*/true);
    EXPECT_FALSE(logo.view.isShimmering());
    EXPECT_DOUBLE_EQ(logo.view.phase(), 0.5);
    EXPECT_EQ(logo.time.pendingTasks(), 0u);
    logo.time.advance(10s);
    EXPECT_DOUBLE_EQ(logo.view.phase(), 0.5);

    // c1 at both ends of the stroke, c2 in the middle.
    const QRectF frame = logo.view.frameRect();
    const QBrush brush = logo.view.fillStyle(frame);
    const auto* g = static_cast<const QLinearGradient*>(brush.gradient());
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(g->start().x(), frame.left());
    EXPECT_DOUBLE_EQ(g->finalStop().x(), frame.right());
    const auto [c1, c2] = logo.view.levelColors(Level::calm);
    EXPECT_EQ(g->stops().at(0).second, c1.toQColor(false));
    EXPECT_EQ(g->stops().at(1).second, c2.toQColor(false));

    // Turning the preference off starts the sweep.
    logo.scope.appearance().setReduceMotion(false);
    EXPECT_TRUE(logo.view.isShimmering());
}

TEST(LiveLogoTest, TintColoursTheStrokeButTheLabelFollowsTheLevel) {
    const theme::ColorPair tint(0x336699, 0x336699);
    LiveLogo logo(false, tint);
    EXPECT_EQ(logo.view.fillStyle(logo.view.frameRect()).color(), QColor(0x33, 0x66, 0x99));
    logo.feed({0.95, 0.96, 0.97, 0.98, 0.99, 0.97});
    EXPECT_EQ(logo.view.level(), Level::hot);
    EXPECT_EQ(logo.view.accessibleName(), QStringLiteral("Velnor — high system load"));
    EXPECT_EQ(logo.view.fillStyle(logo.view.frameRect()).style(), Qt::SolidPattern);
}

TEST(LiveLogoTest, CalmColoursComeFromTheTheme) {
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    theme::ThemeService themes(defaults, shared, time, time);
    themes.selectPreset(theme::ThemePalette::solstice());
    LiveVelnorLogoView view(44, 0.2, std::nullopt, &themes, time, time);
    const auto [c1, c2] = view.levelColors(Level::calm);
    EXPECT_EQ(c1, theme::ThemePalette::solstice().accent());
    EXPECT_EQ(c2, theme::batteryGreenColor());
    EXPECT_EQ(view.levelColors(Level::warm).first.light, theme::Color::fromRgb255(244, 164, 120));
    EXPECT_EQ(view.levelColors(Level::hot).second.dark, theme::Color::fromRgb255(184, 58, 90));
}
