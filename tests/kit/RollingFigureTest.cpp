#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "kit/RollingFigure.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QFont figureTestFont() {
    QFont f;
    f.setPixelSize(30);
    f.setWeight(QFont::Bold);
    return f;
}

// A figure shown (off the display) with a first value, as a screen shows it.
struct Shown {
    explicit Shown(double value, const QString& text)
        : figure(figureTestFont(), theme::ThemePalette::tide().accent()) {
        figure.setAttribute(Qt::WA_DontShowOnScreen);
        figure.resize(160, 40);
        figure.show();
        figure.setFigure(value, text);
        QCoreApplication::processEvents();
    }
    SpringAnimation* spring() { return figure.findChild<SpringAnimation*>(); }
    std::vector<FigureRoll::GlyphState> glyphs() {
        return figure.rolling().roll().glyphsAt(figure.rolling().progress());
    }
    // The glyph `ch` coming in (or staying), or leaving.
    FigureRoll::GlyphState glyph(QChar ch, bool leaving) {
        for (const auto& g : glyphs())
            if (g.ch == ch && g.leaving == leaving)
                return g;
        ADD_FAILURE() << "no glyph " << QString(ch).toStdString() << (leaving ? " leaving" : "");
        return {};
    }
    RollingFigure figure;
};

}  // namespace

TEST(RollingFigureTest, ChangedDigitsFollowTheSpringSampledInVirtualTime) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising" : "falling");
        Shown s(41, QStringLiteral("41%"));
        const FigureRoll::GlyphState four = s.glyph(u'4', false);
        const FigureRoll::GlyphState percent = s.glyph(u'%', false);
        s.figure.setFigure(rising ? 42 : 40,
                           rising ? QStringLiteral("42%") : QStringLiteral("40%"));
        const QChar next = rising ? u'2' : u'0';
        SpringAnimation* spring = s.spring();
        ASSERT_NE(spring, nullptr);
        EXPECT_TRUE(spring->isMoving());
        EXPECT_DOUBLE_EQ(spring->spring().response, 0.3);
        EXPECT_DOUBLE_EQ(spring->spring().damping, 1.0);
        const double d = s.figure.rolling().roll().slideDistance();
        // Counting up whichever way the value went: the new digit comes up from below (a
        // positive lift is down) and the old one leaves upwards.
        const double enter = d;
        const FigureRoll::GlyphState start = s.glyph(next, false);
        EXPECT_DOUBLE_EQ(start.y, enter);
        EXPECT_DOUBLE_EQ(start.opacity, 0);

        // Frames of the live clock, 33 ms apart, moved by hand. The progress drawn moves in
        // whole device pixels of the slide, each taken as the spring enters it.
        const double steps = std::ceil(d * s.figure.devicePixelRatioF());
        double lastY = start.y;
        int frames = 0;
        int settledAt = 0;
        for (int t = kLiveFrameMs; s.figure.rolling().isRolling(); t += kLiveFrameMs) {
            ASSERT_LT(t, spring->duration() + kLiveFrameMs);
            spring->setCurrentTime(std::min(t, spring->duration()));
            if (!s.figure.rolling().isRolling()) {
                settledAt = t;
                break;
            }
            ++frames;
            const double expected = springProgress(kFigureSpring, t / 1000.0);
            EXPECT_GE(s.figure.rolling().progress(), expected - 1e-9) << t;
            EXPECT_LT(s.figure.rolling().progress(), expected + 1 / steps) << t;
            const FigureRoll::GlyphState in = s.glyph(next, false);
            const FigureRoll::GlyphState out = s.glyph(u'1', true);
            const double q = s.figure.rolling().progress();
            EXPECT_NEAR(in.y, enter * (1 - q), 1e-9);
            EXPECT_NEAR(in.opacity, q, 1e-9);
            EXPECT_NEAR(out.y, -enter * q, 1e-9);
            EXPECT_NEAR(out.opacity, 1 - q, 1e-9);
            // Always on its way, never back (critically damped).
            EXPECT_LE(std::abs(in.y), std::abs(lastY)) << t;
            lastY = in.y;
            // The digits that did not change keep still.
            const FigureRoll::GlyphState f = s.glyph(u'4', false);
            const FigureRoll::GlyphState p = s.glyph(u'%', false);
            EXPECT_EQ(f.x, four.x);
            EXPECT_EQ(f.y, 0);
            EXPECT_EQ(f.opacity, 1);
            EXPECT_EQ(p.x, percent.x);
            EXPECT_EQ(p.y, 0);
        }
        // About a third of a second of frames; the tail that would draw the same picture is cut:
        // the roll settles on the first frame that finds the spring within its last pixel.
        EXPECT_GT(springProgress(kFigureSpring, settledAt / 1000.0), 1 - 1 / steps);
        EXPECT_LE(springProgress(kFigureSpring, (settledAt - kLiveFrameMs) / 1000.0),
                  1 - 1 / steps);
        EXPECT_GE(frames, 6);
        EXPECT_LE(frames * kLiveFrameMs, spring->duration());
        EXPECT_FALSE(spring->isMoving());
        EXPECT_EQ(s.glyphs().size(), 3u);
        EXPECT_EQ(s.figure.text(), rising ? QStringLiteral("42%") : QStringLiteral("40%"));
    }
}

