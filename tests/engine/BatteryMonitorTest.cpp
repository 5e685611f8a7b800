/*
 * Checks how power supply readings turn into a battery record, from two sides. One test reads
 * captured device trees through the real file path; the others feed hand-built supplies through a
 * fake source, so a single figure can be changed at a time. Both compare the sampled record with
 * an expected one through the same field-by-field helper. Absent figures are part of the contract:
 * a reading that can't be used must come out as no value, not as zero.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/BatteryMonitor.h"
#include "support/FakePowerSources.h"
#include "support/Fixtures.h"

using namespace velnor::engine;
using velnor::platform::PowerSupply;
using velnor::test::FakePowerSupplySource;
using velnor::test::fixture;

namespace {

// Compares two optional figures. Presence must match first, so a missing figure never passes for a
// zero one, and two missing figures count as equal.
void expectNear(const std::optional<double>& actual, const std::optional<double>& expected,
                const char* what) {
    // ASSERT leaves this helper at once when presence differs, which keeps the dereference of
    // actual below valid. It does not stop the caller, so the remaining fields are still compared
    // and reported.
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-4) << what;
    }
}

// Takes the sampled record first and the expected one second. Ratios and watts are allowed a
// difference of 1e-4 because they come from divisions and products; minutes and cycle counts are
// whole numbers and must match exactly.
void expectStats(const BatteryStats& s, const BatteryStats& e) {
    EXPECT_NEAR(s.level, e.level, 1e-4);
    EXPECT_EQ(toRaw(s.state), toRaw(e.state));
    EXPECT_EQ(s.timeToEmptyMinutes, e.timeToEmptyMinutes);
    EXPECT_EQ(s.timeToFullMinutes, e.timeToFullMinutes);
    EXPECT_EQ(s.cycleCount, e.cycleCount);
    expectNear(s.healthPercent, e.healthPercent, "health");
    expectNear(s.powerDrawWatts, e.powerDrawWatts, "power");
    expectNear(s.adapterWatts, e.adapterWatts, "adapter");
}

// Shorthand for a missing figure in the tables below, where the position in the braces tells which
// figure is missing.
constexpr auto none = std::nullopt;

}  // namespace

// Captured power_supply trees of real machine kinds, read end to end.
TEST(BatteryMonitor, ReadsCapturedMachines) {
    struct Case {
        const char* machine;
        // The rows fill this by position: level, state, minutes to empty, minutes to full, cycle
        // count, health, power draw, adapter watts. Two neighbours of the same type can be swapped
        // without a compile error, so keep the order when adding a row.
        BatteryStats expected;
    };
    const Case cases[] = {
        // energy_* and power_now, charging from a 65 W USB-C charger; the mouse's battery is
        // left out. (50.13 − 38.41) Wh / 21.28 W = 33.04 min.
        {"laptop",
         {38.41 / 50.13, BatteryState::charging, none, 33, 312, 50.13 / 57.0, 21.28, 65.0}},
        // charge_* with current_now × voltage_now; 2.851 Ah / 1.21 A = 141.4 min; cycle
        // count 0 is no figure.
        {"laptop-charge",
         {2851.0 / 4134.0, BatteryState::discharging, 141, none, none, 4134.0 / 4400.0,
          1.21 * 11.781, none}},
        // Two batteries: the first by name counts. "Unknown" on AC power is charging; a draw of
        // 0 is no figure; the ACPI adapter gives no wattage.
        {"laptop-dual", {23.1 / 23.48, BatteryState::charging, none, none, 41, 1.0, none, none}},
        // Held at a charge limit: a few milliwatts, no estimate of hundreds of hours.
        {"laptop-limit", {0.8, BatteryState::charging, none, none, 97, 1.0, 0.004, 60.0}},
        // Only a wireless mouse's battery; no power_supply folder at all.
        {"desktop", BatteryMonitor::notInstalled()},
        {"vm", BatteryMonitor::notInstalled()},
        {"does-not-exist", BatteryMonitor::notInstalled()},
        // Negative, malformed, overflowing and unit-less figures: all of them missing.
        {"bad/power", {0.0, BatteryState::discharging, none, none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // A new monitor per machine, so no row can depend on what an earlier one read.
        BatteryMonitor monitor(fixture(c.machine));
        // Whether there is a battery is known at once, as the sample will say.
        EXPECT_EQ(monitor.isInstalled(), c.expected.state != BatteryState::notInstalled);
        expectStats(monitor.sample(), c.expected);
    }
}

TEST(BatteryMonitor, NotInstalledRecordHasNoFigures) {
    const BatteryStats s = BatteryMonitor::notInstalled();
    // Uses the record's own equality, not the tolerant helper: level must be exactly 0 and the six
    // optional figures absent.
    EXPECT_EQ(s, (BatteryStats{0, BatteryState::notInstalled, none, none, none, none, none, none}));
}

// The rules from supply figures to the record, one change from a discharging battery each.
TEST(BatteryMonitor, DerivesFiguresFromSupplies) {
    struct Case {
        const char* name;
        // Edits the two supplies in place before the monitor sees them. A row that leaves both
        // alone expects the base record.
        std::function<void(PowerSupply& battery, PowerSupply& adapter)> change;
        BatteryStats expected;
    };
    // 40 of 50 Wh (design 60), drawing 10 W on battery: 240 minutes left.
    const BatteryStats base{0.8, BatteryState::discharging, 240, none, none, 50.0 / 60.0, 10.0,
                            none};
    // Copies the base record and edits the copy, so a row states just the figures its change
    // affects and base stays intact for the next row.
    auto with = [&](std::function<void(BatteryStats&)> edit) {
        BatteryStats s = base;
        edit(s);
        return s;
    };
    const Case cases[] = {
        {"on battery", [](auto&, auto&) {}, base},
        {"full wins over everything", [](auto& b, auto& a) { b.status = "Full", a.online = 1; },
         with([](auto& s) { s.state = BatteryState::full, s.timeToEmptyMinutes = none; })},
        {"charging: time to full from the missing energy",
         [](auto& b, auto&) { b.status = "Charging"; }, with([](auto& s) {
             // 10 of 50 Wh are missing and 10 W flow in, so one hour: 60 minutes. The time to
             // empty has to go, since a charging battery has no such estimate.
             s.state = BatteryState::charging, s.timeToEmptyMinutes = none,
             s.timeToFullMinutes = 60;
         })},
        {"not charging on AC power counts as charging",
         [](auto& b, auto& a) { b.status = "Not charging", a.online = 1; }, with([](auto& s) {
             s.state = BatteryState::charging, s.timeToEmptyMinutes = none,
             s.timeToFullMinutes = 60;
         })},
        {"not charging without a supply online is discharging",
         [](auto& b, auto&) { b.status = "Not charging"; }, base},
        {"unknown status on USB power is charging",
         [](auto& b, auto& a) { b.status = "Unknown", a.type = "USB_PD", a.online = 1; },
         with([](auto& s) {
             // Same figures as for plain charging: the online supply decides the direction, and
             // the energy sums don't depend on the status text.
             s.state = BatteryState::charging, s.timeToEmptyMinutes = none,
             s.timeToFullMinutes = 60;
         })},
        {"missing status is discharging", [](auto& b, auto&) { b.status.clear(); }, base},
        {"charge pair when there is no energy pair",
         [](auto& b, auto&) {
             // The whole energy group is cleared so that the charge group is used; powerNow stays
             // at 10 W and still drives the estimate.
             b.energyNow = b.energyFull = b.energyFullDesign = none;
             // Level is 3 / 4 Ah = 0.75 and health is 4 / 5 Ah = 0.8. Both are plain ratios; the
             // voltage matters just for the time, where charge must become energy.
             b.chargeNow = 3000000, b.chargeFull = 4000000, b.chargeFullDesign = 5000000;
             b.voltageNow = 12000000;  // 36 Wh left at 10 W: 216 minutes
         },
         with([](auto& s) { s.level = 0.75, s.healthPercent = 0.8, s.timeToEmptyMinutes = 216; })},
        {"energy and charge are never mixed",
         [](auto& b, auto&) { b.energyFull = none, b.chargeFull = 50000000, b.capacity = 55; },
         with(
             [](auto& s) { s.level = 0.55, s.healthPercent = none, s.timeToEmptyMinutes = none; })},
        {"capacity percent as the last resort",
         [](auto& b, auto&) { b.energyNow = none, b.capacity = 63; },
         with([](auto& s) { s.level = 0.63, s.timeToEmptyMinutes = none; })},
        {"an empty full capacity is no ratio", [](auto& b, auto&) { b.energyFull = 0; },
         with([](auto& s) { s.level = 0, s.healthPercent = none, s.timeToEmptyMinutes = none; })},
        {"level above the full capacity is kept", [](auto& b, auto&) { b.energyNow = 51000000; },
         with([](auto& s) { s.level = 1.02, s.timeToEmptyMinutes = 306; })},
        {"signed power_now is a magnitude", [](auto& b, auto&) { b.powerNow = -20000000; },
         with([](auto& s) { s.powerDrawWatts = 20.0, s.timeToEmptyMinutes = 120; })},
        {"signed current times voltage",
         [](auto& b, auto&) {
             // 1.5 A × 12 V = 18 W, with the sign dropped. 40 Wh / 18 W = 133.3 minutes, expected
             // as 133.
             b.powerNow = none, b.currentNow = -1500000, b.voltageNow = 12000000;
         },
         with([](auto& s) { s.powerDrawWatts = 18.0, s.timeToEmptyMinutes = 133; })},
        {"zero power and zero current are no figure",
         [](auto& b, auto&) { b.powerNow = 0, b.currentNow = 0, b.voltageNow = 12000000; },
         with([](auto& s) { s.powerDrawWatts = none, s.timeToEmptyMinutes = none; })},
        {"an absurd power is no figure", [](auto& b, auto&) { b.powerNow = 5000000000000LL; },
         with([](auto& s) { s.powerDrawWatts = none, s.timeToEmptyMinutes = none; })},
        {"below half a watt there is no estimate",
         [](auto& b, auto&) { b.powerNow = 499999, b.energyNow = 1000000; }, with([](auto& s) {
             // 1 Wh at this draw would last about 120 minutes, yet no time is expected. The draw
             // itself is still reported: the limit applies to the estimate, not to the power
             // figure.
             s.level = 0.02, s.powerDrawWatts = 0.499999, s.timeToEmptyMinutes = none;
         })},
        {"half a watt is enough", [](auto& b, auto&) { b.powerNow = 500000, b.energyNow = 250000; },
         with([](auto& s) { s.level = 0.005, s.powerDrawWatts = 0.5, s.timeToEmptyMinutes = 30; })},
        {"less than a minute is no estimate",
         [](auto& b, auto&) { b.energyNow = 150000; },  // 0.9 minutes
         with([](auto& s) { s.level = 0.003, s.timeToEmptyMinutes = none; })},
        {"the driver's own estimate wins", [](auto& b, auto&) { b.timeToEmptyNow = 7500; },
         with([](auto& s) { s.timeToEmptyMinutes = 125; })},
        {"a driver estimate of 0 falls back to the energy",
         [](auto& b, auto&) { b.timeToEmptyNow = 0; }, base},
        {"estimates of weeks are garbage",
         [](auto& b, auto&) { b.timeToEmptyNow = 40LL * 24 * 3600; },
         with([](auto& s) { s.timeToEmptyMinutes = none; })},
        {"cycle count", [](auto& b, auto&) { b.cycleCount = 512; },
         with([](auto& s) { s.cycleCount = 512; })},
        {"cycle count 0 is no figure", [](auto& b, auto&) { b.cycleCount = 0; }, base},
        {"design capacity 0 gives no health", [](auto& b, auto&) { b.energyFullDesign = 0; },
         with([](auto& s) { s.healthPercent = none; })},
        {"health above design is kept", [](auto& b, auto&) { b.energyFullDesign = 40000000; },
         with([](auto& s) { s.healthPercent = 1.25; })},
        {"adapter wattage from an online supply's maxima",
         [](auto& b, auto& a) {
             b.status = "Charging", a.type = "USB", a.online = 1;
             // 20 V × 5 A = 100 W. The adapter's wattage is independent of the 10 W that the
             // battery reports.
             a.voltageMax = 20000000, a.currentMax = 5000000;
         },
         with([](auto& s) {
             s.state = BatteryState::charging, s.timeToEmptyMinutes = none;
             s.timeToFullMinutes = 60, s.adapterWatts = 100.0;
         })},
        {"an offline adapter gives no wattage",
         [](auto&, auto& a) { a.online = 0, a.voltageMax = 20000000, a.currentMax = 5000000; },
         base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the monitor, and built anew for each row along with both supplies, so no
        // change leaks into the next row.
        auto source = std::make_shared<FakePowerSupplySource>();
        PowerSupply battery;
        battery.name = "BAT0";
        battery.type = "Battery";
        battery.status = "Discharging";
        battery.present = 1;
        // Energies are in microwatt-hours and power in microwatts: 40000000 is 40 Wh. The base
        // record above is worked out from these figures, so change the two together.
        battery.energyNow = 40000000;
        battery.energyFull = 50000000;
        battery.energyFullDesign = 60000000;
        battery.powerNow = 10000000;
        PowerSupply adapter;
        adapter.name = "AC";
        adapter.type = "Mains";
        adapter.online = 0;
        // Must run before the supplies are put in the list, which holds copies; a later edit would
        // not reach the monitor.
        c.change(battery, adapter);
        // The adapter comes first, so the battery has to be found by its kind and not by its
        // position.
        source->list = {adapter, battery};
        BatteryMonitor monitor(QString(), source);
        expectStats(monitor.sample(), c.expected);
    }
}

// One monitor is kept through the whole test while the source's list grows, which also shows that
// it follows supplies that appear later.
TEST(BatteryMonitor, ChoosesTheMachinesOwnBattery) {
    auto source = std::make_shared<FakePowerSupplySource>();
    PowerSupply headset;  // sorts first, but is a peripheral's battery
    headset.name = "AAA-headset";
    headset.type = "Battery";
    headset.scope = "Device";
    headset.capacity = 10;
    PowerSupply emptyBay;  // a removable battery that is not there
    emptyBay.name = "BAT0";
    emptyBay.type = "Battery";
    // An explicit 0 rules this bay out even though it reports a capacity; were it counted, the
    // first sample below would show a battery.
    emptyBay.present = 0;
    emptyBay.capacity = 20;
    PowerSupply adapter;
    adapter.name = "AC";
    adapter.type = "Mains";
    adapter.online = 1;
    adapter.voltageMax = 19500000;
    adapter.currentMax = 4620000;
    source->list = {headset, adapter, emptyBay};

    BatteryMonitor monitor(QString(), source);
    // No battery of the machine: the adapter is not even looked at.
    EXPECT_EQ(monitor.sample(), BatteryMonitor::notInstalled());
    EXPECT_FALSE(monitor.isInstalled());

    PowerSupply second;
    second.name = "BAT1";
    second.type = "Battery";
    second.scope = "System";
    second.capacity = 30;
    // The monitor shares this source, so the added battery is seen without building a new monitor.
    source->list.push_back(second);
    EXPECT_TRUE(monitor.isInstalled());
    const BatteryStats s = monitor.sample();
    // The 30 comes from BAT1. The headset would give 0.1 and the empty bay 0.2, so the value shows
    // which battery was chosen.
    EXPECT_DOUBLE_EQ(s.level, 0.3);
    // No status was set on this battery; the online mains adapter makes it charging. The same gap
    // with the adapter offline counts as discharging in the table above.
    EXPECT_EQ(s.state, BatteryState::charging);
    ASSERT_TRUE(s.adapterWatts);
    // 19.5 V × 4.62 A = 90.09 W, now reported because the machine has a battery of its own.
    EXPECT_NEAR(*s.adapterWatts, 90.09, 1e-9);
}
