#include "platform/AppIdentity.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using namespace velnor::platform;

// The desktop entry the build installs is named after the identifier the app announces (the
// Wayland app id), its icon is the one installed under the same name, and its StartupWMClass is
// the app's X11 window class: launchers and docks match the window to it.
TEST(AppIdentity, TheDesktopEntryCarriesTheIdentifier) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]+(\\.[A-Za-z][A-Za-z0-9]*){2,}$"))
                    .match(appIdentifier())
                    .hasMatch())
        << appIdentifier().toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(appVersion()).hasMatch())
        << appVersion().toStdString();

    const QString path =
        QStringLiteral(VELNOR_BUILD_DIR "/data/") + appIdentifier() + QStringLiteral(".desktop");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line :
         {QStringLiteral("[Desktop Entry]"), QStringLiteral("Name=Velnor"),
          QStringLiteral("Exec=velnor"), QStringLiteral("Icon=") + appIdentifier(),
          QStringLiteral("Categories=System;Monitor;"),
          QStringLiteral("StartupWMClass=") + appName()})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}
