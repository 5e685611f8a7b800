// Until its record has been read, every card of the resource screens shows no state of the
// machine: state words read "Sampling…" in the secondary grey, figures "—", bars and rings stay
// empty, colours stay calm and nothing is claimed (no driver note, no tips, no swap, no
// processes). The records given are alarming ones (a busy, hot processor, memory under critical
// pressure, an offline network, a nearly empty battery): a form that reads them before they are
// read shows it at once. Once read, the same records show their figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "features/detail/model/BatteryRules.h"
#include "features/detail/model/CPURules.h"
#include "features/detail/model/DetailRules.h"
#include "features/detail/model/EnergyRules.h"
#include "features/detail/model/GPURules.h"
#include "features/detail/model/MemoryRules.h"
#include "features/detail/model/NetworkRules.h"
#include "features/hardware/model/DeviceInfoText.h"

using namespace velnor;
using namespace velnor::ui::detail;
using engine::BatteryState;
using engine::ConnectionType;
using engine::MemoryPressure;
using engine::ThermalLevel;
using velnor::ui::tiles::Tint;

namespace {

// None of these may equal red() or amber(), or isAlarm would take a calm tint for an alarm.
const DetailColors kColors{ColorPair(0x1C82E2, 0x3D9BFF), ColorPair(0x3D9BFF, 0x6FB4FF),
                           ColorPair(0x7C5CFF, 0x9B82FF)};
const ColorPair kBatteryTheme(0x5BC79A, 0x5FD0A2);
constexpr auto kUnits = theme::ByteUnits::decimal;

// The four shares add up to 1, with only 0.02 idle. The first load of 9 is set against 2
// processors further down, 4.5 for each of them.
engine::CPUStats hotProcessor() {
    engine::CPUStats c;
    c.user = 0.7;
    c.system = 0.25;
    c.nice = 0.03;
    c.idle = 0.02;
    c.perCore = {0.99, 0.97};
    c.loadAverage = {9, 8, 7};
    c.thermalState = ThermalLevel::critical;
    return c;
}

// The parts add up to the 16 GB total, with 15.8 GB in use, about 0.99. Fraction and pressure both
// call for red, so a form that reads either one too early is caught.
engine::MemoryStats fullMemory() {
    engine::MemoryStats m;
    m.totalBytes = 16'000'000'000;
    m.appBytes = 12'000'000'000;
    m.wiredBytes = 2'500'000'000;
    m.compressedBytes = 1'300'000'000;
    m.freeBytes = 200'000'000;
    m.pressure = MemoryPressure::critical;
    m.swapUsedBytes = 3'000'000'000;
    m.swapTotalBytes = 4'000'000'000;
    return m;
}

// Only the connection is down: rates and counters are above 0, so the same record has figures to
// show once it is read.
engine::NetworkStats offlineNetwork() {
    return {
        1'000, 200, 5'000'000, 700'000, QStringLiteral("wlp3s0"), false, ConnectionType::offline};
}

engine::BatteryStats emptyingBattery() {
    engine::BatteryStats b;
    b.level = 0.05;
    b.state = BatteryState::discharging;
    b.timeToEmptyMinutes = 7;
    b.powerDrawWatts = 31;
    b.healthPercent = 0.5;
    b.cycleCount = 900;
    return b;
}

engine::GPUStats busyGraphics() {
    engine::GPUStats g;
    g.utilization = 0.97;
    g.rendererUtilization = 0.9;
    g.tilerUtilization = 0.4;
    return g;
}

// What one card shows, sorted by what it must read before its record is.
struct Shown {
    QStringList words;          // state words: "Sampling…"
    QStringList figures;        // figures: "—", alone or with their unit
    std::vector<Tint> tints;    // state colours: none red or amber
    std::vector<double> fills;  // bars and rings: empty
    std::vector<bool> claims;   // things said of the machine: none
};

// Turns a plain colour into a tint, so that the colours and tints of a card can go into one list
// and be judged by isAlarm.
Tint of(const ColorPair& c) {
    return Tint::of(c);
}

// The user and system shares feed a ring and must be 0 as well, so they join the row bars in the
// fills.
Shown cpuHeroShown(bool read) {
    const CPUHeroFigures f = cpuHero(hotProcessor(), read, kColors);
    Shown s{{f.badge.word}, {f.percentText}, {f.badge.tint, of(f.color)}, {f.user, f.system}, {}};
    for (const UsageRow& row : f.rows) {
        s.figures << row.valueText;
        s.tints.push_back(row.text);
        s.fills.push_back(usageBarWidth(row.value, row.read, 100));
    }
    return s;
}

// showsPerCore gets an empty record, not the hot one. Before the read it must still say yes, so
// the negated claim is false; after the read the missing cores may hide the card.
Shown perCoreShown(bool read) {
    // Not read, the per-core card stands: nothing tells yet that no per-core figures come.
    return {{},
            {perCoreCountText(hotProcessor(), read)},
            {},
            {},
            {!showsPerCore(engine::CPUStats{}, read)}};
}

// The 2 is the processor count the loads are divided by. The badge and each tile take their tints
// separately, so all of them are collected.
Shown loadShown(bool read) {
    const LoadFigures f = loadFigures(hotProcessor(), read, 2, kColors);
    Shown s{{f.status.word}, {}, {f.status.tint}, {}, {}};
    for (const LoadTileFigures& t : f.tiles) {
        s.figures << t.text;
        s.tints.push_back(t.tint);
        s.fills.push_back(loadBarWidth(t.ratio, t.read, 90));
    }
    return s;
}

Shown memoryHeroShown(bool read) {
    const MemoryHeroFigures f = memoryHero(fullMemory(), read, kColors, kUnits);
    Shown s{{f.badge.word}, {f.percentText}, {f.badge.tint, of(f.color)}, {}, {}};
    for (const MemoryPartRow& row : f.rows) {
        s.figures << row.bytesText;
        s.tints.push_back(row.tint);
        // The read flag is what empties this bar: the form without it gives even a fraction of 0 a
        // width of 4.
        s.fills.push_back(memoryBarWidth(row.fraction, row.read, 100));
    }
    const engine::MemoryStats memory = fullMemory();
    // The used bytes are no bar, but they must be 0 before the read, and the fills are the list
    // held to exactly that.
    s.fills.push_back(double(shownRecord(memory, read).usedBytes()));
    return s;
}

// The legend has no texts collected here, so its own read marks are used as the claims that must
// be off at first.
Shown memoryLegendShown(bool read) {
    Shown s;
    for (const MemoryPartRow& item : memoryLegendItems(fullMemory(), read, kColors)) {
        s.tints.push_back(item.tint);
        s.claims.push_back(item.read);
    }
    return s;
}

// The sentence counts as a figure: before the read it must hold a dash, and afterwards one of the
// pressure sentences, which have none.
Shown pressureShown(bool read) {
    const PressureFigures f = pressureFigures(fullMemory(), read, kColors, kUnits);
    return {{f.badge.word}, {f.sentence}, {f.badge.tint}, {}, {f.showsSwap}};
}

// Rows 0 and 2 are the connection and the status, which are words; the interface and the two
// totals are figures. Once read they say Offline, which is a state and not the sampling word.
Shown networkShown(bool read) {
    const auto rows = interfaceRows(offlineNetwork(), kUnits, read);
    Shown s{
        {rows[0].value, rows[2].value}, {rows[1].value, rows[3].value, rows[4].value}, {}, {}, {}};
    for (double rate : {offlineNetwork().downloadBytesPerSec, offlineNetwork().uploadBytesPerSec})
        s.figures << rateText(rate, read, kUnits);
    return s;
}

// Both the graphics record and the thermal level have a read flag of their own, and here they
// change together.
Shown gpuHeroShown(bool read) {
    const engine::GPUStats graphics = busyGraphics();
    const gpu::HeroFigures f =
        gpu::heroFigures(graphics, read, ThermalLevel::critical, read, kColors);
    return {{f.badge.word, f.unavailableTitle},
            {},
            {f.badge.tint, of(f.color)},
            {},
            {f.total.has_value(), f.showsUnavailableNote, !f.rows.empty(),
             gpu::showsWorkloadSplit(shownRecord(graphics, read))}};
}

Shown thermalShown(bool read) {
    const StateBadge badge = thermalBadge(ThermalLevel::critical, read, kColors);
    return {{badge.word}, {}, {badge.tint}, {}, {}};
}

// hasHealthInfo takes no flag, so the record goes through shownRecord first, which withholds the
// health and cycle count until the read.
Shown batteryShown(bool read) {
    const engine::BatteryStats battery = emptyingBattery();
    const BatteryHeroFigures f = batteryHero(battery, read, kColors);
    return {{f.badge.word, f.stateWord},
            {f.percentText},
            {f.badge.tint, of(f.color)},
            {f.ring},
            {!f.rows.empty(), hasHealthInfo(shownRecord(battery, read))}};
}

Shown energyShown(bool read) {
    const EnergySettings settings;
    // The flag is applied to the wattage once here, and the texts that take just a number, such as
    // the stepper's title, depend on it.
    const double watts = shownWatts(60, read);
    Shown s{{powerSourceCaption(emptyingBattery(), read)},
            {powerValueText(watts, BatteryState::discharging), wattageStepperTitle(0, watts)},
            {},
            {},
            {}};
    const auto kpis = energyKPIs(60, false, read, settings, kColors.accent);
    s.words << kpis.front().subtitle;
    for (const KPI& k : kpis)
        s.figures << k.value;
    // Starts at 1 because the first subtitle names the source of the draw and was taken as a word
    // above; the later ones hold energy figures.
    for (size_t i = 1; i < kpis.size(); ++i)
        s.figures << kpis[i].subtitle;
    const EfficiencyFigures e =
        efficiencyFigures(hotProcessor(), emptyingBattery(), watts, read, kBatteryTheme);
    s.words << e.rating;
    s.figures << e.letter << e.sentence;
    s.tints.push_back(e.tint);
    s.claims.push_back(!e.tips.isEmpty());
    return s;
}

Shown processesShown(bool read) {
    // The inner braces make one default process, so the list is not empty and showing it too early
    // can be noticed.
    const std::vector<engine::ProcessRecord> busy{{}};
    return {{}, {}, {}, {}, {!shownRecord(busy, read).empty()}};
}

Shown deviceInfoShown(bool read) {
    const auto cells = screens::systemCells({}, 60, hotProcessor().loadAverage, read);
    return {{screens::thermalLabel(ThermalLevel::critical, read)},
            {cells[2].value, cells[3].value, cells[4].value},
            {},
            {},
            {}};
}

// The role is tested first, so a tint such as the secondary grey is never an alarm, whatever its
// colour field holds.
bool isAlarm(const Tint& tint) {
    return tint.role == Tint::Role::fixed && (tint.color == red() || tint.color == amber());
}

// Each card runs twice on the same alarming record, with just the flag changed, so any difference
// between the two results comes from the flag.
TEST(NotReadForms, EveryCardShowsNoStateOfTheMachineUntilItsRecordIsRead) {
    const struct {
        const char* card;
        std::function<Shown(bool)> shown;
        // Four cards collect no tints at all, so they are false here. The energy card is false
        // too: its worst grade has a fixed red of its own, which is not red() or amber().
        bool alarmOnceRead;  // the alarming record shows red or amber once read
    } cards[] = {
        {"processor usage", cpuHeroShown, true},
        {"per-core load", perCoreShown, false},
        {"load average", loadShown, true},
        {"memory usage", memoryHeroShown, true},
        {"memory breakdown", memoryLegendShown, true},
        {"pressure and swap", pressureShown, true},
        {"network", networkShown, false},
        {"graphics usage", gpuHeroShown, true},
        {"thermal state", thermalShown, true},
        {"battery status", batteryShown, true},
        {"energy", energyShown, false},
        {"process lists", processesShown, false},
        {"device info", deviceInfoShown, false},
    };
    for (const auto& c : cards) {
        // Adds the card's name to a failure message, since the checks in the loop are the same for
        // every card.
        SCOPED_TRACE(c.card);
        const Shown before = c.shown(false);
        for (const QString& word : before.words)
            EXPECT_EQ(word, QStringLiteral("Sampling…"));
        for (const QString& figure : before.figures)
            EXPECT_TRUE(figure.contains(QStringLiteral("—"))) << figure.toStdString();
        for (const Tint& tint : before.tints)
            EXPECT_FALSE(isAlarm(tint));
        // Compared with exactly 0, so a minimum width that is still drawn counts as a failure.
        for (double fill : before.fills)
            EXPECT_EQ(fill, 0);
        for (bool claim : before.claims)
            EXPECT_FALSE(claim);

        // Read, the same records show what they hold.
        const Shown after = c.shown(true);
        for (const QString& word : after.words)
            EXPECT_NE(word, QStringLiteral("Sampling…"));
        for (const QString& figure : after.figures)
            EXPECT_FALSE(figure.contains(QStringLiteral("—"))) << figure.toStdString();
        // A loop over an empty list passes without checking anything, and some cards fill one list
        // only. This makes sure that the flag changed something that can be seen.
        EXPECT_TRUE(after.words != before.words || after.figures != before.figures ||
                    after.claims != before.claims);
        // Compares in both directions: an alarming card has to show its alarm once read, and the
        // others have to stay calm.
        EXPECT_EQ(std::any_of(after.tints.begin(), after.tints.end(), isAlarm), c.alarmOnceRead);
    }
}

// The badges a record not read yet wears judge nothing: "Sampling…" in the secondary grey.
TEST(NotReadForms, TheSamplingBadgeIsTheTilesWordInTheSecondaryGrey) {
    // Ties the badge to the constant the tiles use, so the two can't drift apart.
    EXPECT_EQ(samplingBadge(), (StateBadge{ui::tiles::kSampling, Tint::secondary()}));
    // The level passed in is critical, yet the badge must be the same as with no level at all.
    EXPECT_EQ(thermalBadge(ThermalLevel::critical, false, kColors), samplingBadge());
    EXPECT_EQ(thermalBadge(ThermalLevel::critical, true, kColors),
              (StateBadge{QStringLiteral("Critical"), Tint::of(red())}));
}

}  // namespace
