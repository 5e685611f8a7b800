/*
 * Drives the installer over real folders in a temporary directory and compares whole tree
 * snapshots taken before and after. The fixture writes an old app, packs or writes a download, and
 * runs UpdateInstaller on it with a file layer that can be told to fail and a Trash that is a
 * plain folder. That file layer, the Trash and the old tree live for a whole test, so a test with
 * several runs has to reset what it checks between them. The later tests decide which executables
 * count as an installed app, run the relaunch script in a real shell, and step the service's quit
 * delay on virtual time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "QtPrinters.h"
#include "platform/UserDefaults.h"
#include "support/FaultyInstallFiles.h"
#include "support/Files.h"
#include "support/FolderTrash.h"
#include "support/TarBuilder.h"
#include "support/TreeSnapshot.h"
#include "support/VirtualTime.h"
#include "update/UpdateInstall.h"
#include "update/UpdateService.h"

namespace velnor::update {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the printed type. In the anonymous namespace below it would not be found.
inline void PrintTo(const InstallError& e, std::ostream* os) {
    *os << "InstallError(" << int(e.kind) << ", \"" << e.text.toStdString() << "\")";
}
inline void PrintTo(const InstalledApp& a, std::ostream* os) {
    *os << (a.form == InstalledApp::Form::folder ? "folder " : "AppImage ") << a.path.toStdString();
}
}  // namespace velnor::update

using namespace std::chrono_literals;
using namespace velnor;
using test::FaultyInstallFiles;
using test::FolderTrash;
using test::TarEntry;
using test::treeSnapshot;
using update::InstalledApp;
using update::InstallError;
using update::InstallOutcome;
using update::UpdateInstaller;

namespace {

// Whether the process has started a child of its own (the kernel lists them under its main task).
bool hasChild(qint64 pid) {
    // A process that has already gone makes the open fail, which counts as having no child. A
    // living process without children gives an empty list, hence the trim and the test for
    // emptiness.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    return children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty();
}

using Fault = FaultyInstallFiles::Fault;

// Builds one table entry in a single expression. Filters that are left out stay empty strings, so
// fault("exchange", EINVAL) names just the operation, while the longer calls single out one move
// by its source and target.
Fault fault(const QString& op, int error, const QString& from = {}, const QString& to = {},
            const QString& toEndsWith = {}) {
    Fault f;
    f.op = op;
    f.error = error;
    f.fromContains = from;
    f.toContains = to;
    f.toEndsWith = toEndsWith;
    return f;
}
using Tree = QMap<QString, QByteArray>;

// Used both in the manifests the tests write and as the identifier the installer is told to
// expect, so an archive made with the defaults matches.
const QString kId = QStringLiteral("app.velnor.Velnor");

// Both values go in through one arg() call, so a "%2" inside the identifier would not be replaced
// in turn. Nothing is escaped: a quote in either value would make the JSON invalid.
QByteArray manifest(const QString& id = kId, const QString& version = "2.0.0") {
    return QStringLiteral(R"({"id": "%1", "version": "%2"})").arg(id, version).toUtf8();
}

// The mode is set by chmod after writing, so the umask has no say in it and snapshots can compare
// exact modes such as "file 644". A failed write returns from this helper alone; the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644) {
    ASSERT_NO_FATAL_FAILURE(test::writeFile(path, bytes));
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// Must stay in step with kNewTree below. The archive has no entry for "lib" itself, yet the tree
// expects it as a folder with mode 755, so unpacking has to create parent folders.
std::vector<TarEntry> newApp(const QByteArray& bundle = manifest()) {
    return {TarEntry::folder("Velnor-2.0.0"),
            TarEntry::file("Velnor-2.0.0/velnor", "#!new build\n", 0755),
            TarEntry::file("Velnor-2.0.0/velnor-bundle.json", bundle),
            TarEntry::file("Velnor-2.0.0/lib/libnew.so", "new library"),
            TarEntry::link("Velnor-2.0.0/lib/libnew.so.2", "libnew.so")};
}

// The new app as unpacked.
const Tree kNewTree = {
    {".", "folder 755"},
    {"velnor", "file 755 #!new build\n"},
    {"velnor-bundle.json", "file 644 " + manifest()},
    {"lib", "folder 755"},
    {"lib/libnew.so", "file 644 new library"},
    {"lib/libnew.so.2", "link libnew.so"},
};

// The length is given because the literal holds a zero byte: measured as a C string it would end
// after 7 bytes instead of 11. It is split after \x7f and \x00 because a hex escape would swallow
// the hex digits E and A that follow. With the 5 zeros the body starts at byte 16.
QByteArray appImageBytes(const QByteArray& body) {
    return QByteArray(
               "\x7f"
               "ELF\x02\x01\x01\x00"
               "AI\x02",
               11) +
           QByteArray(5, '\0') + body;
}

// An installed app folder "apps/velnor" with a bystander beside it, an updates folder holding
// the download, and a Trash that is a folder.
class UpdateInstallTest : public ::testing::Test {
protected:
    // Also called by hand for each row of the swap table, so it builds everything from root() and
    // takes the snapshot last, once the old app is complete.
    void SetUp() override {
        writeFile(app() + "/velnor", "#!old build\n", 0755);
        writeFile(app() + "/velnor-bundle.json", manifest(kId, "1.0.0"));
        writeFile(app() + "/lib/libold.so", "old library");
        writeFile(root() + "/apps/bystander.txt", "keep me");
        QDir().mkpath(root() + "/updates");
        oldTree = treeSnapshot(app());
    }

    // The other paths derive from this one, so setting `base` moves the app, the updates folder
    // and the archive together.
    QString root() const { return base.isEmpty() ? dir.path() : base; }
    QString app() const { return root() + "/apps/velnor"; }
    QString archive() const { return root() + "/updates/Velnor-2.0.0.tar.gz"; }
    // The folder the archive's top entry becomes when it is unpacked; a failed swap is expected to
    // bring the new app back here.
    QString extracted() const { return root() + "/updates/extract/Velnor-2.0.0"; }
    InstalledApp running() const { return {InstalledApp::Form::folder, app()}; }

    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    InstallOutcome install(const std::vector<TarEntry>& entries = newApp()) {
        EXPECT_TRUE(test::writeTarGz(archive(), entries));
        return installDownload();
    }

    // An absent target stands for running(), so this helper can't express "no installed app"; the
    // refusal test calls the installer itself for that.
    InstallOutcome installDownload(std::optional<InstalledApp> target = std::nullopt) {
        UpdateInstaller installer(files, trash);
        // Reset here, so the counter speaks for the latest run alone.
        validatedCalls = 0;
        // The callback photographs the app folder at the moment the installer reports the download
        // as valid. Comparing that picture with oldTree shows whether anything had moved by then.
        return installer.install(archive(), target ? target : running(), kId, [&] {
            ++validatedCalls;
            treeWhenValidated = treeSnapshot(app());
        });
    }

    // The entries beside the app.
    QStringList besideApp() const {
        // Hidden entries are listed because staged and backup names start with a dot and would
        // otherwise go unnoticed. Sorting by name lets the tests compare the list directly.
        return QDir(root() + "/apps")
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // Declared before `trash`, whose initializer asks it for its path; members are initialized in
    // the order of declaration.
    QTemporaryDir dir;
    QString base;  // a fresh root inside `dir` for each case of a table
    // One object serves all runs of a test, so its faults stay in force and its recorded calls
    // pile up until the test replaces or clears them.
    FaultyInstallFiles files;
    FolderTrash trash{dir.path() + "/trash"};
    Tree oldTree;
    int validatedCalls = 0;
    Tree treeWhenValidated;
};

// The plain run without faults: exchange, old app to the Trash, archive deleted.
TEST_F(UpdateInstallTest, AFolderInstallSwapsTheTreesTrashesTheOldOneAndRemovesTheDownload) {
    // Leftovers of an interrupted run are cleared; nothing else beside the app is touched.
    writeFile(root() + "/apps/.Velnor.new-abcdefgh/velnor", "stale");
    // A plain file where the leftover above is a folder: clearing has to cope with both kinds.
    writeFile(root() + "/apps/.Velnor.old-abcdefgh", "stale");
    // Shares the start ".Velnor" but has neither ".new-" nor ".old-" after it, so a clean-up that
    // matched the short prefix would delete it.
    writeFile(root() + "/apps/.Velnor-notes", "not ours");

    const InstallOutcome outcome = install();
    // Fatal, since outcome.installed is dereferenced two lines further on.
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.installed, running());
    // For the folder form the program to launch is the folder's path with "/velnor" added; for an
    // AppImage it is the image itself.
    EXPECT_EQ(outcome.installed->launchPath(), app() + "/velnor");
    EXPECT_EQ(treeSnapshot(app()), kNewTree);
    EXPECT_EQ(validatedCalls, 1);
    EXPECT_EQ(treeWhenValidated, oldTree);  // told before anything moved
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(trash.moved.size(), 1u);
    EXPECT_EQ(treeSnapshot(trash.moved[0]), oldTree);
    EXPECT_FALSE(QFileInfo::exists(archive()));
    EXPECT_EQ(besideApp(), QStringList({".Velnor-notes", "bystander.txt", "velnor"}));
}

// The new app is first staged beside the old one, then the two are exchanged in one step. EINVAL
// and ENOSYS lead to two moves instead, old app aside and new app in; EACCES ends the swap. Each
// row breaks one step, or several, and states where both trees must lie afterwards.
TEST_F(UpdateInstallTest, EveryStateOfTheSwap) {
    // These name parts let a fault pick out one move: a target holding ".Velnor.new-" is the
    // staging, one holding ".Velnor.old-" is the old app going aside.
    const QString staged = QStringLiteral(".Velnor.new-");
    const QString backup = QStringLiteral(".Velnor.old-");
    // A row describes the complete end state: both possible places of an app, the Trash and the
    // unpacking folder, so a tree that is lost or duplicated shows up in one of them.
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        bool installed;
        Tree atApp;             // what the app's path holds at the end
        Tree atKept;            // "velnor (previous)"
        size_t trashed;         // entries in the Trash
        bool newLeftInExtract;  // the new app is back where it was unpacked
    };
    // A path that doesn't exist gives an empty snapshot, so this value means "nothing there".
    const Tree none;
    // The last rows match the target by its ending. "/apps/velnor (previous)" also contains
    // "/apps/velnor", so a contains filter would fail the rescue move as well. As written, new app
    // in and old app back both fail, and the old app still reaches "velnor (previous)". The rows
    // copy oldTree, which stays right because every SetUp writes the same contents.
    const std::vector<Case> cases = {
        {"exchange", {}, true, kNewTree, none, 1, false},
        {"exchange refused: the two moves",
         {fault("exchange", EINVAL)},
         true,
         kNewTree,
         none,
         1,
         false},
        {"exchange unknown to the kernel: the two moves",
         {fault("exchange", ENOSYS)},
         true,
         kNewTree,
         none,
         1,
         false},
        {"exchange fails otherwise", {fault("exchange", EACCES)}, false, oldTree, none, 0, true},
        {"staging fails", {fault("move", EIO, {}, staged)}, false, oldTree, none, 0, true},
        {"other file system: the new app is copied",
         {fault("move", EXDEV, {}, staged)},
         true,
         kNewTree,
         none,
         1,
         true},
        {"other file system and the copy fails",
         {fault("move", EXDEV, {}, staged), fault("copy", ENOSPC)},
         false,
         oldTree,
         none,
         0,
         true},
        {"moving the old app aside fails",
         {fault("exchange", EINVAL), fault("move", EIO, {}, backup)},
         false,
         oldTree,
         none,
         0,
         true},
        {"moving the new app in fails: rolled back",
         {fault("exchange", EINVAL), fault("move", EIO, staged, {}, "/apps/velnor")},
         false,
         oldTree,
         none,
         0,
         true},
        {"moving the new app in and putting the old one back fail",
         {fault("exchange", EINVAL), fault("move", EIO, staged, {}, "/apps/velnor"),
          fault("move", EIO, backup, {}, "/apps/velnor")},
         false,
         none,
         oldTree,
         0,
         true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A root of its own for each row, so what one row leaves, such as "velnor (previous)",
        // can't count for the next.
        base = dir.path() + QStringLiteral("/case%1").arg(i);
        SetUp();
        // A new Trash as well, so that `moved` counts this row's entries and index 0 is this row's
        // old app.
        trash = FolderTrash(root() + "/trash");
        // Assigning the whole list drops the faults of the row before.
        files.faults = c.faults;

        const InstallOutcome outcome = install();
        EXPECT_EQ(outcome.ok(), c.installed);
        if (!c.installed) {
            // Fatal, since the optional is dereferenced on the next line.
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind, InstallError::Kind::swapFailed);
            EXPECT_TRUE(QFileInfo::exists(archive()));  // kept for the installer fallback
        }
        EXPECT_EQ(treeSnapshot(app()), c.atApp);
        EXPECT_EQ(treeSnapshot(app() + " (previous)"), c.atKept);
        EXPECT_EQ(trash.moved.size(), c.trashed);
        if (c.trashed) {
            EXPECT_EQ(treeSnapshot(trash.moved[0]), oldTree);
        }
        // When the new app was copied across file systems the unpacked original stays, so this
        // holds for one successful row too and not just for failures.
        EXPECT_EQ(treeSnapshot(extracted()), c.newLeftInExtract ? kNewTree : none);
        // No staged or backup copy is ever left beside the app.
        for (const QString& name : besideApp())
            EXPECT_FALSE(name.startsWith(".Velnor.")) << name.toStdString();
    }
}

// By the time the Trash is used the new app is in place, so its failure doesn't turn the outcome
// into an error; the old tree must still not remain beside the app.
TEST_F(UpdateInstallTest, AFailedTrashRemovesTheOldAppInstead) {
    trash.failAll = true;
    ASSERT_TRUE(install().ok());
    EXPECT_EQ(treeSnapshot(app()), kNewTree);
    EXPECT_EQ(besideApp(), QStringList({"bystander.txt", "velnor"}));
}

TEST_F(UpdateInstallTest, RefusalsBeforeTheSwapLeaveTheRunningAppAlone) {
    // A row sets `error` when a typed error is expected, or `failureStart` when plain text is.
    // With both left empty it expects the validation error, as for the manifest that is not JSON.
    struct Case {
        const char* what;
        std::vector<TarEntry> entries;
        QByteArray rawDownload;  // instead of the archive when set
        bool notInstalled = false;
        bool unwritable = false;
        std::optional<InstallError> error;
        QString failureStart{};
    };
    // Unpacked in updates/extract, the first ".." leads back to extract and the second to updates,
    // so the path ends at updates/apps/velnor/velnor, outside the unpacking folder.
    std::vector<TarEntry> hostile = newApp();
    hostile.push_back(TarEntry::file("Velnor-2.0.0/../../apps/velnor/velnor", "pwned"));
    // Holds neither the program nor the manifest.
    std::vector<TarEntry> noApp = {TarEntry::file("Velnor-2.0.0/readme", "no app")};
    const std::vector<Case> cases = {
        {"not an installed app", newApp(), {}, true, false, InstallError::parentNotWritable()},
        {"folder not writable", newApp(), {}, false, true, InstallError::parentNotWritable()},
        {"an HTML page", {}, "<html>Sign in</html>", false, false, InstallError::mountFailed()},
        {"an AppImage for an app folder",
         {},
         appImageBytes("image"),
         false,
         false,
         InstallError::noAppInArchive()},
        {"no app inside", noApp, {}, false, false, InstallError::noAppInArchive()},
        {"another identifier",
         newApp(manifest("org.example.Other")),
         {},
         false,
         false,
         InstallError::validationFailed("The downloaded app isn't Velnor.")},
        {"a manifest that is not JSON",
         newApp("{id: app.velnor.Velnor"),
         {},
         false,
         false,
         std::nullopt,
         {}},
        {"an unsafe archive",
         hostile,
         {},
         false,
         false,
         std::nullopt,
         "Velnor-2.0.0/../../apps/velnor/velnor: the path leaves"},
    };
    // The rows share one root without a new SetUp: each must leave the app as it was, so the next
    // can start from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row; otherwise an "extract" folder from an earlier row would spoil the
        // check that nothing was unpacked.
        QDir(root() + "/updates").removeRecursively();
        QDir().mkpath(root() + "/updates");
        // The parent folder is what matters, because the swap renames entries inside it. Rows that
        // don't ask for this get an empty list again.
        files.unwritable = c.unwritable ? QStringList{root() + "/apps"} : QStringList{};
        if (c.rawDownload.isEmpty())
            ASSERT_TRUE(test::writeTarGz(archive(), c.entries));
        else
            writeFile(archive(), c.rawDownload);

        // Called directly, because an empty target has to reach the installer as it is.
        UpdateInstaller installer(files, trash);
        bool validated = false;
        const InstallOutcome outcome =
            installer.install(archive(), c.notInstalled ? std::nullopt : std::optional(running()),
                              kId, [&] { validated = true; });
        EXPECT_FALSE(outcome.ok());
        // The callback belongs to a download that passed its checks, so no refused row may reach
        // it.
        EXPECT_FALSE(validated);
        if (c.error || c.failureStart.isEmpty()) {
            // A manifest that cannot be read fails like one of another app.
            EXPECT_EQ(outcome.error, c.error.value_or(InstallError::validationFailed(
                                         "The downloaded app isn't Velnor.")));
        } else {
            // A failed unpacking carries its reason as text in `failure` and leaves the typed
            // error empty; the message shown is that text behind "Update failed. ".
            EXPECT_EQ(outcome.error, std::nullopt);
            EXPECT_TRUE(outcome.failure.startsWith(c.failureStart))
                << outcome.failure.toStdString();
            EXPECT_EQ(update::installFailureMessage(outcome), "Update failed. " + outcome.failure);
        }
        // The check for a replaceable app comes before the unpacking, so such a download is left
        // whole for another use.
        if (c.error && c.error->kind == InstallError::Kind::parentNotWritable) {
            EXPECT_FALSE(QFileInfo::exists(root() + "/updates/extract"));  // nothing unpacked
        }
        EXPECT_EQ(treeSnapshot(app()), oldTree);
        EXPECT_TRUE(trash.moved.empty());
        EXPECT_EQ(besideApp(), QStringList({"bystander.txt", "velnor"}));
    }
}

// An AppImage is a single file, so nothing is unpacked: the download itself is staged, made
// executable, synced and swapped in.
TEST_F(UpdateInstallTest, AnAppImageIsStagedExecutableAndSwapped) {
    const QString image = root() + "/apps/Velnor.AppImage";
    writeFile(image, appImageBytes("old image"), 0755);
    const Tree oldImage = treeSnapshot(image);
    // Hides the fixture's running(), which describes the folder app.
    const InstalledApp running{InstalledApp::Form::appImage, image};

    // Both ways of swapping run on the same image, the second replacing what the first installed;
    // the bodies differ so that a swap that did nothing would be noticed.
    for (bool exchangeRefused : {false, true}) {
        SCOPED_TRACE(exchangeRefused ? "two moves" : "exchange");
        files.faults.clear();
        if (exchangeRefused)
            files.faults.push_back(fault("exchange", EINVAL));
        // Mode 0600 on purpose: the installed image is expected with mode 755, so the mode can't
        // simply come over from the download.
        writeFile(archive(), appImageBytes(exchangeRefused ? "second image" : "new image"), 0600);
        const InstallOutcome outcome = installDownload(running);
        ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.installed->launchPath(), image);
        EXPECT_EQ(treeSnapshot(image),
                  Tree({{".", "file 755 " +
                                  appImageBytes(exchangeRefused ? "second image" : "new image")}}));
        // One sync for each install. The recorded calls are cleared afterwards, or the second
        // round would count two.
        EXPECT_TRUE(files.calls.filter("sync").size() == 1);
        files.calls.clear();
        EXPECT_FALSE(QFileInfo::exists(archive()));
    }
    // The Trash is kept across both rounds: entry 0 is the original image, entry 1 the one from
    // the first round.
    ASSERT_EQ(trash.moved.size(), 2u);
    EXPECT_EQ(treeSnapshot(trash.moved[0]), oldImage);

    // A failed sync leaves the running image and the download as they were.
    files.faults = {fault("sync", EIO)};
    writeFile(archive(), appImageBytes("third image"), 0600);
    const Tree before = treeSnapshot(image);
    const InstallOutcome failed = installDownload(running);
    ASSERT_TRUE(failed.error);
    // swapFailed is the kind that leaves the download in place, as the last check here confirms.
    EXPECT_EQ(failed.error->kind, InstallError::Kind::swapFailed);
    EXPECT_EQ(treeSnapshot(image), before);
    EXPECT_TRUE(QFileInfo::exists(archive()));

    // An app-folder archive for an AppImage is not its kind of app.
    ASSERT_TRUE(test::writeTarGz(archive(), newApp()));
    // The sync fault is still set, yet the error is noAppInArchive: the kind of download is judged
    // before the staging gets as far as a sync.
    EXPECT_EQ(installDownload(running).error, InstallError::noAppInArchive());
}

// The lookup gets the executable's path and the two values an AppImage runtime provides, the image
// and its mount folder; both are empty for a program started in the ordinary way.
TEST_F(UpdateInstallTest, TheInstalledFormIsFoundFromTheExecutable) {
    const QString image = root() + "/Velnor.AppImage";
    writeFile(image, appImageBytes("image"), 0755);
    // A link to a real image. The lookup must refuse it, since replacing that path would not
    // replace the image behind it.
    QFile::link(image, root() + "/link.AppImage");
    writeFile(root() + "/build/velnor", "#!build tree\n", 0755);
    // The test creates nothing here, and the AppImage rows still expect a result, so the
    // executable need not exist for the lookup.
    const QString mount = QStringLiteral("/tmp/.mount_VelnorXYZ");
    struct Case {
        const char* what;
        QString executable, appImage, appDir;
        std::optional<InstalledApp> found;
    };
    // The image counts only if the executable lies inside the mount folder. With app() + "/velnor"
    // it doesn't, and the folder form is found instead. The neighbour row adds "2" to the mount
    // path: a bare prefix comparison would accept it, one that includes the separator doesn't.
    const std::vector<Case> cases = {
        {"app folder", app() + "/velnor", {}, {}, InstalledApp{InstalledApp::Form::folder, app()}},
        {"build tree without a manifest", root() + "/build/velnor", {}, {}, std::nullopt},
        {"system package", "/usr/bin/velnor", {}, {}, std::nullopt},
        {"another name beside a manifest", app() + "/velnor-bin", {}, {}, std::nullopt},
        {"AppImage", mount + "/usr/bin/velnor", image, mount,
         InstalledApp{InstalledApp::Form::appImage, image}},
        {"AppImage named through a link", mount + "/usr/bin/velnor", root() + "/link.AppImage",
         mount, std::nullopt},
        {"relative AppImage", mount + "/usr/bin/velnor", "Velnor.AppImage", mount, std::nullopt},
        {"missing AppImage", mount + "/usr/bin/velnor", root() + "/gone.AppImage", mount,
         std::nullopt},
        {"executable outside the image", app() + "/velnor", image, mount,
         InstalledApp{InstalledApp::Form::folder, app()}},
        {"mount folder's neighbour", mount + "2/usr/bin/velnor", image, mount, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::findInstalledApp(c.executable, c.appImage, c.appDir), c.found) << c.what;
}

TEST_F(UpdateInstallTest, ABuildTreeIsNeverTakenForAnInstalledApp) {
    // An app folder with its manifest, in this test's own binary folder: a real build tree.
    const QString binaryFolder = QCoreApplication::applicationDirPath();
    // A precondition of the test: unless the binary really lies below a configured build folder,
    // the refusals that follow would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(VELNOR_BUILD_DIR "/CMakeCache.txt")));
    ASSERT_TRUE(binaryFolder.startsWith(QStringLiteral(VELNOR_BUILD_DIR "/")));
    // The X's are replaced by random characters, and the folder is deleted again when the object
    // goes out of scope.
    QTemporaryDir inBuild(binaryFolder + "/installed-XXXXXX");
    ASSERT_TRUE(inBuild.isValid());
    const QString builtApp = inBuild.path() + "/velnor";
    writeFile(builtApp + "/velnor", "#!build\n", 0755);
    writeFile(builtApp + "/velnor-bundle.json", manifest(kId, "1.0.0"));
    // Everything else about this folder says "installed app", program and manifest included, so
    // the refusal below can come from its location alone.
    EXPECT_TRUE(update::isInBuildTree(builtApp));
    EXPECT_EQ(update::findInstalledApp(builtApp + "/velnor", {}, {}), std::nullopt);
    // The program the build made, whatever an older build left beside it.
    EXPECT_EQ(update::findInstalledApp(QStringLiteral(VELNOR_BUILD_DIR "/src/velnor"), {}, {}),
              std::nullopt);
    // Configuring writes no manifest into the build folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(VELNOR_BUILD_DIR "/src/velnor-bundle.json")));

    // The same folder outside a build tree is an app; a CMakeCache.txt above it or CMakeFiles
    // beside the program make it a build tree again.
    const InstalledApp app{InstalledApp::Form::folder, root() + "/tree/src/velnor"};
    // The app lies two levels below "tree", so the CMakeCache.txt written there later is found
    // only by walking up through the parents.
    writeFile(app.path + "/velnor", "#!build\n", 0755);
    writeFile(app.path + "/velnor-bundle.json", manifest(kId, "1.0.0"));
    EXPECT_EQ(update::findInstalledApp(app.path + "/velnor", {}, {}), app);
    QDir().mkpath(app.path + "/CMakeFiles");
    EXPECT_EQ(update::findInstalledApp(app.path + "/velnor", {}, {}), std::nullopt);
    // Removed again, so that the last check on this folder depends on CMakeCache.txt alone.
    QDir(app.path + "/CMakeFiles").removeRecursively();
    writeFile(root() + "/tree/CMakeCache.txt", "CMAKE_BUILD_TYPE:STRING=Debug\n");
    EXPECT_EQ(update::findInstalledApp(app.path + "/velnor", {}, {}), std::nullopt);
    // An AppImage built into a build tree the same.
    const QString image = root() + "/tree/Velnor.AppImage";
    // The CMakeCache.txt from the step before is still there and now lies right beside the image.
    writeFile(image, appImageBytes("image"), 0755);
    EXPECT_EQ(
        update::findInstalledApp("/tmp/.mount_Velnor/usr/bin/velnor", image, "/tmp/.mount_Velnor"),
        std::nullopt);
}

// The real shell relaunches a path that would run code if it were ever read as shell text.
TEST(UpdateRelaunch, TheScriptStartsTheNamedProgramAndNeverReadsItsPath) {
    QTemporaryDir dir;
    // Quotes, a space, both forms of command substitution and a newline. If a shell ever expanded
    // this name, a file called "pwned" would appear.
    const QString folder = dir.path() + "/My \"Apps\" 'x' $(touch pwned) `touch pwned`\nnext";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/velnor";
    // The program leaves a marker in the folder above its own.
    writeFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/../started\"\n", 0755);

    // A process that has already ended: the script starts the program at once.
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForStarted());
    // Read while the process is still known to QProcess; after it has finished, processId()
    // returns 0.
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // With sh -c, whatever follows the script becomes $0, $1 and so on. The program is at index 3
    // and so arrives as $1, a value and not part of the script's text.
    const QStringList arguments = update::relaunchArguments(pid, program);
    EXPECT_EQ(arguments.value(0), "-c");
    EXPECT_FALSE(arguments.value(1).contains("velnor"));  // the script holds no path
    EXPECT_EQ(arguments.mid(3), QStringList{program});

    QProcess shell;
    // A command run by the shell would leave its file here, one run from the program's folder
    // there; the checks below look in both and in the test's own working folder.
    shell.setWorkingDirectory(dir.path());
    shell.start(update::kRelaunchShell, arguments);
    ASSERT_TRUE(shell.waitForFinished(10'000));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/started"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/pwned"));
}

TEST(UpdateRelaunch, TheScriptWaitsWhileTheProcessLivesAndGivesUpAfterThirtySeconds) {
    QTemporaryDir dir;
    const QString program = dir.path() + "/velnor";
    writeFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n", 0755);
    QProcess alive;
    // Thirty seconds outlast the waits below, so the process ends because the test kills it and
    // not by itself.
    alive.start("/bin/sleep", {"30"});
    ASSERT_TRUE(alive.waitForStarted());
    QProcess shell;
    shell.start(update::kRelaunchShell, update::relaunchArguments(alive.processId(), program));
    ASSERT_TRUE(shell.waitForStarted());
    // Still waiting while the process lives: it has probed the process and sleeps between
    // probes...
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasChild(shell.processId()); }, 5'000));
    // Checked after a probe has been seen, so "still running" means that the script looked at the
    // process and decided to wait, not that it hadn't begun.
    EXPECT_EQ(shell.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/started"));
    // ...and the program starts once it is gone.
    alive.kill();
    // Collects the killed child. Until its parent does so, it stays in the process table as a
    // zombie and its id is still taken.
    alive.waitForFinished();
    ASSERT_TRUE(shell.waitForFinished(5'000));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/started"));
    // The 30 s limit: 150 probes 0.2 s apart, then an exit without starting anything.
    EXPECT_TRUE(update::kRelaunchScript.contains("-gt 150"));
    // The limit is read from the script's text, as waiting it out would cost the test 150 x 0.2 =
    // 30 seconds.
    EXPECT_TRUE(update::kRelaunchScript.contains("exit 1"));
}

TEST(UpdateRelaunch, TheServiceQuitsAfterTheShellStartsAndStaysWhenItCannot) {
    // Passed to the service twice, so everything it times moves only when the test advances this
    // clock.
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    update::UpdateService service(defaults, time, time);
    QString program;
    QStringList arguments;
    // Captured by reference: setting it to false later makes the same hook report a shell that
    // can't start.
    bool starts = true;
    int quits = 0;
    service.setRelaunchHooks({[&](const QString& p, const QStringList& a) {
                                  program = p;
                                  arguments = a;
                                  return starts;
                              },
                              [&] { ++quits; }});
    // Put in place by hand, since no download or swap comes before the relaunch here.
    service.setPhase(update::UpdatePhase::restarting());
    service.relaunch("/opt/velnor/velnor");
    EXPECT_EQ(program, "/bin/sh");
    EXPECT_EQ(arguments,
              update::relaunchArguments(QCoreApplication::applicationPid(), "/opt/velnor/velnor"));
    // The quit is due 400 ms after the shell has started: nothing yet at 399, once at 400. The
    // delay keeps the event loop running for a moment after the start.
    time.advance(399ms);
    EXPECT_EQ(quits, 0);
    time.advance(1ms);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(service.phase(), update::UpdatePhase::restarting());

    starts = false;
    service.relaunch("/opt/velnor/velnor");
    time.advance(10s);
    // The count still stands at 1 from the first half, although 10 s are far beyond the 400 ms: a
    // relaunch that failed schedules no quit.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(service.phase(), update::UpdatePhase::failed(update::kRestartFailedMessage));
}

}  // namespace
