#pragma once

// The structured forms the on-device model fills in. Their texts are free text: the model's
// words are judged only when a form is turned into an insight or a wellness reading.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/LanguageModel.h"

namespace velnor::insights {

struct GeneratedIssue {
    QString title;
    QString detail;
    QString severity;

    static const platform::GenerationSchema& schema();
    // nullopt when a property is missing or of the wrong type.
    static std::optional<GeneratedIssue> fromContent(const QJsonObject& content);
    QJsonObject toContent() const;
};

struct GeneratedInsight {
    QString verdict;
    QString summary;
    std::vector<GeneratedIssue> issues;
    QStringList suggestions;

    static const platform::GenerationSchema& schema();
    static std::optional<GeneratedInsight> fromContent(const QJsonObject& content);
    QJsonObject toContent() const;
};

struct GeneratedWellness {
    QString verdict;
    QString summary;

    static const platform::GenerationSchema& schema();
    static std::optional<GeneratedWellness> fromContent(const QJsonObject& content);
    QJsonObject toContent() const;
};

}  // namespace velnor::insights
