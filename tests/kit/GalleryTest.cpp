// Renders every shared component in representative states, light and dark, into PNG files under
// the build folder ("screenshots/gallery-*.png"), and checks the pixels where geometry matters.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include "kit/ControlAccent.h"
#include "kit/GlassCapsuleSwitcher.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MemorySegmentBar.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/SoftTile.h"
#include "kit/Sparkline.h"
#include "kit/StatusPill.h"
#include "kit/VelnorLogo.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The ull suffix keeps the arithmetic in 64 bits; 16 * kGiB would not fit in 32.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// Kept in a static, so the returned reference stays valid after the temporary palette it was read
// from is gone.
const theme::ColorPair& accent() {
    static const theme::ColorPair a = theme::ThemePalette::tide().accent();
    return a;
}

using Factory = std::function<std::unique_ptr<QWidget>()>;

// One picture on a sheet. The name is both its caption and its key in the returned map, so it must
// be unique within a component. The widget comes from a factory because it is built anew for each
// appearance.
struct State {
    QString name;
    QSize size;
    Factory make;
};

QColor windowColor(bool dark) {
    return appPalette(dark).color(QPalette::Window);
}

// Renders the states of one component in both appearances, saves one sheet per appearance with
// the states side by side and captions below, and hands the single renders back for checks.
std::map<std::pair<QString, bool>, QImage> renderSheet(const QString& component,
                                                       const std::vector<State>& states) {
    std::map<std::pair<QString, bool>, QImage> renders;
    for (bool dark : {false, true}) {
        // Works out the sheet's size first: a margin of 16, then each picture's width plus 16, and
        // the height of the tallest. Two pictures of 100 by 100 give 16 + 116 + 116 = 248 wide and
        // 100 + 44 = 144 high.
        int width = 16;
        int height = 0;
        for (const State& s : states) {
            width += s.size.width() + 16;
            height = std::max(height, s.size.height());
        }
        QImage sheet(width, height + 44, QImage::Format_ARGB32);
        sheet.fill(windowColor(dark));
        QPainter p(&sheet);
        QFont caption;
        caption.setPixelSize(10);
        p.setFont(caption);
        p.setPen(appPalette(dark).color(QPalette::WindowText));
        int x = 16;
        for (const State& s : states) {
            // A new widget for each appearance, so nothing it cached or animated in the light pass
            // reaches the dark one. It is destroyed at the end of this step; only its picture is
            // kept.
            std::unique_ptr<QWidget> widget = s.make();
            const QImage img = test::renderWidget(*widget, s.size, dark);
            renders[{s.name, dark}] = img;
            p.drawImage(x, 12, img);
            // Pictures start at 12 and captions 4 pixels below the tallest one, so captions line
            // up even when the pictures differ in height. A caption gets its picture's width and
            // is centred under it.
            p.drawText(QRect(x, 16 + height, s.size.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                       s.name);
            x += s.size.width() + 16;
        }
        p.end();
        const QString file =
            QStringLiteral("gallery-%1-%2").arg(component, dark ? "dark" : "light");
        EXPECT_FALSE(test::saveScreenshot(sheet, file).isEmpty()) << file.toStdString();
    }
    return renders;
}

// The pixel on a ring's circle at `degrees` clockwise from 12 o'clock.
QColor ringPixel(const QImage& img, double radius, double degrees) {
    // Sine gives x and cosine gives y, so that 0 degrees points up; y is subtracted because it
    // grows downwards in an image. With a radius of 45 in a 100 by 100 picture, 0 degrees reads
    // pixel (50, 5) and 180 degrees pixel (50, 95).
    const double a = degrees * std::numbers::pi / 180;
    const QPointF c(img.width() / 2.0, img.height() / 2.0);
    return img.pixelColor(int(std::floor(c.x() + radius * std::sin(a))),
                          int(std::floor(c.y() - radius * std::cos(a))));
}

}  // namespace

