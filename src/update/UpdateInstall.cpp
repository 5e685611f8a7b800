/*
 * Finds out which installed copy of the app is running and replaces it with the one from a
 * downloaded archive. An install unpacks the archive, checks the result and then swaps it in;
 * until the swap the running app stays untouched. A step that fails ends the sequence and leaves
 * either a typed error or a free description in the outcome. The new app is first staged under a
 * temporary name in the running app's parent folder, so that the changeover itself needs no
 * copying. A shell script for the relaunch waits for the old process to end before it starts the
 * target.
 */
#include "update/UpdateInstall.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "platform/PackageFiles.h"
#include "platform/Trash.h"
#include "update/InstallFiles.h"

namespace velnor::update {

namespace {

const QString kStagedPrefix = QStringLiteral(".Velnor.new-");
const QString kBackupPrefix = QStringLiteral(".Velnor.old-");

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// lstat() does not follow links, so a symbolic link is not a regular file here, even when it
// points to one.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Unlike QFileInfo::exists(), this counts a dangling link as present; sibling() relies on it,
// since such a link occupies the name too.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString parentOf(const QString& path) {
    // Works on the text of the path: "/opt/Velnor" gives "/opt", but "/opt/Velnor/" gives
    // "/opt/Velnor". Paths need cleaning first, as findInstalledApp() does with cleanPath().
    return QFileInfo(path).absolutePath();
}

}  // namespace

// ---- The running app ----

bool isInBuildTree(const QString& folder) {
    // The walk starts at the folder itself and goes up to the root: for "/src/velnor/build/bin", a
    // CMakeCache.txt in "/src/velnor/build" is enough. It also ends when cdUp() finds no parent to
    // enter.
    QDir dir(QDir::cleanPath(folder));
    for (;;) {
        if (exists(dir.filePath(QStringLiteral("CMakeCache.txt"))) ||
            exists(dir.filePath(QStringLiteral("CMakeFiles"))))
            return true;
        if (dir.isRoot() || !dir.cdUp())
            return false;
    }
}

std::optional<InstalledApp> findInstalledApp(const QString& executable, const QString& appImage,
                                             const QString& appDir, const QString& systemRoot) {
    std::optional<InstalledApp> found;
    if (!appImage.isEmpty() && QDir::isAbsolutePath(appImage) && QDir::isAbsolutePath(appDir) &&
        isRegularFile(appImage)) {
        const QString mount = QDir::cleanPath(appDir);
        // The added slash keeps "/tmp/.mount_ab" from matching "/tmp/.mount_abc/app". An
        // executable outside the mount was not started from this AppImage, so the folder form is
        // tried next.
        if (QDir::cleanPath(executable).startsWith(mount + QLatin1Char('/')))
            found = InstalledApp{InstalledApp::Form::appImage, QDir::cleanPath(appImage)};
    }
    const QFileInfo info(executable);
    // The folder form needs an absolute path, the expected executable name and a readable manifest
    // beside it. Without one of them the app does not count as installed.
    if (!found && info.isAbsolute() && info.fileName() == kAppExecutableName &&
        readManifest(info.absolutePath()))
        found = InstalledApp{InstalledApp::Form::folder, QDir::cleanPath(info.absolutePath())};
    // A build tree and a system package only look like installed apps: replacing them would
    // throw away a build or go behind the package manager's back.
    const auto programFolder = [&] {
        return found->form == InstalledApp::Form::folder ? found->path : parentOf(found->path);
    };
    if (found &&
        (isInBuildTree(programFolder()) || platform::isPackageManaged(found->path, systemRoot)))
        return std::nullopt;
    return found;
}

QString installFailureMessage(const InstallOutcome& outcome) {
    // The validation text stands alone, without the prefix. Otherwise the free description wins
    // over the typed error's text when both are set.
    if (outcome.error && outcome.error->kind == InstallError::Kind::validationFailed)
        return outcome.error->text;
    const QString description =
        outcome.failure.isEmpty() && outcome.error ? outcome.error->text : outcome.failure;
    return QStringLiteral("Update failed. ") + description;
}

// ---- Installing ----

