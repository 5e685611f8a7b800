#pragma once

#include <QString>
#include <optional>

#include "remote/DeviceRecord.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::remote {

// How this device names itself to the user's other devices, read once when the publisher is
// made.
namespace thisdevice {

// The pretty host name, else the host name, else "My Computer".
QString deviceName(const QString& root = QStringLiteral("/"));
// The marketing name of the model identifier; without one the main board with its maker, else
// "Unknown".
QString modelName(const QString& root = QStringLiteral("/"));
// The symbol for a marketing name: a Mac's own from the words of its name; for any other
// machine the laptop symbol on a portable chassis and the desktop symbol otherwise.
QString symbolFor(const QString& marketingName, std::optional<int> chassisType);
// symbolFor() of this machine's model name and chassis.
QString deviceSymbol(const QString& root = QStringLiteral("/"));

// The whole identity: the stored device identifier (made on first use) and the three readings
// above.
DeviceIdentity read(platform::UserDefaults& defaults, const QString& root = QStringLiteral("/"));

}  // namespace thisdevice

}  // namespace velnor::remote
