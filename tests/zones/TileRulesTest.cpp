/*
 * Feeds hand-built engine readings and bare numbers to the tile rules and compares the colours,
 * words, rows and ratios that come back with exact values. The tests share one status colour and
 * one set of tile colours, both constant, so they can run in any order. Tables name the expected
 * colour as a Pick, which pick() turns into the real pair while the loop runs. The table rows sit
 * on or just beside a threshold, so they show which side the boundary value belongs to as well as
 * where the cut lies.
 */
#include <gtest/gtest.h>

#include "theme/Formatters.h"
#include "zones/TileRules.h"

using namespace velnor;
using namespace velnor::ui::tiles;
using engine::BatteryState;
using engine::ThermalLevel;

namespace {

// Distinct colours so a wrong pick shows in the failure.
const ColorPair kStatus(0x111111u, 0x222222u);
// The pairs are passed by position, so their order has to follow TileColors: swapping two here
// would make correct rules fail.
TileColors colors() {
    return {ColorPair(0xA00001u, 0xA00002u), ColorPair(0xB00001u, 0xB00002u),
            ColorPair(0xC00001u, 0xC00002u), ColorPair(0xD00001u, 0xD00002u),
            ColorPair(0xE00001u, 0xE00002u)};
}
const TileColors kColors = colors();

// Names an expected colour inside a table. The first five resolve to the constants above, while
// the last four call the rule functions, so a match on Pick::red proves that red was chosen but
// not what red looks like.
enum class Pick { status, accent, load, battery, disk, amber, red, systemRed, systemOrange };
ColorPair pick(Pick p) {
    switch (p) {
        case Pick::status:
            return kStatus;
        case Pick::accent:
            return kColors.accent;
        case Pick::load:
            return kColors.load;
        case Pick::battery:
            return kColors.battery;
        case Pick::disk:
            return kColors.disk;
        case Pick::amber:
            return amber();
        case Pick::red:
            return red();
        case Pick::systemRed:
            return systemRed();
        case Pick::systemOrange:
            return systemOrange();
    }
    // Reached only if p holds a value outside the enum. With no default case in the switch, a
    // compiler can warn when a new enumerator is left without a colour.
    return {};
}

}  // namespace

// Pins the actual numbers. The other tests here compare against amber() and red() themselves and
// would still pass if these pairs changed.
TEST(TileRules, WarningColoursAreTheFixedPairs) {
    EXPECT_EQ(amber(), ColorPair(0xF5B23Cu, 0xF7BE55u));
    EXPECT_EQ(red(), ColorPair(0xFF566Au, 0xFF6B7Cu));
}