InstallOutcome UpdateInstaller::install(const QString& archive,
                                        const std::optional<InstalledApp>& running,
                                        const QString& expectedId,
                                        const std::function<void()>& validated) {
    InstallOutcome outcome;
    // Tested before unpacking, because the swap creates and renames entries in this parent folder
    // and would fail after all the other work.
    if (!running || !files_.isWritableFolder(parentOf(running->path))) {
        outcome.error = InstallError::parentNotWritable();
        return outcome;
    }
    // Unpacking takes place beside the archive, so the archive must already lie in the updates
    // folder.
    const std::optional<QString> newApp =
        extractApp(archive, parentOf(archive), running->form, outcome);
    if (!newApp)
        return outcome;
    if (std::optional<InstallError> rejected = validate(*newApp, running->form, expectedId)) {
        outcome.error = rejected;
        return outcome;
    }
    // The last moment at which the running app is still unchanged; a rejected archive does not get
    // this far.
    if (validated)
        validated();
    if (std::optional<InstallError> failed = swap(*newApp, *running)) {
        outcome.error = failed;
        return outcome;
    }
    // Reached on success alone, so a failed swap does not delete the archive here. An AppImage
    // renamed into place has already left this path, while one copied across file systems still
    // lies here.
    files_.remove(archive);
    outcome.installed = running;
    return outcome;
}

std::optional<QString> UpdateInstaller::extractApp(const QString& archive,
                                                   const QString& updatesFolder,
                                                   InstalledApp::Form form,
                                                   InstallOutcome& outcome) {
    const PayloadKind kind = payloadKindOfFile(archive);
    if (kind == PayloadKind::other) {
        outcome.error = InstallError::mountFailed();
        return std::nullopt;
    }
    // The archive must have the form of the running app: an AppImage replaces an AppImage, and the
    // other accepted kind replaces a folder.
    const bool matches = kind == PayloadKind::appImage ? form == InstalledApp::Form::appImage
                                                       : form == InstalledApp::Form::folder;
    if (!matches) {
        outcome.error = InstallError::noAppInArchive();
        return std::nullopt;
    }
    // The AppImage is itself the app, so swap() will move the archive file away.
    if (kind == PayloadKind::appImage)
        return archive;

    const QString extract = updatesFolder + QStringLiteral("/extract");
    // Clears what an earlier install left. mkdir() fails if anything still lies there, so old and
    // new contents do not mix.
    files_.remove(extract);
    if (::mkdir(QFile::encodeName(extract).constData(), 0755) != 0) {
        outcome.failure = QStringLiteral("The folder \"%1\" could not be created: %2.")
                              .arg(extract, errorText(errno));
        return std::nullopt;
    }
    if (std::optional<QString> problem = extractTarGz(archive, extract, limits)) {
        outcome.failure = *problem;
        return std::nullopt;
    }
    std::optional<QString> app = findApp(extract);
    if (!app)
        outcome.error = InstallError::noAppInArchive();
    return app;
}

std::optional<InstallError> UpdateInstaller::validate(const QString& app, InstalledApp::Form form,
                                                      const QString& expectedId) {
    if (form == InstalledApp::Form::appImage)
        return std::nullopt;
    const std::optional<BundleManifest> manifest = readManifest(app);
    // A missing manifest and one with another id are rejected with the same message.
    if (!manifest || manifest->id != expectedId)
        return InstallError::validationFailed(kNotVelnorMessage);
    return std::nullopt;
}

QString UpdateInstaller::sibling(const QString& parent, const QString& prefix) const {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (;;) {
        QString name = prefix;
        // bounded(62) gives 0 to 61, which covers the 26 + 26 + 10 characters and leaves out the
        // terminating zero. The resulting name is tested but not reserved, so callers should use
        // it at once.
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
        const QString path = parent + QLatin1Char('/') + name;
        if (!exists(path))
            return path;
    }
}

// Has to run before swap() picks its own names, or it would delete the entry just staged.
void UpdateInstaller::removeStale(const QString& parent) {
    // The prefixes begin with a dot, so Hidden is needed to list these entries; System adds
    // dangling links.
    const QStringList names = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                     QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name.startsWith(kStagedPrefix) || name.startsWith(kBackupPrefix))
            files_.remove(parent + QLatin1Char('/') + name);
}