TEST(GalleryTest, Rings) {
    // Takes a value and returns a factory for it. The value is captured by copy, because the
    // factory runs later, inside renderSheet, and once per appearance, each time with a new label.
    auto meter = [](double v) {
        return [v] {
            auto* text = new QLabel(std::isnan(v) ? QStringLiteral("NaN")
                                                  : QString::number(v * 100, 'f', 0) + "%");
            QFont f;
            f.setPixelSize(15);
            f.setWeight(QFont::DemiBold);
            text->setFont(f);
            return std::unique_ptr<QWidget>(std::make_unique<MeterRing>(v, 10, accent(), text));
        };
    };
    const QSize sz(100, 100);
    // Besides ordinary values the list holds ones outside 0...1, a NaN and an all-zero memory
    // sample. "meter 0", "meter 0.62", "meter 1", "memory zero" and "thin wide" are only drawn;
    // the others are also checked by pixel below.
    const auto r = renderSheet(
        "rings",
        {{"meter 0", sz, meter(0)},
         {"meter 0.25", sz, meter(0.25)},
         {"meter 0.62", sz, meter(0.62)},
         {"meter 1", sz, meter(1)},
         {"meter 1.4", sz, meter(1.4)},
         {"meter NaN", sz, meter(kNaN)},
         {"cpu 0.7+0.5", sz, [] { return std::make_unique<CPURing>(0.7, 0.5, accent(), 10); }},
         {"cpu -0.1+0", sz, [] { return std::make_unique<CPURing>(-0.1, 0, accent(), 10); }},
         {"memory half", sz,
          [] {
              // The used parts are 4 + 2 + 2 = 8 of 16 GiB, so the arc must cover exactly half the
              // circle.
              return std::make_unique<MemoryRing>(
                  test::StaticSamplers::memoryOf(16 * kGiB, 4 * kGiB, 2 * kGiB, 2 * kGiB, 8 * kGiB),
                  theme::ThemePalette::nocturne().accent(), 10);
          }},
         {"memory zero", sz,
          [] { return std::make_unique<MemoryRing>(engine::MemoryStats{}, accent(), 10); }},
         {"thin wide", QSize(160, 60),
          [] { return std::make_unique<CPURing>(0.3, 0.1, accent(), 3); }}});

    for (bool dark : {false, true}) {
        const QColor arc = accent().toQColor(dark);
        // The track is the accent at 12% opacity. The picture holds it already mixed with the
        // window's colour, so the expected value is mixed the same way.
        const QColor track =
            test::blendOver(accent().withAlpha(0.12).toQColor(dark), windowColor(dark));
        constexpr double kMid = 45;  // the middle of the 10-point stroke around a 90-point circle
        // at() throws for a misspelt state name, where operator[] on a map would quietly add an
        // empty image.
        auto isArc = [&](const QString& state, double deg) {
            return test::colorsClose(ringPixel(r.at({state, dark}), kMid, deg), arc);
        };
        auto isTrack = [&](const QString& state, double deg) {
            return test::colorsClose(ringPixel(r.at({state, dark}), kMid, deg), track);
        };
        // A quarter starts at 12 o'clock and runs clockwise to 3 o'clock.
        EXPECT_TRUE(isArc("meter 0.25", 10));
        // A quarter ends at 90 degrees. The probes at 10, 80 and 115 keep clear of both ends of
        // the arc, where smoothed edges mix the two colours.
        EXPECT_TRUE(isArc("meter 0.25", 80));
        EXPECT_TRUE(isTrack("meter 0.25", 115));
        EXPECT_TRUE(isTrack("meter 0.25", 270));
        EXPECT_TRUE(isTrack("meter 0.25", 340));
        // Clamped and broken values: full circle, or only the track.
        for (double deg : {0.0, 90.0, 180.0, 270.0, 355.0}) {
            // 0.7 + 0.5 adds up to 1.2 and 1.4 is above 1 by itself; both must close the circle
            // and stop there. A sum below zero and a NaN must leave the bare track at the same
            // angles.
            EXPECT_TRUE(isArc("cpu 0.7+0.5", deg)) << deg;
            EXPECT_TRUE(isArc("meter 1.4", deg)) << deg;
            EXPECT_TRUE(isTrack("cpu -0.1+0", deg)) << deg;
            EXPECT_TRUE(isTrack("meter NaN", deg)) << deg;
        }
        // Half of the memory: the right half of the circle.
        const QColor mem = theme::ThemePalette::nocturne().accent().toQColor(dark);
        const QImage& half = r.at({"memory half", dark});
        EXPECT_TRUE(test::colorsClose(ringPixel(half, kMid, 45), mem));
        EXPECT_TRUE(test::colorsClose(ringPixel(half, kMid, 135), mem));
        // On the left half it is enough that the arc's colour is absent; the track's exact shade
        // is checked above on other rings.
        EXPECT_FALSE(test::colorsClose(ringPixel(half, kMid, 225), mem));
        EXPECT_FALSE(test::colorsClose(ringPixel(half, kMid, 315), mem));
        // The stroke stays inside the view: the outermost pixels of a full ring are drawn.
        const QImage& full = r.at({"cpu 0.7+0.5", dark});
        // The probes are the top and right edge pixels of the 100-pixel picture. The tolerance is
        // wide because the curved edge may cover them only in part, but a stroke cut off or set
        // too far inwards would still fail.
        EXPECT_TRUE(test::colorsClose(full.pixelColor(50, 0), arc, 60));
        EXPECT_TRUE(test::colorsClose(full.pixelColor(99, 50), arc, 60));
    }
}