// One table ties word, colour and ring together per level. The ring never starts empty: nominal
// already fills 0.2 of it, and critical closes it at 1.0.
TEST(TileRules, ThermalStateWordColourAndRing) {
    struct Case {
        ThermalLevel level;
        const char* word;
        Pick color;
        double ring;
    } cases[] = {{ThermalLevel::nominal, "Normal", Pick::accent, 0.2},
                 {ThermalLevel::fair, "Fair", Pick::load, 0.5},
                 {ThermalLevel::serious, "Serious", Pick::amber, 0.75},
                 {ThermalLevel::critical, "Critical", Pick::red, 1.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(thermalWord(c.level), QString::fromUtf8(c.word));
        EXPECT_EQ(thermalColor(c.level, kColors), pick(c.color)) << c.word;
        EXPECT_EQ(thermalRingFraction(c.level), c.ring) << c.word;
    }
}

// The blanks are part of the layout: the ring text has one before the number, the minimal and
// state texts have two. Loads are cut to two decimals, so 3.14159 reads 3.14, and a load of 0
// keeps them as 0.00.
TEST(TileRules, ThermalLoadLinesKeepTheirBlanks) {
    EXPECT_EQ(thermalRingLoadText(3.14159), "Load 3.14");
    EXPECT_EQ(thermalMinimalLoadText(3.14159), "Load  3.14");
    EXPECT_EQ(thermalStateLoadText("1m", 3.14159), "1m  3.14");
    EXPECT_EQ(thermalStateLoadText("5m", 0), "5m  0.00");
    EXPECT_EQ(coresText(8), "8 cores");
    // Only a count of 1 drops the plural s.
    EXPECT_EQ(coresText(1), "1 core");
}

// Legend and bars list user, system and idle in the same order but tint them differently: system
// is 0.55 in the legend and 0.6 in the bars, idle is secondary against primary at 0.25. One shared
// tint table would break one of the two.
TEST(TileRules, ProcessorRowsCarryTheirOwnOpacities) {
    engine::CPUStats cpu;
    cpu.user = 0.3;
    cpu.system = 0.2;
    cpu.idle = 0.5;
    const auto legend = cpuLegendRows(cpu, kStatus);
    // ASSERT leaves the test when the count is wrong, so the indexing below cannot read past the
    // end.
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_EQ(legend[0], (FractionRow{"User", 0.3, Tint::of(kStatus)}));
    EXPECT_EQ(legend[1], (FractionRow{"System", 0.2, Tint::of(kStatus, 0.55)}));
    EXPECT_EQ(legend[2], (FractionRow{"Idle", 0.5, Tint::secondary()}));
    const auto bars = cpuBarRows(cpu, kStatus);
    EXPECT_EQ(bars[1].tint, Tint::of(kStatus, 0.6));
    EXPECT_EQ(bars[2].tint, Tint::primary(0.25));
}

TEST(TileRules, CoreCellsAndLoadAverageThresholds) {
    // Both cuts are strict: a core turns red above 0.85 and orange above 0.6, so exactly 0.85 is
    // still orange and exactly 0.6 keeps the status colour.
    struct Case {
        double load;
        Pick color;
    } cores[] = {{0.86, Pick::systemRed},
                 {0.85, Pick::systemOrange},
                 {0.61, Pick::systemOrange},
                 {0.6, Pick::status},
                 {0, Pick::status}};
    for (const auto& c : cores)
        EXPECT_EQ(coreCellColor(c.load, kStatus), pick(c.color)) << c.load;
    // Labels count from 1 while the index counts from 0.
    EXPECT_EQ(coreCellLabel(0), "C1");
    // The height is 28 times the load with a floor of 2, so an idle core still shows a stub: 0
    // gives 2, 0.5 gives 14.
    EXPECT_EQ(coreBarHeight(0), 2);
    EXPECT_EQ(coreBarHeight(0.5), 14);
    // The expected value is written as a product so that it rounds in the same way as the rule's
    // own multiplication; the comparison is exact.
    EXPECT_EQ(coreBarHeight(1.2), 28 * 1.2);  // no ceiling

    // Per-processor load: 1.5 and more red, 1.0 and more orange (not strict).
    struct LoadCase {
        double load;
        qsizetype cores;
        Pick color;
    } loads[] = {{12, 8, Pick::systemRed},
                 {11.9, 8, Pick::systemOrange},
                 {8, 8, Pick::systemOrange},
                 {7.99, 8, Pick::status},
                 {1.5, 1, Pick::systemRed}};
    // The load is divided by the core count before grading: 12 / 8 = 1.5 is red, 11.9 / 8 = 1.4875
    // is orange, 8 / 8 = 1.0 is orange and 7.99 / 8 = 0.99875 keeps the status colour. These cuts
    // include their boundary, unlike those for the core cells.
    for (const auto& c : loads)
        EXPECT_EQ(loadAverageColor(c.load, c.cores, kStatus), pick(c.color)) << c.load;

    engine::CPUStats cpu;
    EXPECT_EQ(loadCoreCount(cpu), 1);  // an empty per-core reading divides by 1
    cpu.perCore = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(loadCoreCount(cpu), 4);
}

TEST(TileRules, GraphicsValueColourAndRows) {
    // Strict cuts at 0.9, 0.7 and 0.4: the boundary value falls to the calmer colour. The lowest
    // band takes the tile's status colour, not one from the tile colours.
    struct Case {
        double value;
        Pick color;
    } cases[] = {{0.95, Pick::red}, {0.91, Pick::red},  {0.9, Pick::amber},  {0.71, Pick::amber},
                 {0.7, Pick::load}, {0.41, Pick::load}, {0.4, Pick::status}, {0.25, Pick::status}};
    for (const auto& c : cases)
        EXPECT_EQ(gpuValueColor(c.value, kStatus, kColors), pick(c.color)) << c.value;

    // Only an empty label falls back to GPU; a label that is present is kept even when it says
    // Unknown.
    EXPECT_EQ(gpuDisplayLabel(""), "GPU");
    EXPECT_EQ(gpuDisplayLabel("Unknown"), "Unknown");

    // A figure that is nullopt gives no row at all, rather than a row reading 0. The workload
    // cells leave the total out, so a reading with nothing but the total gives none.
    engine::GPUStats onlyTotal{0.5, std::nullopt, std::nullopt};
    EXPECT_EQ(gpuLegendRows(onlyTotal, kStatus).size(), 1u);
    EXPECT_EQ(gpuBarRows(onlyTotal, kStatus).size(), 1u);
    EXPECT_TRUE(gpuWorkloadCells(onlyTotal, kStatus).empty());

    // With the three figures present, the second and third rows dim step by step: 0.7 and 0.5 in
    // the legend, 0.65 and 0.45 in the bars.
    engine::GPUStats all{0.5, 0.4, 1.2};
    const auto legend = gpuLegendRows(all, kStatus);
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_EQ(legend[1].tint, Tint::of(kStatus, 0.7));
    EXPECT_EQ(legend[2].tint, Tint::of(kStatus, 0.5));
    EXPECT_EQ(legend[2].value, 1.2);  // not clamped: reads above 100 %
    const auto bars = gpuBarRows(all, kStatus);
    EXPECT_EQ(bars[1].tint, Tint::of(kStatus, 0.65));
    EXPECT_EQ(bars[2].tint, Tint::of(kStatus, 0.45));

    // The renderer/tiler split without a total utilisation: only the tiler, dimmed.
    engine::GPUStats tilerOnly{std::nullopt, std::nullopt, 0.3};
    // The lone tiler cell keeps its own label and takes 0.65 here, whereas the third legend row
    // above takes 0.5 and the third bar 0.45.
    const auto cells = gpuWorkloadCells(tilerOnly, kStatus);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], (FractionRow{"Tiler", 0.3, Tint::of(kStatus, 0.65)}));
    EXPECT_TRUE(gpuLegendRows(tilerOnly, kStatus).size() == 1u);
}

