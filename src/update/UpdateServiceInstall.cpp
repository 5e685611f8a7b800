// The update's install pipeline: the download in its own folder, the signature and the
// installation on a worker thread, the fallback to the installer, and the relaunch.

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <utility>

#include "platform/AppIdentity.h"
#include "platform/DesktopServices.h"
#include "platform/Trash.h"
#include "update/InstallFiles.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstall.h"
#include "update/UpdateService.h"
#include "update/UpdateSignature.h"

namespace velnor::update {

// ---- The install pipeline ----

// One run of the pipeline, on the copy of the offer taken at its start.
struct UpdateService::Run {
    quint64 generation = 0;
    UpdateInfo offer;
    std::optional<InstalledApp> installed;
    InstallEnvironment environment;
    std::unique_ptr<UpdateDownload> download;
};

void UpdateService::startWorker(std::function<void()> work, std::function<void()> done) {
    QThread* thread = QThread::create(std::move(work));
    thread->setObjectName(QStringLiteral("velnor-update-install"));
    workers_.push_back(thread);
    connect(thread, &QThread::finished, this, [this, thread, done = std::move(done)] {
        std::erase(workers_, thread);
        delete thread;
        done();
    });
    thread->start();
}

void UpdateService::endRun(const Phase& phase) {
    // The download may be the one reporting this end: it goes once its signal has returned.
    if (run_ && run_->download)
        run_->download.release()->deleteLater();
    run_.reset();
    setPhase(phase);
}

namespace {

// The environment with every blank folder and lookup filled from this process and the desktop.
UpdateService::InstallEnvironment completed(UpdateService::InstallEnvironment env) {
    if (env.appDataFolder.isEmpty())
        env.appDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (env.applicationFolder.isEmpty())
        env.applicationFolder = QCoreApplication::applicationDirPath();
    if (env.downloadsFolder.isEmpty())
        env.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (env.temporaryFolder.isEmpty())
        env.temporaryFolder = UpdateService::temporaryFolderFor(qEnvironmentVariable("TMPDIR"));
    if (!env.runningApp) {
        // Read here, on this thread; the lookup itself reads files and runs on the worker.
        env.runningApp = [executable = QCoreApplication::applicationFilePath(),
                          image = qEnvironmentVariable("APPIMAGE"),
                          mount = qEnvironmentVariable("APPDIR")] {
            return findInstalledApp(executable, image, mount);
        };
    }
    return env;
}

// A failure that hands the download to the user rather than ending the run with a message.
bool handsOverInstaller(const InstallOutcome& outcome) {
    return outcome.error && outcome.error->kind != InstallError::Kind::validationFailed;
}

}  // namespace

void UpdateService::removeLeftovers() {
    if (run_ || removingLeftovers_)
        return;
    removingLeftovers_ = true;
    const InstallEnvironment env = completed(installEnvironment_);
    startWorker([appData = env.appDataFolder,
                 appFolder = env.applicationFolder] { clearUpdatesDirectory(appData, appFolder); },
                [this] {
                    removingLeftovers_ = false;
                    if (auto next = std::exchange(afterLeftovers_, {}))
                        next();
                });
}

void UpdateService::startRun(const UpdateInfo& offer) {
    auto run = std::make_shared<Run>();
    run->generation = ++runGeneration_;
    run->offer = offer;
    run->environment = completed(installEnvironment_);
    run_ = run;
    // The removal of leftovers must not meet this run's files.
    if (removingLeftovers_)
        afterLeftovers_ = [this, run] { prepareRun(run); };
    else
        prepareRun(run);
}

void UpdateService::prepareRun(const std::shared_ptr<Run>& run) {
    if (run_ != run)
        return;
    const InstallEnvironment& env = run->environment;
    if (!env.files || !env.trash) {
        endRun(Phase::failed(QStringLiteral("Download failed. Updates cannot be installed here.")));
        return;
    }
    auto folder = std::make_shared<std::optional<QString>>();
    auto error = std::make_shared<QString>();
    auto installed = std::make_shared<std::optional<InstalledApp>>();
    startWorker(
        [folder, error, installed, find = env.runningApp, appData = env.appDataFolder,
         appFolder = env.applicationFolder] {
            *installed = find();
            *folder = prepareUpdatesDirectory(appData, appFolder, error.get());
        },
        [this, run, folder, error, installed] {
            if (run_ != run)
                return;
            run->installed = *installed;
            if (!*folder)
                endRun(Phase::failed(QStringLiteral("Download failed. ") + *error));
            else
                startDownload(run, **folder);
        });
}

void UpdateService::startDownload(const std::shared_ptr<Run>& run, const QString& folder) {
    const bool appImage = run->installed && run->installed->form == InstalledApp::Form::appImage;
    UpdateDownload::Request request;
    request.url = run->offer.downloadURL;
    request.fallbackName = fallbackFileName(
        run->offer.version, appImage ? QStringLiteral(".AppImage") : QStringLiteral(".tar.gz"));
    request.expectedSha256 = run->offer.sha256;
    request.expectedSize = run->offer.sizeBytes;
    request.folder = folder;
    run->download = std::make_unique<UpdateDownload>(request);
    const std::weak_ptr<Run> weak = run;
    connect(run->download.get(), &UpdateDownload::progress, this, [this, weak](double value) {
        if (const auto current = weak.lock(); current && current == run_)
            reportDownloadProgress(value);
    });
    connect(run->download.get(), &UpdateDownload::finished, this,
            [this, weak](const UpdateDownload::Result& result) {
                const auto current = weak.lock();
                if (!current || current != run_)
                    return;
                if (!result.ok())
                    endRun(Phase::failed(downloadFailureMessage(result)));
                else
                    downloaded(current, result.file, result.sha256);
            });
    run->download->start();
}

void UpdateService::downloaded(const std::shared_ptr<Run>& run, const QString& file,
                               const QString& digest) {
    setPhase(Phase::verifying());
    // Only a download signed for this app, platform, channel and version is unpacked, installed
    // or handed to the user; an offer without a digest has nothing to sign and goes no further.
    if (!verifyUpdateSignature(run->offer, digest, defaults_)) {
        refuse(run, file, kSignatureFailedMessage);
        return;
    }
    // Once the swap has happened the folder holds the new build: nothing more is loaded from it.
    if (run->installed && run->installed->form == InstalledApp::Form::folder)
        QCoreApplication::removeLibraryPath(QCoreApplication::applicationDirPath());
    auto outcome = std::make_shared<InstallOutcome>();
    auto handedOver = std::make_shared<QString>();
    const QPointer<UpdateService> guard(this);
    const quint64 generation = run->generation;
    const auto validated = [guard, generation] {
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, generation] {
                if (guard && guard->run_ && guard->run_->generation == generation &&
                    guard->phase_.kind() == Phase::Kind::verifying)
                    guard->setPhase(Phase::installing());
            },
            Qt::QueuedConnection);
    };
    startWorker(
        [run, file, outcome, handedOver, validated] {
            const InstallEnvironment& env = run->environment;
            UpdateInstaller installer(*env.files, *env.trash);
            *outcome =
                installer.install(file, run->installed, platform::appIdentifier(), validated);
            if (outcome->ok())
                return;
            // Whatever was unpacked goes; the download is handed to the user, or removed when
            // it was refused or no folder outside the updates folder could take it (the next
            // start would remove it there).
            env.files->remove(QFileInfo(file).absolutePath() + QStringLiteral("/extract"));
            if (handsOverInstaller(*outcome))
                *handedOver =
                    moveToDownloads(file, env.downloadsFolder, env.temporaryFolder, *env.files);
            if (handedOver->isEmpty())
                env.files->remove(file);
        },
        [this, run, outcome, handedOver] {
            if (run_ != run)
                return;
            if (outcome->ok()) {
                endRun(Phase::restarting());
                relaunch(outcome->installed->launchPath());
            } else if (!handedOver->isEmpty()) {
                fallbackToInstaller(*handedOver, run->environment.revealer);
            } else if (handsOverInstaller(*outcome)) {
                // No folder outside the updates folder could take it.
                endRun(Phase::failed(DownloadError::cantWrite().message()));
            } else {
                endRun(Phase::failed(installFailureMessage(*outcome)));
            }
        });
}

