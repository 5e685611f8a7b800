/*
 * Serves the language model interface where no model exists: availability is false with a fixed
 * reason, and a session answers with an empty result. The answer goes through the event loop of
 * the caller's context object, not from inside respond().
 */
#include "platform/linux/LinuxLanguageModel.h"

#include <QMetaObject>
#include <QPointer>

namespace velnor::platform {

namespace {
class FailingSession final : public LanguageModelSession {
public:
    void respond(const QString&, const GenerationSchema&, bool, QObject* context,
                 Reply done) override {
        // Without a context there is no thread to answer on, so done is not called.
        if (!context)
            return;
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            context,
            [guard, done = std::move(done)] {
                // The context may be gone by the time the queued call runs.
                if (guard)
                    done(std::nullopt);
            },
            Qt::QueuedConnection);
    }
};
}  // namespace

const QString& LinuxLanguageModel::unavailableReason() {
    static const QString reason =
        QStringLiteral("The on-device language model is not available on this system.");
    return reason;
}

LanguageModel::Availability LinuxLanguageModel::availability() const {
    return {false, unavailableReason()};
}

std::shared_ptr<LanguageModelSession> LinuxLanguageModel::makeSession(const QString&) {
    return std::make_shared<FailingSession>();
}

LanguageModel& systemLanguageModel() {
    // Built on first use and shared by all callers afterwards.
    static LinuxLanguageModel model;
    return model;
}

}  // namespace velnor::platform
