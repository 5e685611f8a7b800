// Velnor: a desktop system monitor.

#include <QApplication>
#include <QPalette>

#include "app/DisplayUploads.h"
#include "app/MenuBarExtra.h"
#include "app/VelnorApp.h"
#include "engine/SystemMonitor.h"
#include "platform/AppIdentity.h"
#include "platform/DeviceIdentity.h"
#include "platform/HardwareChanges.h"
#include "platform/LanguageModel.h"
#include "platform/SerialWorker.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "platform/linux/desktop/DBusIdleTime.h"
#include "platform/linux/desktop/DBusNotifier.h"
#include "platform/linux/desktop/DBusTrayHostWatch.h"
#include "platform/linux/desktop/DialogFolderChooser.h"
#include "platform/linux/desktop/PortalAppearanceSource.h"
#include "platform/linux/desktop/SingleInstance.h"
#include "theme/WindowIcon.h"
#include "theme/components/AppStyle.h"
#include "theme/components/KitColors.h"

using namespace velnor;

int main(int argc, char** argv) {
    ui::sendFramesWithoutRoundTrips();
    QApplication app(argc, argv);
    // The name keeps the settings and data folders where earlier versions put them.
    QApplication::setApplicationName(QStringLiteral("velnor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velnor"));
    QApplication::setApplicationVersion(platform::appVersion());
    QApplication::setDesktopFileName(platform::appIdentifier());

    // One instance per user: two would save over each other's settings and history. A second
    // launch brings the running window forward instead.
    platform::SingleInstance instance;
    if (!instance.claim())
        return 0;

    // What the desktop suggested before the app puts on its own palette.
    const bool desktopDark = app.palette().color(QPalette::Window).lightness() < 128;
    platform::PortalAppearanceSource appearanceSource(platform::Appearance::instance(),
                                                      desktopDark);
    ui::bindThemeToAppearance();
    ui::applyAppStyle(app);
    theme::setDefaultWindowIcon(ui::MenuBarExtra::windowMarkIcon());
    theme::applyWindowIconImage(QImage());

    platform::SettingsUserDefaults defaults;
    // The shared folder's files are read and written on a thread of their own, so a stalled
    // network share never holds up the window or the samplers.
    platform::SerialWorker syncWorker;
    platform::SyncFolder syncFolder(defaults, platform::SyncFolderKeyValueStore::defaultFolder());
    platform::SyncFolderKeyValueStore shared(
        syncFolder.root(), platform::persistentDeviceID(defaults), platform::systemClock(),
        platform::systemScheduler(), syncWorker);
    QObject::connect(&syncFolder, &platform::SyncFolder::rootChanged, &shared,
                     &platform::SyncFolderKeyValueStore::setRoot);
    platform::SyncFolderRecordStore records(syncFolder, platform::systemScheduler(), syncWorker);
    // The key-value store's rescans also notice the account file changing.
    QObject::connect(&shared, &platform::SyncFolderKeyValueStore::accountFileChanged, &records,
                     &platform::SyncFolderRecordStore::checkAccountFile);
    platform::DialogFolderChooser folderChooser;
    platform::DBusNotifier notifier;
    platform::DBusIdleTime idleTime;
    platform::DBusTrayHostWatch trayHost;
    const auto hardwareChanges = platform::makeKernelHardwareChangeWatch();

    ui::VelnorApp velnor(ui::AppEnvironment{
        .defaults = defaults,
        .shared = shared,
        .notifier = notifier,
        .idleTime = idleTime,
        .model = platform::systemLanguageModel(),
        .syncFolder = syncFolder,
        .folderChooser = folderChooser,
        .records = records,
        .samplers = engine::Samplers::forMachine(),
        .trayHost = &trayHost,
        .hardwareChanges = hardwareChanges.get(),
    });
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &velnor,
                     &ui::VelnorApp::showMainWindow);
    velnor.showMainWindow();
    return app.exec();
}