// Six processes go in and four rows come out. The list is already in descending order of share, so
// this test does not show whether processRows sorts.
TEST(TileRules, ProcessRowsTopFourBarsColoursAndDividers) {
    std::vector<engine::ProcessRecord> list;
    // These are fractions of the whole machine, although the field they go into is called
    // cpuPercent. Two of them, 0.2 and 0.05, sit exactly on a colour cut.
    const double shares[] = {0.5, 0.25, 0.2, 0.05, 0.04, 0.01};
    for (int i = 0; i < 6; ++i) {
        engine::ProcessRecord p;
        p.pid = 100 + i;
        p.name = QStringLiteral("p%1").arg(i);
        p.cpuPercent = shares[i];
        p.physFootprintBytes = 1000000;
        // Only the second process belongs to somebody else, which gives its row the faint
        // secondary dot instead of the accent one.
        p.ownedByCurrentUser = i != 1;
        list.push_back(p);
    }
    const auto rows = processRows(list, 8, kColors, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].pid, 100);
    // Bars are relative to the busiest process, not to the machine: 0.5 / 0.5 fills the bar and
    // 0.25 / 0.5 fills half of it.
    EXPECT_EQ(rows[0].barFraction, 1.0);
    EXPECT_EQ(rows[1].barFraction, 0.5);
    // Strict cuts again: 0.5 is above 0.4 and red, 0.25 is above 0.2 and amber, while a share
    // equal to a cut gets the colour below it.
    EXPECT_EQ(rows[0].loadColor, red());
    EXPECT_EQ(rows[1].loadColor, amber());
    EXPECT_EQ(rows[2].loadColor, kColors.load);    // exactly 0.2
    EXPECT_EQ(rows[3].loadColor, kColors.accent);  // exactly 0.05
    // The share of the machine times the processor count: 0.5 * 8 = 4.0, so the text may read well
    // above 100 %.
    EXPECT_EQ(rows[0].perCoreText, theme::formatPercent(4.0, 1));
    EXPECT_EQ(rows[0].memoryText,
              theme::formatBytes(quint64{1000000}, velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(rows[0].ownerDot, Tint::of(kColors.accent, 0.75));
    EXPECT_EQ(rows[1].ownerDot, Tint::secondary(0.3));
    // Dividers go between the rows shown. The fourth row has none although two more processes
    // follow it in the list.
    EXPECT_TRUE(rows[0].divider && rows[1].divider && rows[2].divider);
    EXPECT_FALSE(rows[3].divider);

    // 0.4 exactly is amber.
    EXPECT_EQ(processLoadColor(0.4, kColors), amber());
    EXPECT_EQ(processLoadColor(0.41, kColors), red());
}

// With no process busy, the largest share is 0, and dividing by it would give NaN. The floor on
// the divisor makes the bar 0 instead.
TEST(TileRules, ProcessRowsOnAnIdleMachineDivideByTheFloor) {
    std::vector<engine::ProcessRecord> list(2);
    list[0].pid = 1;
    list[1].pid = 2;
    // NaN compares false with any number, so it has to be turned into 0 before it reaches a
    // maximum, a cut or the text.
    list[1].cpuPercent = std::numeric_limits<double>::quiet_NaN();
    const auto rows = processRows(list, 4, kColors, velnor::theme::ByteUnits::decimal);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].barFraction, 0);
    EXPECT_EQ(rows[0].perCoreText, theme::formatPercent(0, 1));
    EXPECT_EQ(rows[1].perCoreText, theme::formatPercent(0, 1));  // NaN share reads 0
    EXPECT_EQ(rows[0].loadColor, kColors.accent);
    // An empty list has no busiest process to scale by and simply gives no rows.
    EXPECT_TRUE(processRows({}, 4, kColors, velnor::theme::ByteUnits::decimal).empty());
}

