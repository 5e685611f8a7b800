#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <numbers>

#include "kit/AppStyle.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MemorySegmentBar.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/SoftRaster.h"
#include "kit/SoftTile.h"
#include "kit/Sparkline.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/PaintedClasses.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

}  // namespace

TEST(RingFractionTest, ClampsSumsAndGuardsTheTotal) {
    struct Case {
        double user, system, expected;
    };
    for (const Case& c : {Case{0.7, 0.5, 1.0}, Case{-0.1, 0, 0}, Case{0.25, 0.25, 0.5},
                          Case{kNaN, 0.2, 0}, Case{kInf, 0, 1}, Case{-kInf, 0, 0}}) {
        EXPECT_DOUBLE_EQ(cpuRingFraction(c.user, c.system), c.expected)
            << c.user << " + " << c.system;
    }
    EXPECT_DOUBLE_EQ(memoryRingFraction(test::StaticSamplers::memoryOf(16 * kGiB, 4 * kGiB,
                                                                       2 * kGiB, 2 * kGiB, 0)),
                     0.5);
    // The all-zero sample before the first real one shows only the track.
    EXPECT_DOUBLE_EQ(memoryRingFraction(test::StaticSamplers::memoryOf(0, 0, 0, 0, 0)), 0);
    EXPECT_DOUBLE_EQ(memoryRingFraction(test::StaticSamplers::memoryOf(0, 5, 5, 5, 0)), 0);
    // More used than total (a torn read) is a full ring, and huge counts do not wrap around.
    EXPECT_DOUBLE_EQ(memoryRingFraction(test::StaticSamplers::memoryOf(8, 6, 6, 0, 0)), 1);
    const uint64_t big = std::numeric_limits<uint64_t>::max() / 2 + 1;
    EXPECT_DOUBLE_EQ(
        memoryRingFraction(test::StaticSamplers::memoryOf(UINT64_MAX, big, big, big, 0)), 1);
}

TEST(RingFractionTest, CircleLeavesRoomForHalfTheStroke) {
    // A 100 x 60 view with a 10-point line: the circle is centred and 50 across, so the stroke's
    // outer edge touches the shorter side.
    const QRectF c = ringCircleRect(QRectF(0, 0, 100, 60), 10);
    EXPECT_DOUBLE_EQ(c.width(), 50);
    EXPECT_DOUBLE_EQ(c.height(), 50);
    EXPECT_EQ(c.center(), QPointF(50, 30));
    EXPECT_TRUE(ringCircleRect(QRectF(0, 0, 8, 8), 20).width() == 0);
    EXPECT_DOUBLE_EQ(ringCircleRect(QRectF(0, 0, 40, 40), kNaN).width(), 40);
}

TEST(SpringTest, CriticallyDampedSpringNeverOvershootsAndSettles) {
    const SpringParams ring{0.5, 1.0};
    double previous = 0;
    for (double t = 0.01; t < 1.0; t += 0.01) {
        const double x = springProgress(ring, t);
        EXPECT_GE(x, previous) << t;
        EXPECT_LE(x, 1.0) << t;
        previous = x;
    }
    // x = 1 - (1 + wt) e^(-wt), w = 2 pi / 0.5.
    const double wt = 2 * std::numbers::pi / 0.5 * 0.1;
    EXPECT_NEAR(springProgress(ring, 0.1), 1 - (1 + wt) * std::exp(-wt), 1e-12);
    EXPECT_NEAR(springSettleTime(ring), 0.73, 0.02);

    // The switcher's underdamped spring overshoots a little, then settles.
    const SpringParams thumb{0.45, 0.825};
    double peak = 0;
    for (double t = 0; t < 1.0; t += 0.001)
        peak = std::max(peak, springProgress(thumb, t));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.02);  // e^(-pi z / sqrt(1 - z^2)) = 1.0102
    EXPECT_NEAR(springProgress(thumb, springSettleTime(thumb)), 1, 0.0011);
}

TEST(SpringTest, MotionFromAnyStartFollowsTheSpringAndSettlesWithinItsBound) {
    // Released from rest the motion is the familiar progress curve; its speed is the curve's
    // slope; a start with speed settles inside the time worked out for it.
    for (const SpringParams spring : {SpringParams{0.5, 1.0}, SpringParams{0.45, 0.825}}) {
        for (double t : {0.0, 0.05, 0.2, 0.4}) {
            const SpringState s = springStateAt(spring, {-1, 0}, t);
            EXPECT_NEAR(1 + s.offset, springProgress(spring, t), 1e-12) << t;
            const double h = 1e-6;
            const double slope = (springProgress(spring, t + h) - springProgress(spring, t)) / h;
            EXPECT_NEAR(s.velocity, slope, 1e-3 * std::max(1.0, std::abs(slope))) << t;
        }
        const SpringState start{0.3, -6};
        const double settle = springSettleTime(spring, start, 0.001);
        EXPECT_GT(settle, 0);
        EXPECT_LE(settle, spring.response * 6);
        for (double t = settle; t < settle + 2; t += 0.001)
            ASSERT_LE(std::abs(springStateAt(spring, start, t).offset), 0.001) << t;
    }
}

