#include "app/Program.h"

#include <QApplication>
#include <QMessageBox>
#include <QPalette>

#include "app/DisplayUploads.h"
#include "app/FirstFrameReport.h"
#include "app/VelnorApp.h"
#include "engine/SystemMonitor.h"
#include "kit/AppStyle.h"
#include "kit/KitColors.h"
#include "platform/AppIdentity.h"
#include "platform/DeviceIdentity.h"
#include "platform/FolderReader.h"
#include "platform/HardwareChanges.h"
#include "platform/HomeFolder.h"
#include "platform/LanguageModel.h"
#include "platform/MountedVolumes.h"
#include "platform/QuitSignals.h"
#include "platform/SerialWorker.h"
#include "platform/SyncFolder.h"
#include "platform/ThreadPriority.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "platform/linux/LinuxSyncthing.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "platform/linux/desktop/DBusIdleTime.h"
#include "platform/linux/desktop/DBusNotifier.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "platform/linux/desktop/DialogFolderChooser.h"
#include "platform/linux/desktop/PortalAppearanceSource.h"
#include "platform/linux/desktop/SingleInstance.h"
#include "remote/RemoteMonitorService.h"
#include "remote/SyncToolAnnouncing.h"
#include "storage/HomeWalk.h"
#include "storage/SnapshotStream.h"

