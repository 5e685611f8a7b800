#pragma once

#include "platform/LanguageModel.h"

namespace velnor::platform {

// There is no on-device language model on Linux: the model always reports itself unavailable,
// and a session, should one be asked for anyway, fails every request.
class LinuxLanguageModel final : public LanguageModel {
public:
    static const QString& unavailableReason();

    Availability availability() const override;
    std::shared_ptr<LanguageModelSession> makeSession(const QString& instructions) override;
};

}  // namespace velnor::platform
