#pragma once

#include <QJsonObject>
#include <QPointer>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/LanguageModel.h"

namespace velnor::test {

// A scriptable on-device model. Each request takes the next scripted reply (or the default
// one): an answer, a failure, or no answer at all until the test answers it.
class FakeLanguageModel final : public platform::LanguageModel {
public:
    struct Reply {
        enum class Kind { answer, failure, hang };
        Kind kind = Kind::failure;
        QJsonObject content;
        static Reply answer(QJsonObject c) { return {Kind::answer, std::move(c)}; }
        static Reply failure() { return {Kind::failure, {}}; }
        static Reply hang() { return {Kind::hang, {}}; }
    };
    struct Request {
        QString instructions;  // of the session that got it
        QString prompt;
        QString schemaType;
        bool includeSchemaInPrompt = false;
        QPointer<QObject> context;
        platform::LanguageModelSession::Reply done;
        bool answered = false;
    };

    Availability modelAvailability{true, {}};
    std::deque<Reply> script;
    Reply defaultReply = Reply::failure();

    std::vector<QString> sessionsMade;  // the instructions of each session
    std::vector<std::shared_ptr<Request>> requests;

    Availability availability() const override { return modelAvailability; }
    std::shared_ptr<platform::LanguageModelSession> makeSession(
        const QString& instructions) override;

    // Answers a request left hanging (the reply is dropped when its context is gone).
    void answer(size_t index, std::optional<QJsonObject> content);
    size_t hanging() const;
};

}  // namespace velnor::test
