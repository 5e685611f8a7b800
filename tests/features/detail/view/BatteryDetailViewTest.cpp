/*
 * Checks how a battery record becomes the battery detail screen, first through free functions and
 * then through the live widget. The rule tests hand made-up BatteryStats straight to the colour,
 * wording, row, health and issue-filter functions, with no rig or widget. The screen tests put a
 * record in rig.samplers.battery and read back what BatteryDetailView shows; a changed record
 * reaches the view with the next sample, so rig.advance comes before the checks. Views are
 * declared after the rig whose services they use, so they are destroyed first. The last test saves
 * pictures of typical records.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <cmath>

#include "features/detail/view/BatteryDetailView.h"
#include "features/detail/view/DetailScreenRig.h"
#include "kit/HeroCard.h"
#include "kit/ScreenBar.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;
using engine::BatteryState;
using engine::BatteryStats;

namespace {

// The optional figures (times, draw, health, cycles) keep their defaults, which mean unknown: the
// "nothing known" case below gets no row from them. A test therefore sets just the figures it is
// about.
BatteryStats battery(double level, BatteryState state) {
    BatteryStats b;
    b.level = level;
    b.state = state;
    return b;
}

// A null theme is accepted and gives a usable set of colours, so the rule tests need no theme
// service.
DetailColors tide() {
    return DetailColors::from(nullptr);
}

// Charging is decided before the level, so 0.05 is green on the charger and would be red off it.
// Otherwise a level below 0.1 is red, below 0.2 amber, below 0.4 the load colour, and the rest
// green. Full has no exemption: at 0.3 it still takes the load colour.
TEST(BatteryRules, ColourFollowsChargingThenStrictLevelSteps) {
    const DetailColors c = tide();
    struct Case {
        double level;
        BatteryState state;
        ColorPair expected;
    };
    // The steps are tested from both sides: 0.099 is red and 0.1 already amber, 0.199 amber and
    // 0.2 load, 0.399 load and 0.4 green. Levels outside 0 to 1 fall into the nearest end step.
    // NaN must come out red; since comparisons with NaN are false, a plain chain of less-than
    // tests would let it drop through to green.
    const Case cases[] = {
        {0.05, BatteryState::charging, green()},   {0.099, BatteryState::discharging, red()},
        {0.1, BatteryState::discharging, amber()}, {0.199, BatteryState::discharging, amber()},
        {0.2, BatteryState::discharging, c.load},  {0.399, BatteryState::unknown, c.load},
        {0.4, BatteryState::discharging, green()}, {0.3, BatteryState::full, c.load},
        {1.0, BatteryState::full, green()},        {-0.5, BatteryState::discharging, red()},
        {NAN, BatteryState::discharging, red()},   {1.7, BatteryState::unknown, green()},
    };
    for (const Case& k : cases)
        EXPECT_EQ(batteryColor(battery(k.level, k.state), c), k.expected)
            << k.level << " " << engine::toRaw(k.state).toStdString();
    // Not the tile's rule: charging there takes the accent.
    EXPECT_NE(batteryColor(battery(0.5, BatteryState::charging), c), c.accent);
}

// The rows keep a fixed order: a time, then the power draw, then the state, which is there in each
// case. A figure that is not known loses its row instead of showing a dash or a zero.
TEST(BatteryRules, StateWordsAndStatRows) {
    EXPECT_EQ(batteryStateWord(BatteryState::charging), "Charging");
    EXPECT_EQ(batteryStateWord(BatteryState::discharging), "Discharging");
    EXPECT_EQ(batteryStateWord(BatteryState::full), "Full");
    EXPECT_EQ(batteryStateWord(BatteryState::unknown), "Unknown");

    struct Case {
        const char* name;
        BatteryStats stats;
        QList<BatteryStatRow> rows;
    };
    // Starts from a 50 % discharging record and lets the case's lambda change it, which is why the
    // State row reads Discharging throughout.
    auto with = [](auto set) {
        BatteryStats b = battery(0.5, BatteryState::discharging);
        set(b);
        return b;
    };
    const Case cases[] = {
        {"nothing known", with([](BatteryStats&) {}), {{"State", "Discharging"}}},
        {"both times: time remaining wins",
         with([](BatteryStats& b) {
             // 135 minutes is 2 x 60 + 15, hence "2h 15m". The 20 minutes to full get no row while
             // a time to empty is known.
             b.timeToEmptyMinutes = 135;
             b.timeToFullMinutes = 20;
         }),
         {{"Time remaining", "2h 15m"}, {"State", "Discharging"}}},
        {"time to full only",
         with([](BatteryStats& b) { b.timeToFullMinutes = 120; }),
         {{"Time to full", "2h"}, {"State", "Discharging"}}},
        {"negative draw shows its size",
         with([](BatteryStats& b) { b.powerDrawWatts = -12.34; }),
         {{"Power draw", "12.3 W"}, {"State", "Discharging"}}},
        {"zero draw still shows",
         with([](BatteryStats& b) { b.powerDrawWatts = 0.0; }),
         {{"Power draw", "0.0 W"}, {"State", "Discharging"}}},
        {"NaN draw is unknown",
         with([](BatteryStats& b) { b.powerDrawWatts = NAN; }),
         {{"State", "Discharging"}}},
        {"all three",
         with([](BatteryStats& b) {
             // Under an hour the hour part is dropped, just as 120 minutes above drops its
             // minutes. 7.25 is exact in binary, so rounding to one decimal is a true tie, and the
             // expected text takes the even digit: 7.2, not 7.3.
             b.timeToEmptyMinutes = 45;
             b.powerDrawWatts = 7.25;
         }),
         {{"Time remaining", "45m"}, {"Power draw", "7.2 W"}, {"State", "Discharging"}}},
    };
    for (const Case& k : cases) {
        // The result is copied into a QList below, so the comparison doesn't depend on the
        // container the function returns.
        const auto rows = batteryStatRows(k.stats);
        EXPECT_EQ(QList<BatteryStatRow>(rows.begin(), rows.end()), k.rows) << k.name;
    }
}

TEST(BatteryRules, HealthColoursAreStrictAndTheBarIsClamped) {
    struct Case {
        double health;
        ColorPair color;
        double bar;
    };
    const Case cases[] = {
        {1.05, systemGreen(), 1.0},        {0.81, systemGreen(), 0.81},
        {0.8, tiles::systemOrange(), 0.8}, {0.61, tiles::systemOrange(), 0.61},
        {0.6, tiles::systemRed(), 0.6},    {0.0, tiles::systemRed(), 0.0},
        {-0.2, tiles::systemRed(), 0.0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(batteryHealthColor(k.health), k.color) << k.health;
        EXPECT_DOUBLE_EQ(healthBarFraction(k.health), k.bar) << k.health;
    }

    // One known figure is enough to count as health information, and zero is a known figure, for
    // cycles as for health. NaN health counts as missing.
    BatteryStats b = battery(0.5, BatteryState::discharging);
    EXPECT_FALSE(hasHealthInfo(b));
    b.cycleCount = 0;
    EXPECT_TRUE(hasHealthInfo(b));
    // The cycle count has to go first: left at 0, it would make the answer true by itself and hide
    // what NaN does.
    b.cycleCount.reset();
    b.healthPercent = NAN;
    EXPECT_FALSE(hasHealthInfo(b));
    b.healthPercent = 0.0;
    EXPECT_TRUE(hasHealthInfo(b));
}

// Matching ignores case, as "High POWER draw" shows. "Memory pressure" is refused although its
// detail speaks of the battery.
TEST(BatteryRules, FilterReadsTheTitleOnly) {
    auto issue = [](const char* title, const char* detail = "") {
        Issue i;
        i.title = title;
        i.detail = detail;
        return i;
    };
    for (const char* title : {"Battery wear", "Charge limit reached", "High POWER draw",
                              "Cell Health falling", "Discharge rate high"})
        EXPECT_TRUE(batteryInsightFilter(issue(title))) << title;
    EXPECT_FALSE(batteryInsightFilter(issue("Memory pressure", "battery drains faster")));
    EXPECT_FALSE(batteryInsightFilter(issue("High CPU load")));
}

// ---- Screen ---------------------------------------------------------------------------------

std::unique_ptr<BatteryDetailView> showView(test::DetailRig& rig, QSize size) {
    // WA_DontShowOnScreen lets show() run the usual show and layout handling without a window
    // appearing. Events are processed once so that pending layout work is done before a test reads
    // the view. The caller owns the view and must not let it outlive the rig.
    auto view = std::make_unique<BatteryDetailView>(rig.services());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
}

// Takes one view from no sample to no battery, to a battery and back, so the page and the cards
// have to swap places without the view being rebuilt.
TEST(BatteryDetailView, NoBatteryPageSwitchesLiveEitherWay) {
    test::DetailRig rig;
    // The sampler already reports no battery, yet the view can't know it until rig.start() brings
    // the first sample. "Not sampled" and "not installed" are two states, and the checks before
    // the start cover the first.
    rig.samplers.battery = battery(0, BatteryState::notInstalled);
    auto view = showView(rig, QSize(900, 700));
    EXPECT_EQ(view->screenBar()->title(), "Battery");
    // Before the first sample nothing is known of the battery: the cards show, and say so.
    EXPECT_TRUE(view->noBatteryPage()->isHidden());
    EXPECT_EQ(view->stateWordShown(), "Sampling…");
    EXPECT_EQ(view->badgeText(), "Sampling…");
    EXPECT_EQ(view->percentText(), "—");
    EXPECT_EQ(view->ringValue(), 0);
    EXPECT_TRUE(view->statRowTexts().isEmpty());
    rig.start();
    EXPECT_FALSE(view->noBatteryPage()->isHidden());
    EXPECT_EQ(view->noBatteryPage()->title(), "No Battery");
    EXPECT_EQ(view->noBatteryPage()->description(),
              "This device does not have an installed battery.");
    EXPECT_TRUE(view->statusHero()->isHidden());
    EXPECT_TRUE(view->healthCard()->isHidden());
    EXPECT_TRUE(view->insightSection()->isHidden());
    // The screen never asks for process data.
    EXPECT_EQ(rig.hub->processConsumers(), 0);

    // 0.15 lies between the 0.1 and 0.2 steps, so the hero turns amber. With a cycle count but no
    // health figure, the health card has a single row and no bar.
    rig.samplers.battery = battery(0.15, BatteryState::discharging);
    rig.samplers.battery.cycleCount = 412;
    rig.advance(1s);
    EXPECT_TRUE(view->noBatteryPage()->isHidden());
    EXPECT_FALSE(view->statusHero()->isHidden());
    EXPECT_FALSE(view->healthCard()->isHidden());
    EXPECT_FALSE(view->insightSection()->isHidden());
    EXPECT_EQ(view->percentText(), "15%");
    EXPECT_EQ(view->statusHero()->accent(), amber());
    EXPECT_EQ(view->healthRowTexts(), QStringList{"Cycle Count: 412"});
    EXPECT_FALSE(view->showsHealthBar());

    rig.samplers.battery = battery(0, BatteryState::notInstalled);
    rig.advance(1s);
    EXPECT_FALSE(view->noBatteryPage()->isHidden());
    EXPECT_TRUE(view->statusHero()->isHidden());
    EXPECT_EQ(rig.hub->processConsumers(), 0);
}

TEST(BatteryDetailView, HeroAndHealthFollowTheRecord) {
    test::DetailRig rig;
    BatteryStats b = battery(0.05, BatteryState::charging);
    // 95 minutes read "1h 35m", and -18.06 W is shown by its size as "18.1 W". The accent is green
    // in spite of the 5 % level, as charging outranks it.
    b.timeToFullMinutes = 95;
    b.powerDrawWatts = -18.06;
    // The text shows the figure as it is, 105%, while the bar stops at 1.0.
    b.healthPercent = 1.05;
    rig.samplers.battery = b;
    // Started before the view exists: the view has to pick up a sample taken earlier, not just
    // those that come later.
    rig.start();
    auto view = showView(rig, QSize(680, 900));
    EXPECT_EQ(view->statusHero()->accent(), green());
    EXPECT_EQ(view->stateWordShown(), "Charging");
    EXPECT_EQ(view->statRowTexts(),
              QStringList({"Time to full: 1h 35m", "Power draw: 18.1 W", "State: Charging"}));
    EXPECT_EQ(view->healthRowTexts(), QStringList{"Maximum Capacity: 105%"});
    EXPECT_TRUE(view->showsHealthBar());
    EXPECT_DOUBLE_EQ(view->healthBarFraction(), 1.0);
    EXPECT_EQ(view->healthBarColor(), systemGreen());

    // A level out of range, a NaN draw and a NaN health: fallbacks, nothing NaN drawn.
    b = battery(NAN, BatteryState::discharging);
    // The record was replaced whole, so the time to full is gone too. Without a usable draw or
    // health, the state is the one row left and the health card hides.
    b.powerDrawWatts = NAN;
    b.healthPercent = NAN;
    rig.samplers.battery = b;
    rig.advance(1s);
    EXPECT_EQ(view->percentText(), "0%");
    EXPECT_DOUBLE_EQ(view->ringValue(), 0);
    EXPECT_EQ(view->statRowTexts(), QStringList{"State: Discharging"});
    EXPECT_TRUE(view->healthCard()->isHidden());
    const QImage image = test::renderWidget(*view, QSize(680, 900), true);
    EXPECT_FALSE(image.isNull());
}

// ---- Screenshots ----------------------------------------------------------------------------

TEST(DetailScreenshots, BatteryScreen) {
    auto with = [](double level, BatteryState state, auto set) {
        BatteryStats b = battery(level, state);
        set(b);
        return b;
    };
    struct State {
        QString name;
        BatteryStats stats;
    };
    const std::vector<State> states{
        {"no-battery", battery(0, BatteryState::notInstalled)},
        {"charging", with(0.46, BatteryState::charging,
                          [](BatteryStats& b) {
                              b.timeToFullMinutes = 74;
                              b.powerDrawWatts = 23.4;
                              b.healthPercent = 0.91;
                              b.cycleCount = 212;
                          })},
        {"discharging-low", with(0.08, BatteryState::discharging,
                                 [](BatteryStats& b) {
                                     b.timeToEmptyMinutes = 12;
                                     b.powerDrawWatts = -9.87;
                                     b.healthPercent = 0.58;
                                     b.cycleCount = 1043;
                                 })},
        {"full", with(1.0, BatteryState::full,
                      [](BatteryStats& b) {
                          b.powerDrawWatts = 0.0;
                          b.healthPercent = 0.8;
                          b.cycleCount = 37;
                      })},
        {"unknown", battery(0.3, BatteryState::unknown)},
        {"cycles-only", with(0.62, BatteryState::discharging,
                             [](BatteryStats& b) {
                                 b.timeToEmptyMinutes = 250;
                                 b.cycleCount = 88;
                             })},
        {"health-over-100", with(0.73, BatteryState::discharging,
                                 [](BatteryStats& b) {
                                     b.timeToEmptyMinutes = 180;
                                     b.powerDrawWatts = 6.4;
                                     b.healthPercent = 1.04;
                                 })},
    };
    for (const State& state : states) {
        for (int width : {1100, 680}) {
            // A new rig for each picture keeps the history of one record out of the next.
            test::DetailRig rig;
            rig.samplers.battery = state.stats;
            auto view = std::make_unique<BatteryDetailView>(rig.services());
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->resize(width, 900);
            view->show();
            rig.start();
            for (int i = 0; i < 12; ++i) {
                // A history that moves towards the current level.
                const double level = state.stats.level;
                // Twelve samples lead up to the record, 0.01 apart. Charging at 0.46 starts at
                // 0.34 and climbs to 0.45; discharging at 0.08 starts at 0.20 and falls to 0.09.
                // The clamp matters for "full", where 1.0 + 0.12 would pass the top.
                rig.samplers.battery.level =
                    std::isfinite(level)
                        ? std::clamp(
                              level + 0.01 * (12 - i) *
                                          (state.stats.state == BatteryState::charging ? -1 : 1),
                              0.0, 1.0)
                        : 0;
                rig.advance(1s);
            }
            // The loop ends one step of 0.01 short of the level, so a last sample with the record
            // itself makes the screen show its exact figures.
            rig.samplers.battery = state.stats;
            rig.advance(1s);
            for (bool dark : {false, true}) {
                const QImage image = test::renderWidget(*view, QSize(width, 900), dark);
                // An empty result fails the test. A name comes out as, for example,
                // "detail-battery-charging-dark-1100".
                EXPECT_FALSE(
                    test::saveScreenshot(image, QStringLiteral("detail-battery-%1-%2-%3")
                                                    .arg(state.name, dark ? "dark" : "light")
                                                    .arg(width))
                        .isEmpty());
            }
        }
    }
}

}  // namespace
