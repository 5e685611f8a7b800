#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velnor::platform {

// The shape of a structured answer: an object type with named properties in a fixed order.
// Each property is a text, a list of texts, or a list of objects of a nested shape.
struct GenerationSchema {
    enum class Kind { text, textList, objectList };
    struct Property {
        QString name;
        std::optional<QString> description;
        Kind kind = Kind::text;
        std::shared_ptr<const GenerationSchema> element;  // the nested shape of an objectList
    };
    QString typeName;
    std::vector<Property> properties;
};

// One conversation with the model. It keeps the instructions it was made with for all its
// requests.
class LanguageModelSession {
public:
    using Reply = std::function<void(std::optional<QJsonObject>)>;
    virtual ~LanguageModelSession() = default;

    // Asks the model to answer `prompt` with an object of `schema` (its properties by name).
    // `done` runs on the caller's thread with the content, or with nullopt when the request
    // failed; it never runs once `context` is gone. A model may never answer at all, so callers
    // keep their own time limit.
    virtual void respond(const QString& prompt, const GenerationSchema& schema,
                         bool includeSchemaInPrompt, QObject* context, Reply done) = 0;
};

// The on-device language model.
class LanguageModel {
public:
    struct Availability {
        bool available = false;
        QString reason;  // why it cannot be used, meant for the user
    };
    virtual ~LanguageModel() = default;

    virtual Availability availability() const = 0;
    // A new session with the given instructions and no tools; nullptr when none can be made.
    virtual std::shared_ptr<LanguageModelSession> makeSession(const QString& instructions) = 0;
};

// The model of this system.
LanguageModel& systemLanguageModel();

}  // namespace velnor::platform
