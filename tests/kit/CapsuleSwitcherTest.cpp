#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "kit/GlassCapsuleSwitcher.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "support/CapsuleLabels.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

const QVariantList kThree{QStringLiteral("cpu"), QStringLiteral("memory"), QStringLiteral("disk")};

QString upper(const QVariant& v) {
    return v.toString().toUpper();
}

// Three options 300 wide with an inset of 3, as the process list uses them.
struct Switcher {
    explicit Switcher(const QVariantList& options = kThree,
                      QVariant selection = QStringLiteral("memory"), bool reduceMotion = false)
        : scope(false, reduceMotion),
          widget(options, selection, upper, theme::ThemePalette::tide().accent(), 300, 32, 3),
          writes(&widget, &GlassCapsuleSwitcher::selectionChanged) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
    test::AppearanceScope scope;
    GlassCapsuleSwitcher widget;
    QSignalSpy writes;
};

}  // namespace

TEST(CapsuleLayoutTest, SegmentsThumbAndHitTesting) {
    const CapsuleLayout m{300, 32, 3, 3};
    EXPECT_DOUBLE_EQ(m.segmentWidth(), 98);
    EXPECT_DOUBLE_EQ(m.thumbOffset(1, std::nullopt), 101);
    // Dragging centres the thumb under the pointer, kept inside the track.
    EXPECT_DOUBLE_EQ(m.thumbOffset(0, 150.0), 101);
    EXPECT_DOUBLE_EQ(m.thumbOffset(0, -40.0), 3);
    EXPECT_DOUBLE_EQ(m.thumbOffset(0, 900.0), 300 - 3 - 98);

    struct Hit {
        double x;
        std::optional<int> option;
        std::optional<int> hover;
    };
    for (const Hit& h :
         {Hit{250, 2, 2}, Hit{10, 0, 0}, Hit{2, 0, std::nullopt}, Hit{-40, 0, std::nullopt},
          Hit{298, 2, std::nullopt}, Hit{101, 1, 1}, Hit{100.9, 0, 0}}) {
        EXPECT_EQ(m.optionIndexAt(h.x), h.option) << h.x;
        EXPECT_EQ(m.hoverIndexAt(h.x), h.hover) << h.x;
    }
    // No options: the thumb spans the inner width and nothing is hit.
    const CapsuleLayout none{300, 32, 3, 0};
    EXPECT_DOUBLE_EQ(none.segmentWidth(), 294);
    EXPECT_EQ(none.optionIndexAt(100), std::nullopt);
    // No room between the insets: nothing is hit, and no division goes astray.
    const CapsuleLayout cramped{6, 32, 3, 2};
    EXPECT_EQ(cramped.optionIndexAt(3), std::nullopt);
    EXPECT_EQ(cramped.hoverIndexAt(3), std::nullopt);
    EXPECT_EQ((CapsuleLayout{300, 32, 3, 3}.optionIndexAt(std::nan(""))), std::nullopt);
}

TEST(CapsuleSwitcherTest, ClicksSelectAndWriteOnlyChanges) {
    Switcher s;
    QTest::mouseClick(&s.widget, Qt::LeftButton, {}, QPoint(250, 16));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("disk"));
    QTest::mouseClick(&s.widget, Qt::LeftButton, {}, QPoint(10, 16));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("cpu"));
    ASSERT_EQ(s.writes.size(), 2);
    // The segment already chosen: nothing is written.
    QTest::mouseClick(&s.widget, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(s.writes.size(), 2);
    EXPECT_FALSE(s.widget.isDragging());
    // A press in the capsule's rounded-off corner is outside the control.
    QTest::mouseClick(&s.widget, Qt::LeftButton, {}, QPoint(298, 1));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("cpu"));
}

TEST(CapsuleSwitcherTest, SmallMovesAreClicksAndLargerOnesDrag) {
    Switcher s;
    // 1.5 points: still a click, taken at the release point.
    s.widget.draggingChanged(true);
    s.widget.dragChanged(QPointF(51.5, 16), QPointF(1.5, 1.5));
    EXPECT_EQ(s.widget.dragX(), std::nullopt);
    s.widget.dragEnded(QPointF(51.5, 16));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("cpu"));

    // 2 points starts a drag: the thumb sits centred under the pointer, no lag.
    s.widget.dragChanged(QPointF(152, 16), QPointF(2, 0));
    ASSERT_EQ(s.widget.dragX(), 152.0);
    EXPECT_EQ(s.widget.selection(), QStringLiteral("memory"));
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 152 - 49);
}