namespace velnor::ui {

namespace {

// The box of a launch that found Velnor open elsewhere. It stays until the user closes it; a
// polite signal meanwhile closes it too, so a logout is never held up by it.
void showElsewhereMessage(const QString& message, platform::QuitSignals* quitSignals,
                          const ProgramHooks& hooks) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok);
    if (quitSignals)
        QObject::connect(quitSignals, &platform::QuitSignals::quitRequested, &box,
                         [&box] { box.done(QMessageBox::Cancel); });
    if (hooks.messageShown)
        QMetaObject::invokeMethod(
            &box, [&box, &hooks, message] { hooks.messageShown(box, message); },
            Qt::QueuedConnection);
    box.exec();
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramHooks& hooks) {
    // Settings, data and the storage walk all live in one home folder, HOME's when it names one.
    platform::exportHomeFolder();
    sendFramesWithoutRoundTrips();
    // The X11 window class is the app's name, also when the program was started under another
    // file name (a link, an image): docks match it with the desktop entry's StartupWMClass.
    if (qEnvironmentVariableIsEmpty("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", platform::appName().toLocal8Bit());
    QApplication app(argc, argv);
    // The name keeps the settings and data folders where earlier versions put them; it is the
    // window class's second half. The desktop entry's name is the Wayland app id.
    QApplication::setApplicationName(platform::appName());
    QApplication::setApplicationDisplayName(QStringLiteral("Velnor"));
    QApplication::setApplicationVersion(platform::appVersion());
    QApplication::setDesktopFileName(platform::appIdentifier());

    // From here on a polite signal (logout, shutdown, a service stop, Ctrl+C) ends the app the
    // way its Quit does; one that comes during start-up ends it before its window is shown.
    const std::unique_ptr<platform::QuitSignals> quitSignals = platform::watchQuitSignals();
    const auto quitBeforeStart = [&quitSignals] {
        return quitSignals && quitSignals->hasArrived();
    };

    // One instance per home folder: two would save over each other's settings and history. A
    // second launch in the same session brings the running window forward instead.
    platform::SingleInstance instance;
    switch (instance.claim()) {
        case platform::SingleInstance::Claim::claimed:
            break;
        case platform::SingleInstance::Claim::handedOver:
            return 0;
        case platform::SingleInstance::Claim::elsewhere:
            if (!quitBeforeStart())
                showElsewhereMessage(instance.elsewhereMessage(), quitSignals.get(), hooks);
            return 0;
    }

    // What the desktop suggested before the app puts on its own palette.
    const bool desktopDark = app.palette().color(QPalette::Window).lightness() < 128;
    platform::Appearance appearance;
    platform::PortalAppearanceSource appearanceSource(appearance, desktopDark);
    applyAppStyle(app);
    followAppearance(app, appearance);

    platform::SettingsUserDefaults defaults;
    // The shared folder's files are read and written on a thread of their own, so a stalled
    // network share never holds up the window or the samplers.
    const std::unique_ptr<platform::Worker> syncWorker =
        hooks.syncWorker ? hooks.syncWorker() : std::make_unique<platform::SerialWorker>();
    platform::SyncFolder syncFolder(defaults, platform::SyncFolderKeyValueStore::defaultFolder());
    platform::SyncFolderKeyValueStore shared(
        syncFolder.root(), platform::persistentDeviceID(defaults), platform::systemClock(),
        platform::systemScheduler(), *syncWorker,
        platform::SyncFolderKeyValueStore::defaultUnwrittenFile());
    QObject::connect(&syncFolder, &platform::SyncFolder::rootChanged, &shared,
                     &platform::SyncFolderKeyValueStore::setRoot);
    platform::SyncFolderRecordStore records(syncFolder, platform::systemScheduler(), *syncWorker,
                                            platform::systemClock());
    // The key-value store's rescans also notice the account file changing.
    QObject::connect(&shared, &platform::SyncFolderKeyValueStore::accountFileChanged, &records,
                     &platform::SyncFolderRecordStore::checkAccountFile);
    // The user's Syncthing, told at once of the files written into the sync folder.
    platform::UserSyncthing syncthing(platform::SyncthingConfigFiles::forUser(),
                                      platform::systemClock(), platform::systemScheduler(),
                                      syncFolder, shared, records);
    platform::DialogFolderChooser folderChooser;
    platform::DBusNotifier notifier;
    platform::DBusIdleTime idleTime;
    platform::DBusTrayHostWatch trayHost(QDBusConnection::sessionBus(),
                                         platform::x11SystemTrayRunning);
    const auto hardwareChanges = platform::makeKernelHardwareChangeWatch();

    VelnorApp velnor(AppEnvironment{
        .defaults = defaults,
        .shared = shared,
        .notifier = notifier,
        .idleTime = idleTime,
        .model = platform::systemLanguageModel(),
        .syncFolder = syncFolder,
        .folderChooser = folderChooser,
        .folderSharing = syncthing.link(),
        .records = records,
        .appearance = appearance,
        .samplers = engine::Samplers::forMachine(QStringLiteral("/"), platform::systemClock(),
                                                 platform::systemScheduler()),
        .clock = platform::systemClock(),
        .scheduler = platform::systemScheduler(),
        .worker = platform::threadPoolWorker(),
        .jitter = platform::systemRandom(),
        .storageWalk = startMachineHomeWalk,
        .trash = platform::systemTrash(),
        .trayHost = &trayHost,
        .hardwareChanges = hardwareChanges.get(),
        .quitSignals = quitSignals.get(),
    });
    remote::announceWhilePublishing(velnor.services().remoteService.cloud(), syncthing.link());
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &velnor, [&] {
        velnor.showMainWindow();
        if (hooks.activated)
            hooks.activated();
    });
    if (hooks.beforeWindow)
        hooks.beforeWindow();
    // One that came while the app was built waits in the pipe, with no event loop yet: the app
    // quits without building or showing the window, the event loop takes only the quit, and the
    // services write out their stores as they go. One that comes while the window is being built
    // stops its showing all the same.
    if (quitSignals)
        quitSignals->deliverWaiting();
    if (!velnor.quitAsked())
        reportFirstFrameWhenAsked(velnor, platform::systemClock());
    velnor.showMainWindow();
    if (hooks.started && velnor.mainWindow() && velnor.mainWindow()->isVisible())
        hooks.started(velnor, defaults);
    return app.exec();
}

std::unique_ptr<storage::SnapshotStream> startMachineHomeWalk() {
    storage::WalkOptions walk;
    walk.home = platform::homeFolder();
    walk.clock = std::make_shared<platform::SystemClock>();
    walk.folders = platform::makeFolderReader();
    walk.mounts = platform::makeMountedVolumes(QStringLiteral("/"));
    walk.priority = platform::makeThreadPriority();
    return storage::startHomeWalk(std::move(walk));
}

}  // namespace velnor::ui