void UpdateService::refuse(const std::shared_ptr<Run>& run, const QString& file,
                           const QString& message) {
    startWorker(
        [file, files = run->environment.files] {
            files->remove(QFileInfo(file).absolutePath() + QStringLiteral("/extract"));
            files->remove(file);
        },
        [this, run, message] {
            if (run_ == run)
                endRun(Phase::failed(message));
        });
}

void UpdateService::fallbackToInstaller(const QString& file, platform::FileRevealer* revealer) {
    endRun(Phase::readyToOpen(QUrl::fromLocalFile(file)));
    // Shown in the file manager; never opened, run or made executable.
    if (revealer)
        revealer->reveal(file);
}

namespace {

// Whether `folder` is `outer` or lies inside it, links resolved.
bool liesWithin(const QString& folder, const QString& outer) {
    const QString inner = QFileInfo(folder).canonicalFilePath();
    const QString container = QFileInfo(outer).canonicalFilePath();
    return !inner.isEmpty() && !container.isEmpty() &&
           (inner == container || inner.startsWith(container + QLatin1Char('/')));
}

// Moves `file` into `folder` under a free name, never replacing a file. Returns the new path,
// or an empty path with the file left where it was.
QString moveInto(const QString& file, const QString& folder, InstallFiles& files) {
    const QString name = QFileInfo(file).fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString destination = uniqueDestination(folder, name);
        int error = files.moveNoReplace(file, destination);
        if (error == 0)
            return destination;
        if (error == EEXIST)
            continue;  // taken meanwhile: the next free name
        if (error != EXDEV && error != EINVAL)
            return {};
        // Another file system, or one without a no-replace move: a copy to a new file only.
        error = files.copy(file, destination);
        if (error == 0) {
            files.remove(file);
            return destination;
        }
        if (error != EEXIST)
            return {};
    }
    return {};
}

}  // namespace

