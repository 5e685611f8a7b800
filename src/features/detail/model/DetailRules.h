#pragma once

// The rules the detail screens share, as plain functions: the status colours, the insight
// panel's verdict and severity tables, the issue filters and the rule that picks a screen's wide
// or narrow arrangement.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Stats.h"
#include "insights/Insight.h"
#include "theme/Color.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui::detail {

using theme::ColorPair;
using Issue = insights::Insight::Issue;
// Keeps the issues that belong to a screen's resource; an empty function keeps every issue.
using IssueFilter = std::function<bool(const Issue&)>;

// ---- Before a record is read
//
// Until its record has been read (SystemMonitor::isRead) a screen shows no state of the machine:
// its figures read "—", its state words "Sampling…" in the secondary grey, its bars and rings
// stay empty and its colours are the calm ones. The words are the tiles' own.
using tiles::kNotRead;
using tiles::kSampling;

// A state word on a capsule (a card header's badge) and its colour.
struct StateBadge {
    QString word;
    tiles::Tint tint;
    bool operator==(const StateBadge&) const = default;
};
// The badge of a record not read yet: "Sampling…" in the secondary grey, which judges nothing.
StateBadge samplingBadge();
// What a screen draws its rings, bars and lists from: the record once read, the empty record
// before (nothing drawn, no process listed).
template <typename Record>
const Record& shownRecord(const Record& record, bool read) {
    static const Record empty{};
    return read ? record : empty;
}
// A temporary would not outlive the reference returned.
template <typename Record>
void shownRecord(const Record&& record, bool read) = delete;

// The status colours of the detail screens.
ColorPair green();
ColorPair amber();
ColorPair red();
// The page behind every detail screen.
ColorPair windowBackground();

// The theme colours a screen reads: the palette's accent (every resource key but "battery"
// maps to it), its load colour and the theme colour of "memory".
struct DetailColors {
    ColorPair accent;
    ColorPair load;
    ColorPair memory;
    bool operator==(const DetailColors&) const = default;

    // From the given store; the built-in palette without one.
    static DetailColors from(const theme::ThemeService* theme);
};

// Whether the issue's title, lower-cased, contains `first` or else `second` (both lower case).
bool issueTitleContains(const Issue& issue, const QString& first, const QString& second);
// A filter accepting issues whose lower-cased title contains any of the keywords.
IssueFilter titleKeywordFilter(const QStringList& keywords);

// The issues the insight card lists: all of them in order, or those the filter keeps.
std::vector<Issue> visibleIssues(const insights::Insight& insight, const IssueFilter& filter);
// The suggestions the card shows: the first three.
QStringList shownSuggestions(const insights::Insight& insight);
inline constexpr int kMaxSuggestions = 3;

struct VerdictStyle {
    ColorPair color;
    QString label;
    bool operator==(const VerdictStyle&) const = default;
};
VerdictStyle verdictStyle(insights::Insight::Verdict verdict, const DetailColors& colors);

struct SeverityStyle {
    QString symbol;
    ColorPair color;
    bool operator==(const SeverityStyle&) const = default;
};
SeverityStyle severityStyle(Issue::Severity severity, const DetailColors& colors);

// The wide two-column arrangement needs 700 points of width (inclusive) and, for screens that
// list processes, a non-empty process list.
inline constexpr double kWideMinimumWidth = 700;
bool useWideArrangement(double width, bool looksAtProcesses, bool hasProcesses);

// formatBytes of a resident or byte count (counts past the signed 64-bit range read as its end).
QString memoryText(uint64_t bytes, theme::ByteUnits units);

// A fraction that is not a finite number, or below 0, counts as 0 (drawn widths and heights).
double drawableFraction(double value);

// A process's share of the machine as an impact: "High" above 0.3, "Medium" above 0.1, "Low"
// above 0.02, else "Minimal"; and its colour by the same bands: red, amber, the palette's load
// colour, else `calm`.
QString impactWord(double share);
ColorPair impactColor(double share, const DetailColors& colors, const ColorPair& calm);

}  // namespace velnor::ui::detail
