/*
 * Finds a file name's extension: "a.tar.GZ" gives "gz", and "name." gives nothing.
 */
#include "storage/FileExtension.h"

namespace velnor::storage {

QString fileExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return fileName.mid(dot + 1).toLower();
}

}  // namespace velnor::storage