std::optional<InstallError> UpdateInstaller::swap(const QString& newApp,
                                                  const InstalledApp& running) {
    const QString target = running.path;
    const QString parent = parentOf(target);
    removeStale(parent);

    // Staged beside the running app, so the exchange stays on one file system.
    const QString staged = sibling(parent, kStagedPrefix);
    bool copied = false;
    int error = files_.move(newApp, staged);
    // The updates folder lies on another file system, where a rename cannot work. The copy leaves
    // newApp in place, and copied tells unstage() to drop the staged one instead of moving it
    // back.
    if (error == EXDEV) {
        copied = true;
        error = files_.copy(newApp, staged);
    }
    if (error)
        return InstallError::swapFailed(QStringLiteral("Couldn't stage the new app: ") +
                                        errorText(error));
    // Puts the new app back where it came from (a copy is simply dropped).
    const auto unstage = [&] {
        if (copied || files_.move(staged, newApp) != 0)
            files_.remove(staged);
    };
    const auto discardOld = [&](const QString& old) {
        // The trash comes first so the old app can still be recovered; it is deleted when the
        // trash does not take it.
        if (!trash_.moveToTrash(old))
            files_.remove(old);
    };
    if (running.form == InstalledApp::Form::appImage) {
        // Done while the file still has its staged name, so a failure here leaves the running app
        // as it was.
        if ((error = files_.makeExecutableAndSync(staged))) {
            unstage();
            return InstallError::swapFailed(QStringLiteral("Couldn't stage the new app: ") +
                                            errorText(error));
        }
    }

    error = files_.exchange(staged, target);
    if (error == 0) {
        discardOld(staged);  // the old app now lies under the staged name
        return std::nullopt;
    }
    // These two codes mean that the exchange is not supported, and the two-move way below is
    // tried. Other errors are final.
    if (error != EINVAL && error != ENOSYS) {
        unstage();
        return InstallError::swapFailed(QStringLiteral("Couldn't install the new app: ") +
                                        errorText(error));
    }

    // No exchange on this file system: move the old app aside, then the new one in.
    const QString backup = sibling(parent, kBackupPrefix);
    // From this move until the next one succeeds, no app lies at the target path, so each failure
    // below must deal with the backup.
    if ((error = files_.move(target, backup))) {
        unstage();
        return InstallError::swapFailed(QStringLiteral("Couldn't move the current app aside: ") +
                                        errorText(error));
    }
    if ((error = files_.move(staged, target))) {
        const QString installError = errorText(error);
        files_.remove(target);  // whatever part of the new app arrived
        if (files_.move(backup, target) == 0) {
            unstage();
            return InstallError::swapFailed(QStringLiteral("Couldn't install the new app: ") +
                                            installError);
        }
        // The backup cannot keep its prefix, because removeStale() would delete it in the next
        // swap. "Velnor.AppImage" is therefore kept as "Velnor.AppImage (previous)".
        const QString keptName = QFileInfo(target).fileName() + QStringLiteral(" (previous)");
        const QString kept = parent + QLatin1Char('/') + keptName;
        files_.remove(kept);
        files_.move(backup, kept);
        unstage();
        return InstallError::swapFailed(
            QStringLiteral("Couldn't restore the original app — a copy named “%1” was saved next "
                           "to it.")
                .arg(keptName));
    }
    // Waits until the new app is in place, since the backup is the way back until then.
    discardOld(backup);
    return std::nullopt;
}

// ---- Relaunch ----

const QString kRelaunchScript = QStringLiteral(
    "n=0; while kill -0 \"$0\" 2>/dev/null; do n=$((n+1)); if [ \"$n\" -gt 150 ]; then exit 1; "
    "fi; /bin/sleep 0.2; done; exec \"$1\"");

// After "-c" and the script, a shell assigns the next arguments to $0 and $1, here the process id
// and the target. As a separate argument, a target with spaces or quotes needs no escaping. The
// script tests with "kill -0" whether the process exists, sleeping 0.2 seconds between tests;
// after 150 sleeps, about 30 seconds, it gives up with status 1 and starts nothing.
QStringList relaunchArguments(qint64 pid, const QString& target) {
    return {QStringLiteral("-c"), kRelaunchScript, QString::number(pid), target};
}

}  // namespace velnor::update
