/*
 * Supplies the comparisons and raw words of the insight records and gathers the snapshot a request
 * works from. The word tables are indexed by enum value, so both directions of the verdict
 * conversion depend on their order. StatsSnapshot::from copies the hub's figures and reduces its
 * process list to two short name lists, one in the order given and one sorted by memory.
 */
#include "insights/Insight.h"

#include <algorithm>
#include <numeric>

#include "engine/SystemMonitor.h"

namespace velnor::insights {

using engine::textEqual;

namespace {
// Must follow the order of Verdict, as toRaw indexes it and verdictFromRaw casts the index back:
// "poor" is found at 3 and becomes Verdict::poor.
const char* const kVerdicts[] = {"excellent", "good", "fair", "poor", "critical"};
const char* const kSeverities[] = {"info", "warning", "critical"};
constexpr int kTopCount = 5;
}  // namespace

bool Insight::Issue::operator==(const Issue& o) const {
    return id == o.id && textEqual(title, o.title) && textEqual(detail, o.detail) &&
           severity == o.severity;
}

bool Insight::operator==(const Insight& o) const {
    // The cheap checks come first, and equal list sizes are settled here so that the loop can
    // index both lists.
    if (verdict != o.verdict || !textEqual(summary, o.summary) || issues != o.issues ||
        suggestions.size() != o.suggestions.size() || generatedAt != o.generatedAt)
        return false;
    for (qsizetype i = 0; i < suggestions.size(); ++i)
        if (!textEqual(suggestions[i], o.suggestions[i]))
            return false;
    return true;
}

bool WellnessReading::operator==(const WellnessReading& o) const {
    return textEqual(summary, o.summary) && verdict == o.verdict && generatedAt == o.generatedAt;
}

bool Availability::operator==(const Availability& o) const {
    // The reason counts only when both sides are unavailable; for the other kinds leftover text
    // makes no difference.
    return kind == o.kind && (kind != Kind::unavailable || textEqual(reason, o.reason));
}

QString toRaw(Insight::Verdict v) {
    return QLatin1String(kVerdicts[static_cast<int>(v)]);
}
QString toRaw(Insight::Issue::Severity v) {
    return QLatin1String(kSeverities[static_cast<int>(v)]);
}

std::optional<Insight::Verdict> verdictFromRaw(const QString& text) {
    for (int i = 0; i < 5; ++i)
        if (text == QLatin1String(kVerdicts[i]))
            return static_cast<Insight::Verdict>(i);
    return std::nullopt;
}

QStringList StatsSnapshot::topCPUNames(const std::vector<engine::ProcessRecord>& processes) {
    QStringList names;
    // Takes the front of the list without sorting, so the result is right only if the caller
    // passes it busiest first.
    const size_t n = std::min<size_t>(processes.size(), kTopCount);
    names.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i)
        names.append(processes[i].name);
    return names;
}

QStringList StatsSnapshot::topMemoryNames(const std::vector<engine::ProcessRecord>& processes) {
    // Sort indices, not records: the table can hold hundreds of entries.
    std::vector<size_t> order(processes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stability keeps ties in their incoming order: amounts 100, 300, 300 give indices 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return processes[a].memoryBytes > processes[b].memoryBytes;
    });
    QStringList names;
    const size_t n = std::min<size_t>(order.size(), kTopCount);
    names.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i)
        names.append(processes[order[i]].name);
    return names;
}

StatsSnapshot StatsSnapshot::from(const engine::SystemMonitor& hub) {
    StatsSnapshot s;
    const auto& processes = hub.processes();
    s.topCPUProcesses = topCPUNames(processes);
    s.topMemoryProcesses = topMemoryNames(processes);
    s.cpu = hub.cpu();
    s.memory = hub.memory();
    s.disk = hub.disk();
    s.network = hub.network();
    s.battery = hub.battery();
    return s;
}

}  // namespace velnor::insights