TEST(RollingFigureTest, AFigureThatGainsADigitEasesToItsWidth) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    Shown s(99, QStringLiteral("99%"));
    const FigureMetrics metrics(figureFont(figureTestFont()));
    const double digit = metrics.digitAdvance();
    const double oldWidth = metrics.width(QStringLiteral("99%"));
    const double newWidth = metrics.width(QStringLiteral("100%"));
    EXPECT_NEAR(newWidth - oldWidth, digit, 1e-9);
    s.figure.setFigure(100, QStringLiteral("100%"));
    // The room for the wider end is taken at once; the drawn width eases.
    EXPECT_EQ(s.figure.sizeHint().width(), int(std::ceil(newWidth)));
    s.spring()->setCurrentTime(150);
    const double q = s.figure.rolling().progress();
    ASSERT_GT(q, 0.2);
    ASSERT_LT(q, 0.95);
    EXPECT_NEAR(s.figure.rolling().roll().width(q), oldWidth + digit * q, 1e-9);
    // The sign stays itself and slides along with the width; the new leading digit fades in
    // where it will stay.
    const FigureRoll::GlyphState percent = s.glyph(u'%', false);
    EXPECT_NEAR(percent.x, 2 * digit + digit * q, 1e-9);
    EXPECT_EQ(percent.opacity, 1);
    const FigureRoll::GlyphState one = s.glyph(u'1', false);
    EXPECT_EQ(one.x, 0);
    EXPECT_NEAR(one.opacity, q, 1e-9);
    s.spring()->setCurrentTime(s.spring()->duration());
    EXPECT_FALSE(s.figure.rolling().isRolling());
    EXPECT_EQ(s.glyph(u'%', false).x, 3 * digit);
}

