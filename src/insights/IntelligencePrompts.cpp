// What is said to the on-device model, and how its filled forms become records.

#include <QStringList>

#include "insights/IntelligenceService.h"
#include "insights/TextFormat.h"

namespace velnor::insights {

using engine::BatteryState;

namespace {
constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;
constexpr double kKilobyte = 1024.0;

// A total of zero gives 0 instead of a division by zero, so an empty reading prints as 0%.
// Otherwise 3 of 4 gives 75.
double percentOf(double part, double whole) {
    return whole == 0 ? 0.0 : part / whole * 100.0;
}
}  // namespace

const QString& IntelligenceService::insightInstructions() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QString text = QStringLiteral(
        "You are Velnor, a friendly device performance assistant. The user has shared a snapshot "
        "of their device's "
        "current state. Diagnose the health, flag any concerns (memory pressure, thermal stress, "
        "low disk, runaway "
        "processes), and give terse, actionable suggestions. Be specific. Never invent numbers "
        "\u2014 only refer to "
        "what's in the snapshot. Use plain language; no jargon walls. Avoid alarmism \u2014 if "
        "everything is fine, "
        "say so cheerfully.");
    return text;
}

const QString& IntelligenceService::wellnessInstructions() {
    static const QString text = QStringLiteral(
        "You are Velnor, a friendly device wellness assistant. The user has shared \"headroom\" "
        "values (0\u20261, "
        "higher is better) describing how much breathing room their device currently has. Give a "
        "calm, brief "
        "reading. Never invent numbers. Never alarmist. If everything is healthy (all > 0.7), say "
        "so cheerfully.");
    return text;
}