TEST(CapsuleSwitcherTest, DragFollowsThePointerThenSpringsHome) {
    Switcher s(kThree, QStringLiteral("cpu"));
    QTest::mousePress(&s.widget, Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_TRUE(s.widget.isDragging());
    EXPECT_EQ(s.widget.dragX(), std::nullopt);

    // Crossing each segment writes once; past either end picks the first or last option.
    QStringList written;
    QObject::connect(&s.widget, &GlassCapsuleSwitcher::selectionChanged,
                     [&](const QVariant& v) { written << v.toString(); });
    for (int x : {60, 90, 120, 160, 210, 260, 290, 420})
        QTest::mouseMove(&s.widget, QPoint(x, 16));
    EXPECT_EQ(written, (QStringList{"memory", "disk"}));
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 300 - 3 - 98);
    QTest::mouseMove(&s.widget, QPoint(-40, 16));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("cpu"));
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 3);

    // Release over the middle: the thumb springs from under the pointer to its segment.
    QTest::mouseMove(&s.widget, QPoint(170, 16));
    QTest::mouseRelease(&s.widget, Qt::LeftButton, {}, QPoint(170, 16));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("memory"));
    EXPECT_FALSE(s.widget.isDragging());
    EXPECT_EQ(s.widget.dragX(), std::nullopt);
    EXPECT_DOUBLE_EQ(s.widget.thumbTargetX(), 101);
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 170 - 49);
    EXPECT_TRUE(s.widget.isAnimating());

    // The settling spring: response 0.45 s, damping 0.825, from the pointer to the segment.
    SpringAnimation* thumb = nullptr;
    for (auto* a : s.widget.findChildren<SpringAnimation*>())
        if (a->state() == QAbstractAnimation::Running && a->target() == 101)
            thumb = a;
    ASSERT_NE(thumb, nullptr);
    EXPECT_DOUBLE_EQ(thumb->spring().response, 0.45);
    EXPECT_DOUBLE_EQ(thumb->spring().damping, 0.825);
    thumb->setCurrentTime(200);
    EXPECT_NEAR(s.widget.displayedThumbX(), 121 + (101 - 121) * springProgress({0.45, 0.825}, 0.2),
                1e-9);
    thumb->setCurrentTime(thumb->duration());
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 101);
}

TEST(CapsuleSwitcherTest, PressScalesTheThumbUnlessMotionIsReduced) {
    {
        Switcher s;
        s.widget.draggingChanged(true);  // the reaction alone does nothing on a press
        QTest::mousePress(&s.widget, Qt::LeftButton, {}, QPoint(150, 16));
        EXPECT_TRUE(s.widget.isAnimating());
        QTest::mouseRelease(&s.widget, Qt::LeftButton, {}, QPoint(150, 16));
    }
    Switcher s(kThree, QStringLiteral("cpu"), /*reduceMotion=*/true);
    QTest::mousePress(&s.widget, Qt::LeftButton, {}, QPoint(150, 16));
    EXPECT_DOUBLE_EQ(s.widget.thumbScale(), 1);
    QTest::mouseMove(&s.widget, QPoint(260, 16));
    QTest::mouseRelease(&s.widget, Qt::LeftButton, {}, QPoint(260, 16));
    // No springs at all: the thumb is on its segment the moment the drag ends.
    EXPECT_FALSE(s.widget.isAnimating());
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 199);
    s.widget.updateHover(20);
    EXPECT_FALSE(s.widget.isAnimating());
}

TEST(CapsuleSwitcherTest, CancelledDragSettlesOnTheSelection) {
    Switcher s;
    s.widget.draggingChanged(true);
    s.widget.dragChanged(QPointF(20, 16), QPointF(-130, 0));
    EXPECT_EQ(s.widget.selection(), QStringLiteral("cpu"));
    s.widget.draggingChanged(false);
    EXPECT_EQ(s.widget.dragX(), std::nullopt);
    EXPECT_DOUBLE_EQ(s.widget.thumbTargetX(), 3);

    // Hiding the control in the middle of a press cancels it too.
    QTest::mousePress(&s.widget, Qt::LeftButton, {}, QPoint(150, 16));
    QTest::mouseMove(&s.widget, QPoint(250, 16));
    s.widget.hide();
    EXPECT_FALSE(s.widget.isDragging());
    EXPECT_EQ(s.widget.dragX(), std::nullopt);
    EXPECT_FALSE(s.widget.isAnimating());
}

