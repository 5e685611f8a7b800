#include "platform/linux/LinuxTrash.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdlib>

namespace velnor::platform {

bool LinuxTrash::moveToTrash(const QString& path, QString* placedAt) {
    // Only a clean absolute path whose folders are all real folders: a link on the way could
    // send the move somewhere else than the entry the caller saw.
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path || path == u"/")
        return false;
    const QByteArray raw = QFile::encodeName(path);
    if (QFile::decodeName(raw) != path)
        return false;
    struct stat st {};
    if (lstat(raw.constData(), &st) != 0)
        return false;
    const QByteArray parent = QFile::encodeName(QFileInfo(path).path());
    char resolved[PATH_MAX];
    if (!realpath(parent.constData(), resolved) || parent != QByteArray(resolved))
        return false;
    return QFile::moveToTrash(path, placedAt);
}

Trash& systemTrash() {
    static auto* trash = new LinuxTrash;
    return *trash;
}

}  // namespace velnor::platform