// Frames are stepped by hand (the live clock's moments): nothing waits on a real clock.
TEST(SpringTest, ANewTargetInFlightRetargetsTheRunningSpring) {
    std::vector<double> applied;
    SpringAnimation spring({0.5, 1.0}, [&applied](double v) { applied.push_back(v); });
    spring.setLiveFrames(true);
    spring.jumpTo(0);
    const int restDuration = spring.duration();
    spring.animateTo(1);
    spring.setCurrentTime(150);
    const double here = spring.value();
    const double speed = spring.velocity();
    ASSERT_GT(here, 0.2);
    ASSERT_GT(speed, 1);

    // A figure a little past the old one, a second later in a real app: the gauge goes on from
    // where it is drawn at the speed it has, with nothing drawn at the change.
    const size_t before = applied.size();
    spring.animateTo(1.1);
    EXPECT_EQ(applied.size(), before);
    EXPECT_TRUE(spring.isMoving());
    EXPECT_DOUBLE_EQ(spring.value(), here);
    EXPECT_NEAR(spring.velocity(), speed, 1e-9);
    spring.setCurrentTime(10);
    EXPECT_NEAR(spring.value(), here + speed * 0.010, 0.02 * speed * 0.010);
    // A spring started afresh from rest at the same place would barely have moved.
    const double fromRest = here + (1.1 - here) * springProgress({0.5, 1.0}, 0.010);
    EXPECT_GT(spring.value() - here, 5 * (fromRest - here));
    // It settles sooner than a full-length spring from scratch would, and ends on the target.
    EXPECT_LT(spring.duration(), restDuration);
    spring.setCurrentTime(spring.duration());
    EXPECT_DOUBLE_EQ(spring.value(), 1.1);

    // Turning back: the speed carries on for a moment (no jump), then the spring comes round.
    spring.jumpTo(0);
    spring.animateTo(1);
    spring.setCurrentTime(100);
    const double mid = spring.value();
    spring.animateTo(0.2);
    spring.setCurrentTime(16);
    EXPECT_GT(spring.value(), mid);
    spring.setCurrentTime(spring.duration());
    EXPECT_DOUBLE_EQ(spring.value(), 0.2);
    EXPECT_EQ(spring.velocity(), 0);

    // From rest nothing changes: the same curve and length as always.
    spring.jumpTo(0);
    spring.animateTo(1);
    EXPECT_EQ(spring.duration(), restDuration);
    spring.setCurrentTime(100);
    EXPECT_NEAR(spring.value(), springProgress({0.5, 1.0}, 0.1), 1e-12);
}

TEST(MeterRingTest, ValueSpringsWhileTheLabelChangesAtOnce) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    auto* label = new QLabel(QStringLiteral("20%"));
    MeterRing ring(0.2, 8, theme::ThemePalette::tide().accent(), label);
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.resize(80, 80);
    ring.show();

    ring.setValue(0.8);
    label->setText(QStringLiteral("80%"));
    EXPECT_EQ(label->text(), QStringLiteral("80%"));
    EXPECT_DOUBLE_EQ(ring.fraction(), 0.8);
    EXPECT_DOUBLE_EQ(ring.displayedFraction(), 0.2);

    auto* anim = ring.findChild<SpringAnimation*>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->isMoving());
    EXPECT_DOUBLE_EQ(anim->spring().response, 0.5);
    EXPECT_DOUBLE_EQ(anim->spring().damping, 1.0);
    anim->setCurrentTime(100);
    EXPECT_NEAR(ring.displayedFraction(), 0.2 + 0.6 * springProgress({0.5, 1}, 0.1), 1e-9);
    anim->setCurrentTime(anim->duration());
    EXPECT_DOUBLE_EQ(ring.displayedFraction(), 0.8);

    // A label that grows stays centred in the ring.
    label->setText(QStringLiteral("100 % busy"));
    QCoreApplication::processEvents();
    EXPECT_EQ(label->size(), label->sizeHint());
    EXPECT_NEAR(label->geometry().center().x(), 40, 1);

    // Out-of-range and NaN values clamp; hiding ends any animation at its target.
    ring.setValue(7);
    EXPECT_DOUBLE_EQ(ring.fraction(), 1);
    ring.hide();
    EXPECT_DOUBLE_EQ(ring.displayedFraction(), 1);
    ring.setValue(kNaN);
    EXPECT_DOUBLE_EQ(ring.fraction(), 0);
    EXPECT_DOUBLE_EQ(ring.displayedFraction(), 0);
}

