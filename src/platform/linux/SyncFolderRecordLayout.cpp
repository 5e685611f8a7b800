/*
 * Turns names, errno values and the root folder into the terms the record store answers with, so
 * that its operations share one mapping.
 */
#include "platform/linux/SyncFolderRecordLayout.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>

namespace velnor::platform::recordlayout {

using namespace recorderror;

int writeCode(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOSPC:
        case EDQUOT:
            return kFolderFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return kNotPermitted;
        default:
            return kReadWriteFailed;
    }
}

std::optional<QString> stemFor(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    const QString stem = syncfiles::encodeName(name);
    // The limit is on the encoded stem, not on the name as given.
    if (stem.size() > syncfiles::kMaxStemBytes)
        return std::nullopt;
    return stem;
}

syncfiles::Dir openRoot(const Place& place, int& code) {
    code = 0;
    if (place.noFolder) {
        code = kNotAvailable;
        return {};
    }
    const QByteArray native = QFile::encodeName(place.root);
    // A chosen folder that is missing may be an unmounted disk, so it is not made. Mode 0700 is
    // set only on a default folder just made; an existing one keeps its mode.
    if (place.isDefault) {
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 && errno == ENOENT && QDir().mkpath(place.root))
            ::chmod(native.constData(), 0700);
    }
    int error = 0;
    syncfiles::Dir root = syncfiles::Dir::open(place.root, &error);
    if (!root.isOpen())
        code = error == ENOENT || error == ENOTDIR ? kNotAvailable : kReadWriteFailed;
    return root;
}

}  // namespace velnor::platform::recordlayout
