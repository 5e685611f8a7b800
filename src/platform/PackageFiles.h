#pragma once

#include <QString>

namespace velnor::platform {

// Whether the system's package manager installed `path` (a file or a folder): dpkg names it in
// one of its file lists, <root>/var/lib/dpkg/info/*.list. Only paths under /usr are looked up,
// so any other path answers at once; a system without those lists owns nothing. Reads up to a
// few megabytes: call it off the main thread.
bool isPackageManaged(const QString& path, const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