TEST(MeterRingTest, WhetherAMoveIsWorthASpringFollowsTheRingsSize) {
    // A move of 0.002 is about a third of a pixel along a 60-pixel ring and several pixels along
    // a 700-pixel one; the ring's length must follow each resize, shown or not.
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    MeterRing ring(0.5, 6, theme::ThemePalette::tide().accent());
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.resize(66, 66);
    ring.show();
    auto* anim = ring.findChild<SpringAnimation*>();
    ASSERT_NE(anim, nullptr);
    struct Step {
        QSize size;
        bool hideFirst;
        bool springs;
    };
    const Step steps[] = {{{66, 66}, false, false},
                          {{706, 706}, false, true},
                          {{66, 66}, false, false},
                          {{706, 706}, true, true},
                          {{66, 66}, true, false}};
    double start = 0.3;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.size.width() << (step.hideFirst ? " hidden" : ""));
        if (step.hideFirst)
            ring.hide();
        ring.resize(step.size);
        // (Hidden, this asks for the ring's length before the resize event comes with the show.)
        start = start == 0.3 ? 0.6 : 0.3;
        ring.setValue(start);
        anim->finishNow();
        ring.show();
        QCoreApplication::processEvents();
        ring.setValue(start + 0.002);
        EXPECT_EQ(anim->isMoving(), step.springs);
        anim->finishNow();
    }
}

TEST(MeterRingTest, ReduceMotionMovesTheArcAtOnce) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    CPURing ring(0.1, 0.1, theme::ThemePalette::tide().accent(), 6);
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.show();
    ring.setUsage(0.5, 0.2);
    EXPECT_NEAR(ring.displayedFraction(), 0.7, 1e-12);
}

TEST(MeterRingTest, ChangeBoxHoldsEveryPixelThatDiffers) {
    // Pairs of fractions across quarter turns, from and to empty and full, tiny and large moves.
    const std::pair<double, double> moves[] = {{0.2, 0.8},  {0.1, 0.12},  {0, 0.01},   {0.0, 1.0},
                                               {0.99, 1.0}, {0.26, 0.24}, {0.5, 0.75}, {0.7, 0.3},
                                               {1.0, 0.0},  {0.49, 0.51}, {0.0, 0.3}};
    const struct {
        QSize size;
        double lineWidth;
    } rings[] = {{{80, 80}, 8}, {{120, 90}, 11}, {{44, 44}, 3}};
    const QColor track = QColor::fromRgbF(0.2f, 0.5f, 0.9f, 0.12f);
    const QColor arc = QColor::fromRgbF(0.2f, 0.5f, 0.9f, 1.f);
    for (const auto& r : rings) {
        const QRectF bounds(QPointF(0, 0), QSizeF(r.size));
        const QRectF circle = ringCircleRect(bounds, r.lineWidth);
        auto draw = [&](double f) {
            QImage image(r.size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            raster::drawRing(image, circle.center(), circle.width() / 2, r.lineWidth, track, arc,
                             f);
            return image;
        };
        for (const auto& [a, b] : moves) {
            SCOPED_TRACE(testing::Message()
                         << r.size.width() << "x" << r.size.height() << " " << a << " -> " << b);
            const QImage from = draw(a);
            const QImage to = draw(b);
            const QRect box = ringArcChangeRect(bounds, r.lineWidth, a, b);
            for (int y = 0; y < r.size.height(); ++y) {
                for (int x = 0; x < r.size.width(); ++x) {
                    if (from.pixel(x, y) != to.pixel(x, y)) {
                        ASSERT_TRUE(box.contains(x, y)) << "pixel " << x << "," << y;
                    }
                }
            }
            // Drawing the new arc inside the box only, over the old picture with the track
            // restored there, gives the new picture.
            const QImage trackOnly = draw(0);
            QImage partial = from;
            QPainter p(&partial);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(box.topLeft(), trackOnly, box);
            p.end();
            QImage arcOnly = partial;
            raster::drawRing(arcOnly, circle.center(), circle.width() / 2, r.lineWidth,
                             Qt::transparent, arc, b, box);
            EXPECT_TRUE(arcOnly == to);
        }
    }
}

TEST(MeterRingTest, EveryFrameOfASpringLooksLikeARingDrawnAfresh) {
    // Frames redraw only the part of the arc that moved; each must match a ring drawn whole at
    // the fraction shown.
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    auto render = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image);
        return image;
    };
    MeterRing ring(0.15, 8, theme::ThemePalette::tide().accent());
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.resize(90, 90);
    ring.show();
    render(ring);
    auto* anim = ring.findChild<SpringAnimation*>();
    ASSERT_NE(anim, nullptr);
    for (double target : {0.85, 0.4, 0.42, 1.0, 0.0}) {
        ring.setValue(target);
        for (int t = 0; t <= anim->duration(); t += 33) {
            anim->setCurrentTime(t);
            MeterRing fresh(ring.displayedFraction(), 8, theme::ThemePalette::tide().accent());
            fresh.setAttribute(Qt::WA_DontShowOnScreen);
            fresh.resize(90, 90);
            fresh.show();
            ASSERT_TRUE(render(ring) == render(fresh))
                << "towards " << target << " at " << t << " ms, showing "
                << ring.displayedFraction();
        }
        anim->setCurrentTime(anim->duration());
    }
}