TEST(TileRules, MemoryPartsPerStyle) {
    // The constant is 64 bits wide so that the products below are too: 16 * GiB is 2 to the power
    // 34 and would not fit in 32 bits.
    constexpr uint64_t GiB = 1ull << 30;
    engine::MemoryStats m;
    m.totalBytes = 16 * GiB;
    m.appBytes = 8 * GiB;
    m.wiredBytes = 2 * GiB;
    m.compressedBytes = 2 * GiB;
    m.freeBytes = 4 * GiB;
    const auto bar = memoryParts(m, MemoryStyle::bar, kStatus);
    ASSERT_EQ(bar.size(), 4u);
    // Parts come in the order app, wired, compressed, free, as fractions of the total: 8/16, 2/16,
    // 2/16 and 4/16. Such binary fractions are exact in a double, so plain equality works.
    EXPECT_EQ(bar[0].fraction, 0.5);
    EXPECT_EQ(bar[1].fraction, 0.125);
    EXPECT_EQ(bar[2].fraction, 0.125);
    EXPECT_EQ(bar[3].fraction, 0.25);

    // The style changes only the tints here. Wired and compressed dim by different amounts per
    // style, and only the bar draws free memory as primary at 0.2.
    struct Case {
        MemoryStyle style;
        double wired, compr;
        Tint free;
    } cases[] = {{MemoryStyle::ring, 0.75, 0.55, Tint::secondary()},
                 {MemoryStyle::bar, 0.75, 0.6, Tint::primary(0.2)},
                 {MemoryStyle::breakdown, 0.7, 0.5, Tint::secondary()}};
    for (const auto& c : cases) {
        const auto parts = memoryParts(m, c.style, kStatus);
        EXPECT_EQ(parts[0].label, "App");
        EXPECT_EQ(parts[0].tint, Tint::of(kStatus));
        EXPECT_EQ(parts[1].tint, Tint::of(kStatus, c.wired));
        EXPECT_EQ(parts[2].label, "Compr");
        EXPECT_EQ(parts[2].tint, Tint::of(kStatus, c.compr));
        EXPECT_EQ(parts[3].tint, c.free);
    }
    // Used is 8 + 2 + 2 = 12 of 16, or 0.75. Total minus free gives 12 as well, so these numbers
    // do not tell the two ways of counting apart.
    EXPECT_EQ(memoryUsedPercent(m), theme::formatPercent(0.75, 0));
    // The expected text uses the same formatter as the rule, so this fixes the words around the
    // figures and the choice of figures, not how bytes are written.
    EXPECT_EQ(memoryUsedOfTotal(m, velnor::theme::ByteUnits::decimal),
              theme::formatBytes(quint64{12 * GiB}, velnor::theme::ByteUnits::decimal) + " of " +
                  theme::formatBytes(quint64{16 * GiB}, velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(memoryTotalText(m, velnor::theme::ByteUnits::decimal),
              theme::formatBytes(quint64{16 * GiB}, velnor::theme::ByteUnits::decimal) + " total");

    // Before the first sample: no total, every fraction 0.
    const auto empty = memoryParts(engine::MemoryStats{}, MemoryStyle::bar, kStatus);
    // A division by the zero total would give NaN, which is not equal to 0 and so would fail here.
    for (const auto& p : empty)
        EXPECT_EQ(p.fraction, 0);
}

TEST(TileRules, DiskColourCutsAndTexts) {
    // The disk colour holds up to and including 0.75 and amber up to and including 0.9; anything
    // above that is red.
    struct Case {
        double fraction;
        Pick color;
    } cases[] = {{0.75, Pick::disk}, {0.76, Pick::amber}, {0.9, Pick::amber},
                 {0.91, Pick::red},  {0.92, Pick::red},   {0, Pick::disk}};
    for (const auto& c : cases)
        EXPECT_EQ(diskColor(c.fraction, kColors), pick(c.color)) << c.fraction;

    engine::DiskStats disk;
    EXPECT_EQ(diskUsedFraction(disk), 0);  // no volume
    engine::DiskVolume v;
    v.totalBytes = 500'000'000'000ull;
    v.usedBytes = 400'000'000'000ull;
    v.freeBytes = 100'000'000'000ull;
    engine::DiskVolume other;
    // This volume is full, so picking the fullest one would give 1.0. Adding both together would
    // give 0.8 plus about 4e-12, which is still far outside the tolerance of EXPECT_DOUBLE_EQ.
    other.totalBytes = 10;
    other.usedBytes = 10;
    disk.volumes = {v, other};
    EXPECT_DOUBLE_EQ(diskUsedFraction(disk), 0.8);  // only the first volume counts
    const auto t = diskTexts(v, velnor::theme::ByteUnits::decimal);
    const QString total = bytesText(v.totalBytes, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(t.used, bytesText(v.usedBytes, velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(t.ofTotal, "of " + total);
    EXPECT_EQ(t.free, bytesText(v.freeBytes, velnor::theme::ByteUnits::decimal) + " free");
    EXPECT_EQ(t.freeOfTotal,
              bytesText(v.freeBytes, velnor::theme::ByteUnits::decimal) + " free of " + total);

    // Free bytes without a total: the fraction and the percent text must fall back to 0 instead of
    // dividing by the zero size.
    engine::DiskVolume zero;
    zero.freeBytes = 5;
    disk.volumes = {zero};
    EXPECT_EQ(diskUsedFraction(disk), 0);
    EXPECT_EQ(diskTexts(zero, velnor::theme::ByteUnits::decimal).percent,
              theme::formatPercent(0, 0));
}

TEST(TileRules, NetworkScaleWordsAndConnectionLine) {
    // The scale is the larger of the two rates, but at least 1, so an idle link does not divide by
    // 0. The row with 300 both ways rules out a sum, which would give 600.
    struct Case {
        double down, up, scale;
    } cases[] = {{0, 0, 1}, {0.5, 0.5, 1}, {2'000'000, 500'000, 2'000'000}, {300, 300, 300}};
    for (const auto& c : cases) {
        engine::NetworkStats n;
        n.downloadBytesPerSec = c.down;
        n.uploadBytesPerSec = c.up;
        EXPECT_EQ(networkBarScale(n), c.scale) << c.down << " " << c.up;
    }
    using engine::ConnectionType;
    // Unknown and offline share one symbol, so only the word tells them apart.
    struct Word {
        ConnectionType type;
        const char* word;
        const char* symbol;
    } words[] = {{ConnectionType::wifi, "Wifi", "wifi"},
                 {ConnectionType::ethernet, "Ethernet", "cable.connector"},
                 {ConnectionType::cellular, "Cellular", "antenna.radiowaves.left.and.right"},
                 {ConnectionType::unknown, "Unknown", "wifi.slash"},
                 {ConnectionType::offline, "Offline", "wifi.slash"}};
    for (const auto& w : words) {
        EXPECT_EQ(connectionWord(w.type), w.word);
        EXPECT_EQ(connectionSymbol(w.type), w.symbol);
    }
    // Default stats count as offline. Called without its second argument, connectionLine takes
    // them as a real reading and says so.
    engine::NetworkStats offline;
    const auto line = connectionLine(offline);
    EXPECT_FALSE(line.interfaceName);
    EXPECT_EQ(line.typeWord, "Offline");
    EXPECT_TRUE(line.offline);
}

TEST(TileRules, BatteryColourStatusLineAndHealth) {
    // Charging wins over the level: 0.05 is accent on the charger and red off it. Otherwise the
    // level decides, with 0.1 already amber and 0.2 already in the load colour, so those
    // boundaries belong to the calmer side. An unknown state is graded by its level too.
    struct Case {
        BatteryState state;
        double level;
        Pick color;
    } cases[] = {{BatteryState::charging, 0.05, Pick::accent},
                 {BatteryState::discharging, 0.05, Pick::red},
                 {BatteryState::discharging, 0.1, Pick::amber},
                 {BatteryState::discharging, 0.15, Pick::amber},
                 {BatteryState::discharging, 0.2, Pick::load},
                 {BatteryState::discharging, 0.3, Pick::load},
                 {BatteryState::discharging, 0.4, Pick::battery},
                 {BatteryState::full, 1.0, Pick::battery},
                 {BatteryState::unknown, 0, Pick::red}};
    for (const auto& c : cases) {
        engine::BatteryStats b;
        b.state = c.state;
        b.level = c.level;
        EXPECT_EQ(batteryColor(b, kColors), pick(c.color)) << c.level;
    }

    engine::BatteryStats b;
    b.state = BatteryState::discharging;
    // Below an hour only minutes show; 125 splits into 2 * 60 + 5 and reads 2h 5m, with no padding
    // zero.
    b.timeToEmptyMinutes = 59;
    EXPECT_EQ(batteryStatusLine(b), "59m left");
    b.timeToEmptyMinutes = 125;
    b.timeToFullMinutes = 30;  // only the time to empty shows
    EXPECT_EQ(batteryStatusLine(b), "2h 5m left");
    // The estimates are tried in order: time to empty, then time to full, and the word for the
    // state only once both are gone.
    b.timeToEmptyMinutes.reset();
    EXPECT_EQ(batteryStatusLine(b), "30m to full");
    b.timeToFullMinutes.reset();
    EXPECT_EQ(batteryStatusLine(b), "Discharging");
    b.state = BatteryState::full;
    EXPECT_EQ(batteryStatusLine(b), "Full");
    b.state = BatteryState::unknown;
    EXPECT_EQ(batteryStatusLine(b), "Unknown");

    // Health above 0.8 is accent and above 0.6 amber, with both boundaries on the worse side. A
    // reading above 1, such as 1.03, is accepted as healthy.
    struct Health {
        double health;
        Pick color;
    } healths[] = {{0.81, Pick::accent},
                   {0.8, Pick::amber},
                   {0.61, Pick::amber},
                   {0.6, Pick::red},
                   {1.03, Pick::accent}};
    for (const auto& h : healths)
        EXPECT_EQ(batteryHealthColor(h.health, kColors), pick(h.color)) << h.health;
}

TEST(TileRules, EnergyWordsCellsAndWatts) {
    EXPECT_EQ(powerSourceLabel(BatteryState::charging), "Charging");
    EXPECT_EQ(powerSourceLabel(BatteryState::full), "Plugged In");
    EXPECT_EQ(powerSourceLabel(BatteryState::unknown), "—");
    EXPECT_EQ(powerSourceLabel(BatteryState::notInstalled), "No Battery");
    EXPECT_EQ(wattNumber(12.34), "12.3");

    engine::BatteryStats none;
    none.state = BatteryState::notInstalled;
    engine::CPUStats cpu;
    cpu.thermalState = ThermalLevel::serious;
    cpu.loadAverage.oneMinute = 1.234;
    // Without the two trailing flags, the processor and battery count as read, so real figures
    // appear.
    auto cells = energyStatCells(8.04, none, cpu, kStatus, kColors);
    ASSERT_EQ(cells.size(), 4u);  // no health, no cycles
    EXPECT_EQ(cells[0], (StatCell{"Power", "8.0 W", Tint::of(kStatus)}));
    // Without a battery there is no charge to show: no red 0 %.
    EXPECT_EQ(cells[1], (StatCell{"Battery", "No Battery", Tint::secondary()}));
    EXPECT_EQ(cells[2], (StatCell{"Thermal", "Serious", Tint::of(amber())}));
    EXPECT_EQ(cells[3], (StatCell{"Load", "1.23", Tint::secondary()}));

    engine::BatteryStats b;
    b.state = BatteryState::full;
    b.level = 1;
    // Health and cycles are inserted before Load, which moves from index 3 to index 5.
    b.healthPercent = 0.9;
    b.cycleCount = 321;
    cells = energyStatCells(8, b, cpu, kStatus, kColors);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[3],
              (StatCell{"Health", theme::formatPercent(0.9, 0), Tint::of(kColors.accent)}));
    EXPECT_EQ(cells[4], (StatCell{"Cycles", "321", Tint::secondary()}));

    // Before the processor (then also the battery) has been read, their figures are not shown
    // as states: no estimate, no thermal word, no load, no charge in the battery's colours.
    struct NotRead {
        // Both rows pass 8 W and a serious thermal state, so the dashes prove that the flags
        // override values that are present. Health and cycles stay even when the battery counts as
        // unread: they depend on their own values, not on that flag.
        bool cpuRead;
        bool batteryRead;
        std::vector<StatCell> expected;
    } notRead[] = {
        {false,
         true,
         {{"Power", "—", Tint::secondary()},
          {"Battery", theme::formatPercent(1, 0), Tint::of(kColors.battery)},
          {"Thermal", "Sampling…", Tint::secondary()},
          {"Health", theme::formatPercent(0.9, 0), Tint::of(kColors.accent)},
          {"Cycles", "321", Tint::secondary()},
          {"Load", "—", Tint::secondary()}}},
        {false,
         false,
         {{"Power", "—", Tint::secondary()},
          {"Battery", "—", Tint::secondary()},
          {"Thermal", "Sampling…", Tint::secondary()},
          {"Health", theme::formatPercent(0.9, 0), Tint::of(kColors.accent)},
          {"Cycles", "321", Tint::secondary()},
          {"Load", "—", Tint::secondary()}}},
    };
    for (const NotRead& k : notRead)
        EXPECT_EQ(energyStatCells(8, b, cpu, kStatus, kColors, k.cpuRead, k.batteryRead),
                  k.expected)
            << k.cpuRead << k.batteryRead;
}

TEST(TileRules, PortRowsFromPortPowerStats) {
    // The message depends on hasSampled: an empty device list before the first sample means still
    // reading, and after it means nothing is connected.
    engine::PortPowerStats ports;
    EXPECT_EQ(portsView(ports).message, QString("Reading ports…"));
    ports.hasSampled = true;
    engine::PortPowerInfo builtIn;
    builtIn.id = "b";
    builtIn.name = "Keyboard";
    // 500 mA at 5 V would be 2.5 W, enough to show up in the total if this device were counted.
    builtIn.allocatedMilliamps = 500;
    builtIn.voltage = 5;
    builtIn.isBuiltIn = true;
    ports.devices = {builtIn};
    auto view = portsView(ports);
    EXPECT_EQ(view.message, QString("No external devices"));
    EXPECT_EQ(view.totalWatts, "0.0");  // built-in devices never count
    EXPECT_FALSE(view.capacityLine);

    // At 5 V these give 4.5, 2.5 and 0.5 W, 7.5 W together. The two zeros stand for devices with
    // no allocation.
    const int64_t milliamps[] = {900, 500, 100, 0, 0};
    ports.devices.clear();
    for (int i = 0; i < 5; ++i) {
        engine::PortPowerInfo d;
        d.id = QString::number(i);
        d.name = QStringLiteral("Device %1").arg(i);
        d.allocatedMilliamps = milliamps[i];
        d.voltage = 5;
        ports.devices.push_back(d);
    }
    // Added last, so the external devices keep indexes 0 to 4 for the selections below.
    ports.devices.push_back(builtIn);
    ports.portCapacityWatts = 60;
    view = portsView(ports);
    EXPECT_FALSE(view.message);
    EXPECT_EQ(view.totalWatts, "7.5");
    EXPECT_EQ(view.capacityLine, QString("Port supplies up to 60 W"));
    // At most three rows are listed. Five external devices leave two for the "more" line; counting
    // the built-in one would make it three.
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].valueText, "4.50 W");
    EXPECT_EQ(view.moreLine, QString("+2 more"));
    EXPECT_EQ(view.unallocatedLine, QString("2 PD devices — charging draw not exposed"));

    // Three devices, one without an allocation: no "more" line.
    ports.devices = {ports.devices[0], ports.devices[1], ports.devices[3]};
    view = portsView(ports);
    EXPECT_EQ(view.rows.size(), 3u);
    EXPECT_FALSE(view.moreLine);
    EXPECT_EQ(view.unallocatedLine, QString("1 PD device — charging draw not exposed"));
    // The braces copy the element before the assignment replaces the list. Index 2 is now the
    // former fourth device, the one with 0 mA, so its row reads PD instead of 0.00 W.
    ports.devices = {ports.devices[2]};
    view = portsView(ports);
    EXPECT_EQ(view.rows[0].valueText, "PD");
    EXPECT_FALSE(view.rows[0].allocated);
}
