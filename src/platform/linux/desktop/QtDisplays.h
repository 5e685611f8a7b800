#pragma once

#include "platform/Displays.h"

namespace velnor::platform {

// The screens Qt knows (QGuiApplication::screens()): the output name, the EDID manufacturer and
// model, the geometry, the device pixel ratio and the refresh rate.
class QtDisplays final : public Displays {
public:
    std::vector<DisplayScreen> screens(const QString& mainScreenName) const override;
};

}  // namespace velnor::platform
