/*
 * Builds the list of takeaways in a fixed order: the insight's issues that still hold, then its
 * first suggestions, then one pattern from the history. Issues are sorted into groups by the words
 * in their text and checked against the live figures, so one whose condition has passed drops out.
 * Suggestions and the pattern are not checked that way.
 */
#include "features/insights/model/Takeaways.h"

#include <array>

#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

using Issue = insights::Insight::Issue;
using Pattern = insights::HistoryService::PatternInsight;

enum class Group { memory, processor, storage, battery, none };

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

// The first matching group wins, so the order of the tests is part of the rule: "High disk load"
// counts as processor, because "load" is tried before "disk". Words match as substrings of the
// lowercased title and detail, so new words must be lower case.
Group groupOf(const Issue& issue) {
    const QString text = (issue.title + QLatin1Char(' ') + issue.detail).toLower();
    if (containsAny(text, {"memory", "ram", "swap", "pressure"}))
        return Group::memory;
    if (containsAny(text, {"cpu", "processor", "thermal", "heat", "load"}))
        return Group::processor;
    if (containsAny(text, {"disk", "storage", "space", "volume", "drive"}))
        return Group::storage;
    if (containsAny(text, {"battery", "charge", "cycle", "health"}))
        return Group::battery;
    return Group::none;
}

}  // namespace

// Only the accent follows the theme object, and it also serves a value outside the enumerators.
theme::ColorPair takeawayColor(TakeawayTone tone, const theme::ThemeService& theme) {
    switch (tone) {
        case TakeawayTone::accent:
            return theme.accent();
        case TakeawayTone::green:
            return theme::batteryGreenColor();
        case TakeawayTone::amber:
            return theme::amberColor();
        case TakeawayTone::red:
            return theme::redColor();
    }
    return theme.accent();
}

bool isStillRelevant(const Issue& issue, const LiveFigures& live) {
    switch (groupOf(issue)) {
        case Group::memory: {
            // Any pressure other than normal keeps the issue, whatever the byte counts say.
            if (live.memory.pressure != engine::MemoryPressure::normal)
                return true;
            if (live.memory.totalBytes == 0)
                return false;
            const uint64_t used =
                live.memory.appBytes + live.memory.wiredBytes + live.memory.compressedBytes;
            // With 16 GB in total, 14 GB used is 0.875 and keeps the issue, while 13 GB is about
            // 0.81 and drops it. The zero total was ruled out above.
            return static_cast<double>(used) / static_cast<double>(live.memory.totalBytes) > 0.85;
        }
        case Group::processor:
            // Either sign is enough: a busy share above 0.6, or a thermal state other than nominal
            // even on an idle processor.
            return live.cpu.user + live.cpu.system + live.cpu.nice > 0.6 ||
                   live.cpu.thermalState != engine::ThermalLevel::nominal;
        case Group::storage:
            for (const engine::DiskVolume& v : live.disk.volumes) {
                // A volume of size 0 has no meaningful share and would divide by zero; one other
                // volume above 0.85 is enough to keep the issue.
                if (v.totalBytes == 0)
                    continue;
                if (static_cast<double>(v.usedBytes) / static_cast<double>(v.totalBytes) > 0.85)
                    return true;
            }
            return false;
        // No live figure is consulted for these groups, so such issues stay as long as the insight
        // carries them.
        case Group::battery:
        case Group::none:
            return true;
    }
    return true;
}

// Returns copies in the insight's own order, so the result does not depend on the insight staying
// alive.
std::vector<Issue> relevantIssues(const std::optional<insights::Insight>& insight,
                                  const LiveFigures& live) {
    std::vector<Issue> out;
    if (!insight)
        return out;
    for (const Issue& issue : insight->issues)
        if (isStillRelevant(issue, live))
            out.push_back(issue);
    return out;
}

std::vector<Takeaway> takeaways(const std::optional<insights::Insight>& insight,
                                const std::vector<Pattern>& patterns, const LiveFigures& live) {
    std::vector<Takeaway> out;
    if (insight) {
        for (const Issue& issue : relevantIssues(insight, live)) {
            // Each call creates new identifiers, so the same issue has a different one after every
            // rebuild and cannot be matched by it across calls.
            Takeaway t{QUuid::createUuid(), {}, issue.title, TakeawayTone::accent};
            switch (issue.severity) {
                case Issue::Severity::info:
                    t.icon = QStringLiteral("info.circle.fill");
                    t.tone = TakeawayTone::accent;
                    break;
                case Issue::Severity::warning:
                    t.icon = QStringLiteral("exclamationmark.triangle.fill");
                    t.tone = TakeawayTone::amber;
                    break;
                case Issue::Severity::critical:
                    t.icon = QStringLiteral("exclamationmark.octagon.fill");
                    t.tone = TakeawayTone::red;
                    break;
            }
            out.push_back(std::move(t));
        }
        // At most the first four are taken: six suggestions give four rows, two give two. The cap
        // does not count the issues already added.
        const qsizetype count = std::min<qsizetype>(4, insight->suggestions.size());
        for (qsizetype i = 0; i < count; ++i)
            out.push_back({QUuid::createUuid(), QStringLiteral("checkmark.circle.fill"),
                           insight->suggestions[i], TakeawayTone::accent});
    }
    if (!patterns.empty()) {
        // Only the first pattern is used, so the order of the list passed in decides which one
        // appears. Its category sets the colour, while the icon stays the same.
        const Pattern& first = patterns.front();
        TakeawayTone tone = TakeawayTone::accent;
        switch (first.category) {
            case Pattern::Category::good:
                tone = TakeawayTone::green;
                break;
            case Pattern::Category::info:
                tone = TakeawayTone::accent;
                break;
            case Pattern::Category::warning:
                tone = TakeawayTone::amber;
                break;
            case Pattern::Category::critical:
                tone = TakeawayTone::red;
                break;
        }
        out.push_back({QUuid::createUuid(), QStringLiteral("calendar"), first.text, tone});
    }
    return out;
}

}  // namespace velnor::screens