TEST(MemorySegmentBarTest, PartWidthsFollowBytesOverTotal) {
    // 203 points wide: 101.5, 40.6, 20.3 and 40.6, which with three gaps come to 206.
    const auto w = memorySegmentWidths(test::StaticSamplers::memoryOf(100, 50, 20, 10, 20), 203);
    EXPECT_NEAR(w[0], 101.5, 1e-9);
    EXPECT_NEAR(w[1], 40.6, 1e-9);
    EXPECT_NEAR(w[2], 20.3, 1e-9);
    EXPECT_NEAR(w[3], 40.6, 1e-9);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3] + 3 * kMemorySegmentGap, 206, 1e-9);

    // A zero total divides by 1: the all-zero sample has no parts at all.
    for (double part : memorySegmentWidths(test::StaticSamplers::memoryOf(0, 0, 0, 0, 0), 203))
        EXPECT_EQ(part, 0);
    for (double part :
         memorySegmentWidths(test::StaticSamplers::memoryOf(100, 50, 20, 10, 20), kNaN))
        EXPECT_EQ(part, 0);
}

TEST(MemorySegmentBarTest, FollowsThePaletteUnlessOverridden) {
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    theme::ThemeService themes(defaults, shared, time, time);

    MemorySegmentBar bar(test::StaticSamplers::memoryOf(100, 50, 20, 10, 20), std::nullopt,
                         &themes);
    MemorySegmentBar overridden(test::StaticSamplers::memoryOf(100, 50, 20, 10, 20),
                                theme::redColor(), &themes);
    EXPECT_EQ(bar.barColor(), theme::ThemePalette::tide().accent());

    themes.selectPreset(theme::ThemePalette::nocturne());
    EXPECT_EQ(bar.barColor(), theme::ThemePalette::nocturne().accent());
    EXPECT_EQ(overridden.barColor(), theme::redColor());

    // And the new colour is what gets painted.
    const QImage img = test::renderWidget(bar, QSize(203, 10), false);
    EXPECT_TRUE(test::colorsClose(img.pixelColor(50, 5),
                                  theme::ThemePalette::nocturne().anchorLight.toQColor()));
}

TEST(SparklineTest, VerticalRange) {
    struct Case {
        QList<double> values;
        std::optional<ValueRange> range;
        ValueRange expected;
    };
    const Case cases[] = {
        {{0.2, 0.4}, std::nullopt, {0.18, 0.42}},
        {{0.5, 0.5, 0.5}, std::nullopt, {0, 1}},
        {{3}, std::nullopt, {0, 1}},
        {{}, std::nullopt, {0, 1}},
        {{5, 9, -3}, ValueRange{0, 1}, {0, 1}},
        // Non-finite values are left out of the range; all non-finite is like none.
        {{0.2, kNaN, 0.4, kInf}, std::nullopt, {0.18, 0.42}},
        {{kNaN, kNaN}, std::nullopt, {0, 1}},
        // A given range without extent or not finite cannot scale anything.
        {{0.2, 0.4}, ValueRange{1, 1}, {0.18, 0.42}},
        {{0.2, 0.4}, ValueRange{kNaN, 1}, {0.18, 0.42}},
        // Padding an enormous span must not overflow into infinity.
        {{-1.7e308, 1.7e308}, std::nullopt, {-1.7e308, 1.7e308}},
    };
    for (const Case& c : cases) {
        const ValueRange d = sparklineDomain(c.values, c.range);
        EXPECT_NEAR(d.first, c.expected.first, 1e-12) << c.values.size();
        EXPECT_NEAR(d.second, c.expected.second, 1e-12) << c.values.size();
    }
}

