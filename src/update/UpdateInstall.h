#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "update/UpdateArchive.h"

namespace velnor::platform {
class Trash;
}

namespace velnor::update {

class InstallFiles;

// Why an update could not be installed in place.
struct InstallError {
    enum class Kind {
        validationFailed,   // the new app was rejected; `text` is the message to show
        swapFailed,         // a move of the swap failed
        noAppInArchive,     // no app in the download, or one of the other installed form
        mountFailed,        // the download is neither an app archive nor an AppImage
        translocated,       // never raised on this system
        parentNotWritable,  // the running app is not an installed app folder or AppImage, or
                            // its folder cannot be written
    };
    Kind kind = Kind::swapFailed;
    QString text;  // validationFailed: the message; swapFailed: the step that failed

    static InstallError validationFailed(const QString& message) {
        return {Kind::validationFailed, message};
    }
    static InstallError swapFailed(const QString& step = {}) { return {Kind::swapFailed, step}; }
    static InstallError noAppInArchive() { return {Kind::noAppInArchive, {}}; }
    static InstallError mountFailed() { return {Kind::mountFailed, {}}; }
    static InstallError translocated() { return {Kind::translocated, {}}; }
    static InstallError parentNotWritable() { return {Kind::parentNotWritable, {}}; }
    bool operator==(const InstallError&) const = default;
};

inline const QString kNotVelnorMessage = QStringLiteral("The downloaded app isn't Velnor.");
inline const QString kRestartFailedMessage = QStringLiteral(
    "The update was installed, but Velnor couldn't restart itself. Quit and reopen Velnor to "
    "finish.");

// How this copy of the app is installed.
struct InstalledApp {
    enum class Form {
        folder,    // a folder holding "velnor" and its manifest
        appImage,  // a single AppImage file
    };
    Form form = Form::folder;
    QString path;  // the folder, or the AppImage file

    // What starts the app: the folder's executable, or the AppImage.
    QString launchPath() const {
        return form == Form::folder ? path + QLatin1Char('/') + kAppExecutableName : path;
    }
    bool operator==(const InstalledApp&) const = default;
};

// The installed form of the running app, from its executable and the AppImage runtime's
// variables ($APPIMAGE and $APPDIR); none for anything else: a folder without the manifest that
// installing writes, a build tree (a CMakeCache.txt or CMakeFiles beside the program or in any
// folder above it), or a place under /usr that the system's package manager owns (its lists
// are read under `systemRoot`). Reads files: call it off the main thread.
std::optional<InstalledApp> findInstalledApp(const QString& executable, const QString& appImage,
                                             const QString& appDir,
                                             const QString& systemRoot = QStringLiteral("/"));
// Whether `folder` or a folder above it holds a CMakeCache.txt or a CMakeFiles folder.
bool isInBuildTree(const QString& folder);

// How an installation ended: the installed app on success, else a typed error or another
// failure's description (a damaged or refused archive, a folder that cannot be made).
struct InstallOutcome {
    std::optional<InstalledApp> installed;
    std::optional<InstallError> error;
    QString failure;
    bool ok() const { return installed.has_value(); }
};

// The text of a failed phase for an install failure that is not handed to the installer
// fallback: a validation's own message, else "Update failed. " + the description.
QString installFailureMessage(const InstallOutcome& outcome);

// Installs a verified download over the running app. Runs on a thread of its own; blocks.
class UpdateInstaller {
public:
    UpdateInstaller(InstallFiles& files, platform::Trash& trash) : files_(files), trash_(trash) {}

    // In order: the running app must be an installed form in a writable folder; the new app is
    // taken out of the download and checked; `validated` runs; the new app is staged beside
    // the running one and swapped in; the old copy goes to the Trash and the download is
    // removed.
    InstallOutcome install(const QString& archive, const std::optional<InstalledApp>& running,
                           const QString& expectedId, const std::function<void()>& validated = {});

    // Takes the new app out of the download into "extract" in `updatesFolder` (an AppImage is
    // the new app as it is). Returns its path, or fills `outcome` with the failure.
    std::optional<QString> extractApp(const QString& archive, const QString& updatesFolder,
                                      InstalledApp::Form form, InstallOutcome& outcome);
    // The new app's identity: an app folder's manifest must name `expectedId`. An AppImage's
    // identity is bound by the download's signature.
    static std::optional<InstallError> validate(const QString& app, InstalledApp::Form form,
                                                const QString& expectedId);

    ArchiveLimits limits;

private:
    std::optional<InstallError> swap(const QString& newApp, const InstalledApp& running);
    void removeStale(const QString& parent);
    QString sibling(const QString& parent, const QString& prefix) const;

    InstallFiles& files_;
    platform::Trash& trash_;
};

// The relaunch: "/bin/sh" runs this constant script with the process id as $0 and the app to
// start as $1. It waits in 0.2 s steps while that process lives, gives up after 30 s, then
// replaces itself with the app. Paths only ever travel as arguments.
inline const QString kRelaunchShell = QStringLiteral("/bin/sh");
extern const QString kRelaunchScript;
QStringList relaunchArguments(qint64 pid, const QString& target);

}  // namespace velnor::update
