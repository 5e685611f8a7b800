#include "platform/AppIdentity.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "support/TempRoot.h"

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

// The folder of the app's icon theme: the one installed with the program (<prefix>/velnor finds
// <prefix>/share/icons), else a data folder of the desktop's that holds the icon, else none.
TEST(AppIdentity, TheIconThemeFolderIsFoundFromTheProgram) {
    velnor::test::TempRoot root;
    const QString name = QStringLiteral("app.velnor.Test-symbolic");
    const QString icon = QStringLiteral("/icons/hicolor/scalable/apps/") + name + ".svg";
    root.write(QStringLiteral("opt/share") + icon, "<svg/>");
    root.write(QStringLiteral("data") + icon, "<svg/>");
    const auto restore = [](const char* name) {
        const bool set = qEnvironmentVariableIsSet(name);
        const QByteArray value = qgetenv(name);
        return [name, set, value] {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
    };
    const auto restoreHome = restore("XDG_DATA_HOME"), restoreDirs = restore("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/home"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root.path() + "/data"));

    EXPECT_EQ(appIconThemeFolder(name, root.path() + "/opt/velnor"),
              root.path() + "/opt/share/icons");
    EXPECT_EQ(appIconThemeFolder(name, root.path() + "/elsewhere/velnor"),
              root.path() + "/data/icons");
    EXPECT_EQ(appIconThemeFolder(name, {}), root.path() + "/data/icons");
    EXPECT_EQ(appIconThemeFolder(QStringLiteral("app.velnor.Missing-symbolic"),
                                 root.path() + "/opt/velnor"),
              QString());

    restoreHome();
    restoreDirs();
}