QString UpdateService::moveToDownloads(const QString& file, const QString& downloadsFolder,
                                       const QString& temporaryFolder, InstallFiles& files) {
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const QString updates = QFileInfo(file).absolutePath();
    // A relative folder would be the working folder of whoever started the app.
    QStringList folders;
    if (QDir::isAbsolutePath(downloadsFolder)) {
        // Made when missing (a new account, or one cleaned by hand).
        QDir().mkpath(downloadsFolder);
        folders << downloadsFolder;
    }
    if (QDir::isAbsolutePath(temporaryFolder))
        folders << temporaryFolder;
    for (const QString& folder : std::as_const(folders)) {
        if (!files.isWritableFolder(folder) || liesWithin(folder, updates))
            continue;
        if (QString moved = moveInto(file, folder, files); !moved.isEmpty())
            return moved;
    }
    return {};
}

QString UpdateService::temporaryFolderFor(const QString& tmpdir) {
    // A relative TMPDIR would be the working folder of whoever started the app: it counts as
    // none, as an empty one does.
    if (QDir::isAbsolutePath(tmpdir))
        return QDir::cleanPath(tmpdir);
    return QStringLiteral("/tmp");
}

// ---- Relaunch ----

void UpdateService::relaunch(const QString& target) {
    const QStringList arguments = relaunchArguments(QCoreApplication::applicationPid(), target);
    const bool started = relaunchHooks_.startDetached
                             ? relaunchHooks_.startDetached(kRelaunchShell, arguments)
                             : QProcess::startDetached(kRelaunchShell, arguments);
    if (!started) {
        setPhase(Phase::failed(kRestartFailedMessage));
        return;
    }
    scheduler_.after(kQuitDelay, this, [this] {
        if (relaunchHooks_.quit)
            relaunchHooks_.quit();
        else
            QCoreApplication::quit();
    });
}

}  // namespace velnor::update
