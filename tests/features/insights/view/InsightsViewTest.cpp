/*
 * Checks the frame of the insights view: how width and height pick its layout, how the chosen
 * range reaches the switchers and the data, which main content shows, and what starts and stops as
 * the screen is shown, hidden or destroyed. Each test builds its own rig, sets up history and the
 * model on it, and then asks it for a view, because showing the view already starts the first
 * check. After a change made from outside, the tests run the event loop before they read the view
 * again. The rig outlives the view, so its hub, store and intelligence can still be read once the
 * view is gone.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "features/insights/model/InsightRefreshLoop.h"
#include "features/insights/view/InsightsParts.h"
#include "features/insights/view/InsightsScreenSupport.h"
#include "kit/GlassCapsuleSwitcher.h"
#include "kit/ScreenBar.h"
#include "support/CapsuleLabels.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace std::chrono_literals;
using namespace velnor;
using velnor::screens::TimeRange;
using velnor::test::InsightsRig;
using velnor::ui::InsightsView;
using Main = InsightsView::MainContent;

namespace {

TEST(InsightsFrame, WidthDecidesLayoutSwitcherAndColumns) {
    InsightsRig rig;
    rig.fillHistory(1);
    struct Case {
        int width;
        bool compact;
        double switcher;
        double side;
    };
    // The cases sit on both sides of each step. 760 is the first wide width and 759 the last
    // compact one. The side column is 320 at 1000; the same 0.32 share of 937 would be 299.84, and
    // the column stays at 300. The switcher is 268 at width 300, which is 32 less than the view;
    // at 200 the same subtraction would give 168, yet it stops at 180.
    for (const Case c :
         {Case{1000, false, 300, 320}, Case{937, false, 300, 300}, Case{760, false, 300, 300},
          Case{759, true, 300, 300}, Case{600, true, 300, 300}, Case{300, true, 268, 300},
          Case{200, true, 180, 300}}) {
        auto view = rig.showView(c.width, 900);
        EXPECT_EQ(view->measuredWidth(), c.width);
        EXPECT_EQ(view->isCompact(), c.compact) << c.width;
        EXPECT_DOUBLE_EQ(view->switcherWidth(), c.switcher) << c.width;
        EXPECT_DOUBLE_EQ(view->sideColumnWidth(), c.side) << c.width;
        // One switcher while there is data: in the bar when wide, above the scroll area when not.
        EXPECT_EQ(view->barSwitcher()->isVisibleTo(view.get()), !c.compact);
        EXPECT_EQ(view->inlineSwitcherRow()->isVisibleTo(view.get()), c.compact);
        EXPECT_EQ(view->topBand()->isVisibleTo(view.get()), !c.compact);
        // Sections have a minimum height in the wide layout alone; in the compact one the optional
        // is empty.
        EXPECT_EQ(view->sectionMinHeight().has_value(), !c.compact);
        // In the wide layout the scroll area takes the full height of the view, so the top band
        // lies over its upper edge. The extra padding is what keeps the content from starting
        // beneath the band.
        EXPECT_EQ(view->contentTopPadding(), c.compact ? 12 : InsightsView::kTopBandHeight + 24);
        if (c.compact) {
            EXPECT_EQ(view->inlineSwitcher()->sizeHint().width(), int(c.switcher));
            // The inline row takes its own space when compact, so the scroll area begins exactly
            // where the row ends.
            EXPECT_EQ(view->scrollArea()->y(), view->inlineSwitcherRow()->height());
        }
    }
    // Before any width is reported the screen is wide.
    auto unshown = rig.makeView();
    EXPECT_EQ(unshown->measuredWidth(), 0);
    EXPECT_FALSE(unshown->isCompact());
    EXPECT_DOUBLE_EQ(unshown->switcherWidth(), 300);
}

// The limit is inclusive: a scroll area of 1080 still gets the roomy spacing, and 1079 is already
// compact. Section spacing then drops from 14 to 10 and content spacing from 12 to 10.
TEST(InsightsFrame, ScrollHeightDecidesSpacing) {
    InsightsRig rig;
    rig.fillHistory(1);
    auto view = rig.showView(1000, 1080);
    // This pins what the resize below relies on: at this width the scroll area is as tall as the
    // view, so taking one point from the view takes one from the scroll area.
    EXPECT_EQ(view->scrollArea()->height(), 1080);
    EXPECT_FALSE(view->compactHeight());
    EXPECT_EQ(view->sectionSpacing(), 14);
    EXPECT_EQ(view->contentSpacing(), 12);
    view->resize(1000, 1079);
    QApplication::processEvents();
    EXPECT_TRUE(view->compactHeight());
    EXPECT_EQ(view->sectionSpacing(), 10);
    EXPECT_EQ(view->contentSpacing(), 10);
}

TEST(InsightsFrame, StoredRangeReadsAsTodayUntilPicked) {
    InsightsRig rig;
    rig.fillHistory(1);
    // The value has to be stored before the view is made. It matches no range the view accepts,
    // which exercises the fallback.
    rig.defaults.setValue(screens::insightskeys::range, QStringLiteral("quarter"));
    auto view = rig.showView(1000, 800);
    EXPECT_EQ(view->range(), TimeRange::today);
    EXPECT_EQ(view->barSwitcher()->selection().toString(), "today");
    // Falling back to today does not write back: the unknown value stays in the store until the
    // user picks a range.
    EXPECT_EQ(rig.defaults.stringValue(screens::insightskeys::range), "quarter");

    view->barSwitcher()->adjust(+1);  // the user picks Week
    EXPECT_EQ(rig.defaults.stringValue(screens::insightskeys::range), "week");
    EXPECT_EQ(view->range(), TimeRange::week);
    // The inline switcher is hidden at this width but follows the pick too, so both layouts agree
    // on the range.
    EXPECT_EQ(view->inlineSwitcher()->selection().toString(), "week");
    // The selections follow the range.
    EXPECT_EQ(view->selection().range.size(), 288u);
}

// The ranges off the thumb read at 4.5:1 on either switch, measured from their pixels, under
// every palette (the built-in ones and one made from a colour), light and dark: the switch in the
// bar, and the one above the content, at full size and shrunk.
TEST(InsightsFrame, TheRangesOffTheThumbReadUnderEveryPalette) {
    InsightsRig rig;
    rig.rulesOnly();
    rig.fillHistory(3);
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    palettes.append(
        rig.theme->addCustomTheme(QStringLiteral("Raspberry"), theme::Color::fromHex(0xC2185B)));
    for (const int width : {1000, 600, 200}) {
        auto view = rig.showView(width, 800);
        ui::GlassCapsuleSwitcher* capsule =
            view->isCompact() ? view->inlineSwitcher() : view->barSwitcher();
        ASSERT_TRUE(capsule->isVisibleTo(view.get())) << width;
        for (const theme::ThemePalette& palette : palettes) {
            rig.theme->selectPreset(palette);
            for (const bool dark : {false, true}) {
                const QImage image = test::renderWidget(*view, QSize(width, 800), dark);
                const auto labels = test::offThumbLabels(image, *capsule, *view);
                // Without this count the loop below would pass when no label was found in the
                // image.
                EXPECT_EQ(labels.size(), 3u);
                for (const test::CapsuleLabelRead& label : labels) {
                    EXPECT_GE(label.read.ratio, 4.5)
                        << label.label.toStdString() << " " << palette.name.toStdString()
                        << (dark ? " dark " : " light ") << width << " "
                        << label.read.ink.name().toStdString() << " on "
                        << label.read.ground.name().toStdString();
                }
            }
        }
    }
}

TEST(InsightsFrame, EmptyThinkingAndSections) {
    InsightsRig rig;
    // The model has to be available before the view is shown, or the first check would have no
    // model to wait for and the thinking state would not appear.
    rig.modelAvailable();
    auto view = rig.showView(1000, 800);
    // The loop's first check is already asking; the engine is thinking with nothing to show.
    EXPECT_EQ(view->mainContent(), Main::thinking);
    EXPECT_FALSE(view->barSwitcher()->isVisibleTo(view.get()));
    // Request 0 is the one the first check made. Answering it with nothing ends the wait, and the
    // result then comes from the rules.
    rig.model.answer(0, std::nullopt);  // the rules answer
    QApplication::processEvents();
    EXPECT_EQ(view->mainContent(), Main::sections);
    EXPECT_TRUE(view->barSwitcher()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->scoreCard()->isVisibleTo(view.get()));
}

// The analysis belongs to the intelligence object and not to the view that started it. The view is
// destroyed while request 0 is still open, and the answer must still end the thinking and leave an
// insight behind.
TEST(InsightsFrame, RunAnalysisFinishesWithoutTheScreen) {
    InsightsRig rig;
    rig.modelAvailable();
    auto view = rig.makeView();  // never shown: its loop does not run
    EXPECT_EQ(view->mainContent(), Main::empty);
    view->emptyCard()->runButton()->click();
    EXPECT_TRUE(rig.intelligence->isThinking());
    EXPECT_EQ(view->mainContent(), Main::thinking);
    view.reset();
    rig.model.answer(0, std::nullopt);
    EXPECT_FALSE(rig.intelligence->isThinking());
    EXPECT_TRUE(rig.intelligence->latestInsight());
}

TEST(InsightsFrame, LeaseAndLoopFollowTheScreen) {
    InsightsRig rig;
    rig.rulesOnly();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
    auto view = rig.showView(1000, 800);
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    EXPECT_TRUE(view->refreshLoop().isRunning());
    ASSERT_TRUE(rig.intelligence->latestInsight());
    const QDateTime first = rig.intelligence->latestInsight()->generatedAt;

    view->hide();
    QApplication::processEvents();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
    EXPECT_FALSE(view->refreshLoop().isRunning());
    rig.time.advance(600s);
    EXPECT_EQ(rig.intelligence->latestInsight()->generatedAt, first);  // no checks while hidden

    view->show();
    QApplication::processEvents();
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    // The strict comparison works because the virtual clock moved on by 600 seconds while the view
    // was hidden, so a check made now carries a later time.
    EXPECT_GT(rig.intelligence->latestInsight()->generatedAt, first);  // an immediate check

    // The view is destroyed while still shown, so the lease must also be given back without a hide
    // before it.
    view.reset();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
}

TEST(InsightsFrame, ScoreCardShowsTheRange) {
    InsightsRig rig;
    rig.rulesOnly();
    rig.fillHistory(3, 0.3);
    auto view = rig.showView(1000, 900);
    const screens::ScoreHero& hero = view->hero();
    EXPECT_EQ(view->scoreCard()->numberText(), hero.number);
    EXPECT_EQ(view->scoreCard()->gradeText(), hero.grade);
    EXPECT_EQ(view->scoreCard()->labelText(), hero.label);
    EXPECT_EQ(view->scoreCard()->narrativeText(), hero.narrative);
    // Three days of history: today's previous window is full, so the chip shows.
    EXPECT_TRUE(view->scoreCard()->chip()->isShown());
    EXPECT_EQ(view->selection().range.size(), 288u);
    // Today and the window before it need 288 samples each, 576 together, and three days supply
    // 864.
    EXPECT_EQ(view->selection().previous.size(), 288u);
    // At most three takeaways, in the list's order.
    const QStringList shown = view->scoreCard()->takeawayTexts();
    EXPECT_LE(shown.size(), 3);
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], view->takeaways()[size_t(i)].text);
    // A new history sample reaches the card without any action.
    rig.history->record(*rig.hub);
    QApplication::processEvents();
    EXPECT_EQ(view->selection().range.size(), 289u);
}

// The answer swaps the thinking card for the sections inside the same scroll area, and the offset
// must survive the swap.
TEST(InsightsFrame, NewInsightKeepsTheScrollPosition) {
    InsightsRig rig;
    rig.modelAvailable();
    rig.fillHistory(1);
    // A short screen, so the thinking card scrolls too.
    auto view = rig.showView(600, 200);
    ASSERT_EQ(view->mainContent(), Main::thinking);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to its range, so with a shorter range the value 40 set next
    // would not be kept and the last check would prove nothing.
    ASSERT_GT(bar->maximum(), 40);
    bar->setValue(40);
    rig.model.answer(0, std::nullopt);
    QApplication::processEvents();
    ASSERT_EQ(view->mainContent(), Main::sections);
    EXPECT_EQ(bar->value(), 40);
}

}  // namespace
