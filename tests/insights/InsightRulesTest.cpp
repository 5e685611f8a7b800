/*
 * Checks the fixed rules that turn machine figures into advice. Small builders start from one
 * healthy snapshot and change one aspect at a time, so a table row fires just the rules it is
 * about; the answer for that row is then compared with the expected issues, suggestions, verdict
 * and summary. Later tests feed plain numbers to the headroom functions, where 1 means plenty left
 * and 0 means none, and then to the wellness rules, which turn such headrooms into a sentence and
 * a verdict. The rule calls are static, so the tests need no service, hub or language model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "insights/IntelligenceService.h"

using namespace velnor::engine;
using namespace velnor::insights;
using Verdict = Insight::Verdict;
using Severity = Insight::Issue::Severity;

namespace {

// The rules' texts count in the same binary unit: a volume with 5 * GiB free is expected to read
// "Only 5.0 GB free."
constexpr uint64_t GiB = 1024ull * 1024 * 1024;
// A fixed moment handed to the rules, so the time stamped on an insight can be compared exactly.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC);

// A machine with nothing wrong: light load, half the memory used, a half-full disk, no battery.
StatsSnapshot healthy() {
    StatsSnapshot s;
    s.cpu.user = 0.15;
    s.cpu.system = 0.05;
    s.cpu.idle = 0.8;
    // Used memory is the sum of the app, wired and compressed bytes: 6 + 1 + 1 = 8 of 16 GiB, or
    // 50%, well under the 90% at which the stress rule starts.
    s.memory =
        MemoryStats{16 * GiB, 6 * GiB, 1 * GiB, 1 * GiB, 8 * GiB, MemoryPressure::normal, 0, 0};
    s.disk.volumes = {
        DiskVolume{QStringLiteral("Root"), QStringLiteral("/"), 500 * GiB, 250 * GiB, 250 * GiB}};
    s.battery.state = BatteryState::notInstalled;
    return s;
}

// Puts the whole load into the user share and lowers idle to match, so the shares still add up to
// 1 and the busy figure is exactly the number given.
StatsSnapshot withBusy(StatsSnapshot s, double busy) {
    s.cpu.user = busy;
    s.cpu.system = 0;
    s.cpu.nice = 0;
    s.cpu.idle = 1 - busy;
    return s;
}

// Sets pressure and used share independently, because either can fire a memory rule: urgent
// pressure does so at 40% used, and normal pressure does so at 95%.
StatsSnapshot withMemory(StatsSnapshot s, MemoryPressure pressure, double usedFraction) {
    s.memory.pressure = pressure;
    // The cast drops the fraction of a byte: 0.9 of 16 GiB is 15461882265.6 and becomes
    // 15461882265.
    s.memory.appBytes =
        static_cast<uint64_t>(usedFraction * static_cast<double>(s.memory.totalBytes));
    // Wired and compressed bytes count as used too, so they must be zero for the app bytes alone
    // to give the requested share. The free bytes keep their old value, which the rules do not go
    // by.
    s.memory.wiredBytes = 0;
    s.memory.compressedBytes = 0;
    return s;
}

StatsSnapshot withThermal(StatsSnapshot s, ThermalLevel level) {
    s.cpu.thermalState = level;
    return s;
}

// Adds to the half-full root volume instead of replacing it, so a disk issue in the result must
// come from the added one.
StatsSnapshot withVolume(StatsSnapshot s, DiskVolume v) {
    s.disk.volumes.push_back(std::move(v));
    return s;
}

// Health is a fraction of the design capacity, so 0.75 means 75%. The state is a parameter because
// one row shows that the health rule fires even when no battery is reported.
StatsSnapshot withHealth(StatsSnapshot s, double health,
                         BatteryState state = BatteryState::discharging) {
    s.battery.state = state;
    s.battery.level = 0.5;
    s.battery.healthPercent = health;
    return s;
}

// Both lists are expected with the heaviest process first: the rules quote names from the front
// and build the tip around the first one.
StatsSnapshot withNames(StatsSnapshot s, QStringList cpu, QStringList memory) {
    s.topCPUProcesses = std::move(cpu);
    s.topMemoryProcesses = std::move(memory);
    return s;
}

// Total, used and free are passed separately and need not add up. The Backup row relies on this:
// 91 of 100 GiB used makes it fire, while its text quotes the 12 GiB given as free.
DiskVolume volume(const QString& name, uint64_t total, uint64_t used, uint64_t free,
                  bool readOnly = false) {
    return DiskVolume{name, QStringLiteral("/mnt/") + name, total, used, free, false, readOnly};
}

// Holds no identifier, since the rules make a new one for each issue and it cannot be predicted.
struct ExpectedIssue {
    QString title;
    QString detail;
    Severity severity;
};

// Rows are filled by position, so the order of these fields must match the order of the values in
// ruleCases().
struct RuleCase {
    const char* name;
    StatsSnapshot snapshot;
    // In the order the rules report them, as the test compares by index: memory or processor
    // first, then thermal, then disk.
    std::vector<ExpectedIssue> issues;
    // Can be shorter than the issues: a serious thermal state adds an issue but no suggestion.
    QStringList suggestions;
    Verdict verdict;
    QString summary;
};

const QString kSmooth =
    QStringLiteral("Your device is running smoothly \u2014 nothing to worry about right now.");
// The number is the count of issues, not of suggestions: busy, hot and a full disk give 3 with
// just two suggestions.
QString detected(int n) {
    return n == 1 ? QStringLiteral("Detected 1 thing worth your attention.")
                  : QStringLiteral("Detected %1 things worth your attention.").arg(n);
}
// The same text serves both triggers, so it speaks of 90% even in the row where urgent pressure
// fires it at 40% used.
const ExpectedIssue kStress{QStringLiteral("Memory under stress"),
                            QStringLiteral("Used memory is above 90%."), Severity::warning};
const QString kStressTip = QStringLiteral("Close browser tabs and background apps.");
const ExpectedIssue kBattery{QStringLiteral("Battery health declining"),
                             QStringLiteral("Maximum capacity is below 80% of design."),
                             Severity::info};
const QString kBatteryTip = QStringLiteral("Consider scheduling a battery service.");
const ExpectedIssue kHot{QStringLiteral("Running hot"), QStringLiteral("Thermal state is serious."),
                         Severity::warning};
const ExpectedIssue kThermalCritical{QStringLiteral("Thermal critical"),
                                     QStringLiteral("The system is throttling to prevent damage."),
                                     Severity::critical};
const QString kCoolTip = QStringLiteral("Move to a cooler environment and reduce workload.");
// The wording for a snapshot without process names; with names, the detail lists up to two of them
// and the tip picks the first.
const ExpectedIssue kCpuNoNames{QStringLiteral("Sustained high CPU"),
                                QStringLiteral("CPU is above 85%."), Severity::warning};
const QString kCpuNoNamesTip = QStringLiteral("Check the Processes tab for runaway tasks.");

// Five names are more than any text quotes, which lets the rows show the cut: three for critical
// memory, two for high CPU.
const QStringList kFive = {QStringLiteral("chromium"), QStringLiteral("cc1plus"),
                           QStringLiteral("slack"), QStringLiteral("dockerd"),
                           QStringLiteral("nautilus")};

// Builds the table on call, from the constants above. Rows sit on both sides of a limit where
// possible: 0.85 busy, 0.8 battery health and a 90% full volume stay quiet, while 0.9, 0.75 and
// 91% fire, so the comparisons are strict.
std::vector<RuleCase> ruleCases() {
    const StatsSnapshot h = healthy();
    // The verdict follows the worst finding, not the last: battery or CPU alone gives good, memory
    // stress or a full disk gives fair, and critical memory pressure or a critical thermal state
    // gives critical. Critical memory with a serious thermal state therefore stays critical.
    // Critical pressure also replaces the stress issue, so 95% used under it still yields one
    // issue. A volume of size 0 and a full read-only one are passed over.
    return {
        {"nothing wrong", h, {}, {}, Verdict::excellent, kSmooth},
        {"battery health 0.75 only",
         withHealth(h, 0.75),
         {kBattery},
         {kBatteryTip},
         Verdict::good,
         detected(1)},
        {"battery health exactly 0.8", withHealth(h, 0.8), {}, {}, Verdict::excellent, kSmooth},
        {"battery rule ignores the battery state",
         withHealth(h, 0.5, BatteryState::notInstalled),
         {kBattery},
         {kBatteryTip},
         Verdict::good,
         detected(1)},
        {"urgent pressure with 40% used",
         withMemory(h, MemoryPressure::urgent, 0.4),
         {kStress},
         {kStressTip},
         Verdict::fair,
         detected(1)},
        {"normal pressure, exactly 90% used",
         withMemory(h, MemoryPressure::normal, 0.9),
         {},
         {},
         Verdict::excellent,
         kSmooth},
        {"warning pressure, 91% used",
         withMemory(h, MemoryPressure::warning, 0.91),
         {kStress},
         {kStressTip},
         Verdict::fair,
         detected(1)},
        {"critical pressure without names",
         withMemory(h, MemoryPressure::critical, 0.3),
         {{QStringLiteral("Critical memory pressure"),
           QStringLiteral("The system is actively compressing and swapping memory."),
           Severity::critical}},
         {QStringLiteral("Quit memory-heavy apps you're not using.")},
         Verdict::critical,
         detected(1)},
        {"critical pressure lists three of five names",
         withNames(withMemory(h, MemoryPressure::critical, 0.95), {}, kFive),
         {{QStringLiteral("Critical memory pressure"),
           QStringLiteral("Memory-heavy processes: chromium, cc1plus, slack."),
           Severity::critical}},
         {QStringLiteral("Quit chromium to free up memory.")},
         Verdict::critical,
         detected(1)},
        {"busy exactly 0.85", withBusy(h, 0.85), {}, {}, Verdict::excellent, kSmooth},
        {"busy 0.9 with four names names two",
         withNames(withBusy(h, 0.9), kFive.mid(0, 4), {}),
         {{QStringLiteral("Sustained high CPU"),
           QStringLiteral("High CPU from: chromium, cc1plus."), Severity::warning}},
         {QStringLiteral("Consider quitting chromium if it's not needed.")},
         Verdict::good,
         detected(1)},
        {"busy 0.9 with one name",
         withNames(withBusy(h, 0.9), {QStringLiteral("ffmpeg")}, {}),
         {{QStringLiteral("Sustained high CPU"), QStringLiteral("High CPU from: ffmpeg."),
           Severity::warning}},
         {QStringLiteral("Consider quitting ffmpeg if it's not needed.")},
         Verdict::good,
         detected(1)},
        {"busy, hot and a full disk",
         withVolume(withThermal(withBusy(h, 0.9), ThermalLevel::serious),
                    volume(QStringLiteral("Data"), 100 * GiB, 95 * GiB, 5 * GiB)),
         {kCpuNoNames,
          kHot,
          {QStringLiteral("Low disk space on Data"), QStringLiteral("Only 5.0 GB free."),
           Severity::warning}},
         {kCpuNoNamesTip,
          QStringLiteral("Free up space on Data \u2014 delete large unused files.")},
         Verdict::fair,
         detected(3)},
        {"thermal critical with memory stress",
         withThermal(withMemory(h, MemoryPressure::normal, 0.95), ThermalLevel::critical),
         {kStress, kThermalCritical},
         {kStressTip, kCoolTip},
         Verdict::critical,
         detected(2)},
        {"thermal serious keeps a critical verdict",
         withThermal(withMemory(h, MemoryPressure::critical, 0.5), ThermalLevel::serious),
         {{QStringLiteral("Critical memory pressure"),
           QStringLiteral("The system is actively compressing and swapping memory."),
           Severity::critical},
          kHot},
         {QStringLiteral("Quit memory-heavy apps you're not using.")},
         Verdict::critical,
         detected(2)},
        {"thermal fair fires nothing",
         withThermal(h, ThermalLevel::fair),
         {},
         {},
         Verdict::excellent,
         kSmooth},
        {"a volume 91% full",
         withVolume(h, volume(QStringLiteral("Backup"), 100 * GiB, 91 * GiB, 12'884'901'888ull)),
         {{QStringLiteral("Low disk space on Backup"), QStringLiteral("Only 12.0 GB free."),
           Severity::warning}},
         {QStringLiteral("Free up space on Backup \u2014 delete large unused files.")},
         Verdict::fair,
         detected(1)},
        {"a volume exactly 90% full",
         withVolume(h, volume(QStringLiteral("Half"), 100, 90, 10)),
         {},
         {},
         Verdict::excellent,
         kSmooth},
        {"a volume of size 0",
         withVolume(h, volume(QStringLiteral("Zero"), 0, 5, 0)),
         {},
         {},
         Verdict::excellent,
         kSmooth},
        {"a full read-only image is not low on space",
         withVolume(h, volume(QStringLiteral("Debian 12 ISO"), 4 * GiB, 4 * GiB, 0, true)),
         {},
         {},
         Verdict::excellent,
         kSmooth},
    };
}

}  // namespace

// Runs the rows one after another through the rules and compares each part of the answer.
TEST(InsightRules, TableOfSnapshotsToInsights) {
    for (const RuleCase& c : ruleCases()) {
        // Adds the row's name to a failure message, which would otherwise point at the same lines
        // for every row.
        SCOPED_TRACE(c.name);
        const Insight insight = IntelligenceService::ruleBasedInsight(c.snapshot, kNow);
        // An assert, because the loop below indexes both lists; a differing count ends the whole
        // test here, before an index can run past the end.
        ASSERT_EQ(insight.issues.size(), c.issues.size());
        for (size_t i = 0; i < c.issues.size(); ++i) {
            EXPECT_EQ(insight.issues[i].title, c.issues[i].title);
            EXPECT_EQ(insight.issues[i].detail, c.issues[i].detail);
            EXPECT_EQ(insight.issues[i].severity, c.issues[i].severity);
            // The value is random to the test, so it can only be checked for being set.
            EXPECT_FALSE(insight.issues[i].id.isNull());
        }
        EXPECT_EQ(insight.suggestions, c.suggestions);
        EXPECT_EQ(insight.verdict, c.verdict);
        EXPECT_EQ(insight.summary, c.summary);
        EXPECT_EQ(insight.generatedAt, kNow);
    }
}

// Equality of insights includes the issue identifiers. Two runs over the same snapshot and time
// differ in nothing else, yet compare unequal, so code that compares insights can tell a new one
// from a repeat.
TEST(InsightRules, FreshIssueIdentifiersMakeEqualTextsDifferentInsights) {
    const StatsSnapshot s = withHealth(healthy(), 0.5);
    const Insight a = IntelligenceService::ruleBasedInsight(s, kNow);
    const Insight b = IntelligenceService::ruleBasedInsight(s, kNow);
    EXPECT_NE(a.issues[0].id, b.issues[0].id);
    EXPECT_NE(a, b);
    // A copy keeps the identifiers and therefore stays equal.
    Insight c = a;
    EXPECT_EQ(a, c);
}

// A default snapshot has no memory total, no volumes and no names, so the rules must cope without
// dividing by zero or reading a first name.
TEST(InsightRules, NeverProducesPoorAndAcceptsEmptyInput) {
    StatsSnapshot empty;
    // An ordered comparison with NaN is false, so a load that is not a number does not exceed the
    // CPU limit.
    empty.cpu.user = std::numeric_limits<double>::quiet_NaN();
    const Insight insight = IntelligenceService::ruleBasedInsight(empty, kNow);
    EXPECT_EQ(insight.verdict, Verdict::excellent);
    EXPECT_TRUE(insight.issues.empty());
}

// Headroom is what is left of a resource. The processor part is 1 minus the smoothed load, held
// within 0 and 1; the thermal part is a fixed step per level.
TEST(Headroom, ValuesFromTheHubFigures) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double smoothed;
        double expected;
    };
    // Loads outside the range are clamped, -0.2 to a headroom of 1 and 1.2 to 0. NaN counts as no
    // headroom, the cautious end.
    for (const Case& c :
         std::vector<Case>{{0.25, 0.75}, {0, 1}, {-0.2, 1}, {1, 0}, {1.2, 0}, {nan, 0}}) {
        SCOPED_TRACE(c.smoothed);
        EXPECT_DOUBLE_EQ(Headroom::processor(c.smoothed), c.expected);
    }
    EXPECT_EQ(Headroom::thermal(ThermalLevel::nominal), 1.0);
    EXPECT_EQ(Headroom::thermal(ThermalLevel::fair), 0.7);
    EXPECT_EQ(Headroom::thermal(ThermalLevel::serious), 0.35);
    EXPECT_EQ(Headroom::thermal(ThermalLevel::critical), 0.1);

    CPUStats fair;
    fair.thermalState = ThermalLevel::fair;
    // Used is 200 + 100 + 100 = 400 of 1000, which leaves the 0.6 expected below.
    MemoryStats memory{1000, 200, 100, 100, 600, MemoryPressure::normal, 0, 0};
    BatteryStats battery;
    battery.state = BatteryState::charging;
    battery.healthPercent = 0.9;
    // Load takes the smaller of two limits: the processor leaves 1 - 0.25 = 0.75, the fair thermal
    // state 0.7.
    const Headroom h = Headroom::from(0.25, fair, memory, battery);
    EXPECT_DOUBLE_EQ(h.load, 0.7);  // the thermal value is the smaller
    EXPECT_DOUBLE_EQ(h.memory, 0.6);
    EXPECT_EQ(h.batteryHealth, 0.9);

    EXPECT_EQ(Headroom::memoryOf(MemoryStats{}), 1.0);  // no total
    // 90 + 20 + 10 = 120 of 100 bytes would give -0.2; the result stops at 0.
    EXPECT_EQ(Headroom::memoryOf(MemoryStats{100, 90, 20, 10, 0, MemoryPressure::normal, 0, 0}),
              0.0);  // capped

    // The health of 0.9 is still set here, so the missing value comes from the state alone.
    battery.state = BatteryState::notInstalled;
    EXPECT_EQ(Headroom::batteryHealthOf(battery), std::nullopt);
    battery.state = BatteryState::full;
    // The other way to have no value: a battery is present but reports no health.
    battery.healthPercent.reset();
    EXPECT_EQ(Headroom::batteryHealthOf(battery), std::nullopt);
}

TEST(WellnessRules, SummaryAndVerdict) {
    struct Case {
        double load, memory;
        // When absent it takes no part in finding the lowest value.
        std::optional<double> battery;
        std::optional<QString> cpuName, memoryName;
        QString summary;
        Verdict verdict;
    };
    const QString healthyText =
        QStringLiteral("All systems healthy \u2014 your device is running comfortably.");
    const std::optional<QString> none;
    // Rows at the edges show that 0.8 is still good and 0.85 excellent, and that 0.41 is fair but
    // 0.4 poor. On a tie load goes before memory, and memory before battery: 0.5 and 0.5 with both
    // names known gives the CPU text.
    const std::vector<Case> cases = {
        {0.75, 0.9, std::nullopt, none, none, healthyText, Verdict::good},
        {0.85, 0.95, 0.9, QStringLiteral("x"), QStringLiteral("y"), healthyText,
         Verdict::excellent},
        {0.7, 0.9, std::nullopt, none, none, healthyText, Verdict::good},
        {0.8, 0.9, std::nullopt, none, none, healthyText, Verdict::good},
        {0.5, 0.5, std::nullopt, QStringLiteral("ffmpeg"), QStringLiteral("chromium"),
         QStringLiteral("Load is heavy right now \u2014 ffmpeg is using a lot of CPU."),
         Verdict::fair},
        {0.69, 0.9, std::nullopt, none, none,
         QStringLiteral("Load is heavy right now. Closing a few apps will help."), Verdict::good},
        {0.2, 0.9, std::nullopt, none, none,
         QStringLiteral("Load is heavy right now. Closing a few apps will help."),
         Verdict::critical},
        {0.9, 0.3, std::nullopt, QStringLiteral("ffmpeg"), QStringLiteral("chromium"),
         QStringLiteral(
             "Memory is the tightest area right now \u2014 quitting chromium would help."),
         Verdict::poor},
        {0.9, 0.3, std::nullopt, none, none,
         QStringLiteral("Memory is the tightest area right now."), Verdict::poor},
        {0.9, 0.5, 0.5, none, QStringLiteral("chromium"),
         QStringLiteral(
             "Memory is the tightest area right now \u2014 quitting chromium would help."),
         Verdict::fair},
        {0.9, 0.9, 0.3, none, none,
         QStringLiteral(
             "Battery health has degraded over time \u2014 performance may be affected."),
         Verdict::poor},
        {0.9, 0.9, 0.1, none, none,
         QStringLiteral(
             "Battery health has degraded over time \u2014 performance may be affected."),
         Verdict::critical},
        {0.41, 0.95, std::nullopt, none, none,
         QStringLiteral("Load is heavy right now. Closing a few apps will help."), Verdict::fair},
        {0.4, 0.95, std::nullopt, none, none,
         QStringLiteral("Load is heavy right now. Closing a few apps will help."), Verdict::poor},
    };
    for (const Case& c : cases) {
        // Several rows share a summary, so the figures are added to tell them apart.
        SCOPED_TRACE(c.summary.toStdString() + " load " + std::to_string(c.load) + " memory " +
                     std::to_string(c.memory));
        EXPECT_EQ(IntelligenceService::ruleBasedWellnessSummary(c.load, c.memory, c.battery,
                                                                c.cpuName, c.memoryName),
                  c.summary);
        EXPECT_EQ(IntelligenceService::wellnessVerdict(c.load, c.memory, c.battery), c.verdict);
    }
}