TEST(RollingFigureTest, AnInterruptedRollGoesOnFromWhatIsDrawn) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    Shown s(41, QStringLiteral("41%"));
    s.figure.setFigure(42, QStringLiteral("42%"));
    s.spring()->setCurrentTime(90);
    const double q = s.figure.rolling().progress();
    ASSERT_GT(q, 0.2);
    ASSERT_LT(q, 0.9);
    const FigureRoll::GlyphState two = s.glyph(u'2', false);
    const FigureRoll::GlyphState one = s.glyph(u'1', true);

    // A lower value arrives mid-roll: everything starts where it is drawn.
    s.figure.setFigure(39, QStringLiteral("39%"));
    EXPECT_TRUE(s.spring()->isMoving());
    EXPECT_EQ(s.figure.rolling().progress(), 0);
    const FigureRoll::GlyphState twoNow = s.glyph(u'2', true);
    const FigureRoll::GlyphState oneNow = s.glyph(u'1', true);
    EXPECT_NEAR(twoNow.y, two.y, 1e-9);
    EXPECT_NEAR(twoNow.opacity, two.opacity, 1e-9);
    EXPECT_NEAR(oneNow.y, one.y, 1e-9);
    EXPECT_NEAR(oneNow.opacity, one.opacity, 1e-9);
    // The four that stood still now leaves too, from its place; the newcomers rise from below,
    // though the value fell.
    EXPECT_EQ(s.glyph(u'4', true).y, 0);
    const double d = s.figure.rolling().roll().slideDistance();
    EXPECT_EQ(s.glyph(u'3', false).y, d);
    EXPECT_EQ(s.glyph(u'9', false).y, d);
    // The digit that was coming up turns back and leaves upwards with the rest: every leaving
    // character ends over the line.
    s.spring()->setCurrentTime(120);
    EXPECT_LT(s.glyph(u'2', true).y, twoNow.y);
    EXPECT_LT(s.glyph(u'4', true).y, 0);
    s.spring()->setCurrentTime(s.spring()->duration());
    EXPECT_EQ(s.figure.text(), QStringLiteral("39%"));
    EXPECT_EQ(s.glyphs().size(), 3u);
}

TEST(RollingFigureTest, TakesTheNewValueAtOnceWhereNoRollShouldRun) {
    struct Case {
        const char* name;
        bool reduceMotion;
        bool hidden;
        double from;
        double to;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"reduce motion", true, false, 41, 42, "42%", "42%"},
        {"hidden window", false, true, 41, 42, "42%", "42%"},
        // The formatter's placeholder, or the kit's when it gives none.
        {"not a number", false, false, 41, kNaN, "\u2014", "\u2014"},
        {"not a number, no text", false, false, 41, kNaN, "", kFigurePlaceholder},
        {"infinite", false, false, 41, kInf, "Zero KB/s", "Zero KB/s"},
        {"back from the placeholder", false, false, kNaN, 42, "42%", "42%"},
        {"the same text", false, false, 41, 41.2, "41%", "41%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppearanceScope scope(false, c.reduceMotion);
        Shown s(c.from, std::isfinite(c.from) ? QStringLiteral("41%") : QStringLiteral("x"));
        if (c.hidden)
            s.figure.window()->hide();
        s.figure.setFigure(c.to, c.text);
        EXPECT_EQ(s.figure.text(), c.shown);
        EXPECT_FALSE(s.figure.rolling().isRolling());
        EXPECT_FALSE(s.spring()->isMoving());
        // No frames are asked for.
        EXPECT_FALSE(scope.frameClock().isRunning());
    }
}

TEST(RollingFigureTest, HidingEndsARollAndNothingRepaintsWhileTheFigureStays) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    class Counting : public RollingFigure {
    public:
        using RollingFigure::RollingFigure;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent* e) override {
            ++paints;
            RollingFigure::paintEvent(e);
        }
    };
    Counting figure(figureTestFont(), theme::ThemePalette::tide().accent());
    figure.setAttribute(Qt::WA_DontShowOnScreen);
    figure.resize(160, 40);
    figure.show();
    figure.setFigure(12, QStringLiteral("12"));
    QCoreApplication::processEvents();
    figure.paints = 0;
    // The same figure again (a new pass with the same value) draws nothing.
    figure.setFigure(12.3, QStringLiteral("12"));
    QCoreApplication::processEvents();
    EXPECT_EQ(figure.paints, 0);
    EXPECT_FALSE(scope.frameClock().isRunning());

    figure.setFigure(13, QStringLiteral("13"));
    EXPECT_TRUE(figure.rolling().isRolling());
    EXPECT_TRUE(scope.frameClock().isRunning());
    figure.hide();
    EXPECT_FALSE(figure.rolling().isRolling());
    EXPECT_EQ(figure.text(), QStringLiteral("13"));
    EXPECT_FALSE(scope.frameClock().isRunning());
}