TEST(GalleryTest, Bars) {
    // Each segment takes its share of the whole 203 pixels, without the gaps being deducted first:
    // 50% is 101.5, 20% is 40.6 and 10% is 20.3. The three gaps of 1 pixel therefore push the end
    // to 206, and the last segment is cut by 3.
    const QSize bar(203, 12);
    const auto r = renderSheet(
        "bars",
        {{"segments 203", bar,
          [] {
              return std::make_unique<MemorySegmentBar>(
                  test::StaticSamplers::memoryOf(100, 50, 20, 10, 20));
          }},
         {"segments typical", bar,
          [] {
              return std::make_unique<MemorySegmentBar>(test::StaticSamplers::memoryOf(
                  16 * kGiB, 6 * kGiB, 3 * kGiB, 1 * kGiB, 6 * kGiB));
          }},
         {"segments zero", bar,
          [] { return std::make_unique<MemorySegmentBar>(engine::MemoryStats{}); }},
         {"segments override", bar,
          [] {
              return std::make_unique<MemorySegmentBar>(
                  test::StaticSamplers::memoryOf(100, 30, 10, 10, 50), theme::amberColor());
          }},
         {"mini 0", QSize(120, 6), [] { return std::make_unique<MiniBar>(0, accent()); }},
         {"mini 0.4", QSize(120, 6), [] { return std::make_unique<MiniBar>(0.4, accent()); }},
         {"mini 1", QSize(120, 6), [] { return std::make_unique<MiniBar>(1, accent()); }},
         {"mini 1.5", QSize(120, 6), [] { return std::make_unique<MiniBar>(1.5, accent()); }},
         {"mini NaN", QSize(120, 6), [] { return std::make_unique<MiniBar>(kNaN, accent()); }}});

    for (bool dark : {false, true}) {
        const QImage& img = r.at({"segments 203", dark});
        const QColor bg = windowColor(dark);
        const QColor c = accent().toQColor(dark);
        // The wired and compressed parts are the same accent at 72% and 50% opacity, and the free
        // part is the label colour at 7%. All three are mixed with the window's colour to match
        // the finished picture.
        const QColor wired = test::blendOver(accent().withAlpha(0.72).toQColor(dark), bg);
        const QColor compressed = test::blendOver(accent().withAlpha(0.5).toQColor(dark), bg);
        const QColor free = test::blendOver(test::pairColor(primaryLabelColor(), dark, 0.07), bg);
        const int y = 6;
        // app 0 to 101.5, gap, wired 102.5 to 143.1, gap, compressed 144.1 to 164.4, gap,
        // free from 165.4 on, cut off at the bar's end (it would run to 206).
        EXPECT_TRUE(test::colorsClose(img.pixelColor(100, y), c));
        EXPECT_TRUE(test::colorsClose(img.pixelColor(103, y), wired));
        EXPECT_TRUE(test::colorsClose(img.pixelColor(142, y), wired));
        // Wired ends at 143.1 and so covers a tenth of this pixel; the rest is gap. The tolerance
        // of 20 allows for that trace of colour, while pixels 103, 142 and 145 lie wholly inside
        // their segments.
        EXPECT_TRUE(test::colorsClose(img.pixelColor(143, y), bg, 20));
        EXPECT_TRUE(test::colorsClose(img.pixelColor(145, y), compressed));
        EXPECT_TRUE(test::colorsClose(img.pixelColor(163, y), compressed));
        EXPECT_TRUE(test::colorsClose(img.pixelColor(166, y), free));
        EXPECT_TRUE(test::colorsClose(img.pixelColor(202, y), free));

        // The all-zero sample draws nothing but the background.
        const QImage& zero = r.at({"segments zero", dark});
        // With a total of zero there are no shares to draw, and not even the free segment may
        // appear. The probes run from the first pixel to the last.
        for (int x : {0, 50, 101, 150, 202})
            EXPECT_TRUE(test::colorsClose(zero.pixelColor(x, y), bg)) << x;

        // Mini bars: clamped fill widths.
        auto filled = [&](const QString& state, int x) {
            return test::colorsClose(r.at({state, dark}).pixelColor(x, 3), c);
        };
        // 0.4 of 120 pixels is 48, so 40 lies inside the fill and 52 beyond it. A value of 1.5
        // would ask for 180 and is held to the full 120, which still includes 117.
        EXPECT_TRUE(filled("mini 0.4", 40));
        EXPECT_FALSE(filled("mini 0.4", 52));
        EXPECT_TRUE(filled("mini 1.5", 117));
        EXPECT_FALSE(filled("mini 0", 3));
        EXPECT_FALSE(filled("mini NaN", 3));
    }
}

