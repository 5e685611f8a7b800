#pragma once

#include <QString>

namespace velnor::platform {

class UserDefaults;

inline constexpr const char* kDeviceIDKey = "velnor.deviceID";

// This device's identifier: the text stored under "velnor.deviceID" when present and not empty;
// otherwise a new random UUID in upper-case text form, stored under that key and returned.
QString persistentDeviceID(UserDefaults& defaults);

}  // namespace velnor::platform