TEST(SparklineTest, PathSpansThePlotAndBreaksAtGaps) {
    const QRectF plot(0, 0, 100, 50);
    const QPainterPath p = sparklinePath({0, 0.5, 1}, {0, 1}, plot);
    ASSERT_EQ(p.elementCount(), 3);
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(0, 50));
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(50, 25));
    EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(100, 0));

    const QPainterPath gapped = sparklinePath({0.1, 0.2, kNaN, 0.4, 0.5}, {0, 1}, plot);
    EXPECT_EQ(gapped.toSubpathPolygons().size(), 2);
    EXPECT_TRUE(sparklinePath({}, {0, 1}, plot).isEmpty());
    EXPECT_TRUE(sparklinePath({kNaN}, {0, 1}, plot).isEmpty());
}

TEST(SoftTileTest, AppearanceStylesAndShadowRoom) {
    const SoftTileStyle dark = softTileStyle(true);
    EXPECT_EQ(dark.fill, (theme::Color{0.122, 0.118, 0.133, 1}));
    EXPECT_DOUBLE_EQ(dark.wide.opacity, 0.35);
    EXPECT_DOUBLE_EQ(dark.wide.blur, 12);
    EXPECT_DOUBLE_EQ(dark.tight.opacity, 0.2);
    const SoftTileStyle light = softTileStyle(false);
    EXPECT_EQ(light.fill, theme::kWhite);
    EXPECT_DOUBLE_EQ(light.wide.opacity, 0.06);
    EXPECT_DOUBLE_EQ(light.wide.blur, 14);
    EXPECT_DOUBLE_EQ(light.tight.blur, 3);

    // The margins hold the widest shadow, offset downwards.
    const QMargins m = SoftTile::shadowMargins();
    for (bool d : {false, true}) {
        const TileShadow wide = softTileStyle(d).wide;
        EXPECT_GE(m.left(), wide.blur);
        EXPECT_GE(m.bottom(), wide.blur + wide.offsetY);
        EXPECT_GE(m.top(), wide.blur - wide.offsetY);
    }
}

TEST(SoftTileTest, BlurredMaskFadesOutsideTheShape) {
    const QImage mask = blurredRoundedRectMask(QSize(40, 20), 6, 12, 14);
    ASSERT_EQ(mask.size(), QSize(68, 48));
    auto alpha = [&](int x, int y) { return int(mask.constScanLine(y)[x]); };
    EXPECT_GT(alpha(34, 24), 200);           // inside
    EXPECT_GT(alpha(34, 12), alpha(34, 6));  // fading towards the edge
    EXPECT_EQ(alpha(0, 0), 0);               // the far corner stays clear
    EXPECT_TRUE(blurredRoundedRectMask(QSize(0, 0), 6, 12, 4).size() == QSize(8, 8));
}

TEST(SoftTileTest, StretchedPictureMatchesOneDrawnAtItsSize) {
    // Cards of any size are stretched from the smallest one's picture; the pixels must be those
    // of a card drawn at that size, for both corner radii and both appearances.
    const QMargins m = SoftTile::shadowMargins();
    for (double radius : {12.0, 14.0}) {
        const int core = softTileSliceCore(radius);
        const QSize smallest(2 * core + 1, 2 * core + 1);
        const QPoint centre(m.left() + core, m.top() + core);
        for (bool dark : {false, true}) {
            const QImage source = renderSoftTileImage(smallest, radius, dark, 1);
            for (const QSize size : {smallest, QSize(smallest.width() + 1, smallest.height()),
                                     QSize(352, smallest.height() + 37), QSize(531, 268)}) {
                SCOPED_TRACE(testing::Message()
                             << "radius " << radius << " dark " << dark << " size " << size.width()
                             << "x" << size.height());
                const QImage stretched = stretchNineSlice(source, size.grownBy(m), centre);
                const QImage drawn = renderSoftTileImage(size, radius, dark, 1);
                ASSERT_EQ(stretched.size(), drawn.size());
                EXPECT_TRUE(stretched == drawn.convertToFormat(stretched.format()));
            }
        }
        // A card smaller than the source cannot be stretched from it.
        const QImage source = renderSoftTileImage(smallest, radius, false, 1);
        EXPECT_TRUE(stretchNineSlice(source, source.size() - QSize(1, 0), centre).isNull());
    }
}

