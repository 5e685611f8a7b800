// Texts of the Device Info and Neural Engine pages and the attached-display rows.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/hardware/model/DeviceInfoText.h"
#include "features/hardware/model/DisplayRows.h"
#include "features/hardware/model/NeuralEngineText.h"

using namespace velnor;
using namespace velnor::screens;
using engine::DeviceInfo;
using engine::GPUKind;
using engine::ThermalLevel;

namespace {

// Checks the functions that turn machine facts, attached screens and neural processors into the
// words shown on the pages. A test fills a DeviceInfo or a DisplayScreen by hand, passes it to the
// text functions and compares the result with literal strings, so wording, order and separators
// are all fixed here. pc() returns a new, fully filled hybrid machine by value, and its callers
// may change their copy freely. Several tests go on changing one DeviceInfo, so their later
// expectations depend on the earlier assignments and can't be reordered. The only state shared
// between tests is the default locale, which one test replaces and puts back.
DeviceInfo pc() {
    DeviceInfo info;
    info.modelIdentifier = QStringLiteral("OptiPlex 7010");
    info.modelName = QStringLiteral("OptiPlex 7010");
    info.cpuBrand = QStringLiteral("Intel(R) Core(TM) i7-13700");
    info.cpuArchitecture = QStringLiteral("Intel (x86_64)");
    info.physicalCores = 16;
    info.logicalCores = 24;
    // The split adds up to the physical count, 8 + 8 = 16. The logical count is higher because the
    // performance cores run two threads: 8 × 2 + 8 = 24.
    info.performanceCores = 8;
    info.efficiencyCores = 8;
    info.memoryGB = 32;
    // 32 × 1024³ bytes, the same size as memoryGB. Divided by 1000³ it would come to 34.36, so the
    // two ways of counting give different texts.
    info.memoryBytes = 34'359'738'368;
    info.memoryInstalled = true;
    info.macOSVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    info.gpuNames = {QStringLiteral("Intel UHD Graphics 770")};
    // Runs parallel to gpuNames: the kind at an index belongs to the name at that index.
    info.gpuKinds = {GPUKind::integrated};
    return info;
}

// The title falls back from the machine's title to the model name, then to the identifier, and is
// empty when none is set. The chip line has no such empty form: a missing brand becomes "Unknown
// processor" and a count of zero is still written, as "0-core".
TEST(DeviceInfoText, HeaderTexts) {
    struct Row {
        const char* what;
        QString brand, name, identifier;
        // The chip line counts logical cores, though it says "core": 16 here gives "16-core" while
        // physicalCores is never set.
        int64_t logical;
        QString title, chip;
    } rows[] = {
        {"brand and name", "AMD Ryzen 7 7840U", "ThinkPad T14s", "21F8", 16, "ThinkPad T14s",
         "AMD Ryzen 7 7840U · 16-core"},
        {"no name shows the identifier", "Intel", "", "21F8", 8, "21F8", "Intel · 8-core"},
        {"before the facts arrive", "", "", "", 0, "", "Unknown processor · 0-core"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new object for each row, so no name or brand carries over. The title stays unset,
        // which leaves the choice to the name and the identifier.
        DeviceInfo info;
        info.cpuBrand = r.brand;
        info.modelName = r.name;
        info.modelIdentifier = r.identifier;
        info.logicalCores = r.logical;
        EXPECT_EQ(headerTitle(info), r.title);
        EXPECT_EQ(chipLine(info), r.chip);
    }
    // The machine's title wins over both.
    DeviceInfo info;
    info.modelName = info.modelIdentifier = QStringLiteral("21F8");
    info.title = QStringLiteral("LENOVO 21F8");
    EXPECT_EQ(headerTitle(info), QStringLiteral("LENOVO 21F8"));
}

// A match needs "macOS" followed by a dotted number. "Version 14.5 (Build 23F79)" has the number
// but not the word, so it comes back whole, while "macOS 15.0 beta" loses its tail. With two
// matches in the text the first one is taken, including its third part: "macOS 14.5.1".
TEST(DeviceInfoText, ShortOSVersionTakesTheFirstMatchOrTheWholeText) {
    const std::pair<QString, QString> rows[] = {
        {"Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux 12 (bookworm)"},
        {"Version 14.5 (Build 23F79)", "Version 14.5 (Build 23F79)"},
        {"Runs macOS 14.5.1 and macOS 15.0", "macOS 14.5.1"},
        {"macOS 15.0 beta", "macOS 15.0"},
        {"macOS 15", "macOS 15"},
        {"", ""},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(shortOSVersion(in), out) << in.toStdString();
}

TEST(DeviceInfoText, CpuRows) {
    DeviceInfo info = pc();
    // A hybrid processor shows its two kinds of core.
    EXPECT_EQ(cpuRows(info), (QList<InfoRow>{{"Architecture", "Intel (x86_64)"},
                                             {"Cores", "16 physical · 24 logical"},
                                             {"Layout", "8 P · 8 E"}}));
    // Any other has no layout (its facts carry no split).
    info.performanceCores = info.efficiencyCores = 0;
    // Architecture and Cores are left; the Layout row is dropped rather than shown as "0 P · 0 E".
    EXPECT_EQ(cpuRows(info).size(), 2);
    // Apple silicon's layout, only with performance cores.
    info.isAppleSilicon = true;
    info.performanceCores = 8;
    // The layout is not checked against the physical count: that is still 16 here, and 8 + 4 = 12
    // is shown as given.
    info.efficiencyCores = 4;
    EXPECT_EQ(cpuRows(info).back(), (InfoRow{"Layout", "8 P · 4 E"}));
    // The efficiency count is still 4, so this shows that the performance count alone decides
    // whether Apple silicon gets a Layout row.
    info.performanceCores = 0;
    EXPECT_EQ(cpuRows(info).size(), 2);
    EXPECT_EQ(processorName(DeviceInfo{}), QStringLiteral("Unknown processor"));
}

// The subtitle is the first adapter's name, or "Unknown" without names. The Type row describes
// that first adapter only: with an integrated and a discrete one it reads "Integrated", and the
// Adapters row gives the count once there is more than one. Apple silicon gets its three rows from
// the flag alone, even with no names or kinds.
TEST(DeviceInfoText, GpuRowsStateOnlyWhatTheFactsTell) {
    struct Row {
        const char* what;
        QStringList names;
        // An adapter of unknown kind is a nullopt entry, but the list can also be shorter than the
        // names: one row has two names and no kinds. The index must therefore be checked before a
        // kind is read.
        std::vector<std::optional<GPUKind>> kinds;
        bool appleSilicon;
        QString subtitle;
        QList<InfoRow> rows;
    } table[] = {
        {"integrated",
         {"Intel UHD Graphics 770"},
         {GPUKind::integrated},
         false,
         "Intel UHD Graphics 770",
         {{"Type", "Integrated"}}},
        {"discrete",
         {"NVIDIA GeForce RTX 4070"},
         {GPUKind::discrete},
         false,
         "NVIDIA GeForce RTX 4070",
         {{"Type", "Discrete"}}},
        {"kind unknown: no type row",
         {"AMD Radeon 780M"},
         {std::nullopt},
         false,
         "AMD Radeon 780M",
         {}},
        {"two adapters",
         {"Intel Iris Xe", "NVIDIA RTX A500"},
         {GPUKind::integrated, GPUKind::discrete},
         false,
         "Intel Iris Xe",
         {{"Type", "Integrated"}, {"Adapters", "2"}}},
        {"kinds missing altogether", {"A", "B"}, {}, false, "A", {{"Adapters", "2"}}},
        {"no names: no kind made up", {}, {}, false, "Unknown", {}},
        {"Apple silicon",
         {},
         {},
         true,
         "Unknown",
         {{"Type", "Integrated"}, {"Memory", "Unified"}, {"API", "Metal 3"}}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        DeviceInfo info;
        info.gpuNames = r.names;
        info.gpuKinds = r.kinds;
        info.isAppleSilicon = r.appleSilicon;
        EXPECT_EQ(gpuSubtitle(info), r.subtitle);
        EXPECT_EQ(gpuRows(info), r.rows);
    }
}

TEST(DeviceInfoText, PillsAndSystemCells) {
    DeviceInfo info = pc();
    // The installed size as people name it: 32 GiB reads "32 GB", not "34.36 GB".
    EXPECT_EQ(infoPills(info, 90'060),
              (QList<InfoRow>{
                  {"Memory", "32 GB"}, {"Uptime", "1d 1h 1m"}, {"Identifier", "OptiPlex 7010"}}));
    info.serialNumber = QStringLiteral("5CG1234XYZ");
    // The serial number's pill comes last, and only when there is a serial number: the list above,
    // built before it was set, has none.
    EXPECT_EQ(infoPills(info, 3'540).back(), (InfoRow{"Serial", "5CG1234XYZ"}));
    // 3,540 seconds are 59 minutes. Leading units that are zero are left out, so there is no "0h".
    EXPECT_EQ(infoPills(info, 3'540)[1].value, QStringLiteral("59m"));

    // Loads have two decimals: 1.5 is padded to "1.50" and 12.345 is rounded to "12.35".
    const QList<InfoRow> cells = systemCells(info, 3'660, {1.5, 0.04, 12.345});
    EXPECT_EQ(cells, (QList<InfoRow>{{"OS", "Debian GNU/Linux 12 (bookworm)"},
                                     {"Uptime", "1h 1m"},
                                     {"Load 1 min", "1.50"},
                                     {"Load 5 min", "0.04"},
                                     {"Load 15 min", "12.35"}}));
    // Empty facts: the OS cell reads a dash, the memory pill too; no identifier, no pill.
    EXPECT_EQ(systemCells(DeviceInfo{}, 0, {})[0].value, QStringLiteral("—"));
    // An uptime of zero is a figure and reads "0m", unlike the unknown memory size, which reads a
    // dash.
    EXPECT_EQ(infoPills(DeviceInfo{}, 0), (QList<InfoRow>{{"Memory", "—"}, {"Uptime", "0m"}}));
    info.modelIdentifier.clear();
    EXPECT_EQ(infoPills(info, 60).back(), (InfoRow{"Serial", "5CG1234XYZ"}));
    // Memory, Uptime and Serial remain: dropping the identifier leaves no empty pill between them.
    EXPECT_EQ(infoPills(info, 60).size(), 3);
    // A load that is not a number must not reach the page as "nan".
    EXPECT_EQ(loadText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
}

// German writes a decimal comma, so a loadText that formatted with the default locale would give
// "2,50" here.
TEST(DeviceInfoText, LoadsIgnoreTheUserLocale) {
    // Copies the default locale of the moment. The default belongs to the whole process, so
    // without the last line the tests that run later would format in German.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // EXPECT lets the test go on after a failure, so the locale is put back either way. A failing
    // ASSERT would return before that.
    EXPECT_EQ(loadText(2.5), QStringLiteral("2.50"));
    QLocale::setDefault(before);
}

// Only the nominal level has two different colours in its pair; the other three repeat one colour.
TEST(DeviceInfoText, ThermalNamesAndColours) {
    const struct {
        ThermalLevel level;
        const char* name;
        theme::ColorPair colour;
    } rows[] = {
        {ThermalLevel::nominal, "Normal", theme::ColorPair(0x5BC79A, 0x5FD0A2)},
        {ThermalLevel::fair, "Fair",
         theme::ColorPair(theme::Color::fromRgb255(224, 165, 90),
                          theme::Color::fromRgb255(224, 165, 90))},
        {ThermalLevel::serious, "Serious",
         theme::ColorPair(theme::Color::fromRgb255(224, 132, 62),
                          theme::Color::fromRgb255(224, 132, 62))},
        {ThermalLevel::critical, "Critical",
         theme::ColorPair(theme::Color::fromRgb255(216, 123, 150),
                          theme::Color::fromRgb255(216, 123, 150))},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(thermalLabel(r.level), QString::fromUtf8(r.name));
        EXPECT_EQ(thermalColor(r.level), r.colour) << r.name;
    }
}

// The name is maker and model, the model alone when it already starts with the maker, or the
// connector when both are empty. A screen counts as built in by its connector (eDP, LVDS, DSI) or
// by its name ("Built-in", or "Retina display" in any case); the X-1 and X-2 rows show that the
// name is enough.
TEST(DisplayRows, NamesKindsAndDetailLines) {
    using platform::DisplayScreen;
    struct Row {
        const char* what;
        // Filled by position: connector, maker, model, size before scaling, scale, refresh rate,
        // main screen.
        DisplayScreen screen;
        QString name;
        bool builtIn;
        // The size is multiplied by the exact scale and only the scale's label is rounded: 720 ×
        // 1.5 gives 1080, next to "2× scale". Halves go to the even number, so 2.5 also reads
        // "2×", and 1234.5 reads 1234. A figure that is not a number becomes a dash and leaves the
        // others in place.
        QString detail;
    } table[] = {
        {"laptop panel",
         {"eDP-1", "BOE", "NE135FBM-N41", {1512, 982}, 2, 120, true},
         "BOE NE135FBM-N41",
         true,
         "3024 × 1964  ·  120 Hz  ·  2× scale"},
        {"external by EDID",
         {"DP-3", "Dell", "U2720Q", {2560, 1440}, 1, 59.95, false},
         "Dell U2720Q",
         false,
         "2560 × 1440  ·  60 Hz  ·  1× scale"},
        {"no EDID: the connector",
         {"HDMI-A-1", "", "", {1920, 1080}, 1, 60, false},
         "HDMI-A-1",
         false,
         "1920 × 1080  ·  60 Hz  ·  1× scale"},
        {"model already names the maker",
         {"DP-1", "LG", "LG ULTRAFINE", {2560, 1440}, 1, 60, false},
         "LG ULTRAFINE",
         false,
         "2560 × 1440  ·  60 Hz  ·  1× scale"},
        {"name says built-in",
         {"X-1", "", "Built-in Retina Display", {1234.5, 800}, 1, 0, false},
         "Built-in Retina Display",
         true,
         "1234 × 800  ·  0 Hz  ·  1× scale"},
        {"retina display in any case",
         {"X-2", "", "Studio RETINA display", {100, 100}, 1.25, 60, false},
         "Studio RETINA display",
         true,
         "125 × 125  ·  60 Hz  ·  1× scale"},
        {"LVDS and DSI panels",
         {"LVDS-1", "", "", {1366, 768}, 1, 60, false},
         "LVDS-1",
         true,
         "1366 × 768  ·  60 Hz  ·  1× scale"},
        {"DSI",
         {"DSI-1", "", "", {720, 1280}, 1.5, 60, false},
         "DSI-1",
         true,
         "1080 × 1920  ·  60 Hz  ·  2× scale"},
        {"scale 2.5 rounds to even as C does",
         {"DP-2", "", "", {1000, 500}, 2.5, 144.4, false},
         "DP-2",
         false,
         "2500 × 1250  ·  144 Hz  ·  2× scale"},
        {"not a number",
         {"DP-4", "", "", {std::nan(""), 100}, 1, std::nan(""), false},
         "DP-4",
         false,
         "— × 100  ·  — Hz  ·  1× scale"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        const DisplayRow row = displayRow(r.screen);
        EXPECT_EQ(row.name, r.name);
        EXPECT_EQ(row.builtIn, r.builtIn);
        // The symbol follows from builtIn alone, so a screen wrongly taken for external would also
        // show the wrong picture.
        EXPECT_EQ(row.symbol(),
                  r.builtIn ? QStringLiteral("laptopcomputer") : QStringLiteral("display"));
        EXPECT_EQ(row.isMain, r.screen.isMain);
        EXPECT_EQ(row.detail, r.detail);
    }
}

// Values below 100 keep one decimal; from 100 on there is none and thousands are grouped. The
// value is tested before rounding: 99.96 is below 100, so it keeps its decimal and reads "100.0",
// while 100 reads "100".
TEST(NeuralEngineText, TopsFormatInTwoLocales) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double tops;
        const char* en;
        const char* de;
    } rows[] = {
        {38, "38.0", "38,0"}, {15.8, "15.8", "15,8"},     {99.96, "100.0", "100,0"},
        {100, "100", "100"},  {1234.4, "1,234", "1.234"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(formatTops(r.tops, english), QString::fromUtf8(r.en));
        EXPECT_EQ(formatTops(r.tops, german), QString::fromUtf8(r.de));
    }
}

// One DeviceInfo loses its facts step by step: first the TOPS figure, then the generation, the
// brand and the Apple silicon flag. Each step checks what takes the place of the lost fact.
TEST(NeuralEngineText, HeadlineSummaryAndFacts) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    DeviceInfo info;
    info.hasNeuralEngine = true;
    info.isAppleSilicon = true;
    info.neuralEngineCores = 16;
    info.neuralEngineTOPS = 38;
    info.neuralEngineGeneration = QStringLiteral("M4 Neural Engine");
    info.cpuBrand = QStringLiteral("Apple M4");
    EXPECT_EQ(neuralHeadlineValue(info, english), QStringLiteral("38.0"));
    EXPECT_EQ(neuralHeadlineUnit(info), QStringLiteral("TOPS"));
    EXPECT_EQ(neuralSummaryLine(info),
              QStringLiteral("M4 Neural Engine · 16 cores · Dedicated silicon for on-device "
                             "machine learning"));
    QList<NeuralFact> facts = neuralFacts(info, velnor::theme::ByteUnits::decimal, english);
    // ASSERT, because the lines below index the list and would read past its end if facts were
    // missing.
    ASSERT_EQ(facts.size(), 4);
    EXPECT_EQ(facts[0].value, QStringLiteral("16"));
    EXPECT_EQ(facts[1].value, QStringLiteral("38.0"));
    EXPECT_EQ(facts[1].caption, QStringLiteral("TOPS (FP16)"));
    EXPECT_EQ(facts[2].value, QStringLiteral("Apple M4"));
    EXPECT_EQ(facts[2].caption, QStringLiteral("Apple Silicon"));

    // Unknown TOPS: the cores become the headline and leave the summary.
    info.neuralEngineTOPS = 0;
    // A core count is written without grouping: "1024" in the English locale, where formatTops
    // would write "1,024".
    info.neuralEngineCores = 1024;
    EXPECT_EQ(neuralHeadlineValue(info, english), QStringLiteral("1024"));
    EXPECT_EQ(neuralHeadlineUnit(info), QStringLiteral("cores"));
    info.neuralEngineCores = 1;  // the unit has no singular form
    EXPECT_EQ(neuralHeadlineUnit(info), QStringLiteral("cores"));
    EXPECT_EQ(
        neuralSummaryLine(info),
        QStringLiteral("M4 Neural Engine · Dedicated silicon for on-device machine learning"));
    facts = neuralFacts(info, velnor::theme::ByteUnits::decimal, english);
    EXPECT_EQ(facts[1].value, QStringLiteral("—"));
    EXPECT_EQ(facts[1].caption, QStringLiteral("Unknown"));

    // No generation, no brand, not Apple silicon.
    info.neuralEngineGeneration.clear();
    info.cpuBrand.clear();
    info.isAppleSilicon = false;
    // The lost generation takes its separator with it, so the line does not start with " · ".
    EXPECT_EQ(neuralSummaryLine(info),
              QStringLiteral("Dedicated silicon for on-device machine learning"));
    facts = neuralFacts(info, velnor::theme::ByteUnits::decimal, english);
    // Without a brand the chip's value falls back to the architecture name, and its caption
    // becomes a dash because the Apple silicon flag is off.
    EXPECT_EQ(facts[2].value, QStringLiteral("arm64"));
    EXPECT_EQ(facts[2].caption, QStringLiteral("—"));
}

// A neural processor the kernel lists: what its driver publishes, "—" for the rest. Busy time,
// memory and the current clock come from this pass's read alone: before one, or once the
// driver stops publishing a figure, it reads "—" (never the figure gathered with the facts).
TEST(NeuralEngineText, NeuralProcessorsShowWhatTheirDriverPublishes) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // By position: device, name, driver, busy microseconds, current clock, highest clock, memory
    // in bytes. The busy time and memory differ from those in the live reads, so a text taken from
    // these gathered figures would fail the cases below.
    const engine::NeuralProcessor meteorLake{
        "accel0", "Intel Meteor Lake NPU", "intel_vpu", 1'000'000, 0, 1950, 4096};
    // The first four facts are the same in each case: no core count, no TOPS, the brand and the
    // power note. The processor's own four facts follow them.
    const QStringList fixed = {"—", "—", "Intel Core Ultra 7 155H", "Low"};
    const QStringList fixedCaptions = {"Neural processors", "Unknown", "—",
                                       "Far less power than CPU/GPU"};
    const QString running = QStringLiteral("Running jobs since the driver started");
    const QString held = QStringLiteral("Held by its jobs");
    const QString none = QStringLiteral("Not published by the driver");
    struct Case {
        const char* what;
        engine::NeuralProcessor npu;
        // Empty means that no read has happened yet, and the captions stay as they are. A load
        // with empty figures means the driver was read and gave none, and the captions then say
        // "Not published by the driver".
        std::optional<engine::NeuralProcessorLoad> live;
        QString headline, unit, summary;
        // 5,025,000,000 µs are 5,025 s, or 1 h 23 min 45 s, shown as "1h 23m"; 42.9 s is cut to
        // "42 s", not rounded up. Memory of 0 bytes is a published figure and reads "Zero KB",
        // while a missing one reads a dash. A current clock of 0 adds nothing to the caption, but
        // 1400 does.
        QStringList values, captions;
    } cases[] = {
        {"intel_vpu as read this pass",
         meteorLake,
         engine::NeuralProcessorLoad{"accel0", 5'025'000'000, 0, 201'326'592},
         "1950",
         "MHz",
         "Intel Meteor Lake NPU · Dedicated silicon for on-device machine learning",
         {"1950 MHz", "1h 23m", "201.3 MB", "intel_vpu"},
         {"Highest clock", running, held, "accel0"}},
        {"intel_vpu busy when read",
         {"accel0", "Intel Lunar Lake NPU", "intel_vpu", 42'900'000, 1400, 1850, 0},
         engine::NeuralProcessorLoad{"accel0", 42'900'000, 1400, 0},
         "1850",
         "MHz",
         "Intel Lunar Lake NPU · Dedicated silicon for on-device machine learning",
         {"1850 MHz", "42 s", "Zero KB", "intel_vpu"},
         {"Highest · 1400 MHz when read", running, held, "accel0"}},
        {"intel_vpu before its first read",
         meteorLake,
         std::nullopt,
         "1950",
         "MHz",
         "Intel Meteor Lake NPU · Dedicated silicon for on-device machine learning",
         {"1950 MHz", "—", "—", "intel_vpu"},
         {"Highest clock", running, held, "accel0"}},
        {"intel_vpu figures gone since the facts were gathered",
         meteorLake,
         engine::NeuralProcessorLoad{"accel0", std::nullopt, std::nullopt, std::nullopt},
         "1950",
         "MHz",
         "Intel Meteor Lake NPU · Dedicated silicon for on-device machine learning",
         {"1950 MHz", "—", "—", "intel_vpu"},
         {"Highest clock", none, none, "accel0"}},
        {"amdxdna",
         {"accel0", "RyzenAI-npu1", "amdxdna", std::nullopt, std::nullopt, std::nullopt,
          std::nullopt},
         engine::NeuralProcessorLoad{"accel0", std::nullopt, std::nullopt, std::nullopt},
         "—",
         "",
         "RyzenAI-npu1 · Dedicated silicon for on-device machine learning",
         {"—", "—", "—", "amdxdna"},
         {none, none, none, "accel0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceInfo info;
        info.cpuBrand = QStringLiteral("Intel Core Ultra 7 155H");
        info.neuralProcessors = {c.npu};
        // Has to follow the assignment of neuralProcessors: nothing else here sets
        // hasNeuralEngine, which is expected to be true right after.
        info.fillNeuralEngine();
        EXPECT_TRUE(info.hasNeuralEngine);
        EXPECT_EQ(neuralHeadlineValue(info, english), c.headline);
        EXPECT_EQ(neuralHeadlineUnit(info), c.unit);
        EXPECT_EQ(neuralSummaryLine(info), c.summary);
        QStringList values, captions;
        // The pointer is null before the first read; otherwise it points into the case, which
        // outlives the call.
        for (const NeuralFact& f : neuralFacts(info, velnor::theme::ByteUnits::decimal, english,
                                               c.live ? &*c.live : nullptr)) {
            values.append(f.value);
            captions.append(f.caption);
        }
        // Comparing the joined lists also checks the number of facts and their order.
        EXPECT_EQ(values, fixed + c.values);
        EXPECT_EQ(captions, fixedCaptions + c.captions);
    }
}

}  // namespace
