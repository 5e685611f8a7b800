/*
 * Checks the opacity fades and the symbol replacement on a page that counts as visible without
 * appearing on the display. No test waits for real time: each moves the animation's clock by hand
 * and reads the opacity, the visibility and the leftover effect. Reduced motion and hidden widgets
 * must skip the animation and land in the end state at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include "kit/Fade.h"
#include "kit/KitColors.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "support/Screenshot.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

// A widget without an opacity effect paints in full, so it counts as 1.0.
double effectOpacity(const QWidget* w) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// A shown page holding one child, off the display but counted as on screen.
struct Page {
    QWidget page;
    QWidget* child;
    explicit Page(bool childShown) {
        auto* column = new QVBoxLayout(&page);
        child = new QWidget;
        child->setFixedSize(40, 20);
        column->addWidget(child);
        // Hiding the child explicitly before the page is shown keeps page.show() from showing it
        // along with its parent.
        child->setVisible(childShown);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(100, 100);
        page.show();
        QApplication::processEvents();
    }
};

}  // namespace

TEST(FadeTransitionTest, FadesInAndOutOnTheSpringAndRestsWithoutAnEffect) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    Page rig(false);
    FadeTransition fade(rig.child, {0.35, 1.0});
    SpringAnimation* spring = fade.animation();

    fade.setShown(true);
    EXPECT_TRUE(rig.child->isVisible());
    EXPECT_TRUE(fade.isMoving());
    EXPECT_DOUBLE_EQ(effectOpacity(rig.child), 0);
    // The animation clock counts milliseconds and springProgress seconds, so 100 here matches 0.1
    // below.
    spring->setCurrentTime(100);
    const double part = springProgress({0.35, 1.0}, 0.1);
    EXPECT_NEAR(effectOpacity(rig.child), part, 1e-9);
    spring->setCurrentTime(spring->duration());
    EXPECT_EQ(rig.child->graphicsEffect(), nullptr);
    EXPECT_TRUE(rig.child->isVisible());

    // Fading out keeps the widget (and its place) until the fade ends.
    fade.setShown(false);
    // isShown() answers with the state asked for, so it is false while the widget is still visible
    // and fading.
    EXPECT_FALSE(fade.isShown());
    spring->setCurrentTime(100);
    EXPECT_TRUE(rig.child->isVisible());
    EXPECT_NEAR(effectOpacity(rig.child), 1 - part, 1e-9);
    // Shown again half way: it turns back from where it is.
    fade.setShown(true);
    EXPECT_TRUE(fade.isMoving());
    EXPECT_TRUE(rig.child->isVisible());
    spring->setCurrentTime(spring->duration());
    EXPECT_TRUE(rig.child->isVisible());
    EXPECT_EQ(rig.child->graphicsEffect(), nullptr);

    fade.setShown(false);
    spring->setCurrentTime(spring->duration());
    EXPECT_TRUE(rig.child->isHidden());
    EXPECT_EQ(rig.child->graphicsEffect(), nullptr);
}

// A fade turned back before its first frame (a download that fails at once) ends as asked: the
// widget gone with its place, or there without an effect.
TEST(FadeTransitionTest, AFadeTurnedBackBeforeItsFirstFrameEndsAsAsked) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown, hidden and shown again" : "hidden, shown and hidden again");
        Page rig(shown);
        FadeTransition fade(rig.child, {0.35, 1.0});
        // No time passes between the two calls, so the second reverses a fade whose opacity has
        // not moved yet.
        fade.setShown(!shown);
        fade.setShown(shown);
        SpringAnimation* spring = fade.animation();
        spring->setCurrentTime(spring->duration());
        QApplication::processEvents();
        EXPECT_FALSE(fade.isMoving());
        EXPECT_EQ(rig.child->isHidden(), !shown);
        EXPECT_EQ(rig.child->graphicsEffect(), nullptr);
    }
}

TEST(FadeTransitionTest, JumpsUnderReduceMotionAndOffScreen) {
    struct Case {
        const char* what;
        bool reduceMotion;
        bool pageShown;
    };
    // Each case has one reason to jump: the first keeps the page shown, the second leaves motion
    // on.
    for (const Case& c : {Case{"reduce motion", true, true}, Case{"off screen", false, false}}) {
        SCOPED_TRACE(c.what);
        test::AppearanceScope scope(false, c.reduceMotion);
        Page rig(false);
        if (!c.pageShown)
            rig.page.hide();
        FadeTransition fade(rig.child);
        fade.setShown(true);
        EXPECT_FALSE(fade.isMoving());
        // isHidden() tells the child's own flag. isVisible() would be false in the off-screen case
        // even after the child was shown, because its page is hidden.
        EXPECT_FALSE(rig.child->isHidden());
        EXPECT_EQ(rig.child->graphicsEffect(), nullptr);
        fade.setShown(false);
        EXPECT_FALSE(fade.isMoving());
        EXPECT_TRUE(rig.child->isHidden());
    }
}

TEST(CrossFadeTest, OldPictureFadesOutOverTheNewOne) {
    test::AppearanceScope motion(false, /*reduceMotion=*/false);
    Page rig(true);
    CrossFade fade(rig.child, {0.35, 1.0});
    fade.begin();
    ASSERT_TRUE(fade.isMoving());
    // The picture lies over the widget, which starts clear.
    QWidget* overlay = nullptr;
    // The overlay is a sibling of the faded widget, so it is looked for among the page's direct
    // children as the visible one that is not the child.
    for (QWidget* w : rig.page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != rig.child && w->isVisible())
            overlay = w;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->geometry(), rig.child->geometry());
    EXPECT_DOUBLE_EQ(effectOpacity(rig.child), 0);
    fade.animation()->setCurrentTime(100);
    EXPECT_NEAR(effectOpacity(rig.child), springProgress({0.35, 1.0}, 0.1), 1e-9);
    fade.animation()->setCurrentTime(fade.animation()->duration());
    // The overlay is read after the fade has ended, so it must still exist at this point and only
    // be hidden.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(rig.child->graphicsEffect(), nullptr);

    // Off screen there is nothing to fade.
    rig.page.hide();
    fade.begin();
    EXPECT_FALSE(fade.isMoving());
}

TEST(SymbolViewTest, ReplaceAnimatesOnScreenAndJumpsOtherwise) {
    struct Case {
        const char* what;
        bool animated;
        bool reduceMotion;
        bool shown;
        bool replaces;
    };
    // The first row meets all three conditions for an animation; each later row breaks exactly one
    // of them.
    const Case cases[] = {
        {"animated on screen", true, false, true, true},
        {"not asked to animate", false, false, true, false},
        {"reduce motion", true, true, true, false},
        {"off screen", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::AppearanceScope scope(false, c.reduceMotion);
        SymbolView view(QStringLiteral("arrow.down.app.fill"), 20, appAccentColor());
        view.setAttribute(Qt::WA_DontShowOnScreen);
        if (c.shown)
            view.show();
        view.setSymbol(QStringLiteral("checkmark.seal.fill"), c.animated);
        // The name is the new one as soon as it is set, also while the old symbol is still being
        // replaced.
        EXPECT_EQ(view.name(), QStringLiteral("checkmark.seal.fill"));
        EXPECT_EQ(view.isReplacing(), c.replaces);
        if (c.replaces) {
            view.replaceAnimation()->setCurrentTime(view.replaceAnimation()->duration());
            EXPECT_FALSE(view.isReplacing());
        }
    }
}