TEST(SoftTileTest, CardsSharingPicturesLookLikeCardsWithTheirOwn) {
    // Many cards hand over one store: each must still show its own radius, size and appearance,
    // and the store blurs once per corner and appearance, whatever the number of cards and sizes
    // at or above the smallest stretched card; smaller cards are drawn afresh.
    auto pictures = std::make_shared<SoftTilePictures>();
    const QSize sizes[] = {{228, 228}, {229, 240}, {900, 150}, {228, 228}, {60, 40}};
    int blurs = 0;
    for (bool dark : {false, true}) {
        for (double radius : {12.0, 14.0}) {
            for (const QSize size : sizes) {
                SCOPED_TRACE(testing::Message()
                             << "radius " << radius << " dark " << dark << " size " << size.width()
                             << "x" << size.height());
                SoftTile own(radius);
                SoftTile shared(radius);
                shared.setSharedPictures(pictures);
                EXPECT_TRUE(test::renderWidget(shared, size, dark) ==
                            test::renderWidget(own, size, dark));
            }
            blurs += 2;  // the smallest card, and the one card below its size
            EXPECT_EQ(pictures->blurCount(), blurs);
        }
    }
    // A picture asked for again is the same picture, not a copy.
    const QImage first = pictures->picture(QSize(300, 200), 14, false, 1);
    EXPECT_EQ(pictures->picture(QSize(300, 200), 14, false, 1).constBits(), first.constBits());
}

TEST(SoftTileTest, RepaintOfABoxDrawsTheSamePixelsAsAWholePaint) {
    // Repaints of small boxes (a figure or a gauge's end changing over the card) draw only the
    // part of the card under them; the pixels must be those of the card painted whole.
    SoftTile tile(14);
    test::renderWidget(tile, QSize(300, 180), false);
    auto paint = [&](const QRect& box) {
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        tile.render(&image, QPoint(), QRegion(box));
        return image;
    };
    const QImage whole = paint(tile.rect());
    const QRect boxes[] = {
        {60, 50, 30, 12},    // inside the card
        {0, 0, 40, 40},      // a corner and its shadow
        {20, 100, 50, 60},   // across the left edge and the bottom corner
        {290, 10, 10, 160},  // the right shadow only
        {10, 30, 280, 1},    // one row across the card
    };
    for (const QRect& box : boxes) {
        SCOPED_TRACE(testing::Message()
                     << box.x() << "," << box.y() << " " << box.width() << "x" << box.height());
        EXPECT_TRUE(paint(box) == whole.copy(box));
    }
}

// The card's fill goes to the texts and gauges that lie on it whenever they join it, not only to
// those there when the card was built: rows made later (a list that grows) paint the fill under
// themselves, so a new figure repaints the row's views alone and never the card beneath. A view
// on a panel that paints gets none.
TEST(SoftTileTest, ViewsThatJoinACardLaterTakeItsFill) {
    test::AppearanceScope appearance(false, false);
    SoftTile card(14);
    auto* column = new QVBoxLayout(&card);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    column->addWidget(list);
    auto* panel = new SoftTile(10);  // paints: what lies on it is not on the card's fill
    new QVBoxLayout(panel);
    column->addWidget(panel);
    // A plate that paints, of a class with no meta-object of its own.
    struct Plate : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::gray); }
    };
    auto* plate = new Plate;
    auto* onPlate =
        new TileText(QStringLiteral("1.20"), tilefont::make(11), primaryLabelColor(), plate);
    column->addWidget(plate);
    lendCardFill(card);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(320, 260);
    card.show();
    QApplication::processEvents();

    // A row built apart and added, a text made straight inside the list, and a row on the panel.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    auto* name = new TileText(QStringLiteral("firefox"), tilefont::make(11), primaryLabelColor());
    auto* bar = new MiniBar(0.2, theme::ColorPair(0x336699, 0x336699));
    auto* gauge = new LevelBar(0.3, theme::ColorPair(0x336699, 0x336699), 4);
    // Fixed widths, as a list's columns have: a new text lays nothing out again.
    name->setFixedWidth(120);
    line->addWidget(name);
    line->addWidget(bar);
    line->addWidget(gauge);
    rows->addWidget(row);
    auto* direct =
        new TileText(QStringLiteral("12.4 GB"), tilefont::make(11), primaryLabelColor(), list);
    direct->setFixedWidth(80);
    rows->addWidget(direct);
    auto* onPanel =
        new TileText(QStringLiteral("on the panel"), tilefont::make(11), primaryLabelColor());
    panel->layout()->addWidget(onPanel);
    row->show();
    direct->show();
    onPanel->show();
    QApplication::processEvents();

    for (QWidget* view : std::initializer_list<QWidget*>{name, bar, gauge, direct})
        EXPECT_TRUE(view->testAttribute(Qt::WA_OpaquePaintEvent))
            << view->metaObject()->className();
    EXPECT_FALSE(onPanel->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(onPlate->testAttribute(Qt::WA_OpaquePaintEvent));

    test::PaintedClasses log;
    name->setText(QStringLiteral("gnome-shell"));
    direct->setText(QStringLiteral("9.1 GB"));
    bar->setFraction(0.8);
    gauge->setFraction(0.9);
    test::settleAnimations(card);
    QApplication::processEvents();
    ASSERT_FALSE(log.painted.isEmpty());
    EXPECT_FALSE(log.painted.contains(QLatin1String("velnor::ui::SoftTile")))
        << log.painted.join(u' ').toStdString();
}

