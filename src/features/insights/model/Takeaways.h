#pragma once

// The takeaway lines at the foot of the score card: the latest insight's issues that the live
// figures still bear out, its first suggestions, and the first finding of the stored history.

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "insights/HistoryService.h"
#include "insights/Insight.h"
#include "theme/Color.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

enum class TakeawayTone { accent, green, amber, red };
theme::ColorPair takeawayColor(TakeawayTone tone, const theme::ThemeService& theme);

struct Takeaway {
    QUuid id;      // new for every line made
    QString icon;  // a symbol name
    QString text;
    TakeawayTone tone = TakeawayTone::accent;
};

// The live figures an issue is checked against.
struct LiveFigures {
    engine::CPUStats cpu;
    engine::MemoryStats memory;
    engine::DiskStats disk;
};

// Whether an issue still holds now. Its title and detail are searched (lower case) for the
// keywords of memory, processor, storage and battery, in that order; the first group with a hit
// decides by its live test. An issue no group speaks of stays.
bool isStillRelevant(const insights::Insight::Issue& issue, const LiveFigures& live);
std::vector<insights::Insight::Issue> relevantIssues(
    const std::optional<insights::Insight>& insight, const LiveFigures& live);

// Issues first, then up to four suggestions, then the first history finding.
std::vector<Takeaway> takeaways(
    const std::optional<insights::Insight>& insight,
    const std::vector<insights::HistoryService::PatternInsight>& patterns, const LiveFigures& live);

// The card shows this many lines at most.
inline constexpr size_t kShownTakeaways = 3;

}  // namespace velnor::screens