TEST(GalleryTest, Sparklines) {
    // A made-up but repeatable curve: two waves around 0.45 with swings of 0.3 and 0.05, so the
    // values stay between 0.1 and 0.8.
    QList<double> history;
    for (int i = 0; i < 60; ++i)
        history << 0.45 + 0.3 * std::sin(i / 6.0) + 0.05 * std::cos(i * 1.7);
    const QSize sz(180, 48);
    // Leaving out the range lets the sparkline choose its own. Values and range are copied into
    // the factory, because it runs after this call has returned.
    auto line = [](QList<double> v, std::optional<ValueRange> range = std::nullopt) {
        return [v, range] { return std::make_unique<Sparkline>(v, accent(), range); };
    };
    // "fixed range" feeds 1.5 and -0.5 into a range of 0...1, and "with NaN" has a hole in the
    // middle. These two, "typical" and "one value" are only drawn, without pixel checks.
    const auto r = renderSheet("sparklines",
                               {{"empty", sz, line({})},
                                {"typical", sz, line(history)},
                                {"flat 0.5", sz, line({0.5, 0.5, 0.5})},
                                {"two values", sz, line({0.2, 0.4})},
                                {"fixed range", sz, line({1.5, -0.5, 0.5, 0.7}, ValueRange{0, 1})},
                                {"with NaN", sz, line({0.2, 0.3, kNaN, 0.5, 0.4, 0.6})},
                                {"one value", sz, line({0.7})}});
    for (bool dark : {false, true}) {
        const QColor bg = windowColor(dark);
        const QColor c = accent().toQColor(dark);
        // Nothing but the clear plot.
        const QImage& empty = r.at({"empty", dark});
        for (int x : {0, 90, 179})
            for (int y : {0, 24, 47})
                EXPECT_TRUE(test::colorsClose(empty.pixelColor(x, y), bg));
        // Equal values lie in the middle of 0...1.
        const QImage& flat = r.at({"flat 0.5", dark});
        // 0.5 in the middle of the range falls on row 24 of 48. The thin line is smoothed against
        // its surroundings, hence the tolerance of 40; row 12 must miss the accent even with that
        // allowance.
        EXPECT_TRUE(test::colorsClose(flat.pixelColor(90, 24), c, 40));
        EXPECT_FALSE(test::colorsClose(flat.pixelColor(90, 12), c, 40));
        // With the padded range the first value sits low and the last high.
        const QImage& two = r.at({"two values", dark});
        // Without padding the range would be 0.2 to 0.4 and the line would run from the bottom
        // edge to the top edge. The padding pulls both ends inwards, to about rows 42 and 5 near
        // the left and right edges.
        EXPECT_TRUE(test::colorsClose(two.pixelColor(2, 42), c, 60));
        EXPECT_TRUE(test::colorsClose(two.pixelColor(177, 5), c, 60));
    }
}