TEST(HeroCardTest, ContentStaysAtTheTopOfATallerCard) {
    HeroCard card(theme::ThemePalette::solstice().accent());
    auto* title = new QLabel(QStringLiteral("Title"));
    auto* body = new QLabel(QStringLiteral("Body"));
    card.addContent(title);
    card.addContent(body);
    test::renderWidget(card, QSize(320, 400), false);

    const QMargins m = SoftTile::shadowMargins();
    EXPECT_EQ(title->geometry().top(), m.top() + 16);
    EXPECT_EQ(title->geometry().left(), m.left() + 16);
    EXPECT_EQ(body->geometry().top(), title->geometry().bottom() + 1 + 12);
    EXPECT_LT(body->geometry().bottom(), 200);
    // The tile itself fills the frame.
    EXPECT_EQ(card.tileRect(), QRectF(QRect(0, 0, 320, 400)).marginsRemoved(QMarginsF(m)));

    EXPECT_EQ(HeroCard::heroAccent(body), theme::ThemePalette::solstice().accent());
    QWidget outside;
    EXPECT_EQ(HeroCard::heroAccent(&outside), appAccentColor());
}

// The card lends its fill to the texts and gauges laid on it, through addContent or straight into
// its stack, then or later: a frame of a ring on it repaints the ring alone, not the card.
TEST(HeroCardTest, LendsItsFillToTheViewsOnIt) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    HeroCard card(theme::ThemePalette::solstice().accent());
    auto* title = new TileText(QStringLiteral("Usage"), tilefont::make(11), primaryLabelColor());
    card.addContent(title);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(320, 260);
    card.show();
    QApplication::processEvents();
    auto* gauge = new QWidget;
    auto* ring = new MeterRing(0.2, 8, theme::ColorPair(0x336699, 0x336699), nullptr, gauge);
    ring->setGeometry(0, 0, 80, 80);
    gauge->setFixedSize(80, 80);
    card.contentLayout()->addWidget(gauge);
    gauge->show();
    QApplication::processEvents();
    EXPECT_TRUE(title->testAttribute(Qt::WA_OpaquePaintEvent));
    ASSERT_TRUE(ring->testAttribute(Qt::WA_OpaquePaintEvent));

    ring->setValue(0.8);
    auto* spring = ring->findChild<SpringAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(spring && spring->isMoving());
    test::PaintedClasses log;
    for (int t : {66, 132, 200}) {
        spring->setCurrentTime(t);
        QApplication::processEvents();
    }
    ASSERT_TRUE(log.painted.contains(QLatin1String("velnor::ui::MeterRing")));
    EXPECT_FALSE(log.painted.contains(QLatin1String("velnor::ui::HeroCard")))
        << log.painted.join(u' ').toStdString();
}

// A widget resolves colour pairs, reduce motion and byte units from its window's environment at
// the moment it asks; a pop-up window asks the window it was opened from; a widget in no window
// with an environment draws light, with motion, in decimal units.
TEST(KitColorsTest, ThemePairsFollowTheAppearanceOfTheWidgetsWindow) {
    const QColor light(0x5B, 0xC7, 0x9A), dark(0x5F, 0xD0, 0xA2);
    platform::Appearance appearance;
    platform::MemoryUserDefaults defaults;
    const Environment environment{&appearance, &defaults, nullptr};
    QWidget window;
    auto* child = new QWidget(&window);
    auto* popup = new QWidget(child, Qt::Popup);
    QWidget outside;
    setEnvironment(window, &environment);
    ASSERT_EQ(environmentOf(*popup), &environment);
    EXPECT_EQ(environmentOf(outside), nullptr);
    for (const QWidget* w :
         {static_cast<const QWidget*>(child), static_cast<const QWidget*>(popup)})
        EXPECT_EQ(resolveColor(*w, theme::batteryGreenColor()), light);

    appearance.setDark(true);
    appearance.setReduceMotion(true);
    defaults.setValue(QStringLiteral("preferBinaryUnits"), true);
    for (const QWidget* w :
         {static_cast<const QWidget*>(child), static_cast<const QWidget*>(popup)}) {
        EXPECT_TRUE(darkAppearance(*w));
        EXPECT_TRUE(reduceMotion(*w));
        EXPECT_EQ(byteUnits(*w), theme::ByteUnits::binary);
        EXPECT_EQ(resolveColor(*w, theme::batteryGreenColor()), dark);
    }
    EXPECT_FALSE(darkAppearance(outside));
    EXPECT_FALSE(reduceMotion(outside));
    EXPECT_EQ(byteUnits(outside), theme::ByteUnits::decimal);
    EXPECT_EQ(resolveColor(outside, theme::batteryGreenColor()), light);

    setEnvironment(window, nullptr);
    EXPECT_EQ(resolveColor(*child, theme::batteryGreenColor()), light);
}