// A settled figure shows its text in figures, exactly as the kit's figure text draws it (words
// with pairs a font may join, units, signs).
TEST(RollingFigureTest, ASettledFigureLooksLikeItsTextInFigures) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    for (const char* c : {"1,181 files", "12.4 MB/s", "100%"}) {
        const QString text = QString::fromLatin1(c);
        SCOPED_TRACE(c);
        Shown s(41, text);
        const QImage shown = test::renderWidget(s.figure, QSize(240, 40), false);
        const QColor window = appPalette(false).color(QPalette::Window);
        QImage plain(shown.size(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(window);
        {
            QPainter p(&plain);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(figureFont(figureTestFont()));
            p.setPen(textColor(s.figure, theme::ThemePalette::tide().accent(), figureTestFont()));
            drawFigureText(p, QRectF(0, 0, 240, 40), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        EXPECT_EQ(shown, plain.convertToFormat(QImage::Format_ARGB32));
    }
}

// At any pixel ratio, fractional ones too, the last frame of a roll, drawn from the characters'
// pictures, puts its ink on the rows the settled text in figures takes, within a device pixel of
// its columns: the end of a roll does not jump.
TEST(RollingFigureTest, ARollsLastFrameTakesTheRowsOfItsTextAtAnyPixelRatio) {
    const QString text = QStringLiteral("12.4 MB/s");
    for (const double dpr : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << dpr);
        FigureRoll roll(figureTestFont());
        roll.jumpTo(QStringLiteral("12.3 MB/s"));
        roll.rollTo(text, 1);
        ASSERT_TRUE(roll.isRolling());
        QImage pictures((QSizeF(240, 50) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        pictures.setDevicePixelRatio(dpr);
        pictures.fill(Qt::white);
        QImage plain = pictures.copy();
        const QRectF box(3, 5, 230, 40);
        {
            QPainter p(&pictures);
            p.setPen(Qt::black);
            roll.paint(p, box, Qt::AlignLeft, 0.99999);
        }
        {
            QPainter p(&plain);
            p.setPen(Qt::black);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(figureFont(figureTestFont()));
            drawFigureText(p, box, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        const auto ink = [](const QImage& image) {
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != 0xffffffff)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect a = ink(pictures);
        const QRect b = ink(plain);
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(a.top(), b.top());
        EXPECT_EQ(a.bottom(), b.bottom());
        EXPECT_LE(std::abs(a.left() - b.left()), 1);
        EXPECT_LE(std::abs(a.right() - b.right()), 1);
    }
}

// Ending a roll where it is (from any point of it, after rolls that piled up) leaves the same
// glyphs, width and text as laying the text out afresh.
TEST(RollingFigureTest, ARollSettledInPlaceMatchesTheTextLaidOutAfresh) {
    const struct {
        const char* from;
        const char* to;
        double progress;
    } cases[] = {{"9%", "10%", 0.0},
                 {"10%", "9%", 0.4},
                 {"1.21 GB", "1.3 GB", 0.9},
                 {"128 KB/s", "2 MB/s", 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        FigureRoll settled(figureTestFont());
        settled.jumpTo(QString::fromLatin1(c.from));
        settled.rollTo(QStringLiteral("77"), 1);
        settled.rollTo(QString::fromLatin1(c.to), c.progress);
        ASSERT_TRUE(settled.isRolling());
        settled.settle();
        FigureRoll fresh(figureTestFont());
        fresh.jumpTo(QString::fromLatin1(c.to));
        EXPECT_FALSE(settled.isRolling());
        EXPECT_EQ(settled.text(), fresh.text());
        EXPECT_DOUBLE_EQ(settled.width(0), fresh.width(0));
        EXPECT_DOUBLE_EQ(settled.reservedWidth(), fresh.reservedWidth());
        const auto a = settled.glyphsAt(0);
        const auto b = fresh.glyphsAt(0);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].ch, b[i].ch);
            EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
            EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
            EXPECT_DOUBLE_EQ(a[i].opacity, b[i].opacity);
            EXPECT_FALSE(a[i].leaving);
        }
    }
}

// A figure rolling on a window: each frame between the roll's start and its end repaints the
// characters that moved and no more (the first frame and the end, which turn the settled text into
// the characters' pictures and back, repaint the figure; a new value alone repaints nothing, so
// the start goes out with the frames of other figures), and the window then holds what a repaint
// of everything draws.
TEST(RollingFigureTest, TheFramesOfARollRepaintWhatMovedAndTheEndLooksAsIfDrawnAfresh) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    for (const bool tile : {false, true}) {
        SCOPED_TRACE(tile ? "tile text" : "rolling figure");
        QWidget window;
        window.resize(200, 60);
        QWidget* figure = nullptr;
        const auto setFigure = [&](double value, const QString& text) {
            if (tile)
                static_cast<TileText*>(figure)->setFigure(value, text);
            else
                static_cast<RollingFigure*>(figure)->setFigure(value, text);
        };
        const auto rolling = [&] {
            return tile ? static_cast<TileText*>(figure)->rolling()->isRolling()
                        : static_cast<RollingFigure*>(figure)->rolling().isRolling();
        };
        if (tile)
            figure =
                new TileText({}, figureTestFont(), theme::ThemePalette::tide().accent(), &window);
        else
            figure =
                new RollingFigure(figureTestFont(), theme::ThemePalette::tide().accent(), &window);
        figure->move(12, 10);
        setFigure(41, QStringLiteral("41%"));
        figure->adjustSize();
        window.show();
        QCoreApplication::processEvents();
        ASSERT_FALSE(test::windowPixels(window).isNull());
        struct Paints : QObject {
            QList<QRect> rects;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    rects.append(static_cast<QPaintEvent*>(e)->rect());
                return false;
            }
        } paints;
        figure->installEventFilter(&paints);

        // The cells of the characters that stay, in the figure's coordinates.
        const FigureMetrics metrics(figureFont(figureTestFont()));
        const QRectF four(0, 0, metrics.digitAdvance(), figure->height());
        const QRectF percent(2 * metrics.digitAdvance(), 0, metrics.advance(u'%'),
                             figure->height());
        // Nothing that stays is drawn again between the roll's start and its end.
        const auto untouched = [&] {
            for (const QRect& r : std::as_const(paints.rects)) {
                EXPECT_FALSE(r.contains(four.center().toPoint())) << "repainted the 4";
                EXPECT_FALSE(r.contains(percent.center().toPoint())) << "repainted the %";
            }
        };
        setFigure(47, QStringLiteral("47%"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(paints.rects.isEmpty()) << "the new value repainted before the first frame";
        paints.rects.clear();
        ASSERT_TRUE(rolling());
        int frames = 0;
        SpringAnimation* spring = figure->findChild<SpringAnimation*>();
        ASSERT_NE(spring, nullptr);
        ASSERT_TRUE(test::playSpring(*spring, rolling, [&](int frame, int ms) {
            // What the frame before painted.
            SCOPED_TRACE(testing::Message() << "frame " << frame - 1 << " before " << ms << " ms");
            if (frame == 2) {
                const bool whole = std::any_of(
                    paints.rects.cbegin(), paints.rects.cend(),
                    [&](const QRect& r) { return r.contains(four.center().toPoint()); });
                EXPECT_TRUE(whole) << "the first frame did not repaint the figure";
            } else {
                untouched();
            }
            paints.rects.clear();
            frames = frame;
        }));
        EXPECT_GE(frames, 6);
        EXPECT_FALSE(paints.rects.isEmpty()) << "the roll's end drew nothing";
        const test::PixelDifference difference = test::differenceFromARepaint(window);
        EXPECT_EQ(difference.count, 0)
            << "differs at " << difference.box.x() << "," << difference.box.y();
    }
}

// A tile text too narrow for its figure shows it elided once settled: the end of a roll repaints
// it whole, whether it had no room from the start or lost it during the roll, and the window
// holds what a repaint of everything draws.
TEST(RollingFigureTest, ATileTextTooNarrowForItsFigureEndsItsRollAsIfDrawnAfresh) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    const struct {
        int width;
        int narrowedTo;  // during the roll; 0 keeps the width
    } cases[] = {{50, 0}, {70, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " to " << c.narrowedTo);
        QWidget window;
        window.resize(200, 60);
        auto* text =
            new TileText({}, figureTestFont(), theme::ThemePalette::tide().accent(), &window);
        text->setGeometry(12, 10, c.width, 40);
        text->setFigure(41, QStringLiteral("41%"));
        window.show();
        QCoreApplication::processEvents();
        text->setFigure(47, QStringLiteral("47%"));
        ASSERT_TRUE(text->rolling()->isRolling());
        SpringAnimation* spring = text->findChild<SpringAnimation*>();
        ASSERT_NE(spring, nullptr);
        ASSERT_TRUE(test::playSpring(
            *spring, [&] { return text->rolling()->isRolling(); },
            [&](int frame, int) {
                if (frame == 3 && c.narrowedTo > 0)
                    text->resize(c.narrowedTo, 40);
            }));
        const test::PixelDifference difference = test::differenceFromARepaint(window);
        EXPECT_EQ(difference.count, 0)
            << "differs at " << difference.box.x() << "," << difference.box.y();
    }
}

// An owner that paints its figure with the one call and nothing else (a line that draws a mark
// after its figure, where the figure's eased width ends, as a status line lays out its next pair;
// a colour read at paint time that changes during a roll with no repaint asked for): the roll
// leaves the window as a repaint of everything draws it.
TEST(RollingFigureTest, AnOwnerThatOnlyPaintsItsFigureEndsAsIfDrawnAfresh) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    class Line : public QWidget {
    public:
        Line() : text(new RollingText(this, figureTestFont())) {
            setAttribute(Qt::WA_OpaquePaintEvent);
        }
        RollingText* text;
        QColor color = Qt::black;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), Qt::white);
            p.setPen(color);
            text->paint(p, QRectF(4, 0, text->reservedWidth() + 1, height()), Qt::AlignLeft);
            const double x = 4 + text->roll().width(text->progress()) + 6;
            p.fillRect(QRectF(x, 10, 8, height() - 20), QColor(20, 130, 60));
        }
    };
    const struct {
        const char* name;
        double from, to;
        int recolourAtFrame;  // 0: the colour stays
    } cases[] = {
        {"gains a digit", 9, 10, 0},
        {"loses a digit", 10, 9, 0},
        {"keeps its width, recoloured", 41, 47, 3},
        {"gains a digit, recoloured", 99, 100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        line.resize(200, 50);
        line.text->setFigure(c.from, QString::number(c.from));
        line.show();
        QCoreApplication::processEvents();
        line.text->setFigure(c.to, QString::number(c.to));
        ASSERT_TRUE(line.text->isRolling());
        SpringAnimation* spring = line.findChild<SpringAnimation*>();
        ASSERT_NE(spring, nullptr);
        ASSERT_TRUE(test::playSpring(
            *spring, [&] { return line.text->isRolling(); },
            [&](int frame, int) {
                if (frame == c.recolourAtFrame)
                    line.color = QColor(200, 30, 30);
                // The frame after the new colour shows it on the whole figure, not on the
                // characters that moved alone.
                if (c.recolourAtFrame > 0 && frame == c.recolourAtFrame + 2) {
                    const test::PixelDifference midRoll = test::differenceFromARepaint(line);
                    EXPECT_EQ(midRoll.count, 0)
                        << "mid-roll differs at " << midRoll.box.x() << "," << midRoll.box.y();
                }
            }));
        QCoreApplication::processEvents();
        const test::PixelDifference difference = test::differenceFromARepaint(line);
        EXPECT_EQ(difference.count, 0)
            << "differs at " << difference.box.x() << "," << difference.box.y();
    }
}