TEST(GalleryTest, TilesCardsAndPills) {
    const auto r = renderSheet(
        "tiles",
        {{"tile empty", QSize(200, 140), [] { return std::make_unique<SoftTile>(12); }},
         {"tile content", QSize(220, 140),
          [] {
              auto* l = new QLabel(QStringLiteral("Processor\n42%"));
              l->setAlignment(Qt::AlignCenter);
              return std::unique_ptr<QWidget>(softTile(l, 14));
          }},
         {"hero card", QSize(260, 200),
          [] {
              // Held as a HeroCard until the content is in, because addContent is not part of
              // QWidget; only then is it handed on as a plain widget.
              auto card = std::make_unique<HeroCard>(theme::ThemePalette::solstice().accent());
              auto* title = new QLabel(QStringLiteral("System wellness"));
              QFont f;
              f.setPixelSize(15);
              f.setWeight(QFont::DemiBold);
              title->setFont(f);
              card->addContent(title);
              card->addContent(statusPill(QStringLiteral("Healthy"), theme::batteryGreenColor()));
              card->addContent(new MiniBar(0.6, theme::ThemePalette::solstice().accent()));
              return std::unique_ptr<QWidget>(std::move(card));
          }},
         {"pills", QSize(200, 80), [] {
              auto w = std::make_unique<QWidget>();
              int y = 4;
              for (auto [text, color] :
                   {std::pair{"Healthy", theme::batteryGreenColor()},
                    std::pair{"Watch", theme::amberColor()}, std::pair{"Issue", theme::redColor()},
                    std::pair{"A much longer status word", accent()}}) {
                  // The holder is the pills' parent and deletes them. It has no layout, so each
                  // pill is placed and given its preferred size by hand. The four start at y 4,
                  // 22, 40 and 58, within the holder's height of 80.
                  auto* pill = statusPill(QString::fromLatin1(text), color, w.get());
                  pill->move(8, y);
                  pill->resize(pill->sizeHint());
                  y += 18;
              }
              return w;
          }}});
    for (bool dark : {false, true}) {
        const QImage& tile = r.at({"tile empty", dark});
        const QColor fill = softTileStyle(dark).fill.toQColor();
        EXPECT_TRUE(test::colorsClose(tile.pixelColor(100, 70), fill, 2));
        // The shadow darkens the background just below the card, more than just above it.
        const QMargins m = SoftTile::shadowMargins();
        // Both probes lie 4 pixels outside the card, one below its bottom edge and one above its
        // top edge, so the shadow is compared at equal distances.
        const int below = tile.height() - m.bottom() + 4;
        const int above = m.top() - 4;
        const QColor bg = windowColor(dark);
        EXPECT_LT(tile.pixelColor(100, below).lightness(), bg.lightness());
        EXPECT_LE(tile.pixelColor(100, below).lightness(), tile.pixelColor(100, above).lightness());
        // The corner must still show the plain window colour, which means the shadow has faded out
        // before it gets there.
        EXPECT_TRUE(test::colorsClose(tile.pixelColor(0, 0), bg, 2));
    }
}

