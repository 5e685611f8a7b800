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

// The icon theme folder that holds the app's icon `iconName` (a scalable icon of the hicolor
// theme): the one installed with the program, found from `programFolder` as `cmake --install`
// lays them out (a build folder lays them out alike), else one of the desktop's data folders'
// "icons"; empty when none holds it.
QString appIconThemeFolder(const QString& iconName, const QString& programFolder);

}  // namespace velnor::platform