TEST(AppStyleTest, FusionWithPalettesThatFollowTheAppearance) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    platform::Appearance appearance;
    applyAppStyle(*app);
    followAppearance(*app, appearance);
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              appPalette(false).color(QPalette::Window));

    // A switch of the desktop's scheme reaches the running app's palette.
    appearance.setDark(true);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              appPalette(true).color(QPalette::Window));
    EXPECT_LT(appPalette(true).color(QPalette::Window).lightness(),
              appPalette(true).color(QPalette::WindowText).lightness());
    EXPECT_GT(appPalette(false).color(QPalette::Window).lightness(),
              appPalette(false).color(QPalette::WindowText).lightness());
    appearance.setDark(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              appPalette(false).color(QPalette::Window));
}

// The style is process-wide: a second call keeps the style the widgets were polished by, and a
// picture comes out in the app's style even when a test before it put the app on another one
// (the screenshots would otherwise depend on which tests ran first in the process).
TEST(AppStyleTest, KeptOnASecondCallAndUsedByEveryPicture) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    applyAppStyle(*app);
    const QStyle* first = QApplication::style();
    applyAppStyle(*app);
    EXPECT_EQ(QApplication::style(), first);

    QApplication::setStyle(QStringLiteral("Fusion"));
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumSize(100, 2000);
    area.setWidget(content);
    test::renderWidget(area, QSize(200, 300), false);
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(area.verticalScrollBar()->width(), kSlimBarExtent);
    EXPECT_NE(qobject_cast<QProxyStyle*>(QApplication::style()), nullptr);
}

// Every scroll bar of the app: slim, no arrow buttons, a rounded handle that stands out from
// the background in both appearances and widens while hovered; nothing animates on its own.
TEST(AppStyleTest, SlimScrollBarsInBothAppearances) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    for (bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        applyAppStyle(*app);
        QScrollArea area;
        auto* content = new QWidget;
        content->setMinimumSize(100, 2000);
        area.setWidget(content);
        area.resize(200, 300);
        area.setAttribute(Qt::WA_DontShowOnScreen);
        area.show();
        QApplication::processEvents();
        QScrollBar* bar = area.verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->width(), kSlimBarExtent);
        EXPECT_TRUE(bar->testAttribute(Qt::WA_Hover));
        EXPECT_TRUE(bar->findChildren<QObject*>().isEmpty()) << "no timers or animations";

        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = option.sliderValue = 0;
        option.subControls = QStyle::SC_All;
        QStyle* style = bar->style();
        for (auto sub : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, sub, bar).isEmpty());
        const QRect handle =
            style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        EXPECT_EQ(handle.top(), 0);
        EXPECT_GE(handle.height(), kSlimBarMinHandle);
        // A click under the handle pages down.
        EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option,
                                               QPoint(5, handle.bottom() + 20), bar),
                  QStyle::SC_ScrollBarAddPage);

        // Drawn on the window colour: the handle's middle stands out, and is wider on hover.
        auto drawnWidth = [&](bool hover) {
            QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
            const QColor window = appPalette(dark).color(QPalette::Window);
            image.fill(window);
            QStyleOptionSlider o = option;
            o.palette = appPalette(dark);
            o.state.setFlag(QStyle::State_MouseOver, hover);
            QPainter p(&image);
            style->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, bar);
            p.end();
            int width = 0;
            double strongest = 0;
            const int y = handle.center().y();
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int delta = std::abs(c.lightness() - window.lightness());
                strongest = std::max(strongest, double(delta));
                width += delta > 20 ? 1 : 0;
            }
            EXPECT_GT(strongest, 60) << "handle contrast, dark " << dark;
            return width;
        };
        const int rest = drawnWidth(false);
        const int hovered = drawnWidth(true);
        EXPECT_GE(rest, 3) << dark;
        EXPECT_GT(hovered, rest) << dark;
        EXPECT_LE(hovered, kSlimBarExtent) << dark;
    }
}
