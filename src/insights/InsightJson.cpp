/*
 * Builds JSON objects from an insight or a wellness reading, in that direction only. Verdicts and
 * severities go out as the words toRaw gives, and times as the number from
 * platform::secondsSinceReferenceDate.
 */
#include "insights/InsightJson.h"

#include <QJsonArray>

#include "platform/Clock.h"

namespace velnor::insights {

QJsonObject toJson(const Insight& insight) {
    // Stays an empty array when there are no issues, so the "issues" key is present either way.
    // Ids are written without braces.
    QJsonArray issues;
    for (const auto& issue : insight.issues)
        issues.append(QJsonObject{{QStringLiteral("id"), issue.id.toString(QUuid::WithoutBraces)},
                                  {QStringLiteral("title"), issue.title},
                                  {QStringLiteral("detail"), issue.detail},
                                  {QStringLiteral("severity"), toRaw(issue.severity)}});
    return {
        {QStringLiteral("verdict"), toRaw(insight.verdict)},
        {QStringLiteral("summary"), insight.summary},
        {QStringLiteral("issues"), issues},
        {QStringLiteral("suggestions"), QJsonArray::fromStringList(insight.suggestions)},
        {QStringLiteral("generatedAt"), platform::secondsSinceReferenceDate(insight.generatedAt)}};
}

QJsonObject toJson(const WellnessReading& reading) {
    return {
        {QStringLiteral("summary"), reading.summary},
        {QStringLiteral("verdict"), toRaw(reading.verdict)},
        {QStringLiteral("generatedAt"), platform::secondsSinceReferenceDate(reading.generatedAt)}};
}

}  // namespace velnor::insights