TEST(CapsuleSwitcherTest, HoverHighlightsOtherSegmentsOnly) {
    Switcher s;  // "memory" selected
    struct Case {
        double x;
        std::optional<int> hovered;
        bool shown;
    };
    for (const Case& c : {Case{150, 1, false}, Case{20, 0, true}, Case{250, 2, true},
                          Case{1, std::nullopt, false}, Case{298, std::nullopt, false}}) {
        s.widget.updateHover(c.x);
        EXPECT_EQ(s.widget.hoveredIndex(), c.hovered) << c.x;
        EXPECT_EQ(s.widget.hoverHighlightShown(), c.shown) << c.x;
    }
    s.widget.updateHover(20);
    s.widget.updateHover(std::nullopt);
    EXPECT_EQ(s.widget.hoveredIndex(), std::nullopt);

    // While the thumb is dragged a hover update clears the hovered segment.
    s.widget.updateHover(20);
    s.widget.dragChanged(QPointF(250, 16), QPointF(100, 0));
    EXPECT_FALSE(s.widget.hoverHighlightShown());
    s.widget.updateHover(20);
    EXPECT_EQ(s.widget.hoveredIndex(), std::nullopt);
}

TEST(CapsuleSwitcherTest, KeyboardAndAccessibleAdjustments) {
    Switcher s(kThree, QStringLiteral("elsewhere"));
    // A selection that is not an option puts the thumb on the first segment.
    EXPECT_EQ(s.widget.selectedIndex(), 0);
    EXPECT_DOUBLE_EQ(s.widget.thumbTargetX(), 3);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&s.widget);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->childCount(), 0);
    EXPECT_EQ(a11y->text(QAccessible::Name), QString());
    QAccessibleActionInterface* actions = a11y->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));

    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(s.widget.selection(), QStringLiteral("memory"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("MEMORY"));
    QTest::keyClick(&s.widget, Qt::Key_Right);
    EXPECT_EQ(s.widget.selection(), QStringLiteral("disk"));
    const auto writesAtEnd = s.writes.size();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    QTest::keyClick(&s.widget, Qt::Key_Right);
    EXPECT_EQ(s.writes.size(), writesAtEnd);

    QTest::keyClick(&s.widget, Qt::Key_Left);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(s.widget.selection(), QStringLiteral("cpu"));
    const auto writesAtStart = s.writes.size();
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QStringLiteral("nonsense"));
    EXPECT_EQ(s.writes.size(), writesAtStart);
}

TEST(CapsuleSwitcherTest, CallerChangesSlideTheThumb) {
    Switcher s(kThree, QStringLiteral("cpu"));
    s.widget.setSelection(QStringLiteral("disk"));
    EXPECT_DOUBLE_EQ(s.widget.thumbTargetX(), 199);
    EXPECT_DOUBLE_EQ(s.widget.displayedThumbX(), 3);
    EXPECT_TRUE(s.widget.isAnimating());
}

