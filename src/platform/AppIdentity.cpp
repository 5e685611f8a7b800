/*
 * Supplies the program's identifier, name and version, the first and last from build-time macros,
 * and searches an ordered list of folders for the one holding its icon.
 */
#include "platform/AppIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velnor::platform {

QString appIdentifier() {
    return QStringLiteral(VELNOR_APP_ID);
}

QString appName() {
    return QStringLiteral("velnor");
}

QString appVersion() {
    return QStringLiteral(VELNOR_VERSION);
}

QString appIconThemeFolder(const QString& iconName, const QString& programFolder) {
    const QString icon =
        QStringLiteral("/hicolor/scalable/apps/") + iconName + QStringLiteral(".svg");
    // An empty programFolder is left out, since the joined path would then start at the file
    // system's root.
    QStringList folders;
    if (!programFolder.isEmpty())
        folders << QDir::cleanPath(programFolder + QStringLiteral("/" VELNOR_ICONS_FROM_PROGRAM));
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir::cleanPath(data + QStringLiteral("/icons"));
    for (const QString& folder : folders)
        if (QFileInfo(folder + icon).isFile())
            return folder;
    return {};
}

}  // namespace velnor::platform
