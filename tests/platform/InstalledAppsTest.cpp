/*
 * Builds an index of installed applications from a temporary tree of desktop entries and small
 * programs, then checks what each entry resolved to and which entry a running program is matched
 * with. Search folders are read in the order given, which decides both which file wins for an id
 * and which entry stands for a shared program. The last test covers the service around the index,
 * using a worker whose completion the test triggers by hand.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/InstalledApps.h"

using namespace velnor::platform;

namespace {

// A folder tree with user, system, flatpak and snap application folders and a bin folder.
class AppTree {
public:
    AppTree() {
        for (const char* d : {"user/applications/sub", "system/applications",
                              "flatpak/applications", "snap/applications", "bin", "opt/app"})
            QDir(root()).mkpath(QString::fromLatin1(d));
    }
    QString root() const { return dir_.path(); }
    QString path(const QString& rel) const { return root() + QLatin1Char('/') + rel; }

    // A failed ASSERT here leaves only this helper, not the calling test, which goes on without
    // the file.
    void write(const QString& rel, const QByteArray& text) {
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void program(const QString& rel) {
        write(rel, "#!/bin/true\n");
        QFile::setPermissions(path(rel), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void entry(const QString& rel, const QByteArray& body) {
        write(rel, "[Desktop Entry]\nType=Application\n" + body);
    }
    // The user folder comes first so that its entries win over system ones. "missing/applications"
    // and "nowhere" are never created, so the index must also cope with search folders that do not
    // exist.
    AppSearchPaths paths() const {
        return {
            {path("user/applications"), path("system/applications"), path("flatpak/applications"),
             path("missing/applications"), path("snap/applications")},
            {path("nowhere"), path("bin")}};
    }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST(InstalledAppsTest, BuildsTheIndexFromAFolderTree) {
    AppTree t;
    for (const char* p : {"bin/gedit", "bin/old-gedit", "bin/term", "bin/player", "bin/helper",
                          "opt/app/real-editor", "bin/python3.11", "bin/sh"})
        t.program(QString::fromLatin1(p));
    // The index stores the file a link leads to, so "linked" is expected at opt/app/real-editor
    // and not at bin/editor. By the same rule mytool ends at python3.11, an interpreter, and gets
    // no program; otherwise any script run by that Python would be taken for this application.
    QFile::link(t.path("opt/app/real-editor"), t.path("bin/editor"));
    QFile::link(t.path("bin/python3.11"), t.path("bin/mytool"));

    // A user entry overrides the system entry of the same id, even a hidden one.
    t.entry("user/applications/org.gnome.gedit.desktop", "Exec=gedit %U\nIcon=user-gedit\n");
    t.entry("system/applications/org.gnome.gedit.desktop", "Exec=old-gedit\nIcon=system-gedit\n");
    t.entry("user/applications/removed.desktop", "Hidden=true\nExec=term\n");
    t.entry("system/applications/removed.desktop", "Exec=term\n");
    // NoDisplay keeps the entry in the index, where byId finds it, but it is never offered as the
    // match for a running program. Hidden, used above, drops the id altogether.
    t.entry("system/applications/helper.desktop", "Exec=helper\nNoDisplay=true\nIcon=helper\n");
    // Quoted program with field codes and escapes; env with options and settings.
    t.entry("system/applications/quoted.desktop",
            "Exec=\"" + t.path("bin/player").toUtf8() + "\" --file %f \"%%x\"\n");
    // The option -u with its argument HOME and the two settings must be stepped over to reach
    // term, the real program.
    t.entry("system/applications/wrapped.desktop",
            "Exec=env -u HOME LANG=C GDK_BACKEND=x11 term --new %F\n");
    t.entry("system/applications/linked.desktop", "Exec=editor\nIcon=/abs/editor.png\n");
    // The program comes from TryExec here, since Exec only names a shell; shell.desktop has the
    // same kind of Exec without a TryExec and gets none.
    t.entry("system/applications/tryexec.desktop", "TryExec=gedit\nExec=sh -c 'term'\n");
    t.entry("system/applications/script.desktop", "Exec=mytool run\n");
    t.entry("system/applications/shell.desktop", "Exec=sh -c term\n");
    t.entry("system/applications/gone.desktop", "Exec=does-not-exist\n");
    // The subfolder becomes part of the id, giving "sub-nested". As it lies in the user folder it
    // precedes wrapped.desktop, which also runs term, and so it is the match for that program.
    t.entry("user/applications/sub/nested.desktop", "Exec=term\n");
    t.write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nURL=x\n");
    t.write("system/applications/other-group.desktop",
            "[Desktop Action x]\nType=Application\nExec=term\n");
    // A valid entry apart from its size: the trailing comment alone adds 70 * 1024 = 71680 bytes.
    t.write("system/applications/huge.desktop",
            "[Desktop Entry]\nType=Application\nExec=term\n#" + QByteArray(70 * 1024, 'x'));
    // The length is passed because the data starts with a zero byte, which would otherwise end the
    // string at once.
    t.write("system/applications/binary.desktop", QByteArray("\0\xff\xfe[", 4));
    // Each of the two links points at the other, so neither ever leads to a file.
    QFile::link(t.path("system/applications/loop-b.desktop"),
                t.path("system/applications/loop-a.desktop"));
    QFile::link(t.path("system/applications/loop-a.desktop"),
                t.path("system/applications/loop-b.desktop"));
    // A link back to its own folder: following it would list the same entries again under longer
    // ids, or never end.
    QFile::link(t.path("system/applications"), t.path("system/applications/again"));
    // Flatpak and snap entries start a launcher, not the application's own file, so they keep an
    // empty program and can be matched only by id.
    t.entry("flatpak/applications/org.gnome.Calculator.desktop",
            "Exec=/usr/bin/flatpak run org.gnome.Calculator\nIcon=org.gnome.Calculator\n");
    t.entry("snap/applications/firefox_firefox.desktop",
            "Exec=env BAMF=x /snap/bin/firefox %u\nIcon=/snap/firefox/icon.png\n");

    const InstalledAppIndex index = buildInstalledAppIndex(t.paths());

    struct Case {
        const char* id;
        QString program;
        QString icon;
        bool noDisplay;
    };
    // Programs are stored with links resolved, so the expected prefix must be resolved too, in
    // case the temporary folder is itself reached through a link.
    const QString bin = QFileInfo(t.path("bin")).canonicalFilePath() + "/";
    const std::vector<Case> cases = {
        {"org.gnome.gedit", bin + "gedit", "user-gedit", false},
        {"helper", bin + "helper", "helper", true},
        {"quoted", bin + "player", "", false},
        {"wrapped", bin + "term", "", false},
        {"linked", QFileInfo(t.path("opt/app/real-editor")).canonicalFilePath(), "/abs/editor.png",
         false},
        {"tryexec", bin + "gedit", "", false},
        {"script", "", "", false},  // resolves to an interpreter
        {"shell", "", "", false},
        {"gone", "", "", false},
        {"sub-nested", bin + "term", "", false},
        {"org.gnome.Calculator", "", "org.gnome.Calculator", false},
        {"firefox_firefox", "", "/snap/firefox/icon.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const InstalledApp* app = index.byId(QString::fromLatin1(c.id));
        ASSERT_TRUE(app);
        EXPECT_EQ(app->program, c.program);
        EXPECT_EQ(app->icon, c.icon);
        EXPECT_EQ(app->noDisplay, c.noDisplay);
    }
    // Equal sizes show that nothing extra got in: gedit counts once despite its two files, and the
    // "again" link added nothing.
    EXPECT_EQ(index.entries().size(), cases.size());
    for (const char* skipped : {"removed", "link", "other-group", "huge", "binary", "loop-a"})
        EXPECT_FALSE(index.byId(QString::fromLatin1(skipped))) << skipped;

    // Matching a running program.
    EXPECT_EQ(index.applicationFor(bin + "gedit", std::nullopt)->id, "org.gnome.gedit");
    // The first entry of a program stands for it.
    EXPECT_EQ(index.applicationFor(bin + "term (deleted)", std::nullopt)->id, "sub-nested");
    EXPECT_FALSE(index.applicationFor(bin + "helper", std::nullopt));  // NoDisplay
    // Only the overridden system entry named old-gedit, so that program belongs to no application.
    EXPECT_FALSE(index.applicationFor(bin + "old-gedit", std::nullopt));
    // No entry has this program path, so the match comes from the application id given with it.
    EXPECT_EQ(index.applicationFor("/app/bin/calc", QString("org.gnome.Calculator"))->id,
              "org.gnome.Calculator");
    EXPECT_FALSE(index.applicationFor(std::nullopt, QString("helper")));
    EXPECT_FALSE(index.applicationFor(std::nullopt, QString("unknown.app")));
}

namespace {
// Runs the work at once in the caller's thread but holds back the completion, so a test can look
// at the state between the two.
struct InlineWorker final : Worker {
    std::function<void()> pendingDone;
    void run(std::function<void()> work, QObject*, std::function<void()> done) override {
        work();
        pendingDone = std::move(done);
    }
};
}  // namespace

TEST(InstalledAppsTest, ServiceBuildsOnTheWorkerAndSignalsReady) {
    AppTree t;
    t.program("bin/gedit");
    t.entry("user/applications/gedit.desktop", "Exec=gedit\n");
    InlineWorker worker;
    DesktopEntryApps apps(t.paths(), worker);
    QSignalSpy ready(&apps, &InstalledApps::ready);
    // The constructor has already run the build, yet the index stays empty until the completion
    // runs: the result is published there, together with the ready signal.
    EXPECT_FALSE(apps.isReady());
    EXPECT_TRUE(apps.index().entries().empty());
    ASSERT_TRUE(worker.pendingDone);
    worker.pendingDone();
    EXPECT_TRUE(apps.isReady());
    EXPECT_EQ(ready.count(), 1);
    ASSERT_TRUE(apps.index().byId("gedit"));
}
