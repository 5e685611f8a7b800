/*
 * Pins the text IntelligenceService builds for a language model and the way the model's structured
 * answers become insights. A StatsSnapshot from laptop() goes into insightPrompt and headroom
 * fractions go into wellnessPrompt; the results are compared as whole texts, so a change in
 * wording, order or rounding fails here. The later tests follow the way back: schemas describe the
 * forms, fromContent parses JSON into them strictly, and insightFrom and wellnessFrom map their
 * verdict words leniently onto enums.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "insights/IntelligenceService.h"

using namespace velnor::engine;
using namespace velnor::insights;
using Verdict = Insight::Verdict;
using Severity = Insight::Issue::Severity;

namespace {

constexpr uint64_t GiB = 1024ull * 1024 * 1024;
constexpr uint64_t MiB = 1024ull * 1024;
// A fixed instant instead of the current time, so generatedAt can be compared for equality after a
// conversion.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC);

// Builds a snapshot that fills in the optional lines of the prompt too. The thermal level is not
// set here, so the thermal=nominal in the expected text is the default of StatsSnapshot.
StatsSnapshot laptop() {
    StatsSnapshot s;
    s.cpu.user = 0.21;
    s.cpu.system = 0.15;
    // Nice time counts as use although the prompt gives it no figure of its own: 0.21 + 0.15 +
    // 0.01 makes 37%, where user and system alone would make 36%.
    s.cpu.nice = 0.01;
    s.cpu.idle = 0.63;
    // The number of entries is what reaches the prompt, as "8 cores"; the 0.3 loads do not appear
    // in it.
    s.cpu.perCore.assign(8, 0.3);
    s.cpu.loadAverage = {2.15, 1.98, 1.8};
    // Used memory is the sum of 6, 2 and 0.5 GiB, hence 8.5 of 16.0 GB and 53% (53.125 before
    // rounding). The 4 GiB that follows them is not counted. Sizes are divided by powers of 1024
    // even though the labels say GB and MB, and the 123 odd bytes of swap vanish in 1536 MB.
    s.memory =
        MemoryStats{16 * GiB,         6 * GiB, 2 * GiB, GiB / 2, 4 * GiB, MemoryPressure::warning,
                    1536 * MiB + 123, 4 * GiB};
    // The first volume gives 320 / 500 = 64% used. The second has a total of zero, which must come
    // out as 0% instead of a division by zero.
    s.disk.volumes = {
        DiskVolume{QStringLiteral("Macintosh HD"), QStringLiteral("/"), 500 * GiB, 320 * GiB,
                   180 * GiB},
        DiskVolume{QStringLiteral("Empty"), QStringLiteral("/mnt/empty"), 0, 0, 0},
    };
    s.network.connectionType = ConnectionType::wifi;
    // Rates are divided by 1024 and shown with one decimal: 2048 becomes 2.0 KB/s, and 512.5,
    // which is about 0.5005 KB/s, becomes 0.5.
    s.network.downloadBytesPerSec = 2048;
    s.network.uploadBytesPerSec = 512.5;
    // The level, state, 312, 0.91 and 12.4 show up in the battery line; the 200 and the two
    // missing optionals leave no trace there.
    s.battery = BatteryStats{
        0.84, BatteryState::discharging, 200, std::nullopt, 312, 0.91, 12.4, std::nullopt};
    // Six names go in but the prompt lists the first five, so gnome-text-editor must not show up.
    // The given order is kept.
    s.topCPUProcesses = {QStringLiteral("cc1plus"),     QStringLiteral("firefox-esr"),
                         QStringLiteral("Xorg"),        QStringLiteral("rhythmbox"),
                         QStringLiteral("thunderbird"), QStringLiteral("gnome-text-editor")};
    s.topMemoryProcesses = {QStringLiteral("firefox-esr"), QStringLiteral("cc1plus")};
    return s;
}

}  // namespace

// Goes from a full snapshot to a nearly empty one to show which lines are optional. Comparing
// whole texts also fixes the order of the lines and the absence of a newline at the end.
TEST(InsightPrompt, GoldenTexts) {
    EXPECT_EQ(
        IntelligenceService::insightPrompt(laptop()),
        QStringLiteral("Snapshot of device state:\n"
                       "CPU: 37% in use (user 21%, system 15%), 8 cores, thermal=nominal, load avg "
                       "2.15/1.98/1.80.\n"
                       "Top CPU processes: cc1plus, firefox-esr, Xorg, rhythmbox, thunderbird.\n"
                       "Memory: 8.5 of 16.0 GB used (53%), pressure=warning, swap=1536 MB.\n"
                       "Top memory processes: firefox-esr, cc1plus.\n"
                       "Disk \"Macintosh HD\": 180 of 500 GB free (64% used).\n"
                       "Disk \"Empty\": 0 of 0 GB free (0% used).\n"
                       "Network: wifi, down 2.0 KB/s, up 0.5 KB/s.\n"
                       "Battery: 84%, discharging, 312 cycles, 91% health, 12.4W draw."));

    // No processes, volumes, memory total or battery: the lines that depend on them go.
    StatsSnapshot bare;
    // In this state the text ends with the network line. The CPU, memory and network lines stay
    // even when their figures are all zero, and a memory total of zero has to print 0%.
    bare.battery.state = BatteryState::notInstalled;
    bare.cpu.thermalState = ThermalLevel::serious;
    bare.memory.pressure = MemoryPressure::critical;
    bare.network.connectionType = ConnectionType::offline;
    EXPECT_EQ(
        IntelligenceService::insightPrompt(bare),
        QStringLiteral("Snapshot of device state:\n"
                       "CPU: 0% in use (user 0%, system 0%), 0 cores, thermal=serious, load avg "
                       "0.00/0.00/0.00.\n"
                       "Memory: 0.0 of 0.0 GB used (0%), pressure=critical, swap=0 MB.\n"
                       "Network: offline, down 0.0 KB/s, up 0.0 KB/s."));

    // A battery with none of its optional figures.
    bare.battery = BatteryStats{};
    // The struct was replaced as a whole, so the optionals are empty and the line must stop after
    // the state, with no gaps left for cycles, health or draw.
    bare.battery.level = 1.0;
    bare.battery.state = BatteryState::full;
    EXPECT_TRUE(IntelligenceService::insightPrompt(bare).endsWith(
        QStringLiteral("\nBattery: 100%, full.")));
}

TEST(InsightPrompt, NumbersIgnoreTheUserLocale) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // When the locale is not installed, setlocale returns null and changes nothing; the checks
    // below then run under the current locale and say nothing about decimal commas.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma, when the locale exists
    EXPECT_TRUE(IntelligenceService::insightPrompt(laptop()).contains(
        QStringLiteral("load avg 2.15/1.98/1.80.")));
    EXPECT_EQ(
        IntelligenceService::wellnessPrompt(0.5, 0.25, std::nullopt, std::nullopt, std::nullopt),
        QStringLiteral(
            "Headroom values:\n- load headroom (CPU + thermal): 0.50\n- memory headroom: 0.25"));
    // LC_NUMERIC belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT because a failed ASSERT would return before this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WellnessPrompt, GoldenTexts) {
    const QString cpu = QStringLiteral("ffmpeg"), mem = QStringLiteral("chromium");
    struct Case {
        double load, memory;
        std::optional<double> battery;
        QString expected;
    };
    // 0.125 is exact in binary, so rounding it to two decimals is a true tie, which goes to the
    // even digit: 0.12, not 0.13. Where several optional lines appear, battery health comes first,
    // then the CPU name, then the memory name.
    const std::vector<Case> cases = {
        {0.45, 0.8, 0.91,
         QStringLiteral(
             "Headroom values:\n- load headroom (CPU + thermal): 0.45\n- memory headroom: 0.80\n"
             "- battery health: 0.91\nTop CPU process: ffmpeg")},
        {0.5, 0.8, std::nullopt,
         QStringLiteral(
             "Headroom values:\n- load headroom (CPU + thermal): 0.50\n- memory headroom: 0.80")},
        {0.9, 0.125, std::nullopt,
         QStringLiteral(
             "Headroom values:\n- load headroom (CPU + thermal): 0.90\n- memory headroom: 0.12\n"
             "Top memory process: chromium")},
        {0.1, 0.2, 0.5,
         QStringLiteral(
             "Headroom values:\n- load headroom (CPU + thermal): 0.10\n- memory headroom: 0.20\n"
             "- battery health: 0.50\nTop CPU process: ffmpeg\nTop memory process: chromium")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(IntelligenceService::wellnessPrompt(c.load, c.memory, c.battery, cpu, mem),
                  c.expected);
    }
    // Names are only mentioned when they were given.
    EXPECT_EQ(
        IntelligenceService::wellnessPrompt(0.1, 0.1, std::nullopt, std::nullopt, std::nullopt),
        QStringLiteral(
            "Headroom values:\n- load headroom (CPU + thermal): 0.10\n- memory headroom: 0.10"));
}

// The instructions are pinned in full, so any edit to them has to be repeated here. fromUtf8 is
// needed because the literals hold non-ASCII characters as UTF-8 bytes.
TEST(ModelInstructions, ExactTexts) {
    EXPECT_EQ(IntelligenceService::insightInstructions(),
              QString::fromUtf8(
                  "You are Velnor, a friendly device performance assistant. The user has shared a "
                  "snapshot of "
                  "their device's current state. Diagnose the health, flag any concerns (memory "
                  "pressure, thermal "
                  "stress, low disk, runaway processes), and give terse, actionable suggestions. "
                  "Be specific. Never "
                  "invent numbers \xE2\x80\x94 only refer to what's in the snapshot. Use plain "
                  "language; no jargon "
                  "walls. Avoid alarmism \xE2\x80\x94 if everything is fine, say so cheerfully."));
    // The literal is split before the 1 because a hex escape takes in all the hex digits that
    // follow it: joined up, \xA61 would be read as one escape too large for a char.
    EXPECT_EQ(IntelligenceService::wellnessInstructions(),
              QString::fromUtf8(
                  "You are Velnor, a friendly device wellness assistant. The user has shared "
                  "\"headroom\" values "
                  "(0\xE2\x80\xA6"
                  "1, higher is better) describing how much breathing room their device currently "
                  "has. Give a calm, brief reading. Never invent numbers. Never alarmist. If "
                  "everything is healthy "
                  "(all > 0.7), say so cheerfully."));
}

// Properties are looked up by index, so reordering the fields of a form fails here even if their
// names stay the same. The size checks are fatal because indexing a shorter list would run past
// its end.
TEST(GeneratedForms, SchemasInDeclaredOrder) {
    const auto& insight = GeneratedInsight::schema();
    ASSERT_EQ(insight.properties.size(), 4u);
    EXPECT_EQ(insight.properties[0].name, "verdict");
    EXPECT_EQ(insight.properties[0].description, "One of: excellent, good, fair, poor, critical");
    EXPECT_EQ(insight.properties[1].name, "summary");
    EXPECT_EQ(insight.properties[2].name, "issues");
    EXPECT_EQ(insight.properties[2].description, "Specific issues detected. Empty if no issues.");
    // An array property carries the schema of its elements. The check is fatal because the next
    // line dereferences it.
    ASSERT_TRUE(insight.properties[2].element);
    EXPECT_EQ(insight.properties[2].element->typeName, "GeneratedIssue");
    EXPECT_EQ(insight.properties[3].name, "suggestions");

    const auto& issue = GeneratedIssue::schema();
    ASSERT_EQ(issue.properties.size(), 3u);
    // A field without a description holds nullopt, which is not the same as an empty text.
    EXPECT_EQ(issue.properties[0].description, std::nullopt);
    EXPECT_EQ(issue.properties[1].description, std::nullopt);
    EXPECT_EQ(issue.properties[2].description, "One of: info, warning, critical");

    const auto& wellness = GeneratedWellness::schema();
    ASSERT_EQ(wellness.properties.size(), 2u);
    const QString summary = *wellness.properties[1].description;
    // Only the start and the end of this long description are pinned; its middle can change
    // without failing the test.
    EXPECT_TRUE(
        summary.startsWith(QStringLiteral("One or two short sentences explaining the wellness")));
    EXPECT_TRUE(
        summary.endsWith(QString::fromUtf8("No numbers \xE2\x80\x94 refer to levels qualitatively "
                                           "(e.g. \"memory is tight\", \"load is "
                                           "heavy\", \"battery health is strong\").")));
}

// Words from the model must match exactly to count. "Critical" with a capital and "fair " with a
// trailing space are not recognised and end as good, so an odd answer never raises an alarm or an
// error.
TEST(GeneratedForms, ConversionJudgesTheModelsWords) {
    struct Case {
        const char* verdict;
        Verdict expected;
    };
    for (const Case& c : std::vector<Case>{{"excellent", Verdict::excellent},
                                           {"critical", Verdict::critical},
                                           {"poor", Verdict::poor},
                                           {"Good", Verdict::good},
                                           {"very good", Verdict::good},
                                           {"Critical", Verdict::good},
                                           {"fair ", Verdict::good}}) {
        SCOPED_TRACE(c.verdict);
        GeneratedInsight form{QString::fromLatin1(c.verdict), QStringLiteral("s"), {}, {}};
        // The same word goes through both conversions, so insights and wellness readings have to
        // judge it alike.
        EXPECT_EQ(IntelligenceService::insightFrom(form, kNow).verdict, c.expected);
        EXPECT_EQ(IntelligenceService::wellnessFrom(
                      {QString::fromLatin1(c.verdict), QStringLiteral("s")}, kNow)
                      .verdict,
                  c.expected);
    }

    // "Warning" and "severe" are not known severities: their issues are kept, in their place, but
    // drop to info. "warning" and "critical" match as they stand.
    GeneratedInsight form{QStringLiteral("fair"),
                          QStringLiteral("Memory is tight."),
                          {{QStringLiteral("a"), QStringLiteral("da"), QStringLiteral("warning")},
                           {QStringLiteral("b"), QStringLiteral("db"), QStringLiteral("Warning")},
                           {QStringLiteral("c"), QStringLiteral("dc"), QStringLiteral("critical")},
                           {QStringLiteral("d"), QStringLiteral("dd"), QStringLiteral("severe")}},
                          {QStringLiteral("Quit chromium."), QStringLiteral("Restart.")}};
    const Insight insight = IntelligenceService::insightFrom(form, kNow);
    ASSERT_EQ(insight.issues.size(), 4u);
    EXPECT_EQ(insight.issues[0].severity, Severity::warning);
    EXPECT_EQ(insight.issues[1].severity, Severity::info);
    EXPECT_EQ(insight.issues[2].severity, Severity::critical);
    EXPECT_EQ(insight.issues[3].severity, Severity::info);
    EXPECT_EQ(insight.issues[2].title, "c");
    EXPECT_EQ(insight.issues[2].detail, "dc");
    // The form has no ids, so the conversion has to make a different one for each issue.
    EXPECT_NE(insight.issues[0].id, insight.issues[1].id);
    EXPECT_EQ(insight.summary, "Memory is tight.");
    EXPECT_EQ(insight.suggestions,
              (QStringList{QStringLiteral("Quit chromium."), QStringLiteral("Restart.")}));
    EXPECT_EQ(insight.generatedAt, kNow);
}

// Parsing is all or nothing: one missing or wrongly typed part makes fromContent return no form at
// all, instead of one with gaps.
TEST(GeneratedForms, ContentRoundTripAndMalformedContent) {
    GeneratedInsight form{QStringLiteral("poor"),
                          QStringLiteral("Hot."),
                          {{QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("info")}},
                          {QStringLiteral("Cool down.")}};
    const auto back = GeneratedInsight::fromContent(form.toContent());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->verdict, "poor");
    ASSERT_EQ(back->issues.size(), 1u);
    EXPECT_EQ(back->issues[0].detail, "d");
    EXPECT_EQ(back->suggestions, form.suggestions);

    // Applies one change to a fresh copy of the valid content and returns whether it still parses.
    // EXPECT_FALSE below therefore means that the changed content was rejected.
    auto broken = [&](auto change) {
        QJsonObject c = form.toContent();
        change(c);
        return GeneratedInsight::fromContent(c).has_value();
    };
    EXPECT_FALSE(broken([](QJsonObject& c) { c.remove(QStringLiteral("suggestions")); }));
    EXPECT_FALSE(broken([](QJsonObject& c) { c[QStringLiteral("verdict")] = 3; }));
    EXPECT_FALSE(broken(
        [](QJsonObject& c) { c[QStringLiteral("issues")] = QJsonArray{QStringLiteral("x")}; }));
    // The check reaches into the elements: an issue with a title but without its other fields
    // spoils the whole insight.
    EXPECT_FALSE(broken([](QJsonObject& c) {
        c[QStringLiteral("issues")] =
            QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("t")}}};
    }));
    EXPECT_FALSE(broken([](QJsonObject& c) {
        c[QStringLiteral("suggestions")] = QJsonArray{1, 2};
    }));
    // An empty list is valid content and differs from a missing key; it is how the model reports
    // that there are no issues.
    EXPECT_TRUE(broken([](QJsonObject& c) { c[QStringLiteral("issues")] = QJsonArray{}; }));

    EXPECT_FALSE(GeneratedWellness::fromContent(
        QJsonObject{{QStringLiteral("verdict"), QStringLiteral("good")}}));
    // Any string passes as a verdict at this stage, even "x"; it is wellnessFrom that judges the
    // word later.
    EXPECT_TRUE(GeneratedWellness::fromContent(
        GeneratedWellness{QStringLiteral("x"), QStringLiteral("y")}.toContent()));
}
