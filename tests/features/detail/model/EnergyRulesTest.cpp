/*
 * Checks the rules that turn a wattage, a battery record, a thermal level and stored settings into
 * the words, colours and bar fractions of the energy screen. A wattage first passes through
 * effectiveWatts, and its result feeds the key figures; the grade is likewise read from the impact
 * score, so those tests run the two steps in order. Tables of cases sit on both sides of each
 * threshold, and NaN goes in wherever a reading may fail. The tests share just constants and small
 * builders, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/detail/model/EnergyRules.h"
#include "platform/UserDefaults.h"

using namespace velnor;
using namespace velnor::ui::detail;
using engine::BatteryState;
using engine::ThermalLevel;

namespace {

// Stands for a reading that failed. A comparison such as NaN > 0.3 is false, so a chain of
// thresholds falls through to its last branch, and the cases below fix which answer that must be.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const ColorPair kEnergy(0x1C82E2, 0x3D9BFF);
const ColorPair kBattery(0x5BC79A, 0x5FD0A2);

// kEnergy fills two of the three places, so only the middle colour can be told apart from it in
// the expectations.
DetailColors colors() {
    return {kEnergy, ColorPair(0x3D9BFF, 0x6FB4FF), kEnergy};
}

// The default level of 0.5 lies well above the low-battery tip, and the adapter is absent unless
// given, so each case spells out only what it is about.
engine::BatteryStats battery(BatteryState state, double level = 0.5,
                             std::optional<double> adapter = std::nullopt) {
    engine::BatteryStats b;
    b.state = state;
    b.level = level;
    b.adapterWatts = adapter;
    return b;
}

TEST(EnergyRules, DefaultsAtTwentyWattsGiveTheFourKeyFigures) {
    const EnergySettings defaults;
    const double w = effectiveWatts(20, defaults);
    EXPECT_DOUBLE_EQ(dailyEnergyKWh(w, defaults), 0.16);

    const KPI now = nowKPI(w, false, kEnergy);
    EXPECT_EQ(now, (KPI{"bolt.fill", "Now", "20.0 W", "estimated draw", kEnergy}));
    // 0.16 kWh at 0.12 is 0.0192, written with three decimals because two would leave just 0.02.
    EXPECT_EQ(dailyCostKPI(w, defaults),
              (KPI{"sun.max.fill", "Daily Cost", "$0.019", "0.16 kWh / 8h", systemGreen()}));
    // 30 days give 4.8 kWh and 0.576, which rounds up to 0.58 with two decimals.
    EXPECT_EQ(monthlyCostKPI(w, defaults),
              (KPI{"calendar", "Monthly Cost", "$0.58", "4.8 kWh / 30d", systemGreen()}));
    // 365 days give 58.4 kWh, shown without decimals, and 7.008, shown as 7.01. The cost comes
    // from the unrounded energy: 58 kWh would give 6.96.
    EXPECT_EQ(annualCostKPI(w, defaults), (KPI{"calendar.badge.clock", "Annual Cost", "$7.01",
                                               "58 kWh / 365d", systemGreen()}));
}

// The override is applied before the key figure is built, so nowKPI gets a finished wattage and
// learns from a separate flag whether the draw was measured.
TEST(EnergyRules, OverrideWinsOverEvenAMeasuredFigureWhileTheSubtitleFollowsTheHub) {
    struct Case {
        double estimate;
        double override;
        double watts;
    };
    // An override of 0 or below means that none is set and the estimate stands. A positive one
    // replaces the estimate even when that is NaN, so a failed reading doesn't spoil a figure the
    // user typed in.
    for (const Case c :
         {Case{12.5, 0, 12.5}, Case{12.5, -4, 12.5}, Case{12.5, 30, 30}, Case{kNaN, 30, 30}}) {
        // The braces fill the settings in the order rate, hours, override; only the override
        // matters to this result.
        EXPECT_DOUBLE_EQ(effectiveWatts(c.estimate, {0.12, 8, c.override}), c.watts)
            << c.estimate << " " << c.override;
    }
    // On battery with a measured draw and an override of 30: 30 W, still "measured draw".
    const double w = effectiveWatts(9.3, {0.12, 8, 30});
    EXPECT_EQ(nowKPI(w, true, kEnergy).value, "30.0 W");
    // The subtitle comes from the flag alone: the 30 W shown here were set by hand, not measured.
    EXPECT_EQ(nowKPI(w, true, kEnergy).subtitle, "measured draw");
    // A figure that is not a number never reads "nan".
    EXPECT_EQ(nowKPI(kNaN, false, kEnergy).value, "\u2014 W");
    // The dash takes the place of the number only, and the currency sign stays, just as the unit
    // stayed above.
    EXPECT_EQ(dailyCostKPI(kNaN, {}).value, "$\u2014");
}

TEST(EnergyRules, PowerValueAndCaptionFollowTheBattery) {
    // Without a battery the figure is rounded to whole watts and marked with a tilde; with any
    // other state tried here it keeps one decimal.
    EXPECT_EQ(powerValueText(22.4, BatteryState::notInstalled), "~22");
    EXPECT_EQ(powerValueText(22.4, BatteryState::discharging), "22.4");
    EXPECT_EQ(powerValueText(22.4, BatteryState::unknown), "22.4");
    // A figure that isn't finite loses the tilde as well, so the result is a bare dash rather than
    // "~" and a dash.
    EXPECT_EQ(powerValueText(kNaN, BatteryState::notInstalled), "\u2014");
    EXPECT_EQ(powerValueText(std::numeric_limits<double>::infinity(), BatteryState::full),
              "\u2014");

    struct Case {
        engine::BatteryStats battery;
        const char* caption;
    };
    // The adapter is named only while charging: a full battery with the same 96 W adapter gets the
    // plain caption. Its watts are cut, not rounded, so 60.9 reads 60, and a NaN adapter counts as
    // no adapter.
    const Case cases[] = {
        {battery(BatteryState::charging, 0.5, 96), "Estimated on AC (adapter 96 W)"},
        {battery(BatteryState::charging, 0.5, 60.9), "Estimated on AC (adapter 60 W)"},
        {battery(BatteryState::charging), "Estimated system draw on AC"},
        {battery(BatteryState::charging, 0.5, kNaN), "Estimated system draw on AC"},
        {battery(BatteryState::discharging), "System draw from battery"},
        {battery(BatteryState::full, 1, 96), "Estimated system draw on AC"},
        {battery(BatteryState::unknown), "Estimated system draw"},
        {battery(BatteryState::notInstalled), "CPU-based estimate \u2014 no battery"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(powerSourceCaption(c.battery), c.caption);
}

// A tier starts at its edge: 0.3999 busy still scores 0, while 0.4 scores 0.1. The grades work the
// same way on the score, so 0.1 is already a B.
TEST(EnergyRules, ScoreTiersIncludeTheirLowerEdgeAndGradesAreBelowTheirCutOff) {
    struct Case {
        double busy;
        ThermalLevel thermal;
        double score;
        const char* letter;
        const char* rating;
    };
    // Heat can raise the score by itself: at 0.2 busy a fair level gives 0.15, and an idle
    // processor at critical reaches 0.7, as much as 0.9 busy does at nominal. A NaN load scores as
    // an idle one.
    const Case cases[] = {
        {0, ThermalLevel::nominal, 0, "A", "Excellent"},
        {0.3999, ThermalLevel::nominal, 0, "A", "Excellent"},
        {0.4, ThermalLevel::nominal, 0.1, "B", "Good"},
        {0.5999, ThermalLevel::nominal, 0.1, "B", "Good"},
        {0.2, ThermalLevel::fair, 0.15, "B", "Good"},
        {0.6, ThermalLevel::nominal, 0.25, "C", "Moderate"},
        {0.5, ThermalLevel::serious, 0.4, "C", "Moderate"},
        {0.75, ThermalLevel::fair, 0.45, "D", "High Impact"},
        {0.8999, ThermalLevel::nominal, 0.45, "D", "High Impact"},
        {0.9, ThermalLevel::nominal, 0.7, "F", "Critical"},
        {0.95, ThermalLevel::nominal, 0.7, "F", "Critical"},
        {0, ThermalLevel::critical, 0.7, "F", "Critical"},
        {kNaN, ThermalLevel::nominal, 0, "A", "Excellent"},
    };
    for (const Case& c : cases) {
        // The grade is taken from the computed score, not from the expected one. Scores such as
        // 0.1, 0.25 and 0.45 lie right on a cut-off, so a result a hair too low would show up as
        // the wrong letter.
        const double s = efficiencyImpactScore(c.busy, c.thermal);
        EXPECT_DOUBLE_EQ(s, c.score) << c.busy;
        const EfficiencyGrade g = efficiencyGrade(s, kBattery);
        EXPECT_EQ(g.letter, c.letter) << c.busy;
        EXPECT_EQ(g.rating, c.rating) << c.busy;
    }
    // The bands' own edges, and colours: B is the battery colour at 0.8, C, D and F are fixed.
    EXPECT_EQ(efficiencyGrade(0.0999, kBattery).color, kBattery);
    EXPECT_EQ(efficiencyGrade(0.1, kBattery).color, kBattery.withAlpha(0.8));
    // C, D and F use the same value for both halves of the pair, and the battery colour passed in
    // has no effect on them.
    EXPECT_EQ(efficiencyGrade(0.25, kBattery).color, ColorPair(0xE0A55A, 0xE0A55A));
    EXPECT_EQ(efficiencyGrade(0.45, kBattery).color, ColorPair(0xE07898, 0xE07898));
    // No score in the table falls between 0.45 and 0.7, so the edge between D and F at 0.65 has to
    // be tried with direct calls.
    EXPECT_EQ(efficiencyGrade(0.6499, kBattery).letter, "D");
    EXPECT_EQ(efficiencyGrade(0.65, kBattery).color, ColorPair(0xD05058, 0xD05058));
    EXPECT_EQ(efficiencyGrade(0.7, kBattery).sentence,
              "Critical energy impact. Device is under heavy load and thermal pressure.");
    EXPECT_EQ(efficiencyGrade(0, kBattery).sentence,
              "Your device is running efficiently with minimal energy draw.");
}

// Each tip has its own condition, and the cut to three comes after the ordering, so what is
// dropped is always the end of the list.
TEST(EnergyRules, TipsInOrderCutToThree) {
    const QString quit = "Quit background apps consuming CPU";
    const QString check = "Check for busy processes in the Processes section";
    const QString power = "Connect to power soon \u2014 battery below 20%";
    const QString cool = "Allow device to cool \u2014 thermal throttling active";
    const QString bright = "Reduce display brightness to lower power draw";
    struct Case {
        double busy;
        engine::BatteryStats battery;
        ThermalLevel thermal;
        double watts;
        QStringList tips;
    };
    // The limits are strict. A load of 0.3 gives no tip and 0.31 gives one; 50 W gives none and
    // 50.01 W does; a level of 0.2 is not low and 0.15 is. In the second row 60 W would earn the
    // display tip, but three earlier ones already fill the list. A charging battery never gets the
    // power tip here, while one in an unknown state does.
    const Case cases[] = {
        {0.1, battery(BatteryState::full, 1), ThermalLevel::nominal, 20, {}},
        {0.8,
         battery(BatteryState::discharging, 0.1),
         ThermalLevel::serious,
         60,
         {quit, check, power}},
        {0.5, battery(BatteryState::full, 1), ThermalLevel::nominal, 50, {check}},
        {0.3, battery(BatteryState::full, 1), ThermalLevel::nominal, 50.01, {bright}},
        {0.31, battery(BatteryState::full, 1), ThermalLevel::critical, 20, {check, cool}},
        // No battery reads level 0: never the low-battery tip.
        {0.1, battery(BatteryState::notInstalled, 0), ThermalLevel::nominal, 20, {}},
        {0.1, battery(BatteryState::discharging, 0.15), ThermalLevel::nominal, 20, {power}},
        {0.1, battery(BatteryState::unknown, 0.15), ThermalLevel::nominal, 20, {power}},
        {0.1, battery(BatteryState::charging, 0.15), ThermalLevel::nominal, 20, {}},
        {0.1, battery(BatteryState::discharging, 0.2), ThermalLevel::nominal, 20, {}},
        {0.1, battery(BatteryState::discharging, 0.5), ThermalLevel::fair, 20, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(energyTips(c.busy, c.battery, c.thermal, c.watts), c.tips)
            << c.busy << " " << c.watts;
}

// The word and the colour of a process must change at the same shares, so both are checked from
// one table.
TEST(EnergyRules, ProcessLevelsColoursAndBars) {
    struct Case {
        double share;
        const char* level;
        ColorPair color;
    };
    const DetailColors c = colors();
    // A share equal to a limit belongs to the lower level: 0.3 is Medium, 0.1 is Low and 0.02 is
    // Minimal. NaN ends up in the lowest level with its calm colour.
    const Case cases[] = {
        {0.31, "High", red()},   {0.3, "Medium", amber()},   {0.1001, "Medium", amber()},
        {0.1, "Low", c.load},    {0.0201, "Low", c.load},    {0.02, "Minimal", kEnergy},
        {0, "Minimal", kEnergy}, {kNaN, "Minimal", kEnergy},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(impactWord(k.share), k.level) << k.share;
        EXPECT_EQ(impactColor(k.share, c, kEnergy), k.color) << k.share;
    }
    // A bar is the share divided by the busiest share, so the busiest process fills its track and
    // 0.1 of 0.4 fills a quarter.
    EXPECT_DOUBLE_EQ(processEnergyBarFraction(0.4, 0.4), 1);
    EXPECT_DOUBLE_EQ(processEnergyBarFraction(0.1, 0.4), 0.25);
    // A busiest load of 0.001 or less divides by 0.001.
    EXPECT_DOUBLE_EQ(processEnergyBarFraction(0.0005, 0.0005), 0.5);
    // The lower bound on the divisor is what turns 0 / 0 into an empty bar instead of NaN.
    EXPECT_DOUBLE_EQ(processEnergyBarFraction(0, 0), 0);
    EXPECT_DOUBLE_EQ(processEnergyBarFraction(kNaN, 0.2), 0);

    std::vector<engine::ProcessRecord> list;
    for (int i = 0; i < 8; ++i) {
        engine::ProcessRecord p;
        p.pid = 10 + i;
        p.name = QStringLiteral("p%1").arg(i);
        // The loads fall as 0.4, 0.2, 0.133, 0.1 and so on. They are fractions despite the field's
        // name: 0.4 is above 0.3 and so reads High, and 0.2 reads Medium with half a bar.
        p.cpuPercent = 0.4 / (i + 1);
        list.push_back(p);
    }
    auto rows = processEnergyRows(list, c, kEnergy);
    // ASSERT stops the test here if the count is wrong, because the lines below index into the
    // rows.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (ProcessEnergyRow{10, "p0", "High", 1, red()}));
    EXPECT_EQ(rows[1].level, "Medium");
    EXPECT_DOUBLE_EQ(rows[1].barFraction, 0.5);
    EXPECT_EQ(rows[4].pid, 14);
    // The two iterators build a list of the first three processes: a list shorter than five gives
    // as many rows as it has.
    EXPECT_EQ(processEnergyRows({list.begin(), list.begin() + 3}, c, kEnergy).size(), 3u);
    EXPECT_TRUE(processEnergyRows({}, c, kEnergy).empty());
    // Every process at 0: all bars empty.
    for (auto& p : list)
        p.cpuPercent = 0;
    // This fails on NaN too, since NaN is equal to nothing, so it also proves that no division by
    // zero took place.
    for (const auto& r : processEnergyRows(list, c, kEnergy))
        EXPECT_EQ(r.barFraction, 0);
}

// The voltage is fixed at 5, so watts are milliamps times 0.005: 900 mA is 4.5 W. The id is made
// from the name, so devices in one list need different names.
engine::PortPowerInfo device(const QString& name, int64_t milliamps,
                             std::optional<QString> vendor = std::nullopt, bool builtIn = false) {
    engine::PortPowerInfo d;
    d.id = QStringLiteral("id-") + name;
    d.name = name;
    d.vendor = std::move(vendor);
    d.allocatedMilliamps = milliamps;
    d.voltage = 5;
    d.isBuiltIn = builtIn;
    return d;
}

// Built-in devices must be removed before the scale is taken. The camera's 10 W would otherwise
// shrink the dock's full bar to 0.45.
TEST(EnergyRules, PortRowsScaleToTheLargestExternalDevice) {
    engine::PortPowerStats ports;
    ports.hasSampled = true;
    ports.devices = {device("Dock", 900, "Acme"), device("Keyboard", 100, "Keyboard"),
                     device("Phone", 0, ""), device("Camera", 2000, std::nullopt, true)};
    const auto rows = portPowerRows(ports);
    ASSERT_EQ(rows.size(), 3u);  // the built-in camera is left out
    EXPECT_EQ(rows[0], (PortPowerRow{"id-Dock", "Dock", QString("Acme"), true, 1, "4.50 W"}));
    EXPECT_EQ(rows[1].vendor, std::nullopt);  // the same as the name
    // 100 mA at 5 V is 0.5 W, measured against the dock's 4.5 W.
    EXPECT_DOUBLE_EQ(rows[1].barFraction, 0.5 / 4.5);
    EXPECT_EQ(rows[1].valueText, "0.50 W");
    // An allocation of 0 shows a phrase instead of a wattage, clears the flag and leaves the bar
    // empty. An empty vendor text is treated like a missing one.
    EXPECT_EQ(rows[2],
              (PortPowerRow{"id-Phone", "Phone", std::nullopt, false, 0, "PD-negotiated"}));

    // The scale never drops below 0.1 W here, so an empty list doesn't give a divisor of 0, and a
    // lone 0.05 W mouse fills half its bar rather than all of it.
    EXPECT_DOUBLE_EQ(portBarScale({}), 0.1);
    EXPECT_DOUBLE_EQ(portBarScale({device("Mouse", 10)}), 0.1);  // 0.05 W
    EXPECT_DOUBLE_EQ(portPowerRows({{device("Mouse", 10)}, std::nullopt, true})[0].barFraction,
                     0.5);

    // Without a known capacity there is no line at all, which differs from an empty text.
    EXPECT_EQ(portBudgetText(ports), std::nullopt);
    ports.portCapacityWatts = 15.4;
    EXPECT_EQ(portBudgetText(ports), QString("Port supplies up to 15 W"));
}

TEST(EnergyRules, SettingsReadWithDefaultsAndStepWithinTheirRanges) {
    // An empty store held in memory: the first read finds no keys, so it yields the defaults, and
    // the real settings of the user are not touched.
    platform::MemoryUserDefaults defaults;
    EXPECT_EQ(EnergySettings::read(defaults), (EnergySettings{0.12, 8, 0}));
    // Qt converts the text "nan" to a number without an error, so a check for a failed conversion
    // isn't enough. Each key falls back alone: the override of 45 stored beside two bad values is
    // still read.
    defaults.setValue(kRateKey, QStringLiteral("nan"));
    defaults.setValue(kDailyHoursKey, QStringLiteral("lots"));
    defaults.setValue(kWattOverrideKey, 45.0);
    EXPECT_EQ(EnergySettings::read(defaults), (EnergySettings{0.12, 8, 45}));
    defaults.setValue(kRateKey, 2.5);  // outside the stepper's range, used as stored
    EXPECT_DOUBLE_EQ(EnergySettings::read(defaults).kwhRate, 2.5);
    EXPECT_TRUE(isEnergySettingKey(kRateKey));
    EXPECT_FALSE(isEnergySettingKey(QStringLiteral("appTheme")));

    struct Step {
        StepperRange range;
        double from;
        bool up;
        double to;
    };
    // The start value is brought into the range before the step and the result after it. 2.5
    // becomes 1 and one step down gives 0.99; -3 becomes 0 and one step up gives 5; 497 plus 5 is
    // cut to 500. NaN starts from the minimum, so a step up gives 0.02.
    const Step steps[] = {
        {rateStepper(), 0.12, true, 0.13},  {rateStepper(), 0.12, false, 0.11},
        {rateStepper(), 0.01, false, 0.01}, {rateStepper(), 0.02, false, 0.01},
        {rateStepper(), 1, true, 1},        {rateStepper(), 0.99, true, 1},
        {rateStepper(), 2.5, true, 1},      {rateStepper(), 2.5, false, 0.99},
        {rateStepper(), kNaN, true, 0.02},  {hoursStepper(), 8, true, 9},
        {hoursStepper(), 1, false, 1},      {hoursStepper(), 24, true, 24},
        {hoursStepper(), 23, true, 24},     {hoursStepper(), 2, false, 1},
        {wattageStepper(), 0, true, 5},     {wattageStepper(), 5, false, 0},
        {wattageStepper(), 0, false, 0},    {wattageStepper(), -3, true, 5},
        {wattageStepper(), 500, true, 500}, {wattageStepper(), 497, true, 500},
    };
    for (const Step& s : steps) {
        const double v = steppedValue(s.from, s.range, s.up);
        // Exactly the decimal shown, never 0.13000000000000001.
        EXPECT_EQ(v, s.to) << s.range.key.toStdString() << " " << s.from << (s.up ? " +" : " -");
    }
    // Ten presses up from the default rate land on exactly 0.22.
    double rate = 0.12;
    // Each result is the next start value, so any rounding error left in a step would add up over
    // the ten presses.
    for (int i = 0; i < 10; ++i)
        rate = steppedValue(rate, rateStepper(), true);
    EXPECT_EQ(rate, 0.22);

    EXPECT_EQ(rateStepperTitle(0.12), "$0.120");
    EXPECT_EQ(hoursStepperTitle(8), "8 h");
    // An override of 0 or below shows the automatic estimate in whole watts, and a positive one
    // shows itself and ignores the estimate.
    EXPECT_EQ(wattageStepperTitle(0, 17.6), "Auto (~18 W)");
    EXPECT_EQ(wattageStepperTitle(-5, 17.4), "Auto (~17 W)");
    EXPECT_EQ(wattageStepperTitle(5, 17.4), "5 W");
    EXPECT_EQ(wattageStepperTitle(0, kNaN), "Auto (~\u2014 W)");
}

}  // namespace
