#pragma once

#include <QString>

namespace velnor::platform {

// The app's reverse-domain identifier: the desktop entry's name, the update check's
// application id and the name of the app data folder.
QString appIdentifier();

// The program's name, "velnor": the command, the X11 window class (WM_CLASS, which the desktop
// entry's StartupWMClass names) and the name of the settings folder.
QString appName();

// The version from the build (CMake's project VERSION), e.g. "1.0.0".
QString appVersion();

}  // namespace velnor::platform