// Writes the snapshot as one line per subject, joined by newlines. Lines without data, such as
// empty process lists or a battery that is not installed, are left out so that the model is not
// given blanks to fill.
QString IntelligenceService::insightPrompt(const StatsSnapshot& s) {
    QStringList lines;
    // Besides the volumes at most seven lines are added, so a reserve of ten plus the volume count
    // avoids regrowth.
    lines.reserve(10 + static_cast<qsizetype>(s.disk.volumes.size()));
    lines.append(QStringLiteral("Snapshot of device state:"));

    const auto& cpu = s.cpu;
    // The processor shares are fractions, so they are multiplied by 100 here: 0.42 is shown as
    // 42%. The load averages go in unscaled.
    lines.append(QStringLiteral("CPU: ") + fixed(cpu.busyFraction() * 100, 0) +
                 QStringLiteral("% in use (user ") + fixed(cpu.user * 100, 0) +
                 QStringLiteral("%, system ") + fixed(cpu.system * 100, 0) +
                 QStringLiteral("%), ") + QString::number(cpu.perCore.size()) +
                 QStringLiteral(" cores, thermal=") + engine::toRaw(cpu.thermalState) +
                 QStringLiteral(", load avg ") + fixed(cpu.loadAverage.oneMinute, 2) +
                 QStringLiteral("/") + fixed(cpu.loadAverage.fiveMinute, 2) + QStringLiteral("/") +
                 fixed(cpu.loadAverage.fifteenMinute, 2) + QStringLiteral("."));

    // The cut to five holds even for a snapshot filled some other way than by StatsSnapshot::from;
    // mid() returns the whole list when it is shorter.
    if (!s.topCPUProcesses.isEmpty())
        lines.append(QStringLiteral("Top CPU processes: ") +
                     s.topCPUProcesses.mid(0, 5).join(QStringLiteral(", ")) + QStringLiteral("."));

    const auto& mem = s.memory;
    // Converted to double before dividing, since integer division would drop the fraction of a
    // gigabyte.
    const double used = static_cast<double>(mem.usedBytes());
    const double total = static_cast<double>(mem.totalBytes);
    // The shift by 20 divides the swap bytes by 1048576 and rounds down, so 1.5 MB is shown as 1
    // MB.
    lines.append(QStringLiteral("Memory: ") + fixed(used / kGigabyte, 1) + QStringLiteral(" of ") +
                 fixed(total / kGigabyte, 1) + QStringLiteral(" GB used (") +
                 fixed(percentOf(used, total), 0) + QStringLiteral("%), pressure=") +
                 engine::toRaw(mem.pressure) + QStringLiteral(", swap=") +
                 QString::number(mem.swapUsedBytes >> 20) + QStringLiteral(" MB."));

    if (!s.topMemoryProcesses.isEmpty())
        lines.append(QStringLiteral("Top memory processes: ") +
                     s.topMemoryProcesses.mid(0, 5).join(QStringLiteral(", ")) +
                     QStringLiteral("."));

    // Every volume is listed, read-only ones too, unlike the disk rule in ruleBasedInsight. The
    // free amount comes from freeBytes and the percentage from usedBytes, so the two figures are
    // independent readings.
    for (const auto& volume : s.disk.volumes) {
        const double volumeTotal = static_cast<double>(volume.totalBytes);
        lines.append(QStringLiteral("Disk \"") + volume.name + QStringLiteral("\": ") +
                     fixed(static_cast<double>(volume.freeBytes) / kGigabyte, 0) +
                     QStringLiteral(" of ") + fixed(volumeTotal / kGigabyte, 0) +
                     QStringLiteral(" GB free (") +
                     fixed(percentOf(static_cast<double>(volume.usedBytes), volumeTotal), 0) +
                     QStringLiteral("% used)."));
    }

    const auto& net = s.network;
    lines.append(QStringLiteral("Network: ") + engine::toRaw(net.connectionType) +
                 QStringLiteral(", down ") + fixed(net.downloadBytesPerSec / kKilobyte, 1) +
                 QStringLiteral(" KB/s, up ") + fixed(net.uploadBytesPerSec / kKilobyte, 1) +
                 QStringLiteral(" KB/s."));

    const auto& battery = s.battery;
    // The state and level come first, then each optional figure that is known. The full stop is
    // added last, so it closes the line whichever parts are present.
    if (battery.state != BatteryState::notInstalled) {
        QString line = QStringLiteral("Battery: ") + fixed(battery.level * 100, 0) +
                       QStringLiteral("%, ") + engine::toRaw(battery.state);
        if (battery.cycleCount)
            line += QStringLiteral(", ") + QString::number(*battery.cycleCount) +
                    QStringLiteral(" cycles");
        // Despite its name healthPercent is a fraction: 0.87 becomes "87% health".
        if (battery.healthPercent)
            line += QStringLiteral(", ") + fixed(*battery.healthPercent * 100, 0) +
                    QStringLiteral("% health");
        if (battery.powerDrawWatts)
            line +=
                QStringLiteral(", ") + fixed(*battery.powerDrawWatts, 1) + QStringLiteral("W draw");
        line += QStringLiteral(".");
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString IntelligenceService::wellnessPrompt(double load, double memory,
                                            std::optional<double> battery,
                                            const std::optional<QString>& topCPUProcess,
                                            const std::optional<QString>& topMemoryProcess) {
    // The headroom values go in as plain fractions with two decimals, matching the 0 to 1 scale
    // that wellnessInstructions explains to the model.
    QStringList lines{QStringLiteral("Headroom values:"),
                      QStringLiteral("- load headroom (CPU + thermal): ") + fixed(load, 2),
                      QStringLiteral("- memory headroom: ") + fixed(memory, 2)};
    // An unknown battery health is left out; a 0 in its place would read as a worn-out battery.
    if (battery)
        lines.append(QStringLiteral("- battery health: ") + fixed(*battery, 2));
    // A process is named only when its resource is tight. At a load headroom of 0.45 the top CPU
    // process is mentioned; at exactly 0.5 it is not. The memory line below follows the same rule.
    if (topCPUProcess && load < 0.5)
        lines.append(QStringLiteral("Top CPU process: ") + *topCPUProcess);
    if (topMemoryProcess && memory < 0.5)
        lines.append(QStringLiteral("Top memory process: ") + *topMemoryProcess);
    return lines.join(QLatin1Char('\n'));
}

// Turns the model's free-text form into typed records. Texts and their order are kept, and words
// outside the known sets fall back to a default, so an odd answer still yields an insight.
Insight IntelligenceService::insightFrom(const GeneratedInsight& form, const QDateTime& now) {
    Insight insight;
    // The match is exact, so "Poor" with a capital is unknown and becomes good.
    insight.verdict = verdictFromRaw(form.verdict).value_or(Insight::Verdict::good);
    insight.summary = form.summary;
    insight.issues.reserve(form.issues.size());
    for (const auto& issue : form.issues) {
        // Only the exact words "warning" and "critical" raise the severity.
        auto severity = Insight::Issue::Severity::info;
        if (issue.severity == QLatin1String("warning"))
            severity = Insight::Issue::Severity::warning;
        else if (issue.severity == QLatin1String("critical"))
            severity = Insight::Issue::Severity::critical;
        // A new id is made on each call, so converting the same form twice gives insights that
        // compare unequal whenever there are issues.
        insight.issues.push_back({QUuid::createUuid(), issue.title, issue.detail, severity});
    }
    insight.suggestions = form.suggestions;
    insight.generatedAt = now;
    return insight;
}

WellnessReading IntelligenceService::wellnessFrom(const GeneratedWellness& form,
                                                  const QDateTime& now) {
    // Uses the same fallback to good as insightFrom. The time is the caller's `now`; no clock is
    // read here.
    return {form.summary, verdictFromRaw(form.verdict).value_or(Insight::Verdict::good), now};
}

}  // namespace velnor::insights