// A frame of a roll shows its characters on the figure's line alone: those sliding out and in
// are cut where the ink of the figure ends above and below, settled at either end of the roll (not
// at the font's whole line, whose room under the baseline lies over whatever is set beneath the
// figure), at any pixel ratio, and the painter is left as it was given.
TEST(RollingFigureTest, AFrameOfARollDrawsOnTheFiguresLineAlone) {
    const struct {
        const char* from;
        const char* to;
    } rolls[] = {{"41%", "97%"}, {"1,024", "1,536"}, {"0.5 MB/s", "7.2 MB/s"}};
    for (const auto& roll : rolls) {
        for (const double dpr : {1.0, 1.5, 2.0}) {
            const QRectF box(10, 40, 180, 40);
            const auto picture = [dpr] {
                QImage image((QSizeF(200, 120) * dpr).toSize(),
                             QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::transparent);
                return image;
            };
            // The rows of device pixels holding ink.
            const auto inkRows = [](const QImage& image) {
                std::pair<int, int> rows{-1, -1};
                for (int y = 0; y < image.height(); ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    if (std::any_of(row, row + image.width(), [](QRgb c) { return c != 0; })) {
                        if (rows.first < 0)
                            rows.first = y;
                        rows.second = y;
                    }
                }
                return rows;
            };
            // The rows each end of the roll takes settled.
            int first = std::numeric_limits<int>::max();
            int last = -1;
            for (const char* text : {roll.from, roll.to}) {
                QImage settled = picture();
                QPainter p(&settled);
                p.setPen(Qt::black);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setFont(figureFont(figureTestFont()));
                drawFigureText(p, box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(text));
                p.end();
                const auto [top, bottom] = inkRows(settled);
                first = std::min(first, top);
                last = std::max(last, bottom);
            }
            for (const double progress : {0.15, 0.3, 0.5, 0.7, 0.85}) {
                SCOPED_TRACE(testing::Message() << roll.from << " to " << roll.to << ", ratio "
                                                << dpr << ", progress " << progress);
                FigureRoll figure(figureTestFont());
                figure.jumpTo(QString::fromUtf8(roll.from));
                figure.rollTo(QString::fromUtf8(roll.to), 1);
                ASSERT_TRUE(figure.isRolling());
                QImage image = picture();
                {
                    QPainter p(&image);
                    p.setPen(Qt::black);
                    p.setOpacity(0.9);
                    figure.paint(p, box, Qt::AlignLeft, progress);
                    EXPECT_DOUBLE_EQ(p.opacity(), 0.9);
                    EXPECT_FALSE(p.hasClipping());
                }
                const auto [top, bottom] = inkRows(image);
                // Mid-roll the figure shows ink, on its line.
                ASSERT_GE(top, 0);
                EXPECT_GE(top, first);
                EXPECT_LE(bottom, last);
            }
        }
    }
}

// The tile text the screens build with rolls the same way, keeps the room of the wider end of a
// roll, and a plain setText is shown at once.
TEST(RollingFigureTest, TileTextsRollTheirFigures) {
    test::AppearanceScope scope(false, /*reduceMotion=*/false);
    TileText text({}, figureTestFont(), theme::ThemePalette::tide().accent());
    text.setAttribute(Qt::WA_DontShowOnScreen);
    text.resize(200, 40);
    text.show();
    text.setFigure(9, QStringLiteral("9%"));
    ASSERT_NE(text.rolling(), nullptr);
    EXPECT_FALSE(text.rolling()->isRolling());
    const int narrow = text.sizeHint().width();
    text.setFigure(10, QStringLiteral("10%"));
    EXPECT_TRUE(text.rolling()->isRolling());
    EXPECT_EQ(text.text(), QStringLiteral("10%"));
    EXPECT_GT(text.sizeHint().width(), narrow);
    // A word in the figure's place comes at once.
    text.setText(QStringLiteral("Off"));
    EXPECT_FALSE(text.rolling()->isRolling());
    EXPECT_EQ(text.rolling()->text(), QStringLiteral("Off"));
    EXPECT_FALSE(scope.frameClock().isRunning());
}
