/*
 * Converts three model-filled forms between JSON objects and C++ structs, and describes each form
 * as a schema. For each one, schema() lists the properties with their kinds, fromContent() reads
 * them and toContent() writes them back under the same keys, so a renamed key has to change in all
 * three. Reading is all or nothing: one missing or mistyped property gives nullopt, not a
 * half-filled form. The insight form nests the issue form in its schema, its reader and its
 * writer.
 */
#include "insights/GeneratedForms.h"

#include <QJsonArray>

namespace velnor::insights {

using platform::GenerationSchema;
using Kind = GenerationSchema::Kind;

namespace {
// Shared by the insight and wellness schemas. It only guides the model: fromContent() accepts a
// verdict with other words.
const QString kVerdictDescription = QStringLiteral("One of: excellent, good, fair, poor, critical");

// A missing key reads as an undefined value, so the one type check covers absent, null and
// non-text properties. An empty string still counts as present.
std::optional<QString> textProperty(const QJsonObject& content, const QString& name) {
    const QJsonValue v = content.value(name);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Checks only that the property is an array. An empty array passes, and the caller has to check
// the elements.
std::optional<QJsonArray> listProperty(const QJsonObject& content, const QString& name) {
    const QJsonValue v = content.value(name);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}
}  // namespace

const GenerationSchema& GeneratedIssue::schema() {
    // Built once, on the first call, and kept until the program exits, so the returned reference
    // stays valid and the insight schema can point to it.
    static const GenerationSchema schema{
        QStringLiteral("GeneratedIssue"),
        {
            {QStringLiteral("title"), std::nullopt, Kind::text, nullptr},
            {QStringLiteral("detail"), std::nullopt, Kind::text, nullptr},
            {QStringLiteral("severity"), QStringLiteral("One of: info, warning, critical"),
             Kind::text, nullptr},
        }};
    return schema;
}

std::optional<GeneratedIssue> GeneratedIssue::fromContent(const QJsonObject& content) {
    auto title = textProperty(content, QStringLiteral("title"));
    auto detail = textProperty(content, QStringLiteral("detail"));
    auto severity = textProperty(content, QStringLiteral("severity"));
    if (!title || !detail || !severity)
        return std::nullopt;
    return GeneratedIssue{*title, *detail, *severity};
}

QJsonObject GeneratedIssue::toContent() const {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("severity"), severity}};
}

const GenerationSchema& GeneratedInsight::schema() {
    // The nested issue schema is a static object, so its shared_ptr has a deleter that does
    // nothing; the default one would delete an object that never came from new.
    static const GenerationSchema schema{
        QStringLiteral("GeneratedInsight"),
        {
            {QStringLiteral("verdict"), kVerdictDescription, Kind::text, nullptr},
            {QStringLiteral("summary"),
             QStringLiteral(
                 "One or two sentences summarizing overall device state in plain language."),
             Kind::text, nullptr},
            {QStringLiteral("issues"),
             QStringLiteral("Specific issues detected. Empty if no issues."), Kind::objectList,
             std::shared_ptr<const GenerationSchema>(&GeneratedIssue::schema(), [](auto*) {})},
            {QStringLiteral("suggestions"),
             QStringLiteral("Concrete, actionable suggestions. Each is a single short sentence."),
             Kind::textList, nullptr},
        }};
    return schema;
}

std::optional<GeneratedInsight> GeneratedInsight::fromContent(const QJsonObject& content) {
    auto verdict = textProperty(content, QStringLiteral("verdict"));
    auto summary = textProperty(content, QStringLiteral("summary"));
    auto issues = listProperty(content, QStringLiteral("issues"));
    auto suggestions = listProperty(content, QStringLiteral("suggestions"));
    if (!verdict || !summary || !issues || !suggestions)
        return std::nullopt;

    GeneratedInsight form{*verdict, *summary, {}, {}};
    form.issues.reserve(static_cast<size_t>(issues->size()));
    for (const QJsonValue& v : *issues) {
        // One bad element rejects the whole form: with two good issues and a third lacking its
        // severity, the result is nullopt, not two issues.
        if (!v.isObject())
            return std::nullopt;
        auto issue = GeneratedIssue::fromContent(v.toObject());
        if (!issue)
            return std::nullopt;
        form.issues.push_back(std::move(*issue));
    }
    for (const QJsonValue& v : *suggestions) {
        // toString() turns a number or null into an empty string, so without this check such an
        // element would become a blank suggestion.
        if (!v.isString())
            return std::nullopt;
        form.suggestions.append(v.toString());
    }
    return form;
}

// Empty lists are written as empty arrays, not left out, because fromContent() refuses an object
// without them.
QJsonObject GeneratedInsight::toContent() const {
    QJsonArray issueList;
    for (const auto& issue : issues)
        issueList.append(issue.toContent());
    return {{QStringLiteral("verdict"), verdict},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("issues"), issueList},
            {QStringLiteral("suggestions"), QJsonArray::fromStringList(suggestions)}};
}

const GenerationSchema& GeneratedWellness::schema() {
    static const GenerationSchema schema{
        QStringLiteral("GeneratedWellness"),
        {
            {QStringLiteral("verdict"), kVerdictDescription, Kind::text, nullptr},
            {QStringLiteral("summary"),
             QStringLiteral("One or two short sentences explaining the wellness of the device "
                            "based on the three headroom "
                            "values. Mention the most constrained ring by name (load, memory, or "
                            "battery) if one is below "
                            "50%. If the most constrained ring is memory and a top process is "
                            "provided, suggest quitting it. "
                            "Plain language. No alarmism. No numbers \u2014 refer to levels "
                            "qualitatively (e.g. \"memory is "
                            "tight\", \"load is heavy\", \"battery health is strong\")."),
             Kind::text, nullptr},
        }};
    return schema;
}

// Other keys are ignored, so an object holding a complete insight also reads as a wellness form,
// without its issues and suggestions.
std::optional<GeneratedWellness> GeneratedWellness::fromContent(const QJsonObject& content) {
    auto verdict = textProperty(content, QStringLiteral("verdict"));
    auto summary = textProperty(content, QStringLiteral("summary"));
    if (!verdict || !summary)
        return std::nullopt;
    return GeneratedWellness{*verdict, *summary};
}

QJsonObject GeneratedWellness::toContent() const {
    return {{QStringLiteral("verdict"), verdict}, {QStringLiteral("summary"), summary}};
}

}  // namespace velnor::insights