TEST(GalleryTest, CapsuleSwitcher) {
    const QVariantList options{QStringLiteral("CPU"), QStringLiteral("Memory"),
                               QStringLiteral("Disk")};
    // Builds a factory for a switcher with the given selection. The optional function plays a
    // hover or a drag on the finished switcher; only then is the widget shown first, without
    // appearing on the display.
    auto make = [options](QVariant selection,
                          std::function<void(GlassCapsuleSwitcher&)> then = {}) {
        return [=] {
            auto s = std::make_unique<GlassCapsuleSwitcher>(
                options, selection, [](const QVariant& v) { return v.toString(); }, accent(), 300,
                32, 3);
            if (then) {
                s->setAttribute(Qt::WA_DontShowOnScreen);
                s->show();
                then(*s);
            }
            return std::unique_ptr<QWidget>(std::move(s));
        };
    };
    // Three options share 300 pixels less a margin of 3 on both sides: (300 - 6) / 3 = 98 each.
    // The segments start at 3, 101 and 199, and half a thumb is 49. The probes below rest on these
    // numbers.
    const QSize sz(300, 32);
    test::AppearanceScope still(false, /*reduceMotion=*/true);  // settled pictures
    const auto r = renderSheet(
        "switcher",
        {{"first", sz, make(QStringLiteral("CPU"))},
         {"second", sz, make(QStringLiteral("Memory"))},
         {"third", sz, make(QStringLiteral("Disk"))},
         {"hover first", sz,
          make(QStringLiteral("Memory"), [](GlassCapsuleSwitcher& s) { s.updateHover(40); })},
         {"dragging", sz,
          make(QStringLiteral("CPU"),
               [](GlassCapsuleSwitcher& s) {
                   // The drag is begun but never ended, so the picture catches the thumb under the
                   // pointer and not settled on a segment.
                   s.draggingChanged(true);
                   s.dragChanged(QPointF(130, 16), QPointF(90, 0));
               })},
         {"not an option", sz, make(QStringLiteral("GPU"))},
         {"long labels", sz, [] {
              // Has its own factory because make() is tied to the three short options.
              auto s = std::make_unique<GlassCapsuleSwitcher>(
                  QVariantList{QStringLiteral("Processor time"), QStringLiteral("Memory footprint"),
                               QStringLiteral("Energy")},
                  QStringLiteral("Energy"), [](const QVariant& v) { return v.toString(); },
                  accent(), 300, 32, 3);
              return std::unique_ptr<QWidget>(std::move(s));
          }}});
    for (bool dark : {false, true}) {
        // The thumb is the accent as a fill its white label (13 px, semibold) reads on.
        QFont label;
        label.setPixelSize(13);
        label.setWeight(QFont::DemiBold);
        // The fill depends on the label's font as well as on the accent, so this font must match
        // the one the switcher uses for its labels.
        const QColor a = fillForWhiteText(accent().toQColor(dark), label);
        // The second option's thumb runs from x 101 to 199.
        const QImage& second = r.at({"second", dark});
        EXPECT_TRUE(test::colorsClose(second.pixelColor(108, 16), a));
        EXPECT_TRUE(test::colorsClose(second.pixelColor(192, 16), a));
        // In a check that expects a mismatch, a larger tolerance is stricter: these pixels, 5 and
        // 6 outside the thumb, may not even come near its colour.
        EXPECT_FALSE(test::colorsClose(second.pixelColor(96, 16), a, 30));
        EXPECT_FALSE(test::colorsClose(second.pixelColor(204, 16), a, 30));
        // The label over the thumb is white.
        bool white = false;
        // Where the strokes of the letters fall depends on the installed font, so a patch around
        // the thumb's centre (150, 16) is searched and one nearly white pixel is enough.
        for (int x = 130; x < 170 && !white; ++x)
            for (int y = 10; y < 22 && !white; ++y)
                white = test::colorsClose(second.pixelColor(x, y), Qt::white, 40);
        EXPECT_TRUE(white);
        // A dragged thumb is centred under the pointer: 130 - 49 = 81 to 179.
        const QImage& drag = r.at({"dragging", dark});
        // At rest on the first segment the thumb would run from 3 to 101 and cover both 76 and 88.
        // Only a thumb that has moved to 81 covers 88 and leaves 76 free.
        EXPECT_TRUE(test::colorsClose(drag.pixelColor(88, 16), a, 12));
        EXPECT_FALSE(test::colorsClose(drag.pixelColor(76, 16), a, 30));
        // Not an option: the thumb sits on the first segment.
        EXPECT_TRUE(test::colorsClose(r.at({"not an option", dark}).pixelColor(10, 16), a));
    }
}

