/*
 * Runs the energy detail screen and its pulsing dot against made-up sampler figures and a clock
 * that moves when a test advances it. A typical test fills the rig's samplers, starts the rig,
 * shows the view, then reads back what the view says it shows; settings go in through the rig's
 * defaults. The rig has to outlive the view, which works on its services and defaults, so the
 * tests declare the rig first. The dot's tests first check its look as a pure function of time,
 * then count its frames inside a live window. The last part renders many states in light and dark
 * and fails if an image can't be saved.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/EnergyDetailView.h"
#include "kit/Environment.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "kit/OnScreen.h"
#include "kit/ScreenBar.h"
#include "kit/TileBuildingBlocks.h"
#include "support/FigureInk.h"
#include "support/Screenshot.h"

using namespace std::chrono_literals;
using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;
using engine::BatteryState;

namespace {

// The attribute lets the view go through a real show, with its show event and layout, without a
// window appearing. The event round afterwards delivers posted layout work, so geometry and texts
// can be read as soon as this returns. The caller owns the view and must let it go before the rig.
std::unique_ptr<EnergyDetailView> showView(test::DetailRig& rig, QSize size = QSize(900, 1400)) {
    auto view = std::make_unique<EnergyDetailView>(rig.services(), rig.defaults);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    return view;
}

// The level is a fraction, so 0.6 stands for 60 percent. Leaving out the draw or the adapter means
// that no figure is known, which differs from a figure of zero and takes the screen down another
// path.
engine::BatteryStats batteryOf(BatteryState state, double level,
                               std::optional<double> draw = std::nullopt,
                               std::optional<double> adapter = std::nullopt) {
    engine::BatteryStats b;
    b.state = state;
    b.level = level;
    b.powerDrawWatts = draw;
    b.adapterWatts = adapter;
    return b;
}

// The id comes from the name and current alone, so a list of test devices should not repeat a pair
// of them. The voltage is fixed at 5, so 900 mA gives 5 * 0.9 = 4.50 W.
engine::PortPowerInfo device(const QString& name, int64_t milliamps,
                             std::optional<QString> vendor = std::nullopt, bool builtIn = false) {
    engine::PortPowerInfo d;
    d.id = engine::PortPowerInfo::makeID(std::nullopt, name, milliamps);
    d.name = name;
    d.vendor = std::move(vendor);
    d.allocatedMilliamps = milliamps;
    d.voltage = 5;
    d.isBuiltIn = builtIn;
    return d;
}

// The hub counts the views that want processes. The count must go from 0 to 1 on show and back to
// 0 on hide, or process sampling would go on for a screen nobody sees.
TEST(EnergyDetailView, OneColumnTitledEnergyHoldingTheProcessLeaseWhileShown) {
    test::DetailRig rig;
    rig.samplers.processes = test::DetailRig::someProcesses(8);
    rig.start();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
    auto view = showView(rig, QSize(1300, 1400));
    EXPECT_EQ(view->screenBar()->title(), "Energy");
    EXPECT_EQ(rig.hub->processConsumers(), 1);
    // Processes are asked for once the view holds its lease, so the list needs some virtual time
    // before it has entries.
    rig.advance(2s);
    ASSERT_FALSE(rig.hub->processes().empty());
    // Wide and with processes, still one column.
    EXPECT_FALSE(view->isWide());
    // Eight processes are supplied, and the card stops at five.
    EXPECT_EQ(view->processRowCount(), 5);
    // Top to bottom in one column, each across the full width.
    QWidget* previous = view->heroRow();
    for (QWidget* card : {view->efficiencyCard(), view->portPowerCard(), view->processImpactCard(),
                          view->costSettingsCard()}) {
        EXPECT_GT(card->geometry().top(), previous->geometry().top());
        EXPECT_EQ(card->geometry().left(), previous->geometry().left());
        EXPECT_EQ(card->width(), previous->width());
        previous = card;
    }
    view->hide();
    QApplication::processEvents();
    EXPECT_EQ(rig.hub->processConsumers(), 0);
}

TEST(EnergyDetailView, PowerFiguresFollowTheBatteryAndTheMeasuredDraw) {
    // The marker tells an estimate from a measurement, and the wattage row goes with it: in these
    // cases both are absent just when a discharging battery reports a usable draw.
    struct Case {
        const char* name;
        engine::BatteryStats battery;
        double busy;
        QString value;
        bool marker;
        QString caption;
        QString nowSubtitle;
        bool wattageRow;
    };
    // Busy 0.5 estimates 0.5 * 28 + 5.5 = 19.5 W.
    const Case cases[] = {
        {"no battery", batteryOf(BatteryState::notInstalled, 0), 0.5, "~20", true,
         "CPU-based estimate \u2014 no battery", "estimated draw", true},
        {"on battery, measured", batteryOf(BatteryState::discharging, 0.6, 9.34), 0.5, "9.3", false,
         "System draw from battery", "measured draw", false},
        {"on battery, no figure", batteryOf(BatteryState::discharging, 0.6), 0.5, "19.5", true,
         "System draw from battery", "estimated draw", true},
        {"charging at 96 W", batteryOf(BatteryState::charging, 0.6, 9.0, 96.7), 0.5, "19.5", true,
         "Estimated on AC (adapter 96 W)", "estimated draw", true},
        {"charging, no rating", batteryOf(BatteryState::charging, 0.6), 0.5, "19.5", true,
         "Estimated system draw on AC", "estimated draw", true},
        {"a draw that is not a number",
         batteryOf(BatteryState::discharging, 0.6, std::numeric_limits<double>::quiet_NaN()),
         std::numeric_limits<double>::quiet_NaN(), "5.5", true, "System draw from battery",
         "estimated draw", true},
    };
    // The same 19.5 W reads "~20" without a battery but "19.5" with one. A 9.0 W draw reported
    // while charging is ignored in favour of the estimate, and an adapter of 96.7 W is cut to 96,
    // not rounded. In the last case a draw that is not a number counts as none and such a load
    // counts as zero, which leaves 0 * 28 + 5.5 = 5.5 W.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DetailRig rig;
        rig.samplers.battery = c.battery;
        rig.samplers.cpu = test::StaticSamplers::busyCPU(c.busy);
        rig.start();
        auto view = showView(rig);
        EXPECT_EQ(view->powerValueShown(), c.value);
        EXPECT_EQ(view->showsEstimateMarker(), c.marker);
        EXPECT_EQ(view->powerCaptionShown(), c.caption);
        const auto kpis = view->kpisShown();
        ASSERT_EQ(kpis.size(), 4u);
        EXPECT_EQ(kpis[0].label, "Now");
        EXPECT_EQ(kpis[0].subtitle, c.nowSubtitle);
        EXPECT_EQ(kpis[0].tone, view->energyColor());
        EXPECT_FALSE(kpis[0].value.contains("nan"));
        EXPECT_EQ(view->showsWattageRow(), c.wattageRow);
    }
}

// Figures are read straight after each stored value, with no event round between, so a change of
// setting has to take effect at once.
TEST(EnergyDetailView, SettingsRedrawTheScreenAndAnOverrideWinsOverAMeasuredDraw) {
    test::DetailRig rig;
    rig.samplers.battery = batteryOf(BatteryState::discharging, 0.6, 12.0);
    rig.start();
    auto view = showView(rig);
    EXPECT_EQ(view->kpisShown()[0].value, "12.0 W");

    rig.defaults.setValue(kWattOverrideKey, 20.0);
    const auto kpis = view->kpisShown();
    // With 20 W for 8 hours a day at the default rate of 0.12, a day is 0.16 kWh and 0.0192, shown
    // as $0.019. Thirty days cost 0.576, shown as $0.58, and 365 days take 58.4 kWh and cost
    // 7.008, shown as $7.01.
    EXPECT_EQ(kpis[0].value, "20.0 W");
    // The override replaces the number but not the wording: the subtitle still follows the
    // battery, which does report a draw.
    EXPECT_EQ(kpis[0].subtitle, "measured draw");
    EXPECT_EQ(kpis[1].value, "$0.019");
    EXPECT_EQ(kpis[1].subtitle, "0.16 kWh / 8h");
    EXPECT_EQ(kpis[2].value, "$0.58");
    EXPECT_EQ(kpis[3].value, "$7.01");
    EXPECT_EQ(kpis[3].subtitle, "58 kWh / 365d");
    EXPECT_EQ(view->powerValueShown(), "20.0");
    EXPECT_FALSE(view->showsEstimateMarker());

    rig.defaults.setValue(kDailyHoursKey, 24.0);
    rig.defaults.setValue(kRateKey, 0.3);
    // 20 W for 24 hours is 0.48 kWh, and 0.48 * 0.3 = 0.144.
    EXPECT_EQ(view->kpisShown()[1].value, "$0.144");
    EXPECT_EQ(view->kpisShown()[1].subtitle, "0.48 kWh / 24h");
    // Above 50 W the brightness tip joins.
    EXPECT_TRUE(view->tipsShown().isEmpty());
    rig.defaults.setValue(kWattOverrideKey, 55.0);
    EXPECT_EQ(view->tipsShown(), QStringList{"Reduce display brightness to lower power draw"});
    // Stored values that are not numbers read as their defaults.
    rig.defaults.setValue(kRateKey, QStringLiteral("inf"));
    rig.defaults.setValue(kWattOverrideKey, QStringLiteral("garbage"));
    // An unreadable override falls back to Auto, so the battery's measured 12 W comes through
    // again. The rate, stored as infinity, falls back to 0.12.
    EXPECT_EQ(view->kpisShown()[0].value, "12.0 W");
    EXPECT_EQ(view->rateStepper()->title(), "$0.120");
}

// Presses go through the steppers and are checked in the stored defaults as well as in the titles,
// since the store is what the rest of the screen reads its figures from.
TEST(EnergyDetailView, SteppersStoreOneStepWithinTheirRanges) {
    test::DetailRig rig;
    rig.samplers.cpu = test::StaticSamplers::busyCPU(0.45);  // 18.1 W estimated
    rig.samplers.battery = batteryOf(BatteryState::notInstalled, 0);
    rig.start();
    auto view = showView(rig);
    ValueStepper* rate = view->rateStepper();
    ValueStepper* hours = view->hoursStepper();
    ValueStepper* watts = view->wattageStepper();
    EXPECT_EQ(rate->title(), "$0.120");
    EXPECT_EQ(hours->title(), "8 h");
    EXPECT_EQ(watts->title(), "Auto (~18 W)");

    rate->press(true);
    EXPECT_EQ(rig.defaults.value(kRateKey).toDouble(), 0.13);  // exactly, not 0.13000000000000001
    EXPECT_EQ(rate->title(), "$0.130");

    // The Auto state, its first step up and back.
    watts->press(true);
    // Auto is stored as 0, so one step of 5 W up gives 5 and one step down returns to Auto.
    EXPECT_EQ(rig.defaults.value(kWattOverrideKey).toDouble(), 5);
    EXPECT_EQ(watts->title(), "5 W");
    EXPECT_EQ(view->kpisShown()[0].value, "5.0 W");
    watts->press(false);
    EXPECT_EQ(rig.defaults.value(kWattOverrideKey).toDouble(), 0);
    EXPECT_EQ(watts->title(), "Auto (~18 W)");
    watts->press(false);  // nothing below Auto
    EXPECT_EQ(rig.defaults.value(kWattOverrideKey).toDouble(), 0);

    struct End {
        ValueStepper* stepper;
        QString key;
        double from;
        bool up;
        double stored;
    };
    // Rows that start on a limit must stay there, and rows one step away must land on it exactly.
    // A stored -10 W acts as Auto, so a step up gives 5, not -5. A rate of 2.5 is first brought
    // down to 1 and then stepped to 0.99; stepping first would give 2.49 and end at 1. Order
    // matters too: the last hours row leaves 24 and the last watts row leaves 5, which the cost
    // check after the loop relies on.
    const End ends[] = {
        {rate, kRateKey, 0.01, false, 0.01},
        {rate, kRateKey, 0.02, false, 0.01},
        {rate, kRateKey, 1, true, 1},
        {rate, kRateKey, 0.99, true, 1},
        {hours, kDailyHoursKey, 1, false, 1},
        {hours, kDailyHoursKey, 24, true, 24},
        {hours, kDailyHoursKey, 23, true, 24},
        {watts, kWattOverrideKey, 500, true, 500},
        {watts, kWattOverrideKey, 495, true, 500},
        {watts, kWattOverrideKey, -10, true, 5},
        // A stored rate outside the range is used as stored; the next press lands inside.
        {rate, kRateKey, 2.5, false, 0.99},
    };
    for (const End& e : ends) {
        rig.defaults.setValue(e.key, e.from);
        e.stepper->press(e.up);
        EXPECT_EQ(rig.defaults.value(e.key).toDouble(), e.stored)
            << e.key.toStdString() << " from " << e.from << (e.up ? " up" : " down");
    }
    rig.defaults.setValue(kRateKey, 2.5);
    EXPECT_EQ(rate->title(), "$2.500");
    // 5 W for 24 hours is 0.12 kWh a day, at 2.5 a kWh.
    EXPECT_EQ(view->kpisShown()[1].value, "$0.300");
}

// A stepper's title is a caption with digits of one advance: "$0.111" asks for the room "$0.888"
// asks for and, drawn in the same width against the buttons, begins in the same column.
TEST(EnergyDetailView, StepperTitlesSetTheirDigitsAtOneAdvance) {
    test::ProportionalDigitsScope fonts;
    if (!fonts.active())
        GTEST_SKIP() << "no installed font with digits of different widths";
    // Returns the width the stepper asks for together with the first column holding ink. Both
    // texts are laid out at the same 160 points, so the ink can begin in the same column only if
    // the two strings are equally wide.
    const auto title = [](const QString& text) {
        ValueStepper stepper;
        stepper.setTitle(text);
        const int wanted = stepper.sizeHint().width();
        stepper.resize(160, stepper.sizeHint().height());
        // Left of the two buttons (22 points each).
        const test::InkColumns ink = test::inkColumns(
            test::paintedClear(stepper), QRect(0, 0, stepper.width() - 2 * 22, stepper.height()));
        return std::pair{wanted, ink.left};
    };
    const auto ones = title(QStringLiteral("$0.111"));
    // Rules out an empty or clipped drawing, where two equal but meaningless columns would let the
    // comparison pass.
    ASSERT_GT(ones.second, 0);
    EXPECT_EQ(ones, title(QStringLiteral("$0.888")));
}

TEST(EnergyDetailView, EfficiencyCardShowsTheGradeAndOnlyExistingTips) {
    struct Case {
        double busy;
        engine::ThermalLevel thermal;
        engine::BatteryStats battery;
        const char* letter;
        const char* rating;
        int tips;
    };
    const Case cases[] = {
        {0.1, engine::ThermalLevel::nominal, batteryOf(BatteryState::full, 1), "A", "Excellent", 0},
        {0.4, engine::ThermalLevel::nominal, batteryOf(BatteryState::full, 1), "B", "Good", 1},
        {0.5, engine::ThermalLevel::serious, batteryOf(BatteryState::full, 1), "C", "Moderate", 2},
        {0.8, engine::ThermalLevel::serious, batteryOf(BatteryState::discharging, 0.1), "D",
         "High Impact", 3},
        {0.95, engine::ThermalLevel::critical, batteryOf(BatteryState::full, 1), "F", "Critical",
         3},
    };
    // Every case gets its own rig, filled before it starts, so no load, heat or battery figure
    // from the case before can affect the grade.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        test::DetailRig rig;
        rig.samplers.cpu = test::StaticSamplers::busyCPU(c.busy);
        rig.samplers.cpu.thermalState = c.thermal;
        rig.samplers.battery = c.battery;
        rig.start();
        auto view = showView(rig);
        EXPECT_EQ(view->gradeLetterShown(), c.letter);
        EXPECT_EQ(view->ratingShown(), c.rating);
        EXPECT_EQ(view->tipsShown().size(), c.tips);
    }
}

// The view is shown before the rig starts, unlike in most tests here, because the state before the
// first scan can be seen only then.
TEST(EnergyDetailView, PortCardReadsThenShowsNoneThenTheExternalDevices) {
    test::DetailRig rig;
    rig.samplers.ports.devices = {device("Webcam", 500, "Logi", true)};
    auto view = showView(rig);
    // Before the first scan.
    EXPECT_EQ(view->portStateShown(), "reading");
    EXPECT_FALSE(view->portBudgetShown());
    EXPECT_FALSE(view->showsPortFootnote());

    rig.start();
    EXPECT_EQ(view->portStateShown(), "none");  // only a built-in device
    EXPECT_FALSE(view->showsPortFootnote());

    rig.samplers.ports.devices = {device("Dock", 900, "Acme"), device("Phone", 0),
                                  device("Keyboard", 100, "Keyboard")};
    // Starting the rig scans the ports at once, but a changed list is picked up at a later scan,
    // so the clock has to move on far enough to reach one.
    rig.advance(6s);
    EXPECT_EQ(view->portStateShown(), "devices");
    EXPECT_TRUE(view->showsPortFootnote());
    EXPECT_FALSE(view->portBudgetShown());  // never known on Linux today
    const auto rows = view->portRowsShown();
    ASSERT_EQ(rows.size(), 3u);
    // 900 mA at 5 V is 4.50 W. A device with 0 mA allocated gets words in place of 0.00 W, and a
    // vendor that merely repeats the device's name is dropped.
    EXPECT_EQ(rows[0].valueText, "4.50 W");
    EXPECT_EQ(rows[0].vendor, QString("Acme"));
    EXPECT_EQ(rows[1].valueText, "PD-negotiated");
    EXPECT_EQ(rows[2].vendor, std::nullopt);

    // With a budget from fake figures, the budget line shows.
    rig.samplers.ports.portCapacityWatts = 15;
    rig.advance(6s);
    EXPECT_EQ(view->portBudgetShown(), QString("Port supplies up to 15 W"));
}

TEST(EnergyDetailView, ProcessCardShowsAtMostFiveRowsOrItsPlaceholder) {
    test::DetailRig rig;
    rig.start();
    auto view = showView(rig);
    EXPECT_TRUE(view->showsProcessPlaceholder());
    EXPECT_EQ(view->processRowCount(), 0);
    // One view goes through 8, 3 and then 0 processes, so rows left over from a longer list would
    // show up as a wrong count, and the placeholder has to come back at the end.
    for (const auto& [count, rows] : {std::pair{8, 5}, std::pair{3, 3}, std::pair{0, 0}}) {
        rig.samplers.processes = test::DetailRig::someProcesses(count);
        rig.advance(3s);
        EXPECT_EQ(view->processRowCount(), rows) << count;
        EXPECT_EQ(view->showsProcessPlaceholder(), rows == 0) << count;
    }
}

// ---- Live pulse ------------------------------------------------------------------------------

// A figure too wide for its frame once its digits take one advance each shrinks to fit, though
// its plain advance would fit.
TEST(EnergyDetailView, FittedFigureShrinksByItsFigureWidth) {
    // A face whose digits differ in width (the default face may have equal ones).
    std::optional<QFont> found;
    for (const QString& family : QFontDatabase::families()) {
        QFont f = ui::tilefont::make(28, QFont::Bold, true);
        f.setFamily(family);
        if (!ui::FigureMetrics(f).digitsAlreadyEqual()) {
            found = f;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no installed face with digits of unequal widths";
    const QFont& font = *found;
    const QString value = QStringLiteral("11.1 W");
    const double plain = QFontMetricsF(font).horizontalAdvance(value);
    const double figures = ui::figureTextWidth(value, font);
    // The two widths must be clearly apart, or there would be no room between them to tell one
    // measure from the other.
    ASSERT_GT(figures, plain + 1);
    // Halfway between the widths: measured plainly the text fits and would keep its size, while
    // measured with equal digits it is too wide and has to shrink.
    const double room = (plain + figures) / 2;
    ui::TileText text(QString(), font, ui::primaryLabelColor());
    ui::detail::fitText(&text, value, font, room, 0.5, 11.1);
    EXPECT_LT(text.font().pixelSize(), font.pixelSize());
    EXPECT_LE(ui::figureTextWidth(value, text.font()), room);
}

// The look is first checked as a function of time, where a half cycle lasts 1.1 s and a full one
// 2.2 s; 0.55 s is halfway up, so opacity is (0.35 + 1) / 2 = 0.675. Then a real widget shows when
// the pulse runs.
TEST(LivePulse, SwellsAndFadesBothWaysAndStopsWhileHiddenOrUnderReduceMotion) {
    struct Case {
        double t;
        double opacity;
        double scale;
    };
    const Case cases[] = {
        {0, 0.35, 0.85}, {1.1, 1, 1},          {2.2, 0.35, 0.85},
        {3.3, 1, 1},     {0.55, 0.675, 0.925}, {1.65, 0.675, 0.925},
    };
    for (const Case& c : cases) {
        const auto look = LivePulse::lookAt(c.t);
        EXPECT_NEAR(look.opacity, c.opacity, 1e-3) << c.t;
        EXPECT_NEAR(look.scale, c.scale, 1e-3) << c.t;
        // Drawn in steps of the swell: within half a step of the exact look.
        const auto drawn = LivePulse::lookOfStep(LivePulse::stepAt(c.t));
        EXPECT_NEAR(drawn.opacity, c.opacity, 0.65 / LivePulse::kSteps / 2 + 1e-9) << c.t;
    }
    // Eased: slow at the ends, fast in the middle.
    EXPECT_LT(LivePulse::lookAt(0.11).opacity - 0.35, 0.065);

    test::DetailRig rig;
    test::AppearanceScope motion(false, false);
    LivePulse pulse(ColorPair(0x1C82E2, 0x3D9BFF), rig.time, rig.time);
    EXPECT_FALSE(pulse.isPulsing());
    pulse.setAttribute(Qt::WA_DontShowOnScreen);
    pulse.show();
    QApplication::processEvents();
    EXPECT_TRUE(pulse.isPulsing());
    EXPECT_NEAR(pulse.look().opacity, 0.35, 1e-9);  // starts faint and small
    // One half cycle on the virtual clock takes the dot from its faintest to its fullest look.
    rig.time.advance(1100ms);
    EXPECT_NEAR(pulse.look().opacity, 1, 1e-9);
    pulse.hide();
    QApplication::processEvents();
    EXPECT_FALSE(pulse.isPulsing());
    pulse.show();
    QApplication::processEvents();
    EXPECT_TRUE(pulse.isPulsing());
    {
        // The second flag asks for reduced motion. The dot then stands still at full opacity and
        // size, not at whatever look it had reached, and it must pulse again once this scope ends.
        test::AppearanceScope still(false, true);
        QApplication::processEvents();
        EXPECT_FALSE(pulse.isPulsing());
        EXPECT_EQ(pulse.look(), (LivePulse::Look{1, 1}));
    }
    QApplication::processEvents();
    EXPECT_TRUE(pulse.isPulsing());
    // Screen readers skip it.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&pulse);
    ASSERT_TRUE(a11y);
    EXPECT_TRUE(a11y->state().invisible);
}

TEST(LivePulse, WakesOnlyWhenTheDrawnStepChangesAndNeverFasterThanThirtyASecond) {
    // Over a cycle the waits lead from one drawn step to the next: no frame finds the same
    // picture, none comes sooner than 33 ms after the last, and the whole cycle of 2.2 s takes
    // two frames a step at most (about 15 a second).
    int frames = 0;
    // Starts partway up the swell, so the walk doesn't begin at a turning point or rely on lining
    // up with a step.
    double t = 0.37;
    while (t < 0.37 + 2 * LivePulse::kHalfCycleSeconds) {
        const auto wait = LivePulse::nextChangeAfter(t);
        EXPECT_GE(wait, LivePulse::kShortestFrame) << t;
        const double next = t + wait.count() / 1000.0;
        EXPECT_NE(LivePulse::stepAt(next), LivePulse::stepAt(t)) << t;
        // Nothing changes in between, unless the wait was held to the shortest frame.
        if (wait > LivePulse::kShortestFrame + 1ms) {
            // Walks the wait in 1 ms strides and stops 1.5 ms short of its end, which leaves room
            // for the wait being in whole milliseconds. Waits held to the shortest frame are left
            // out, as a step may rightly change during them.
            for (double u = t; u < next - 0.0015; u += 0.001)
                ASSERT_EQ(LivePulse::stepAt(u), LivePulse::stepAt(t)) << t << " " << u;
        }
        t = next;
        ++frames;
    }
    // A cycle crosses the steps once going up and once going down, and the extra one allows for
    // the start between two steps. The lower bound catches waits that skip too much of the swell.
    EXPECT_LE(frames, 2 * LivePulse::kSteps + 1);
    EXPECT_GE(frames, LivePulse::kSteps);
}

TEST(LivePulse, OnTheEnergyScreenItRepaintsItselfAloneAndStopsOffScreen) {
    // A real (offscreen platform) window on virtual time: frames come from the scheduler and
    // paint the dot alone, over the card's fill; scrolled away, or with the window hidden,
    // nothing is scheduled and nothing is painted.
    test::DetailRig rig;
    test::AppearanceScope motion(false, false);
    EnergyDetailView view(rig.services(), rig.defaults);
    // The window is low on purpose: the content must be taller than the view, or scrolling to the
    // end could not take the dot out of sight.
    view.resize(900, 400);
    view.show();
    rig.start();
    QApplication::processEvents();
    LivePulse* pulse = view.livePulse();
    ASSERT_TRUE(pulse->isPulsing());
    EXPECT_TRUE(pulse->testAttribute(Qt::WA_OpaquePaintEvent));

    auto runFor = [&](std::chrono::milliseconds span) {
        const int before = pulse->framesDrawn();
        // Time moves in slices of 10 ms with an event round after each, so a repaint asked for in
        // one slice is painted before the next. A single long advance could merge many repaints
        // into one and spoil the count.
        for (auto left = span; left > 0ms; left -= 10ms) {
            rig.time.advance(10ms);
            QApplication::processEvents();
        }
        return pulse->framesDrawn() - before;
    };
    // About 15 frames a second, far fewer than the 30 of the live gauges.
    const int drawn = runFor(2200ms);
    // 2200 ms is one whole cycle, so the count has to lie between one and two frames a step, plus
    // one for the start.
    EXPECT_GE(drawn, LivePulse::kSteps);
    EXPECT_LE(drawn, 2 * LivePulse::kSteps + 1);

    // Scrolled out of view: no frame is due, none is drawn; back in view it goes on.
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_FALSE(isOnScreen(pulse));
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(runFor(1000ms), 0);
    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(pulse->isPulsing());
    EXPECT_GT(runFor(1000ms), 0);

    // The window hidden: the same.
    view.hide();
    QApplication::processEvents();
    EXPECT_FALSE(pulse->isPulsing());
    // The rig's own samplers may still have work queued, so the test asks that the number of
    // pending tasks does not grow, rather than that it is zero.
    const size_t pending = rig.time.pendingTasks();
    EXPECT_EQ(runFor(1000ms), 0);
    EXPECT_LE(rig.time.pendingTasks(), pending);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(pulse->isPulsing());
}

TEST(LivePulse, TakesItsStepsOnTheLiveClocksFramesWhileTheyRun) {
    // In a window whose live frame clock is drawing frames (a ticker keeps it going, as moving
    // gauges do), every step of the dot goes out on one of those frames, drawn no more than a
    // frame early; once the clock rests, the dot wakes for its steps itself again.
    test::VirtualTime time;
    test::AppearanceScope motion(false, false);
    // Clock and environment are declared before the window, so the window and the dot it owns are
    // destroyed first and never outlive what they point to.
    LiveFrameClock clock(time, time);
    Environment environment{nullptr, nullptr, &clock};
    QWidget window;
    window.resize(40, 40);
    setEnvironment(window, &environment);
    auto* pulse = new LivePulse(ColorPair(0x1C82E2, 0x3D9BFF), time, time, &window);
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(pulse->isPulsing());
    // Virtual time stands still during the event round, so this is also the moment the pulse
    // began, and time since then gives its place in the cycle.
    const double started = time.monotonicSeconds();

    std::vector<double> frames;
    LiveFrameTicker ticker([&] { frames.push_back(time.monotonicSeconds()); }, &window);
    auto runFor = [&](std::chrono::milliseconds span) {
        // Slices of 1 ms let the drawn step be checked at every millisecond, not just after a
        // frame.
        for (auto left = span; left > 0ms; left -= 1ms) {
            time.advance(1ms);
            QApplication::processEvents();
            // What is on screen is never behind the time (beyond the millisecond a wake-up
            // takes), nor more than a frame ahead of it.
            const double t = time.monotonicSeconds() - started;
            const int shown = LivePulse::stepAt(t - 0.002);
            const int ahead = LivePulse::stepAt(t + kLiveFrameMs / 1000.0);
            const int drawn = pulse->drawnStep();
            // The product is positive only when the drawn step lies strictly between the other
            // two, whichever is larger, so one test covers both the swell and the fade.
            ASSERT_TRUE(drawn == shown || drawn == ahead || (drawn - shown) * (ahead - drawn) > 0)
                << t << ": " << drawn << " between " << shown << " and " << ahead;
        }
    };
    ticker.start();
    const int drawnBefore = pulse->framesDrawn();
    const int wokenBefore = pulse->framesWokenFor();
    runFor(2200ms);
    EXPECT_GE(pulse->framesDrawn() - drawnBefore, LivePulse::kSteps);
    // The dot moved on through its steps without a single wake-up of its own; the live clock's
    // frames carried them all.
    EXPECT_EQ(pulse->framesWokenFor(), wokenBefore);
    // At about 30 frames a second, 2.2 s gives some 66 frames; 60 leaves a little slack but still
    // proves that the clock kept running.
    EXPECT_GE(frames.size(), 60u);

    ticker.stop();
    runFor(1100ms);
    // With the clock at rest, half a cycle of 1.1 s crosses about kSteps steps, and at least half
    // of them must show as the dot's own wake-ups.
    EXPECT_GE(pulse->framesWokenFor() - wokenBefore, LivePulse::kSteps / 2);
    // Detaches the window before the environment, a local, goes out of scope.
    setEnvironment(window, nullptr);
}

// ---- Screenshots -----------------------------------------------------------------------------

void saveBoth(QWidget& widget, QSize size, const QString& name) {
    // The file name holds state, theme and width, as in detail-energy-grade-a-dark-1100, so no
    // picture overwrites another. An empty result from saving counts as a failure.
    for (bool dark : {false, true}) {
        const QImage image = test::renderWidget(widget, size, dark);
        EXPECT_FALSE(test::saveScreenshot(image, QStringLiteral("detail-%1-%2-%3")
                                                     .arg(name, dark ? "dark" : "light")
                                                     .arg(size.width()))
                         .isEmpty());
    }
}

TEST(DetailScreenshots, EnergyScreen) {
    struct State {
        QString name;
        std::function<void(test::DetailRig&)> set;
    };
    // Needs at least one process, because the first entry is renamed. Its tags and ampersand would
    // show in the picture if the name were read as markup, and its length shows how the row copes
    // with too long a name. Entries past the sixth would reuse the smallest share.
    auto processes = [](test::DetailRig& r, int n) {
        auto list = test::DetailRig::someProcesses(n);
        const double shares[] = {0.42, 0.18, 0.06, 0.015, 0.004, 0.002};
        for (size_t i = 0; i < list.size(); ++i)
            list[i].cpuPercent = shares[std::min(i, std::size(shares) - 1)];
        list[0].name = QStringLiteral("<b>cc1plus</b> & a very long process name that runs on");
        r.samplers.processes = list;
    };
    auto grade = [&](double busy, engine::ThermalLevel thermal) {
        // The returned function is stored and run after this call has ended, so it captures
        // copies; references to the two parameters would dangle by then.
        return [=](test::DetailRig& r) {
            r.samplers.cpu = test::StaticSamplers::busyCPU(busy);
            r.samplers.cpu.thermalState = thermal;
            r.samplers.battery = batteryOf(BatteryState::full, 1);
            processes(r, 6);
        };
    };
    const std::vector<State> states{
        {"no-battery",
         [&](test::DetailRig& r) {
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.22);
             r.samplers.battery = batteryOf(BatteryState::notInstalled, 0);
             processes(r, 6);
         }},
        {"on-battery-measured",
         [&](test::DetailRig& r) {
             r.samplers.battery = batteryOf(BatteryState::discharging, 0.64, 11.37);
             processes(r, 4);
         }},
        {"charging-adapter",
         [&](test::DetailRig& r) {
             r.samplers.battery = batteryOf(BatteryState::charging, 0.4, 20, 65.8);
             processes(r, 6);
         }},
        {"charging-no-adapter",
         [&](test::DetailRig& r) {
             r.samplers.battery = batteryOf(BatteryState::charging, 0.4);
             processes(r, 6);
         }},
        {"grade-a", grade(0.1, engine::ThermalLevel::nominal)},
        {"grade-b", grade(0.45, engine::ThermalLevel::nominal)},
        {"grade-c", grade(0.62, engine::ThermalLevel::nominal)},
        {"grade-d", grade(0.8, engine::ThermalLevel::fair)},
        {"grade-f-three-tips",
         [&](test::DetailRig& r) {
             r.samplers.cpu = test::StaticSamplers::busyCPU(0.96);
             r.samplers.cpu.thermalState = engine::ThermalLevel::critical;
             r.samplers.battery = batteryOf(BatteryState::discharging, 0.12);
             processes(r, 6);
         }},
        {"ports-mixed",
         [&](test::DetailRig& r) {
             r.samplers.ports.devices = {device("USB3.0 Hub", 0, "Genesys Logic"),
                                         device("Razer DeathAdder Essential", 100, "Razer"),
                                         device("External SSD", 896, "Samsung"),
                                         device("Pixel 8", 0, "Google"),
                                         device("Keyboard", 98, "Keyboard"),
                                         device("Camera", 500, "Logi", true)};
             r.samplers.ports.portCapacityWatts = 15;
             processes(r, 6);
         }},
        {"ports-none-external",
         [&](test::DetailRig& r) {
             r.samplers.ports.devices = {device("Camera", 500, "Logi", true)};
             processes(r, 6);
         }},
        {"no-processes", [](test::DetailRig&) {}},
    };
    for (const State& state : states) {
        for (int width : {1100, 680}) {
            test::DetailRig rig;
            // The state is set before the rig starts, so its first samples already belong to the
            // picture. The later seconds give the process list, sampled while the view is shown,
            // time to arrive.
            state.set(rig);
            auto view = std::make_unique<EnergyDetailView>(rig.services(), rig.defaults);
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->resize(width, 1300);
            view->show();
            rig.start();
            for (int i = 0; i < 3; ++i)
                rig.advance(1s);
            saveBoth(*view, QSize(width, 1300), "energy-" + state.name);
        }
    }
    // Ports before the first scan.
    test::DetailRig rig;
    // This rig is never started, so no scan has taken place and the port card is pictured in its
    // reading state.
    auto view = std::make_unique<EnergyDetailView>(rig.services(), rig.defaults);
    saveBoth(*view, QSize(680, 1300), "energy-ports-not-sampled");
}

}  // namespace
