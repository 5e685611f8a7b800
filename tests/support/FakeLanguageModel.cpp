/*
 * Plays the language model by turning each prompt into a stored request and settling it from the
 * script. A session's respond() files the request with the model that made it, then settles it
 * through answer() or leaves it for the test. Sessions hold a plain reference to that model, so it
 * must outlive them.
 */
#include "support/FakeLanguageModel.h"

namespace velnor::test {

namespace {
class FakeSession final : public platform::LanguageModelSession {
public:
    FakeSession(FakeLanguageModel& model, QString instructions)
        : model_(model), instructions_(std::move(instructions)) {}

    void respond(const QString& prompt, const platform::GenerationSchema& schema,
                 bool includeSchemaInPrompt, QObject* context, Reply done) override {
        auto request = std::make_shared<FakeLanguageModel::Request>();
        request->instructions = instructions_;
        request->prompt = prompt;
        request->schemaType = schema.typeName;
        request->includeSchemaInPrompt = includeSchemaInPrompt;
        request->context = context;
        request->done = std::move(done);
        // Filed before the script is consulted, so it is the last entry when answered: with two
        // requests already stored, its index is 2.
        model_.requests.push_back(request);

        FakeLanguageModel::Reply reply = model_.defaultReply;
        if (!model_.script.empty()) {
            reply = model_.script.front();
            model_.script.pop_front();
        }
        if (reply.kind == FakeLanguageModel::Reply::Kind::hang)
            return;
        model_.answer(model_.requests.size() - 1,
                      reply.kind == FakeLanguageModel::Reply::Kind::answer
                          ? std::optional<QJsonObject>(reply.content)
                          : std::nullopt);
    }

private:
    FakeLanguageModel& model_;
    QString instructions_;
};
}  // namespace

std::shared_ptr<platform::LanguageModelSession> FakeLanguageModel::makeSession(
    const QString& instructions) {
    sessionsMade.push_back(instructions);
    return std::make_shared<FakeSession>(*this, instructions);
}

void FakeLanguageModel::answer(size_t index, std::optional<QJsonObject> content) {
    // The shared pointer is copied because the callback may ask again and make `requests`
    // reallocate.
    auto request = requests.at(index);
    if (request->answered)
        return;
    // Set before the callback and even when the context is gone, so a second answer does nothing.
    request->answered = true;
    if (request->context)
        request->done(std::move(content));
}

size_t FakeLanguageModel::hanging() const {
    size_t n = 0;
    for (const auto& r : requests)
        n += r->answered ? 0 : 1;
    return n;
}

}  // namespace velnor::test