TEST(CapsuleSwitcherTest, OneOptionAndNoOptions) {
    Switcher one(QVariantList{QStringLiteral("all")}, QStringLiteral("none"));
    EXPECT_DOUBLE_EQ(one.widget.layoutMetrics().segmentWidth(), 294);
    one.widget.adjust(+1);
    one.widget.adjust(-1);
    EXPECT_EQ(one.writes.size(), 0);
    one.widget.selectOption(200);
    EXPECT_EQ(one.widget.selection(), QStringLiteral("all"));
    one.widget.selectOption(100);
    EXPECT_EQ(one.writes.size(), 1);

    Switcher none(QVariantList{}, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(none.widget.thumbTargetX(), 3);
    QTest::mouseClick(&none.widget, Qt::LeftButton, {}, QPoint(150, 16));
    none.widget.updateHover(150);
    none.widget.adjust(+1);
    none.widget.adjust(-1);
    EXPECT_EQ(none.writes.size(), 0);
    EXPECT_EQ(none.widget.hoveredIndex(), std::nullopt);
}

// Long labels never run into each other: each stays inside its segment, with room at the sides,
// and one cut short shows its whole text as a tooltip.
TEST(CapsuleSwitcherTest, LongLabelsStayInTheirSegmentsAndExplainThemselves) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    const QVariantList options{QStringLiteral("Processor time"), QStringLiteral("Memory footprint"),
                               QStringLiteral("Energy")};
    GlassCapsuleSwitcher widget(
        options, QStringLiteral("Energy"), [](const QVariant& v) { return v.toString(); },
        theme::ThemePalette::tide().accent(), 300, 32, 3);
    const QImage image = test::renderWidget(widget, QSize(300, 32), false);
    const double segment = widget.layoutMetrics().segmentWidth();
    // Label ink (dark text on the light track) keeps clear of the boundary between the two
    // long labels (the thumb sits on the third segment).
    const QColor track = image.pixelColor(int(std::lround(3 + segment)), 4);
    const int x0 = int(std::lround(3 + segment));
    for (int x = x0 - 3; x <= x0 + 3; ++x)
        for (int y = 8; y < 24; ++y)
            EXPECT_LT(std::abs(image.pixelColor(x, y).lightness() - track.lightness()), 40)
                << "ink at the boundary x " << x;
    EXPECT_TRUE(widget.isLabelElided(1));
    EXPECT_FALSE(widget.isLabelElided(2));
    const int middle = int(std::lround(3 + segment * 1.5));
    EXPECT_EQ(widget.toolTipAt(QPointF(middle, 16)), QStringLiteral("Memory footprint"));
    EXPECT_EQ(widget.toolTipAt(QPointF(3 + segment * 2.5, 16)), QString());  // fits: no tooltip

    // Wide enough, nothing is cut and no tooltip shows.
    widget.setMetrics(520, 32, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(widget.isLabelElided(i)) << i;
    EXPECT_EQ(widget.toolTipAt(QPointF(520 / 6.0, 16)), QString());
}

// Each label shrinks on its own: a long one gives up just the size it must to show whole, to any
// fraction of it down to 80 % (not only to whole pixels), while its short neighbours keep the
// full 13 px; one too long even then is cut short at 80 %. The label is drawn at that size: its
// ink stays inside its segment.
TEST(CapsuleSwitcherTest, EachLabelShrinksOnItsOwn) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    const QString longLabel = QStringLiteral("Background Services");
    const QVariantList options{QStringLiteral("All"), longLabel, QStringLiteral("Apps")};
    GlassCapsuleSwitcher widget(
        options, QStringLiteral("All"), [](const QVariant& v) { return v.toString(); },
        theme::ThemePalette::tide().accent(), 300, 32, 3);
    QFont bold = widget.font();
    bold.setWeight(QFont::DemiBold);
    bold.setPixelSize(13);
    const double full = QFontMetricsF(bold).horizontalAdvance(longLabel);
    // The plain form, off the thumb, is a little narrower.
    QFont plain = bold;
    plain.setWeight(QFont::Medium);
    const double plainFull = QFontMetricsF(plain).horizontalAdvance(longLabel);
    // Segments whose room (6 clear at each side) holds the long label at a share of its width.
    const auto segmentsFor = [&](double room) { return 3 * (room + 12) + 6; };

    const struct {
        double share;  // of the long label's full width that its room holds
        double scale;  // it is drawn at
        bool cut;
    } cases[] = {
        {0.9, 0.9, false},
        // Between 80 % and 11 px (85 % of 13): whole, at a size between two whole pixels.
        {0.82, 0.82, false},
        {0.5, 0.8, true},
        {1.01, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        widget.setMetrics(segmentsFor(c.share * full), 32, 3);
        EXPECT_NEAR(widget.labelScale(1), c.scale, 0.002);
        EXPECT_NEAR(widget.labelPixelSize(1), 13 * c.scale, 0.03);
        EXPECT_EQ(widget.isLabelElided(1), c.cut);
        for (const int i : {0, 2}) {
            EXPECT_EQ(widget.labelPixelSize(i), 13) << i;
            EXPECT_FALSE(widget.isLabelElided(i)) << i;
        }
        // The long label's ink (dark on the light track; the thumb is on the first segment)
        // lies inside its segment's room and fills most of it.
        const QImage image = test::renderWidget(widget, widget.size(), false);
        const double segment = widget.layoutMetrics().segmentWidth();
        const QColor track = image.pixelColor(int(std::lround(3 + segment * 1.5)), 3);
        int left = -1;
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 8; y < 24; ++y)
                if (x > 3 + segment && x < 3 + 2 * segment &&
                    std::abs(image.pixelColor(x, y).lightness() - track.lightness()) > 40) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
        ASSERT_GE(left, 0);
        EXPECT_GE(left, 3 + segment + 6 - 1);
        EXPECT_LE(right, 3 + 2 * segment - 6 + 1);
        EXPECT_GE(right - left + 1, 0.9 * std::min(c.share * full, c.scale * plainFull));
    }

    for (const bool dark : {false, true}) {
        widget.setMetrics(segmentsFor(0.9 * full), 32, 3);
        test::saveScreenshot(test::renderWidget(widget, widget.size(), dark),
                             QStringLiteral("capsule-switcher-own-sizes-") +
                                 (dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

// The labels off the thumb read at 4.5:1 on the track, measured from their pixels: on every plain
// surface of the kit, on a segment under the pointer or not, at full size and shrunk to 80 %,
// light and dark.
TEST(CapsuleSwitcherTest, LabelsOffTheThumbReadOnTheTrackOnEverySurface) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    const QVariantList options{QStringLiteral("All"), QStringLiteral("Mine"),
                               QStringLiteral("System"), QStringLiteral("Active"),
                               QStringLiteral("Apps")};
    for (const theme::ColorPair& surface : textSurfaces()) {
        test::PlainGround ground(surface);
        auto* capsule = new GlassCapsuleSwitcher(
            options, QStringLiteral("All"), [](const QVariant& v) { return v.toString(); },
            theme::ThemePalette::tide().accent(), 400, 32, 3, &ground);
        capsule->move(10, 10);
        for (const double scale : {1.0, GlassCapsuleSwitcher::kSmallestLabelScale}) {
            capsule->setMetrics(capsule->fittingWidth(3, scale), 32, 3);
            for (const bool hovered : {false, true}) {
                const double segment = capsule->layoutMetrics().segmentWidth();
                capsule->updateHover(hovered ? std::optional<double>(3 + segment * 2.5)
                                             : std::nullopt);
                for (const bool dark : {false, true}) {
                    const QImage image = test::renderWidget(ground, QSize(420, 52), dark);
                    for (const test::CapsuleLabelRead& label :
                         test::offThumbLabels(image, *capsule, ground)) {
                        EXPECT_GE(label.read.ratio, 4.5)
                            << label.label.toStdString() << " on "
                            << theme::hexString(surface.resolve(dark)).toStdString() << " scale "
                            << scale << " hovered " << hovered << (dark ? " dark " : " light ")
                            << label.read.ink.name().toStdString() << " on "
                            << label.read.ground.name().toStdString();
                    }
                }
            }
        }
    }
}

// The selected label reads at 4.5:1 in white on the thumb, measured from its pixels, under the
// built-in palettes and one made from a strong colour, light and dark: the thumb is the accent
// darkened where white would not read on it.
TEST(CapsuleSwitcherTest, TheSelectedLabelReadsOnTheThumbUnderEveryPalette) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    palettes.append(theme::ThemePalette::custom(QStringLiteral("custom-raspberry"),
                                                QStringLiteral("Raspberry"),
                                                theme::Color::fromHex(0xC2185B)));
    const QVariantList options{QStringLiteral("All"), QStringLiteral("Mine"),
                               QStringLiteral("System")};
    for (const theme::ThemePalette& palette : palettes) {
        test::PlainGround ground(softTileFill());
        auto* capsule = new GlassCapsuleSwitcher(
            options, QStringLiteral("Mine"), [](const QVariant& v) { return v.toString(); },
            palette.accent(), 300, 32, 3, &ground);
        capsule->move(10, 10);
        for (const bool dark : {false, true}) {
            const QImage image = test::renderWidget(ground, QSize(320, 52), dark);
            const test::CapsuleLabelRead label = test::onThumbLabel(image, *capsule, ground);
            EXPECT_GE(label.read.ratio, 4.5)
                << palette.name.toStdString() << (dark ? " dark " : " light ")
                << label.read.ink.name().toStdString() << " on "
                << label.read.ground.name().toStdString();
            EXPECT_EQ(label.read.ink, QColor(Qt::white)) << palette.name.toStdString();
        }
    }
}
