/*
 * Checks the rules that turn a device's record into what its tiles show: badges, colours, texts,
 * captions, chart series and ranges, and the packing of tiles into rows. These are free functions
 * fed with a record, a history or bare numbers, so a test sets up its input, calls the function
 * and compares, mostly from tables. Values on both sides of a limit, missing figures, NaN and
 * infinities get special attention, since the results go into drawing and must stay in bounds. The
 * colour test alone needs a theme service, which it builds on fakes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/remote/model/RemoteTileRules.h"
#include "platform/KeyValueStore.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

using namespace velnor;
using namespace velnor::remote;
using dashboard::TileSize;
using dashboard::TileStyleVariant;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The switch has no default case, and the final return serves a value outside the four tones.
const char* toneName(BadgeTone tone) {
    switch (tone) {
        case BadgeTone::red:
            return "red";
        case BadgeTone::orange:
            return "orange";
        case BadgeTone::yellow:
            return "yellow";
        case BadgeTone::green:
            return "green";
    }
    return "?";
}

// Joins tone and word into one text, so a single comparison checks both and a failure prints both.
std::string shown(const StatusBadge& b) {
    return std::string(toneName(b.tone)) + " " + b.word.toStdString();
}

}  // namespace

// Limits for load, power and disk are exclusive: cpu at 0.95 is still orange High and turns red
// just above. Battery runs the other way, with levels below 0.1 red and below 0.2 orange. NaN
// fails each comparison and so ends at the calm badge.
TEST(RemoteTileRules, StatusBadgesOnBothSidesOfEveryThreshold) {
    struct Case {
        RTileKey key;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(RemoteDeviceStats&);
        const char* expected;
    };
    using K = RTileKey;
    using S = RemoteDeviceStats;
    // Order of tests matters in two places. A low battery outranks charging, so 0.05 while
    // charging is red and not "Charging". In thermal texts the words are looked for anywhere,
    // ignoring case, and critical is sought before serious.
    const Case cases[] = {
        {K::cpu, [](S& s) { s.cpuPercent = 0.9501; }, "red Critical"},
        {K::cpu, [](S& s) { s.cpuPercent = 0.95; }, "orange High"},
        {K::cpu, [](S& s) { s.cpuPercent = 0.7501; }, "orange High"},
        {K::cpu, [](S& s) { s.cpuPercent = 0.75; }, "yellow Moderate"},
        {K::cpu, [](S& s) { s.cpuPercent = 0.5001; }, "yellow Moderate"},
        {K::cpu, [](S& s) { s.cpuPercent = 0.5; }, "green Normal"},
        {K::cpu, [](S& s) { s.cpuPercent = kNaN; }, "green Normal"},
        {K::memory, [](S& s) { s.memoryPercent = 0.9001; }, "red Critical"},
        {K::memory, [](S& s) { s.memoryPercent = 0.9; }, "orange Watch"},
        {K::memory, [](S& s) { s.memoryPercent = 0.75; }, "green Normal"},
        {K::memory, [](S& s) { s.memoryPercent = kNaN; }, "green Normal"},
        {K::gpu, [](S& s) { s.gpuPercent = 0.8501; }, "red High"},
        {K::gpu, [](S& s) { s.gpuPercent = 0.85; }, "orange Active"},
        {K::gpu, [](S& s) { s.gpuPercent = 0.6; }, "green Normal"},
        {K::gpu, [](S& s) { s.gpuPercent.reset(); }, "green Normal"},
        {K::gpu, [](S& s) { s.gpuPercent = kNaN; }, "green Normal"},
        {K::power, [](S& s) { s.systemPowerWatts = 40.1; }, "red High Draw"},
        {K::power, [](S& s) { s.systemPowerWatts = 40; }, "orange Elevated"},
        {K::power, [](S& s) { s.systemPowerWatts = 20.01; }, "orange Elevated"},
        {K::power, [](S& s) { s.systemPowerWatts = 20; }, "green Normal"},
        {K::power, [](S& s) { s.systemPowerWatts.reset(); }, "green Normal"},
        {K::disk, [](S& s) { s.diskPercent = 0.9501; }, "red Critical"},
        {K::disk, [](S& s) { s.diskPercent = 0.95; }, "orange Low Space"},
        {K::disk, [](S& s) { s.diskPercent = 0.81; }, "orange Low Space"},
        {K::disk, [](S& s) { s.diskPercent = 0.8; }, "green Normal"},
        {K::battery, [](S& s) { s.batteryLevel = 0.05, s.isCharging = true; }, "red Critical"},
        {K::battery, [](S& s) { s.batteryLevel = 0.0999; }, "red Critical"},
        {K::battery, [](S& s) { s.batteryLevel = 0.1; }, "orange Low"},
        {K::battery, [](S& s) { s.batteryLevel = 0.1999; }, "orange Low"},
        {K::battery, [](S& s) { s.batteryLevel = 0.2; }, "green Normal"},
        {K::battery, [](S& s) { s.batteryLevel = 0.5, s.isCharging = true; }, "green Charging"},
        {K::battery, [](S& s) { s.batteryLevel = kNaN, s.isCharging = true; }, "green Charging"},
        {K::network, [](S& s) { s.downloadBytesPerSec = 1e12; }, "green Connected"},
        {K::network, [](S& s) { s.uploadBytesPerSec = -5; }, "green Connected"},
        {K::thermal, [](S& s) { s.thermalState = "Serious"; }, "orange Hot"},
        {K::thermal, [](S& s) { s.thermalState = "Fair"; }, "yellow Warm"},
        {K::thermal, [](S& s) { s.thermalState = "Nominal"; }, "green Normal"},
        {K::thermal, [](S& s) { s.thermalState = "Normal"; }, "green Normal"},
        {K::thermal, [](S& s) { s.thermalState = "CRITICAL"; }, "red Critical"},
        {K::thermal, [](S& s) { s.thermalState = "very SERIOUS, nearly critical"; },
         "red Critical"},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps a figure set by one row from leaking into the next.
        RemoteDeviceStats stats;
        c.set(stats);
        const StatusBadge b = statusBadge(c.key, stats);
        EXPECT_EQ(shown(b), c.expected) << toRaw(c.key).toStdString();
        if (c.key == K::thermal) {  // the thermal badge's colour is always the thermal colour
            EXPECT_EQ(toneColor(b.tone), thermalColor(stats.thermalState));
        }
    }
    // A thermal text of 10,000 characters is read like any other.
    EXPECT_EQ(thermalTone(QString(9990, 'x') + "crItical"), BadgeTone::red);
    // Without a known word anywhere in the text the tone is green, whatever the length.
    EXPECT_EQ(thermalTone(QString(10000, 'x')), BadgeTone::green);
    EXPECT_EQ(thermalColor("Serious"), toneColor(BadgeTone::orange));
}

TEST(RemoteTileRules, TileColoursFollowTheThemeExceptTheBatteryGreen) {
    // The service is built on these three objects, so they are declared first and destroyed after
    // it.
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    test::VirtualTime time;
    theme::ThemeService service(defaults, shared, time, time);
    // Held as a copy, not a reference, because it is compared with the service's accent again
    // after the palette has changed.
    const theme::ColorPair before = service.accent();
    for (RTileKey key : kAllTileKeys) {
        const theme::ColorPair expected =
            key == RTileKey::battery ? theme::ColorPair(0x5BC79Au, 0x5FD0A2u) : before;
        EXPECT_EQ(tileColor(key, &service), expected) << toRaw(key).toStdString();
        // Without a service the colour comes from the tide palette's accent, while battery keeps
        // its fixed pair in both situations.
        EXPECT_EQ(tileColor(key, nullptr),
                  key == RTileKey::battery ? expected : theme::ThemePalette::tide().accent());
    }
    // The colour key can differ from the tile's raw name: power looks its colour up as "energy".
    EXPECT_EQ(tileColorKey(RTileKey::power), "energy");
    // Another palette: every tile but the battery's changes colour.
    for (const theme::ThemePalette& palette : theme::builtInPalettes()) {
        // A palette with the same accent would make the switch invisible to the checks below, so
        // the loop looks for the first one that differs.
        if (palette.accent() == before)
            continue;
        service.selectPreset(palette);
        break;
    }
    // Stops the test if no palette with another accent was found, as the following checks would
    // then prove nothing.
    ASSERT_NE(service.accent(), before);
    EXPECT_EQ(tileColor(RTileKey::power, &service), service.accent());
    EXPECT_EQ(tileColor(RTileKey::battery, &service), theme::ColorPair(0x5BC79Au, 0x5FD0A2u));
    EXPECT_EQ(tileSymbol(RTileKey::gpu), "rectangle.3.group");
    EXPECT_EQ(tileTitle(RTileKey::power), "POWER");
}

// The fraction times 100 is rounded to a whole number, halves away from zero: 0.005 gives 0.5 and
// so 1%, -0.004 gives 0% without a minus sign. 9.3e16 becomes 9.3e18, above the 64-bit limit of
// about 9.22e18, and shows a dash like NaN and the infinities.
TEST(RemoteTileRules, WholePercentRoundsHalvesAwayAndNeverFails) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0, "0%"},
        {0.426, "43%"},
        {0.996, "100%"},
        {1.2, "120%"},
        {0.005, "1%"},
        {-0.005, "-1%"},
        {-0.004, "0%"},
        {-5, "-500%"},
        {1e9, "100000000000%"},
        {1e16, "1000000000000000000%"},
        {9.3e16, "\u2014"},  // beyond the 64-bit range
        {-9.3e16, "\u2014"},
        {kNaN, "\u2014"},
        {kInf, "\u2014"},
        {-kInf, "\u2014"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wholePercentText(c.fraction), QString::fromUtf8(c.text)) << c.fraction;
}

TEST(RemoteTileRules, PowerTextsAndCaptions) {
    // The sign is dropped, so a negative and a positive draw of the same size read alike.
    EXPECT_EQ(wattsText(-12.34), "12.3");
    EXPECT_EQ(wattsText(12.34), "12.3");
    // A known wattage wins and the level is ignored; the level is the substitute when there is
    // none.
    EXPECT_EQ(powerMinimalText(12.44, 0.5), "12.4 W");
    EXPECT_EQ(powerMinimalText(std::nullopt, 0.8), theme::formatPercent(0.8, 0));
    // The first argument tells whether a wattage is known, the second whether the device is
    // charging. Charging decides first, and the wattage then chooses between "Discharging" and
    // "Battery".
    EXPECT_EQ(powerCaption(true, false), "Discharging");
    EXPECT_EQ(powerCaption(true, true), "Charging");
    EXPECT_EQ(powerCaption(false, true), "Charging");
    EXPECT_EQ(powerCaption(false, false), "Battery");
    EXPECT_EQ(percentText(kNaN), "\u2014");
}

TEST(RemoteTileRules, ADeviceWithoutABatterySaysSoFromWhatItsRecordCarries) {
    // What a desktop publishes: level 0, not charging. A battery at any level, or charging from
    // empty, is a battery.
    struct Case {
        double level;
        bool charging;
        bool battery;
        const char* withWatts;
        const char* withoutWatts;
        const char* minimal;  // without watts
    };
    const Case cases[] = {
        {0, false, false, "No Battery", "No Battery", "No Battery"},
        {0, true, true, "Charging", "Charging", "0%"},
        {0.004, false, true, "Discharging", "Battery", "0%"},
        {0.8, false, true, "Discharging", "Battery", "80%"},
        {1, true, true, "Charging", "Charging", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A battery is assumed when the level is above 0 or the device is charging, so an empty
        // battery on the charger still counts.
        EXPECT_EQ(hasBattery(c.level, c.charging), c.battery);
        EXPECT_EQ(powerCaption(true, c.charging, c.battery), c.withWatts);
        EXPECT_EQ(powerCaption(false, c.charging, c.battery), c.withoutWatts);
        // Rows with a battery are compared with the theme's own percent text, rows without one
        // with the text in the table.
        EXPECT_EQ(powerMinimalText(std::nullopt, c.level, c.battery),
                  c.battery ? theme::formatPercent(c.level, 0) : QString(c.minimal));
        // A wattage is shown even for a device without a battery.
        EXPECT_EQ(powerMinimalText(12.44, c.level, c.battery), "12.4 W");
    }
}

TEST(RemoteTileRules, GaugeFiguresSeriesAndCaptions) {
    RemoteDeviceStats s;
    s.memoryUsedBytes = 8'000'000'000;
    s.memoryTotalBytes = 16'000'000'000;
    s.diskUsedBytes = 5;
    // A total of zero leaves nothing to relate the used bytes to, so the disk caption must be
    // absent although a used figure is present.
    s.diskTotalBytes = 0;
    EXPECT_EQ(gaugeCaption(RTileKey::memory, s, velnor::theme::ByteUnits::decimal),
              theme::formatBytes(quint64(8'000'000'000), velnor::theme::ByteUnits::decimal) +
                  " / " +
                  theme::formatBytes(quint64(16'000'000'000), velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(gaugeCaption(RTileKey::disk, s, velnor::theme::ByteUnits::decimal), std::nullopt)
        << "no caption without a total";
    // Battery has a caption just while charging, which is why the same call is repeated after the
    // flag is set.
    EXPECT_EQ(gaugeCaption(RTileKey::battery, s, velnor::theme::ByteUnits::decimal), std::nullopt);
    s.isCharging = true;
    EXPECT_EQ(gaugeCaption(RTileKey::battery, s, velnor::theme::ByteUnits::decimal), "Charging");
    EXPECT_EQ(gaugeCaption(RTileKey::cpu, s, velnor::theme::ByteUnits::decimal), std::nullopt);
    // Byte counts near 2^64 still give a text.
    EXPECT_FALSE(
        usedTotalCaption(~uint64_t(0), ~uint64_t(0), velnor::theme::ByteUnits::decimal)->isEmpty());

    // A missing graphics figure is drawn as an empty gauge and not treated as an error.
    s.gpuPercent.reset();
    EXPECT_EQ(gaugeFraction(RTileKey::gpu, s), 0);
    s.gpuPercent = 0.3;
    EXPECT_EQ(gaugeFraction(RTileKey::gpu, s), 0.3);

    RemoteDeviceHistory h;
    h.cpu.append(0.1);
    h.disk.append(0.2);
    EXPECT_EQ(gaugeSeries(RTileKey::cpu, h), std::vector<double>{0.1});
    EXPECT_EQ(gaugeSeries(RTileKey::disk, h), std::vector<double>{0.2});
    EXPECT_TRUE(gaugeSeries(RTileKey::battery, h).empty());
}

// Both results are held within 0 to 1, but the ring never goes below 0.001 while the bar may reach
// 0. So -0.2 gives 0.001 and 0. NaN goes to opposite ends: the ring takes its lower bound, the bar
// its upper.
TEST(RemoteTileRules, RingAndBarKeepOutOfRangeFractionsInBounds) {
    const struct {
        double fraction, arc, fill;
    } cases[] = {
        {0, 0.001, 0},     {0.0005, 0.001, 0.0005}, {0.5, 0.5, 0.5}, {1, 1, 1},        {1.5, 1, 1},
        {1e9, 1, 1},       {-0.2, 0.001, 0},        {-5, 0.001, 0},  {kNaN, 0.001, 1}, {kInf, 1, 1},
        {-kInf, 0.001, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ringArcFraction(c.fraction), c.arc) << c.fraction;
        EXPECT_EQ(fillBarFraction(c.fraction), c.fill) << c.fraction;
    }
}

TEST(RemoteTileRules, PowerChartSeriesAndRange) {
    RemoteDeviceHistory h;
    // Three zeros make a power series that has entries but no value above 0, which is the case
    // that hands the chart over to the battery series.
    for (double v : {0.0, 0.0, 0.0})
        h.power.append(v);
    for (double v : {0.6, 0.7, 0.65})
        h.battery.append(v);
    // All zero power: the battery series, its range from its own largest value.
    EXPECT_EQ(&powerSeries(h), &h.battery.values());
    // The wattage does not enter the range, its presence does: with it the upper end is the
    // series' largest value, here 0.7 and not 12.
    EXPECT_DOUBLE_EQ(powerRangeUpper(12.0, powerSeries(h)), 0.7);
    // Without a wattage the upper end is fixed at 1, the full scale of a level.
    EXPECT_EQ(powerRangeUpper(std::nullopt, powerSeries(h)), 1);
    h.power.append(0.01);
    // Comparing addresses proves which series was picked and that it was not copied. The returned
    // reference points into the history, so the history must outlive it.
    EXPECT_EQ(&powerSeries(h), &h.power.values()) << "one value above 0 takes the power series";
    // The largest value is 0.01, and the floor of 0.1 replaces it.
    EXPECT_EQ(powerRangeUpper(12.0, powerSeries(h)), 0.1) << "at least 0.1";

    const struct {
        std::vector<double> series;
        double upper;
    } ranges[] = {
        {{}, 0.1},       {{kNaN}, 0.1}, {{kNaN, 30, kInf, -kInf}, 30},
        {{-4, -1}, 0.1}, {{0.1}, 0.1},  {{0.1001}, 0.1001},
    };
    // NaN and infinities are left out when the largest value is sought, so the row with 30 among
    // them gives 30. An empty, non-finite or negative series falls to the floor of 0.1, never to a
    // zero or infinite range.
    for (const auto& r : ranges) {
        const double upper = powerRangeUpper(5.0, r.series);
        EXPECT_EQ(upper, r.upper);
        EXPECT_TRUE(std::isfinite(upper));
    }
}

// Starting from 1 means the peak can serve as a divisor even when both rates are 0. Negative and
// NaN rates never raise it.
TEST(RemoteTileRules, NetworkPeakIsTheLargestOfOneAndTheRates) {
    EXPECT_EQ(networkPeak(0, 0), 1);
    EXPECT_EQ(networkPeak(2'000'000, 500'000), 2'000'000);
    EXPECT_EQ(networkPeak(0.5, 3), 3);
    EXPECT_EQ(networkPeak(-10, kNaN), 1);
    // The two functions as a pair: 500,000 / 2,000,000 fills a quarter of the bar.
    EXPECT_EQ(fillBarFraction(500'000 / networkPeak(2'000'000, 500'000)), 0.25);
}

// A style can be stored for a tile that does not offer it, so each such pair needs a layout too.
// In these rows cpu and battery fall back to the ring, power to the spark chart, network to the
// dual view and thermal to the state view.
TEST(RemoteTileRules, UnofferedStylesShowTheKeysFallbackLayout) {
    using K = RTileKey;
    using S = TileStyleVariant;
    using L = TileLayout;
    const struct {
        K key;
        S style;
        L layout;
    } cases[] = {
        {K::cpu, S::ring, L::gaugeRing},
        {K::cpu, S::bar, L::gaugeBar},
        {K::cpu, S::spark, L::gaugeSpark},
        {K::cpu, S::minimal, L::gaugeMinimal},
        {K::cpu, S::dual, L::gaugeRing},
        {K::battery, S::cores, L::gaugeRing},
        {K::memory, S::bar, L::gaugeBar},
        {K::power, S::spark, L::powerSpark},
        {K::power, S::minimal, L::powerMinimal},
        {K::power, S::bar, L::powerSpark},
        {K::network, S::dual, L::networkDual},
        {K::network, S::bar, L::networkBar},
        {K::network, S::minimal, L::networkMinimal},
        {K::network, S::ring, L::networkDual},
        {K::thermal, S::state, L::thermalState},
        {K::thermal, S::minimal, L::thermalMinimal},
        {K::thermal, S::spark, L::thermalState},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tileLayout(c.key, c.style), c.layout)
            << toRaw(c.key).toStdString() << " " << dashboard::toRaw(c.style).toStdString();
}

// Below 500 there is one slot, from 500 two, from 760 three; the limits belong to the wider grid.
// A width that is zero, negative or NaN gives three slots.
TEST(RemoteTileRules, SlotsPerRowAndSpans) {
    const struct {
        double width;
        int perRow;
    } widths[] = {{0, 3},   {-5, 3},    {kNaN, 3}, {499, 1}, {499.9, 1},
                  {500, 2}, {759.5, 2}, {760, 3},  {1200, 3}};
    for (const auto& w : widths)
        EXPECT_EQ(gridSlotsPerRow(w.width), w.perRow) << w.width;

    const struct {
        TileSize size;
        int one, two, three;
    } spans[] = {
        {TileSize::third, 1, 1, 1}, {TileSize::single, 1, 1, 1}, {TileSize::twoThirds, 1, 2, 2},
        {TileSize::half, 1, 2, 2},  {TileSize::full, 1, 2, 3},   {TileSize::fiveSixths, 1, 2, 3},
    };
    // A span is the size's slot count capped by the row. fiveSixths counts as three slots and half
    // as two, so at two slots both take the whole row.
    for (const auto& s : spans) {
        EXPECT_EQ(tileSpan(s.size, 1), s.one);
        EXPECT_EQ(tileSpan(s.size, 2), s.two);
        EXPECT_EQ(tileSpan(s.size, 3), s.three);
    }
}

// Each row starts with the first tile not yet placed and then takes later tiles that still fit,
// skipping those too wide. At two slots gpu leaves one free, power needs two and is skipped, disk
// joins gpu, and power opens the next row.
TEST(RemoteTileRules, RowsPackFirstFitPassingOverWideTiles) {
    using K = RTileKey;
    using T = TileSize;
    // A laptop's default tiles: power and network two slots wide.
    const QList<K> keys{K::cpu,  K::memory,  K::gpu,     K::power,
                        K::disk, K::battery, K::network, K::thermal};
    // Sizes are matched to keys by position, so the two lists must have equal length and order.
    const QList<T> sizes{T::third, T::third, T::third,     T::twoThirds,
                         T::third, T::third, T::twoThirds, T::third};
    // Writes rows as one line of text, with spaces inside a row and bars between rows.
    auto names = [](const QList<TileRow>& rows) {
        QStringList out;
        for (const TileRow& row : rows) {
            QStringList one;
            for (K key : row.keys)
                one << toRaw(key);
            out << one.join(' ');
        }
        return out.join(" | ").toStdString();
    };
    EXPECT_EQ(names(tileRows(keys, sizes, 3)),
              "cpu memory gpu | power disk | battery network | thermal");
    EXPECT_EQ(names(tileRows(keys, sizes, 2)),
              "cpu memory | gpu disk | power | battery thermal | network");
    // With one slot each span shrinks to 1, so the two-slot tiles get a row like the rest and
    // eight tiles make eight rows.
    const QList<TileRow> single = tileRows(keys, sizes, 1);
    EXPECT_EQ(single.size(), 8);
    for (const TileRow& row : single)
        EXPECT_EQ(row.spans, QList<int>{1});

    // A full tile stands alone at two and at three slots; spans never exceed the row.
    const QList<T> fullCpu{T::full, T::third, T::third};
    const QList<K> three{K::cpu, K::memory, K::disk};
    for (int perRow : {2, 3}) {
        const QList<TileRow> rows = tileRows(three, fullCpu, perRow);
        // Guards the access to the first row below.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows[0].keys, QList<K>{K::cpu});
        EXPECT_EQ(rows[0].spans, QList<int>{perRow});
        for (const TileRow& row : rows) {
            int used = 0;
            for (int span : row.spans)
                used += span;
            // A row may stay partly empty, hence no test for equality: at three slots memory and
            // disk use two.
            EXPECT_LE(used, perRow);
        }
    }
    EXPECT_TRUE(tileRows({}, {}, 3).isEmpty());
}
