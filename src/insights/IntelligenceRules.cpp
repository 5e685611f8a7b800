// The fixed rules: an insight and a wellness reading without the language model, and the three
// headroom values that feed both the rules and the model's wellness prompt.

#include <QStringList>
#include <cmath>

#include "insights/IntelligenceService.h"
#include "insights/TextFormat.h"

namespace velnor::insights {

using engine::BatteryState;
using engine::MemoryPressure;
using engine::ThermalLevel;
using Issue = Insight::Issue;
using Severity = Insight::Issue::Severity;
using Verdict = Insight::Verdict;

namespace {
constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

// mid() copes with a list shorter than `count`, so callers need only rule out an empty one.
QString joinFirst(const QStringList& names, qsizetype count) {
    return names.mid(0, count).join(QStringLiteral(", "));
}
}  // namespace

double Headroom::processor(double s) {
    // NaN is tested by name because every comparison with it is false, and it would otherwise come
    // out as NaN headroom. An unreadable load thus counts as no headroom. Normal values are
    // inverted: 0.3 gives 0.7.
    if (std::isnan(s) || s >= 1)
        return 0;
    if (s < 0)
        return 1;
    return 1 - s;
}

double Headroom::thermal(ThermalLevel state) {
    // With no default case, a compiler that warns about unhandled enum values can point out a new
    // level. The return after the switch covers values outside the enum.
    switch (state) {
        case ThermalLevel::nominal:
            return 1.0;
        case ThermalLevel::fair:
            return 0.7;
        case ThermalLevel::serious:
            return 0.35;
        case ThermalLevel::critical:
            return 0.1;
    }
    return 1.0;
}

double Headroom::memoryOf(const engine::MemoryStats& memory) {
    // Without a known total there is no fraction to compute, so memory counts as entirely free.
    if (memory.totalBytes == 0)
        return 1;
    // The cap keeps the result from going below 0 if the used fraction exceeds 1; a fraction of
    // 0.75 gives 0.25.
    return 1 - std::min(1.0, memory.usedFraction());
}

// An empty result means unknown, which the summary, the verdict and the prompt treat as "leave the
// battery out", not as poor health.
std::optional<double> Headroom::batteryHealthOf(const engine::BatteryStats& battery) {
    if (battery.state == BatteryState::notInstalled || !battery.healthPercent)
        return std::nullopt;
    // A figure that is not a number cannot be compared; it counts as unknown.
    if (!std::isfinite(*battery.healthPercent))
        return std::nullopt;
    return battery.healthPercent;
}

Headroom Headroom::from(double smoothedCPU, const engine::CPUStats& cpu,
                        const engine::MemoryStats& memory, const engine::BatteryStats& battery) {
    // Load headroom is the worse of processor and heat: a CPU at 0.2 allows 0.8, but a fair
    // thermal state holds it at 0.7.
    return {std::min(processor(smoothedCPU), thermal(cpu.thermalState)), memoryOf(memory),
            batteryHealthOf(battery)};
}

// Runs five checks in a fixed order, and issues and suggestions are listed in that order. The
// checks share one running verdict, which counts only if at least one issue was found.
Insight IntelligenceService::ruleBasedInsight(const StatsSnapshot& s, const QDateTime& now) {
    Insight insight;
    Verdict verdict = Verdict::good;
    auto add = [&insight](QString title, QString detail, Severity severity) {
        insight.issues.push_back(
            Issue{QUuid::createUuid(), std::move(title), std::move(detail), severity});
    };
    // Lowers the verdict from good alone, so a critical verdict set by an earlier check is kept.
    auto goodToFair = [&verdict] {
        if (verdict == Verdict::good)
            verdict = Verdict::fair;
    };
    const QStringList& memoryNames = s.topMemoryProcesses;
    const QStringList& cpuNames = s.topCPUProcesses;

    // 1. Memory: the pressure first, then the used fraction.
    const MemoryPressure pressure = s.memory.pressure;
    if (pressure == MemoryPressure::critical) {
        // The names are tested for emptiness first, because first() on an empty list is not
        // allowed. With names, up to three are listed and the top one is the one suggested for
        // quitting.
        if (!memoryNames.isEmpty()) {
            add(QStringLiteral("Critical memory pressure"),
                QStringLiteral("Memory-heavy processes: ") + joinFirst(memoryNames, 3) +
                    QStringLiteral("."),
                Severity::critical);
            insight.suggestions.append(QStringLiteral("Quit ") + memoryNames.first() +
                                       QStringLiteral(" to free up memory."));
        } else {
            add(QStringLiteral("Critical memory pressure"),
                QStringLiteral("The system is actively compressing and swapping memory."),
                Severity::critical);
            insight.suggestions.append(QStringLiteral("Quit memory-heavy apps you're not using."));
        }
        verdict = Verdict::critical;
    } else if (pressure == MemoryPressure::urgent ||
               (s.memory.totalBytes > 0 && s.memory.usedFraction() > 0.9)) {
        add(QStringLiteral("Memory under stress"), QStringLiteral("Used memory is above 90%."),
            Severity::warning);
        insight.suggestions.append(QStringLiteral("Close browser tabs and background apps."));
        // A plain assignment is enough here: no earlier check has run, so the verdict is still
        // good.
        verdict = Verdict::fair;
    }

    // 2. Processor.
    if (s.cpu.busyFraction() > 0.85) {
        if (!cpuNames.isEmpty()) {
            add(QStringLiteral("Sustained high CPU"),
                QStringLiteral("High CPU from: ") + joinFirst(cpuNames, 2) + QStringLiteral("."),
                Severity::warning);
            insight.suggestions.append(QStringLiteral("Consider quitting ") + cpuNames.first() +
                                       QStringLiteral(" if it's not needed."));
        } else {
            add(QStringLiteral("Sustained high CPU"), QStringLiteral("CPU is above 85%."),
                Severity::warning);
            insight.suggestions.append(
                QStringLiteral("Check the Processes tab for runaway tasks."));
        }
    }

    // 3. Thermal state.
    if (s.cpu.thermalState == ThermalLevel::serious) {
        add(QStringLiteral("Running hot"), QStringLiteral("Thermal state is serious."),
            Severity::warning);
        goodToFair();
    } else if (s.cpu.thermalState == ThermalLevel::critical) {
        add(QStringLiteral("Thermal critical"),
            QStringLiteral("The system is throttling to prevent damage."), Severity::critical);
        insight.suggestions.append(
            QStringLiteral("Move to a cooler environment and reduce workload."));
        // Overrides whatever the memory check set, as nothing ranks below critical.
        verdict = Verdict::critical;
    }

    // 4. Low disk space, per volume. Read-only volumes (a mounted image, squashfs) are full by
    // nature and nothing can be freed on them, so they never count.
    for (const auto& volume : s.disk.volumes) {
        // Skipping a zero total also keeps the division below from dividing by zero.
        if (volume.isReadOnly || volume.totalBytes == 0)
            continue;
        // Exactly 90% used is not yet low; 95 of 100 gives 0.95 and is reported. Each volume over
        // the limit adds its own issue and suggestion.
        if (static_cast<double>(volume.usedBytes) / static_cast<double>(volume.totalBytes) <= 0.9)
            continue;
        add(QStringLiteral("Low disk space on ") + volume.name,
            QStringLiteral("Only ") + fixed(static_cast<double>(volume.freeBytes) / kGigabyte, 1) +
                QStringLiteral(" GB free."),
            Severity::warning);
        insight.suggestions.append(QStringLiteral("Free up space on ") + volume.name +
                                   QStringLiteral(" \u2014 delete large unused files."));
        goodToFair();
    }

    // 5. Battery health (whatever the battery state).
    if (s.battery.healthPercent && *s.battery.healthPercent < 0.8) {
        add(QStringLiteral("Battery health declining"),
            QStringLiteral("Maximum capacity is below 80% of design."), Severity::info);
        insight.suggestions.append(QStringLiteral("Consider scheduling a battery service."));
    }

    const auto count = insight.issues.size();
    // The running verdict starts at good, so a single battery issue gives good with "Detected 1
    // thing". With no issues it is passed over in favour of excellent.
    if (count > 0) {
        insight.summary = QStringLiteral("Detected ") + QString::number(count) +
                          QStringLiteral(" thing") +
                          (count == 1 ? QString() : QStringLiteral("s")) +
                          QStringLiteral(" worth your attention.");
        insight.verdict = verdict;
    } else {
        insight.summary = QStringLiteral(
            "Your device is running smoothly \u2014 nothing to worry about right now.");
        insight.verdict = Verdict::excellent;
    }
    insight.generatedAt = now;
    return insight;
}

// Finds the lowest of the headroom values and words the summary around that one alone.
QString IntelligenceService::ruleBasedWellnessSummary(
    double load, double memory, std::optional<double> battery,
    const std::optional<QString>& topCPUProcess, const std::optional<QString>& topMemoryProcess) {
    enum class Ring { load, memory, battery };
    Ring tightest = Ring::load;
    double value = load;
    // Strict comparisons settle ties in favour of the earlier value: with load 0.5 and memory and
    // battery both 0.3, memory is named.
    if (memory < value) {
        tightest = Ring::memory;
        value = memory;
    }
    if (battery && *battery < value) {
        tightest = Ring::battery;
        value = *battery;
    }
    // If the lowest value reaches 0.7 the others do too, so one test covers them all.
    if (value >= 0.7)
        return QStringLiteral("All systems healthy \u2014 your device is running comfortably.");
    switch (tightest) {
        case Ring::load:
            // The process name is optional, so each case that uses one also has a wording without
            // it.
            if (topCPUProcess)
                return QStringLiteral("Load is heavy right now \u2014 ") + *topCPUProcess +
                       QStringLiteral(" is using a lot of CPU.");
            return QStringLiteral("Load is heavy right now. Closing a few apps will help.");
        case Ring::memory:
            if (topMemoryProcess)
                return QStringLiteral("Memory is the tightest area right now \u2014 quitting ") +
                       *topMemoryProcess + QStringLiteral(" would help.");
            return QStringLiteral("Memory is the tightest area right now.");
        case Ring::battery:
            return QStringLiteral(
                "Battery health has degraded over time \u2014 performance may be affected.");
    }
    return {};
}

Insight::Verdict IntelligenceService::wellnessVerdict(double load, double memory,
                                                      std::optional<double> battery) {
    // The weakest value decides, with no averaging: load 0.65, memory 0.45 and battery 0.9 give
    // 0.45, which is fair.
    double m = std::min(load, memory);
    if (battery)
        m = std::min(m, *battery);
    // Tested from the top down, so each step needs only its lower bound. The bounds are exclusive:
    // exactly 0.8 is good and exactly 0.2 is critical. These steps are separate from the 0.7 limit
    // in ruleBasedWellnessSummary.
    if (m > 0.8)
        return Verdict::excellent;
    if (m > 0.6)
        return Verdict::good;
    if (m > 0.4)
        return Verdict::fair;
    if (m > 0.2)
        return Verdict::poor;
    return Verdict::critical;
}

}  // namespace velnor::insights
