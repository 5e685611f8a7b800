#pragma once

#include <QString>
#include <optional>

namespace velnor::platform {

class RootFs;

// The host's name as people know it: PRETTY_HOSTNAME of <root>/etc/machine-info (where the
// system keeps the pretty host name), else the kernel's host name. Empty when neither is set.
QString hostDisplayName(const QString& root = QStringLiteral("/"));
// The same below a root folder only: PRETTY_HOSTNAME, else <root>/proc/sys/kernel/hostname.
QString hostDisplayName(RootFs& fs);

// The DMI chassis type (SMBIOS numbering) of <root>/sys/class/dmi/id/chassis_type; absent
// without DMI or with a value out of range.
std::optional<int> dmiChassisType(const QString& root = QStringLiteral("/"));
std::optional<int> dmiChassisType(RootFs& fs);

// The current user's full name: the GECOS field of the password entry up to the first ",",
// trimmed. Empty when the entry has none.
QString fullUserName();

}  // namespace velnor::platform