TEST(GalleryTest, Logos) {
    test::VirtualTime time;
    // Returns a factory that feeds a live logo one load per second of virtual time. All live logos
    // share the one clock, which only moves forward, so the views must not depend on its starting
    // point.
    auto live = [&time](std::initializer_list<double> loads,
                        std::optional<theme::ColorPair> tint = std::nullopt) {
        // Copying an initializer_list does not copy its elements. The factory reads them later,
        // inside renderSheet, so non-empty lists have to be named variables, as warm and hot are,
        // that live until then.
        return [&time, loads, tint] {
            auto v = std::make_unique<LiveVelnorLogoView>(44, 0.1, tint, nullptr, time, time);
            double t = 0;
            for (double load : loads) {
                time.advance(std::chrono::seconds(1));
                // The growing millionth makes every load differ from the one before (0.700001,
                // 0.700002 and so on), so a repeated load still arrives as a new value. It is far
                // too small to change the colour.
                v->setCpu(load + (t += 1e-6));
            }
            return std::unique_ptr<QWidget>(std::move(v));
        };
    };
    const std::initializer_list<double> warm{0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7};
    const std::initializer_list<double> hot{0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95};
    // Set before any logo is built and kept until the last one is drawn, so no picture depends on
    // the moment it was taken.
    test::AppearanceScope still(false, /*reduceMotion=*/true);  // highlight held in the middle
    const auto r = renderSheet(
        "logo",
        {{"static 78", QSize(124, 78), [] { return std::make_unique<VelnorLogoView>(78); }},
         {"static tinted", QSize(124, 78),
          [] { return std::make_unique<VelnorLogoView>(78, accent()); }},
         {"live calm", QSize(70, 44), live({})},
         {"live warm", QSize(70, 44), live(warm)},
         {"live hot", QSize(70, 44), live(hot)},
         {"live tinted hot", QSize(70, 44), live(hot, theme::ColorPair(0x808080, 0xC0C0C0))}});
    for (bool dark : {false, true}) {
        // The flat lead-in at the mark's vertical middle carries the stroke.
        const QImage& tinted = r.at({"static tinted", dark});
        // Row 39 is the middle of the 78-pixel mark, as row 22 is for the 44-pixel live ones
        // below.
        EXPECT_TRUE(test::colorsClose(tinted.pixelColor(20, 39), accent().toQColor(dark), 10));
        const QImage& hotImg = r.at({"live hot", dark});
        // Without a tint the live logo takes its colour from the load. The same fixed colours are
        // expected in light and dark, so they are written out here and not resolved from a pair.
        EXPECT_TRUE(test::colorsClose(hotImg.pixelColor(6, 22), QColor(224, 88, 88), 20));
        const QImage& warmImg = r.at({"live warm", dark});
        EXPECT_TRUE(test::colorsClose(warmImg.pixelColor(6, 22), QColor(244, 164, 120), 20));
    }
}
