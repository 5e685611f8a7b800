/*
 * Checks how a set of system figures is graded into row severities, row tints, a header status,
 * four levels with a headline, and three rings. The table cases start from one calm baseline,
 * change a few figures through a small setter function, and pass the result with a theme to a
 * fresh judgement whose answers are compared with the table. Figures therefore do not leak from
 * case to case, while the theme is shared within a test. The last test takes the longer path: fake
 * samplers feed a live hub on a virtual clock, and the model judges what the hub holds at that
 * moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/SystemMonitor.h"
#include "features/tray/model/MenuBarModel.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace std::chrono_literals;
using velnor::engine::BatteryState;
using velnor::engine::MemoryPressure;
using velnor::engine::ThermalLevel;
using velnor::theme::ColorPair;
using velnor::theme::HealthInputs;
using velnor::theme::HealthLevel;
using velnor::theme::HealthStatus;
using velnor::ui::MenuBarFigures;
using velnor::ui::MenuBarItem;
using velnor::ui::MenuBarJudgement;

namespace {

// Comparisons such as NaN > x and NaN < x are both false, so a plain threshold check lets NaN pass
// as unremarkable. The cases using it pin that outcome: severity 0, a nominal level, or a ring
// value of 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Written out as literals instead of being read from the theme, so a change to the theme's status
// colours makes the tint and ring tests fail. Amber goes with severity 2 and watch, red with
// severity 3 and warn.
const ColorPair kGreen(0x5BC79A, 0x5FD0A2);
const ColorPair kAmber(0xF5B23C, 0xF7BE55);
const ColorPair kRed(0xFF566A, 0xFF6B7C);

// A calm laptop: every row at 0, every level nominal.
MenuBarFigures calm() {
    // The tables list only what differs from these figures, so changing a value here shifts
    // expectations far away: the rings, for instance, expect 0.2, 0.5 and 0.8 from this baseline.
    // Fields not set here keep the defaults of their types.
    MenuBarFigures f;
    HealthInputs& in = f.health;
    in.smoothedCPU = 0.2;
    in.memory.totalBytes = 1000;
    in.memory.appBytes = 300;
    in.memory.wiredBytes = 100;
    in.memory.compressedBytes = 100;  // 0.5 used
    // The total comes first and the used amount second, so this volume is half full.
    in.firstVolume = HealthInputs::Volume{1000, 500};
    in.battery.state = BatteryState::discharging;
    // Battery health is left unset, which is why the third ring shows this charge in the calm
    // case; once a health figure is present, the ring shows that instead.
    in.battery.level = 0.8;
    in.gpuUtilization = 0.2;
    in.networkConnected = true;
    // This is a separate figure from smoothedCPU. The cases move busy to change the cpu row and
    // the header, and smoothedCPU to change the load level and the first ring.
    f.busy = 0.2;
    f.watts = 8;
    return f;
}

// The whole amount goes into appBytes and the other two parts are cleared, so the used fraction is
// exactly ofThousand / 1000. Without the clearing, the baseline's 200 wired and compressed bytes
// would be added and 850 would count as 1.05. Pressure is left as it was.
void usedMemory(MenuBarFigures& f, uint64_t ofThousand) {
    f.health.memory.totalBytes = 1000;
    f.health.memory.appBytes = ofThousand;
    f.health.memory.wiredBytes = 0;
    f.health.memory.compressedBytes = 0;
}

// Replaces the whole volume, so the fill is ofThousand / 1000 whatever was there before: 960 gives
// 0.96.
void fill(MenuBarFigures& f, uint64_t ofThousand) {
    f.health.firstVolume = HealthInputs::Volume{1000, ofThousand};
}

using Set = std::function<void(MenuBarFigures&)>;

// Members are initialised in declaration order and destroyed in reverse. The theme is built from
// the other three, so it has to stay last.
struct ThemeRig {
    velnor::test::VirtualTime time;
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme{defaults, shared, time, time};
    // Begins from a new calm set on each call, so a setter needs to state only its differences and
    // cannot see what an earlier case did.
    MenuBarJudgement judge(const Set& set) {
        MenuBarFigures f = calm();
        set(f);
        return MenuBarJudgement(f, theme);
    }
};

// Gives failures a readable word in place of an enum number. Whatever is not warn or watch reads
// as nominal, so a further level would need its own branch to be told apart.
const char* levelName(HealthLevel l) {
    return l == HealthLevel::warn ? "warn" : l == HealthLevel::watch ? "watch" : "nominal";
}

}  // namespace

// Figures to the severity of one row, each threshold on both sides.
TEST(MenuBarJudgement, Severities) {
    using I = MenuBarItem;
    // The label is printed when a case fails, the setter is applied on top of the calm figures,
    // and the expected severity runs from 0 to 3.
    struct Case {
        const char* what;
        I::Value item;
        Set set;
        int expected;
    };
    // The factories below capture by value because the returned setter runs long after the
    // factory's parameters are gone; a capture by reference would dangle.
    const auto busy = [](double b) { return [b](MenuBarFigures& f) { f.busy = b; }; };
    // The default busy of 0.2 grades 0 by itself, so heat alone decides the row. With both raised
    // the higher one wins: serious heat gives 2, busy 0.96 gives 3, and together they give 3.
    const auto thermal = [](ThermalLevel t, double b = 0.2) {
        return [t, b](MenuBarFigures& f) {
            f.health.thermalState = t;
            f.busy = b;
        };
    };
    // Heat decides the gpu row only where the reading is missing or grades 0. Under critical heat,
    // 0.5 stays at its own severity 1, while no reading gives 3; under serious heat, 0.3 gives 2.
    const auto gpu = [](std::optional<double> u, ThermalLevel t = ThermalLevel::nominal) {
        return [u, t](MenuBarFigures& f) {
            f.health.gpuUtilization = u;
            f.health.thermalState = t;
        };
    };
    // The pressure cases use 100 of 1000, far below the first memory threshold, so their severity
    // comes from the pressure alone.
    const auto mem = [](uint64_t used, MemoryPressure p = MemoryPressure::normal) {
        return [used, p](MenuBarFigures& f) {
            usedMemory(f, used);
            f.health.memory.pressure = p;
        };
    };
    // The disk row has no severity 1 in these cases: a fill of 0.8 gives 0 and 0.81 goes straight
    // to 2.
    const auto disk = [](uint64_t used) { return [used](MenuBarFigures& f) { fill(f, used); }; };
    // Here lower is worse, and the row also jumps from 0 to 2: 0.2 gives 0, 0.19 gives 2 and 0.09
    // gives 3. Without an installed battery, a level of 0 is ignored.
    const auto level = [](double l, BatteryState s = BatteryState::discharging) {
        return [l, s](MenuBarFigures& f) {
            f.health.battery.level = l;
            f.health.battery.state = s;
        };
    };
    const auto watts = [](double w) { return [w](MenuBarFigures& f) { f.watts = w; }; };
    // A figure exactly on a threshold keeps the milder severity, so the comparisons must be
    // strict: busy 0.95 gives 2 and 0.96 gives 3, while battery 0.1 gives 2 and 0.09 gives 3.
    // Using an inclusive comparison would break the cases that sit on the limit.
    const Case cases[] = {
        {"wellness never rises", I::wellness,
         [](MenuBarFigures& f) {
             // These three figures would each put another row at 3, which shows that the wellness
             // row ignores them.
             f.busy = 1;
             f.health.thermalState = ThermalLevel::critical;
             f.health.networkConnected = false;
         },
         0},
        {"busy 0.96", I::cpu, busy(0.96), 3},
        {"busy 0.95", I::cpu, busy(0.95), 2},
        {"busy 0.76", I::cpu, busy(0.76), 2},
        {"busy 0.75", I::cpu, busy(0.75), 1},
        {"busy 0.51", I::cpu, busy(0.51), 1},
        {"busy 0.5", I::cpu, busy(0.5), 0},
        {"busy NaN", I::cpu, busy(kNaN), 0},
        {"critical heat, idle", I::cpu, thermal(ThermalLevel::critical), 3},
        {"serious heat, idle", I::cpu, thermal(ThermalLevel::serious), 2},
        {"serious heat, busy 0.96", I::cpu, thermal(ThermalLevel::serious, 0.96), 3},
        {"fair heat does not raise the cpu row", I::cpu, thermal(ThermalLevel::fair), 0},
        {"used 0.96", I::memory, mem(960), 3},
        {"used 0.95", I::memory, mem(950), 2},
        {"used 0.86", I::memory, mem(860), 2},
        {"used 0.85", I::memory, mem(850), 1},
        {"used 0.66", I::memory, mem(660), 1},
        {"used 0.65", I::memory, mem(650), 0},
        {"critical pressure", I::memory, mem(100, MemoryPressure::critical), 3},
        {"urgent pressure", I::memory, mem(100, MemoryPressure::urgent), 2},
        {"warning pressure", I::memory, mem(100, MemoryPressure::warning), 1},
        {"total 0, normal", I::memory, [](MenuBarFigures& f) { f.health.memory = {}; }, 0},
        {"total 0, urgent", I::memory,
         [](MenuBarFigures& f) {
             // The reset has to come first, since it would also clear the pressure. With a total
             // of 0 there is no used fraction to compute, yet the pressure still counts and gives
             // 2.
             f.health.memory = {};
             f.health.memory.pressure = MemoryPressure::urgent;
         },
         2},
        {"gpu 0.95, critical heat", I::gpu, gpu(0.95, ThermalLevel::critical), 3},
        {"gpu 0.91", I::gpu, gpu(0.91), 3},
        {"gpu 0.9", I::gpu, gpu(0.9), 2},
        {"gpu 0.71", I::gpu, gpu(0.71), 2},
        {"gpu 0.7", I::gpu, gpu(0.7), 1},
        {"gpu 0.41", I::gpu, gpu(0.41), 1},
        {"gpu 0.4", I::gpu, gpu(0.4), 0},
        {"gpu 0.3, serious heat", I::gpu, gpu(0.3, ThermalLevel::serious), 2},
        {"gpu 0.2, fair heat", I::gpu, gpu(0.2, ThermalLevel::fair), 1},
        {"gpu 0.5, critical heat", I::gpu, gpu(0.5, ThermalLevel::critical), 1},
        {"no gpu reading, critical heat", I::gpu, gpu(std::nullopt, ThermalLevel::critical), 3},
        {"fill 0.96", I::disk, disk(960), 3},
        {"fill 0.95", I::disk, disk(950), 2},
        {"fill 0.81", I::disk, disk(810), 2},
        {"fill 0.8", I::disk, disk(800), 0},
        {"no volume", I::disk, [](MenuBarFigures& f) { f.health.firstVolume.reset(); }, 0},
        {"zero total", I::disk,
         [](MenuBarFigures& f) {
             // A used amount over a total of 0 has no meaningful fraction; the row must stay at 0
             // and not treat the volume as overfull.
             f.health.firstVolume = HealthInputs::Volume{0, 10};
         },
         0},
        {"offline", I::network, [](MenuBarFigures& f) { f.health.networkConnected = false; }, 3},
        {"online", I::network, [](MenuBarFigures&) {}, 0},
        {"level 0.09", I::battery, level(0.09), 3},
        {"level 0.1", I::battery, level(0.1), 2},
        {"level 0.19", I::battery, level(0.19), 2},
        {"level 0.2", I::battery, level(0.2), 0},
        {"level NaN", I::battery, level(kNaN), 0},
        {"no battery", I::battery, level(0, BatteryState::notInstalled), 0},
        {"watts 40.1", I::energy, watts(40.1), 3},
        {"watts 40", I::energy, watts(40), 2},
        {"watts 20.1", I::energy, watts(20.1), 2},
        {"watts 20", I::energy, watts(20), 1},
        {"watts 10.5", I::energy, watts(10.5), 1},
        {"watts 10", I::energy, watts(10), 0},
        {"nominal heat", I::thermal, thermal(ThermalLevel::nominal), 0},
        {"fair heat", I::thermal, thermal(ThermalLevel::fair), 1},
        {"serious heat", I::thermal, thermal(ThermalLevel::serious), 2},
        {"critical heat", I::thermal, thermal(ThermalLevel::critical), 3},
    };
    ThemeRig rig;
    // The check does not stop at a failure, so one run reports all failing cases by label.
    for (const Case& c : cases)
        EXPECT_EQ(rig.judge(c.set).severity(c.item), c.expected) << c.what;
}

// Tints: the theme's four level colours; the battery row is green below severity 2.
TEST(MenuBarJudgement, RowTints) {
    ThemeRig rig;
    const auto& t = rig.theme;
    // Builds a new judgement per call, so calls made after a palette change are tinted from the
    // new palette.
    const auto cpuAt = [&](double busy) {
        return rig.judge([busy](MenuBarFigures& f) { f.busy = busy; }).rowTint(MenuBarItem::cpu);
    };
    // The four busy values land on severities 0, 1, 2 and 3 in turn. The first two tints come from
    // the palette, the last two are the fixed status colours.
    EXPECT_EQ(cpuAt(0.2), t.accent());
    EXPECT_EQ(cpuAt(0.6), t.activePalette().loadPair());
    EXPECT_EQ(cpuAt(0.8), kAmber);
    EXPECT_EQ(cpuAt(0.99), kRed);
    const auto batteryAt = [&](double level) {
        return rig.judge([level](MenuBarFigures& f) { f.health.battery.level = level; })
            .rowTint(MenuBarItem::battery);
    };
    EXPECT_EQ(batteryAt(0.8), kGreen);
    // A charge of exactly 0.2 is not yet low, so it grades 0 and stays green; 0.15 grades 2 and
    // 0.05 grades 3.
    EXPECT_EQ(batteryAt(0.2), kGreen);
    EXPECT_EQ(batteryAt(0.15), kAmber);
    EXPECT_EQ(batteryAt(0.05), kRed);
    // A custom palette's colours reach the rows.
    const auto custom =
        rig.theme.addCustomTheme(QStringLiteral("Mine"), velnor::theme::Color::fromHex(0x2266AA));
    // Done last because the rig's theme keeps this palette from here on. Only severities 0 and 1
    // are asked for, the two whose tints the palette supplies.
    rig.theme.selectPreset(custom);
    EXPECT_EQ(cpuAt(0.2), custom.accent());
    EXPECT_EQ(cpuAt(0.6), custom.loadPair());
}

// The header has rules of its own and is not the worst row. Being offline puts the network row at
// 3 but leaves the header healthy, and so does urgent pressure alone. Its limits differ too: used
// memory must exceed 0.9 and busy 0.85 to give watch, while critical heat or critical pressure
// gives issue.
TEST(MenuBarJudgement, HeaderStatus) {
    struct Case {
        const char* what;
        Set set;
        HealthStatus expected;
    };
    const Case cases[] = {
        {"calm", [](MenuBarFigures&) {}, HealthStatus::healthy},
        {"used 0.92, normal pressure", [](MenuBarFigures& f) { usedMemory(f, 920); },
         HealthStatus::watch},
        {"used 0.9", [](MenuBarFigures& f) { usedMemory(f, 900); }, HealthStatus::healthy},
        {"busy 0.86", [](MenuBarFigures& f) { f.busy = 0.86; }, HealthStatus::watch},
        {"busy 0.85", [](MenuBarFigures& f) { f.busy = 0.85; }, HealthStatus::healthy},
        {"serious heat", [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::serious; },
         HealthStatus::watch},
        {"fair heat", [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::fair; },
         HealthStatus::healthy},
        {"critical heat", [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::critical; },
         HealthStatus::issue},
        {"critical pressure over everything",
         [](MenuBarFigures& f) {
             // Emptying the memory figures leaves no used fraction, so the issue can come only
             // from the pressure. Busy 0.99 would give just watch, which shows that the stronger
             // status wins.
             f.health.memory = {};
             f.health.memory.pressure = MemoryPressure::critical;
             f.busy = 0.99;
         },
         HealthStatus::issue},
        {"urgent pressure alone",
         [](MenuBarFigures& f) { f.health.memory.pressure = MemoryPressure::urgent; },
         HealthStatus::healthy},
        {"offline", [](MenuBarFigures& f) { f.health.networkConnected = false; },
         HealthStatus::healthy},
    };
    ThemeRig rig;
    for (const Case& c : cases)
        EXPECT_EQ(rig.judge(c.set).headerStatus(), c.expected) << c.what;
}

// Figures to the four levels and the headline.
TEST(MenuBarJudgement, LevelsAndHeadline) {
    using L = HealthLevel;
    struct Case {
        const char* what;
        Set set;
        // The network has no level here; being offline shows up only in the headline.
        L load, memory, disk, battery;
        const char* headline;
    };
    // The load level needs both a high smoothed value and more than 30 seconds over the threshold.
    // At 31 s, 0.95 warns, 0.9 watches and 0.75 stays nominal; at exactly 30 s, even 0.95 is
    // nominal.
    const auto sustained = [](double smoothed, qint64 ms) {
        return [smoothed, ms](MenuBarFigures& f) {
            f.health.smoothedCPU = smoothed;
            // Converts to double before dividing, so fractions of a second survive.
            f.health.secondsOverThreshold = double(ms) / 1000.0;
        };
    };
    const L n = L::nominal, wa = L::watch, wr = L::warn;
    // One warn is named in the headline whatever watches stand beside it, and two warns give the
    // general "Multiple areas" text. Without a warn, a single watch is named, two give "A few
    // areas to watch.", and none gives "All clear." Being offline counts as a watch in this tally.
    const Case cases[] = {
        {"calm", [](MenuBarFigures&) {}, n, n, n, n, "All clear."},
        {"smoothed 0.95 for 20 s", sustained(0.95, 20'000), n, n, n, n, "All clear."},
        {"smoothed 0.95 for 30 s", sustained(0.95, 30'000), n, n, n, n, "All clear."},
        {"smoothed 0.95 for 31 s", sustained(0.95, 31'000), wr, n, n, n, "Heavy system load."},
        {"smoothed 0.9 for 31 s", sustained(0.9, 31'000), wa, n, n, n, "Sustained system load."},
        {"smoothed 0.75 for 31 s", sustained(0.75, 31'000), n, n, n, n, "All clear."},
        {"smoothed 0.95 without a stamp", [](MenuBarFigures& f) { f.health.smoothedCPU = 0.95; }, n,
         n, n, n, "All clear."},
        {"serious heat", [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::serious; },
         wa, n, n, n, "Sustained system load."},
        {"critical heat", [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::critical; },
         wr, n, n, n, "Heavy system load."},
        {"used 0.96", [](MenuBarFigures& f) { usedMemory(f, 960); }, n, wr, n, n,
         "Memory is under pressure."},
        {"used 0.86", [](MenuBarFigures& f) { usedMemory(f, 860); }, n, wa, n, n,
         "Memory is getting tight."},
        {"used 0.85", [](MenuBarFigures& f) { usedMemory(f, 850); }, n, n, n, n, "All clear."},
        {"fill 0.96", [](MenuBarFigures& f) { fill(f, 960); }, n, n, wr, n,
         "Storage is nearly full."},
        {"fill 0.95", [](MenuBarFigures& f) { fill(f, 950); }, n, n, wa, n,
         "Storage is filling up."},
        {"fill 0.85", [](MenuBarFigures& f) { fill(f, 850); }, n, n, n, n, "All clear."},
        {"zero-size volume",
         [](MenuBarFigures& f) {
             f.health.firstVolume = HealthInputs::Volume{0, 5};
         },
         n, n, n, n, "All clear."},
        {"charge 0.05", [](MenuBarFigures& f) { f.health.battery.level = 0.05; }, n, n, n, wr,
         "Battery is critically low."},
        {"charge 0.1", [](MenuBarFigures& f) { f.health.battery.level = 0.1; }, n, n, n, wa,
         "Battery is running low."},
        {"charge 0.2", [](MenuBarFigures& f) { f.health.battery.level = 0.2; }, n, n, n, n,
         "All clear."},
        {"charging at 0.05, no health",
         [](MenuBarFigures& f) {
             // The same charge warns while discharging. On the charger, a low charge is not held
             // against the battery.
             f.health.battery.state = BatteryState::charging;
             f.health.battery.level = 0.05;
         },
         n, n, n, n, "All clear."},
        {"health 0.55 while charging",
         [](MenuBarFigures& f) {
             // Health is graded even on the charger, and the full charge rules out the level as
             // the cause. The 0.6 case below is only a watch, so warn begins beneath that value.
             f.health.battery.state = BatteryState::charging;
             f.health.battery.level = 1;
             f.health.battery.healthPercent = 0.55;
         },
         n, n, n, wr, "Battery health is poor."},
        {"health 0.6", [](MenuBarFigures& f) { f.health.battery.healthPercent = 0.6; }, n, n, n, wa,
         "Battery health is declining."},
        {"health 0.8, charge 0.05",
         [](MenuBarFigures& f) {
             // Once health is known it replaces the charge in this level: 0.8 is good enough for
             // nominal, so the charge of 0.05, a warn by itself, is not considered.
             f.health.battery.healthPercent = 0.8;
             f.health.battery.level = 0.05;
         },
         n, n, n, n, "All clear."},
        {"health NaN", [](MenuBarFigures& f) { f.health.battery.healthPercent = kNaN; }, n, n, n, n,
         "All clear."},
        {"offline alone", [](MenuBarFigures& f) { f.health.networkConnected = false; }, n, n, n, n,
         "Network is offline."},
        {"offline and one more watch",
         [](MenuBarFigures& f) {
             // Memory at 0.9 is above 0.85 and so a watch; with the network that makes two, and
             // neither is named.
             f.health.networkConnected = false;
             usedMemory(f, 900);
         },
         n, wa, n, n, "A few areas to watch."},
        {"one warn outranks watches",
         [](MenuBarFigures& f) {
             f.health.networkConnected = false;
             usedMemory(f, 900);
             fill(f, 990);
         },
         n, wa, wr, n, "Storage is nearly full."},
        {"two warns",
         [](MenuBarFigures& f) {
             usedMemory(f, 990);
             fill(f, 990);
         },
         n, wr, wr, n, "Multiple areas need attention."},
        {"one warn beside two watches",
         [](MenuBarFigures& f) {
             fill(f, 900);
             f.health.battery.level = 0.05;
             usedMemory(f, 900);
         },
         n, wa, wa, wr, "Battery is critically low."},
        {"desktop: battery figures left out",
         [](MenuBarFigures& f) {
             // A level of 0 would warn if it were read, so this proves that the missing battery is
             // checked before the charge.
             f.health.battery.state = BatteryState::notInstalled;
             f.health.battery.level = 0;
         },
         n, n, n, n, "All clear."},
        {"the graphics reading never counts",
         [](MenuBarFigures& f) { f.health.gpuUtilization = 1.0; }, n, n, n, n, "All clear."},
    };
    ThemeRig rig;
    for (const Case& c : cases) {
        const MenuBarJudgement j = rig.judge(c.set);
        // Comparing names instead of enum values makes a mismatch print as "warn" against "watch".
        EXPECT_STREQ(levelName(j.loadLevel()), levelName(c.load)) << c.what;
        EXPECT_STREQ(levelName(j.memoryLevel()), levelName(c.memory)) << c.what;
        EXPECT_STREQ(levelName(j.diskLevel()), levelName(c.disk)) << c.what;
        EXPECT_STREQ(levelName(j.batteryLevel()), levelName(c.battery)) << c.what;
        EXPECT_EQ(j.healthHeadline(), QString::fromLatin1(c.headline)) << c.what;
    }
}

// The rings' values, levels and colours.
TEST(MenuBarJudgement, Rings) {
    ThemeRig rig;
    // Expected colours of nominal rings are computed from this palette, so the table follows the
    // theme's own colour scale. The test does not change the theme, so the palette stays the right
    // one throughout.
    const auto palette = rig.theme.activePalette();
    struct Case {
        const char* what;
        Set set;
        // Both arrays run from the outermost ring to the innermost: load, memory, then battery or
        // storage.
        std::array<double, 3> values;
        std::array<ColorPair, 3> colors;
    };
    const Case cases[] = {
        {"calm laptop",
         [](MenuBarFigures&) {},
         {0.2, 0.5, 0.8},
         {palette.loadColor(0.2), palette.loadColor(0.5), kGreen}},
        {"fair heat raises the load ring to 0.3",
         [](MenuBarFigures& f) {
             // The ring shows the larger of the smoothed value and the floor for the heat level,
             // here max(0.1, 0.3) = 0.3. The colour is taken from the raised value as well, not
             // from 0.1.
             f.health.smoothedCPU = 0.1;
             f.health.thermalState = ThermalLevel::fair;
         },
         {0.3, 0.5, 0.8},
         {palette.loadColor(0.3), palette.loadColor(0.5), kGreen}},
        {"critical heat floors at 0.9 and warns",
         [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::critical; },
         {0.9, 0.5, 0.8},
         {kRed, palette.loadColor(0.5), kGreen}},
        {"serious heat floors at 0.65 and watches",
         [](MenuBarFigures& f) { f.health.thermalState = ThermalLevel::serious; },
         {0.65, 0.5, 0.8},
         {kAmber, palette.loadColor(0.5), kGreen}},
        {"smoothed NaN and above 1",
         [](MenuBarFigures& f) {
             // An unreadable load draws an empty ring. Memory at 2000 of 1000 is 2.0, which the
             // ring caps at 1, and its level is warn, hence red.
             f.health.smoothedCPU = kNaN;
             usedMemory(f, 2000);
         },
         {0, 1, 0.8},
         {palette.loadColor(0), kRed, kGreen}},
        {"health above 1 counts as 1",
         [](MenuBarFigures& f) { f.health.battery.healthPercent = 1.2; },
         {0.2, 0.5, 1},
         {palette.loadColor(0.2), palette.loadColor(0.5), kGreen}},
        {"negative health counts as 0 and warns",
         [](MenuBarFigures& f) { f.health.battery.healthPercent = -0.1; },
         {0.2, 0.5, 0},
         {palette.loadColor(0.2), palette.loadColor(0.5), kRed}},
        {"health 0.7 watches in amber",
         [](MenuBarFigures& f) { f.health.battery.healthPercent = 0.7; },
         {0.2, 0.5, 0.7},
         {palette.loadColor(0.2), palette.loadColor(0.5), kAmber}},
        {"memory total 0",
         [](MenuBarFigures& f) { f.health.memory = {}; },
         {0.2, 0, 0.8},
         {palette.loadColor(0.2), palette.loadColor(0), kGreen}},
        {"desktop: storage fill, never green",
         [](MenuBarFigures& f) {
             // Without a battery the third ring shows the storage fill and takes the disk level:
             // 0.3 is nominal and coloured by the palette, while 0.9 in the next case is a watch
             // and turns amber.
             f.health.battery.state = BatteryState::notInstalled;
             fill(f, 300);
         },
         {0.2, 0.5, 0.3},
         {palette.loadColor(0.2), palette.loadColor(0.5), palette.loadColor(0.3)}},
        {"desktop: storage 0.9 watches",
         [](MenuBarFigures& f) {
             f.health.battery.state = BatteryState::notInstalled;
             fill(f, 900);
         },
         {0.2, 0.5, 0.9},
         {palette.loadColor(0.2), palette.loadColor(0.5), kAmber}},
        {"desktop without a volume",
         [](MenuBarFigures& f) {
             // With neither battery nor volume, the third ring still exists, at value 0 and in the
             // palette's colour for 0.
             f.health.battery.state = BatteryState::notInstalled;
             f.health.firstVolume.reset();
         },
         {0.2, 0.5, 0},
         {palette.loadColor(0.2), palette.loadColor(0.5), palette.loadColor(0)}},
    };
    for (const Case& c : cases) {
        const MenuBarJudgement j = rig.judge(c.set);
        const auto rings = j.rings();
        EXPECT_EQ(rings[0].diameter, 56);
        EXPECT_EQ(rings[1].diameter, 40);
        EXPECT_EQ(rings[2].diameter, 24);
        EXPECT_EQ(rings[2].isBattery, j.grading().hasBattery()) << c.what;
        for (int i = 0; i < 3; ++i) {
            // The values are computed fractions, so the comparison allows a few units of rounding
            // in the last place.
            EXPECT_DOUBLE_EQ(rings[i].value, c.values[i]) << c.what << " ring " << i;
            EXPECT_EQ(rings[i].color, c.colors[i]) << c.what << " ring " << i;
        }
        // The single accessors must give the same numbers as the rings, with the heat floor and
        // the cap already applied.
        EXPECT_DOUBLE_EQ(j.loadValue(), c.values[0]) << c.what;
        EXPECT_DOUBLE_EQ(j.memoryValue(), c.values[1]) << c.what;
        EXPECT_DOUBLE_EQ(j.thirdRingValue(), c.values[2]) << c.what;
    }
    // The colour rule alone: the level decides before the battery flag and the value.
    const MenuBarJudgement j = rig.judge([](MenuBarFigures&) {});
    // Warn stays red although the battery flag is set and the value is full; each line below
    // changes one more part of the rule.
    EXPECT_EQ(j.ringColor(HealthLevel::warn, true, 1), kRed);
    EXPECT_EQ(j.ringColor(HealthLevel::watch, false, 0), kAmber);
    EXPECT_EQ(j.ringColor(HealthLevel::nominal, true, 0.1), kGreen);
    // A high value alone does not turn a nominal ring amber or red; it only reaches the palette's
    // load colour.
    EXPECT_EQ(j.ringColor(HealthLevel::nominal, false, 0.95), palette.loadPair());
}

// The model reads the hub and the injected clock: a processor kept busy grades calm until more
// than 30 s have passed, and the energy row follows the hub's estimate.
TEST(MenuBarModel, JudgesTheHubAtTheClocksNow) {
    // Declared first so that it outlives the hub, theme and model built on it. The hub and the
    // model share this one clock, so the time the load has lasted is measured on a single scale.
    velnor::test::VirtualTime time;
    velnor::test::StaticSamplers samplers;
    // The samplers are set up before make() is called for the hub, which starts from a fully busy
    // processor and no battery.
    samplers.cpu = velnor::test::StaticSamplers::busyCPU(1.0);
    samplers.battery.state = BatteryState::notInstalled;
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    hub.start();
    const velnor::ui::MenuBarModel model(hub, defaults, theme, time);
    // Exactly 30 s is not yet more than 30, so the load level stays nominal. The cpu row and the
    // header do not wait for a sustained load, so they already stand at 3 and watch.
    time.advance(30s);
    EXPECT_EQ(model.judge().loadLevel(), HealthLevel::nominal);
    EXPECT_EQ(model.severity(MenuBarItem::cpu), 3);
    EXPECT_EQ(model.headerStatus(), HealthStatus::watch);
    // One more second makes 31 s, past the limit. The model is not told of the change: judging
    // again at the new time is enough to get warn.
    time.advance(1s);
    EXPECT_EQ(model.judge().loadLevel(), HealthLevel::warn);
    EXPECT_EQ(model.healthHeadline(), QStringLiteral("Heavy system load."));
    // 5.5 + 28 x 1.0 watts, estimated: between 20 and 40.
    EXPECT_DOUBLE_EQ(model.judge().figures().watts, hub.estimatedPowerWatts());
    // The estimate is 5.5 + 28 = 33.5 watts, above the limit of 20 and below that of 40.
    EXPECT_EQ(model.severity(MenuBarItem::energy), 2);
}
