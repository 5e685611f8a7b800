#pragma once

#include <QString>

namespace velnor::platform {

// The app's reverse-domain identifier: the desktop entry's name, the update check's
// application id and the name of the app data folder.
QString appIdentifier();

// The version from the build (CMake's project VERSION), e.g. "1.0.0".
QString appVersion();

}  // namespace velnor::platform
