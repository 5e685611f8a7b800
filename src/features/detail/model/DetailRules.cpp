/*
 * Holds the rules the detail screens' models have in common: theme colours, filters over an
 * insight's issues, styles for verdicts and severities, and the cleaning of numbers before they
 * are drawn. A filter from titleKeywordFilter can be handed to visibleIssues, which applies it to
 * the issues of an insight. Colours that depend on the theme reach the style functions as a
 * DetailColors, made by DetailColors::from.
 */
#include "features/detail/model/DetailRules.h"

#include <algorithm>
#include <cmath>

#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui::detail {

using insights::Insight;

StateBadge samplingBadge() {
    return {kSampling, tiles::Tint::secondary()};
}

ColorPair green() {
    return theme::batteryGreenColor();
}
ColorPair amber() {
    return theme::amberColor();
}
ColorPair red() {
    return theme::redColor();
}
ColorPair windowBackground() {
    return ColorPair(0xFFFFFF, 0x161518);
}

DetailColors DetailColors::from(const theme::ThemeService* theme) {
    // Without a theme service the tide palette stands in, and the memory colour repeats its
    // accent.
    if (!theme) {
        const auto& palette = theme::ThemePalette::tide();
        return {palette.accent(), palette.loadPair(), palette.accent()};
    }
    return {theme->color(QStringLiteral("cpu")), theme->levelColor(theme::ColorLevel::elevated),
            theme->color(QStringLiteral("memory"))};
}

bool issueTitleContains(const Issue& issue, const QString& first, const QString& second) {
    // Only the title is lowered, so callers must pass keywords in lower case.
    const QString title = issue.title.toLower();
    if (title.contains(first))
        return true;
    return title.contains(second);
}

IssueFilter titleKeywordFilter(const QStringList& keywords) {
    // The list is captured by copy, so the filter stays valid after the caller's list is gone. An
    // empty list matches no issue.
    return [keywords](const Issue& issue) {
        const QString title = issue.title.toLower();
        return std::any_of(keywords.begin(), keywords.end(),
                           [&](const QString& word) { return title.contains(word); });
    };
}

std::vector<Issue> visibleIssues(const Insight& insight, const IssueFilter& filter) {
    // An unset filter keeps every issue. The test is needed because calling an empty std::function
    // throws.
    if (!filter)
        return insight.issues;
    std::vector<Issue> kept;
    std::copy_if(insight.issues.begin(), insight.issues.end(), std::back_inserter(kept), filter);
    return kept;
}

QStringList shownSuggestions(const Insight& insight) {
    // A shorter list is returned whole, since mid() stops at the end.
    return insight.suggestions.mid(0, kMaxSuggestions);
}

VerdictStyle verdictStyle(Insight::Verdict verdict, const DetailColors& colors) {
    switch (verdict) {
        case Insight::Verdict::excellent:
            return {green(), QStringLiteral("Excellent")};
        case Insight::Verdict::good:
            return {green(), QStringLiteral("Good")};
        case Insight::Verdict::fair:
            return {colors.load, QStringLiteral("Fair")};
        case Insight::Verdict::poor:
            return {amber(), QStringLiteral("Poor")};
        case Insight::Verdict::critical:
            // Critical shares the final return, so a value outside the enumerators also reads as
            // the worst verdict.
            break;
    }
    return {red(), QStringLiteral("Critical")};
}

SeverityStyle severityStyle(Issue::Severity severity, const DetailColors& colors) {
    switch (severity) {
        case Issue::Severity::warning:
            return {QStringLiteral("exclamationmark.triangle.fill"), amber()};
        case Issue::Severity::critical:
            return {QStringLiteral("exclamationmark.circle.fill"), red()};
        case Issue::Severity::info:
            // Here the final return is the mildest style, so an unknown severity is shown as
            // information.
            break;
    }
    return {QStringLiteral("info.circle.fill"), colors.accent};
}

bool useWideArrangement(double width, bool looksAtProcesses, bool hasProcesses) {
    // The process condition counts only for a screen that looks at processes; for others the width
    // alone decides.
    return width >= kWideMinimumWidth && (!looksAtProcesses || hasProcesses);
}

QString memoryText(uint64_t bytes, theme::ByteUnits units) {
    // The byte formatter takes counts up to the largest signed 64-bit number.
    return theme::formatBytes(quint64(std::min<uint64_t>(bytes, uint64_t(INT64_MAX))), units);
}

double drawableFraction(double value) {
    // There is no upper limit: -0.2 becomes 0 but 1.3 passes unchanged, so callers that need at
    // most 1 cap it themselves.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

QString impactWord(double share) {
    if (share > 0.3)
        return QStringLiteral("High");
    if (share > 0.1)
        return QStringLiteral("Medium");
    if (share > 0.02)
        return QStringLiteral("Low");
    return QStringLiteral("Minimal");
}

ColorPair impactColor(double share, const DetailColors& colors, const ColorPair& calm) {
    // The bounds match those of impactWord and must change with them, or word and colour would
    // disagree. A share of exactly 0.3 is "Medium" in amber; at 0.02 or less the caller's calm
    // colour is used.
    if (share > 0.3)
        return red();
    if (share > 0.1)
        return amber();
    if (share > 0.02)
        return colors.load;
    return calm;
}

}  // namespace velnor::ui::detail
