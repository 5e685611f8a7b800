/*
 * Checks that moving a path to the Trash takes that entry alone and turns down paths it cannot
 * take as given. XDG_DATA_HOME is redirected for the length of the test, so the home Trash lies in
 * a temporary folder that can be listed. The redirecting object must be built before the first
 * move and live past the last look into the Trash.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/linux/LinuxTrash.h"

using namespace velnor::platform;

namespace {

// Points the user's data folder (and with it the home Trash) at a temporary folder.
class TrashFolder {
public:
    // Whether the variable was set is kept apart from its value, because qgetenv gives an empty
    // array both for an unset variable and for an empty one.
    TrashFolder()
        : saved_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
    }
    ~TrashFolder() {
        if (had_)
            qputenv("XDG_DATA_HOME", saved_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QStringList trashed() const {
        // QDir counts broken links as System entries, so without that flag a link whose relative
        // target no longer resolves would be left out.
        return QDir(data_.filePath("Trash/files"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

private:
    QTemporaryDir data_;
    QByteArray saved_;
    bool had_;
};

void makeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

}  // namespace

TEST(LinuxTrash, MovesTheEntryAsFoundAndNothingElse) {
    TrashFolder trashFolder;
    QTemporaryDir work;
    const QString target = work.filePath("elsewhere/kept");
    makeFile(target);
    makeFile(work.filePath("cache/app/data.bin"));
    makeFile(work.filePath("real/inner/x"));
    // The relative target is resolved from cache/, so it names the folder holding `kept`.
    ASSERT_EQ(symlink("../elsewhere",
                      QFile::encodeName(work.filePath("cache/link-to-folder")).constData()),
              0);
    ASSERT_EQ(symlink(QFile::encodeName(work.filePath("real")).constData(),
                      QFile::encodeName(work.filePath("via")).constData()),
              0);

    LinuxTrash trash;
    // A folder: moved whole.
    EXPECT_TRUE(trash.moveToTrash(work.filePath("cache/app")));
    EXPECT_FALSE(QFileInfo::exists(work.filePath("cache/app")));
    EXPECT_TRUE(trashFolder.trashed().contains("app"));

    // A link: the link moves, its target stays.
    EXPECT_TRUE(trash.moveToTrash(work.filePath("cache/link-to-folder")));
    // isSymLink looks at the link itself, where exists() would follow it to the target.
    EXPECT_FALSE(QFileInfo(work.filePath("cache/link-to-folder")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));

    // Refused: a link on the way, a path that is not clean or absolute, nothing there.
    for (const QString& path : {work.filePath("via/inner"), work.filePath("real/../real/inner"),
                                QString("relative/x"), work.filePath("missing"), QString("/")}) {
        EXPECT_FALSE(trash.moveToTrash(path)) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(work.filePath("real/inner/x")));
}
