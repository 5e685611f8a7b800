#include "app/VelnorApp.h"

#include <QApplication>
#include <QNetworkAccessManager>

#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/RootView.h"
#include "engine/DeviceInfoService.h"
#include "features/processes/view/AppIconCache.h"
#include "features/processes/view/ProcessListView.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "insights/HistoryService.h"
#include "insights/IntelligenceService.h"
#include "insights/NotificationService.h"
#include "kit/Environment.h"
#include "kit/KitColors.h"
#include "kit/LiveFrames.h"
#include "platform/DesktopServices.h"
#include "platform/InstalledApps.h"
#include "platform/ProcessSignaller.h"
#include "platform/QuitSignals.h"
#include "platform/TrayHost.h"
#include "platform/UserDefaults.h"
#include "platform/gui/WindowCompositing.h"
#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/desktop/QtDisplays.h"
#include "remote/RemoteMonitorService.h"
#include "storage/StorageScanner.h"
#include "theme/Formatters.h"
#include "theme/ThemeService.h"
#include "theme/WindowIcon.h"
#include "update/InstallFiles.h"
#include "update/UpdateService.h"
#include "update/UsageEvents.h"

namespace velnor::ui {

VelnorApp::VelnorApp(AppEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    notifications_ =
        std::make_unique<insights::NotificationService>(env_.defaults, env_.notifier, env_.clock);

    // The nine services, each complete before the next.
    monitor_ = std::make_unique<engine::SystemMonitor>(std::move(env_.samplers), env_.clock,
                                                       env_.scheduler, env_.worker);
    monitor_->followRefreshInterval(env_.defaults);
    remoteService_ = std::make_unique<remote::RemoteMonitorService>(remote::RemoteEnvironment{
        .records = env_.records,
        .shared = env_.shared,
        .defaults = env_.defaults,
        .clock = env_.clock,
        .scheduler = env_.scheduler,
        .jitter = env_.jitter,
        .identity = env_.remoteIdentity,
        .fullUserName = env_.fullUserName,
    });
    intelligence_ = std::make_unique<insights::IntelligenceService>(
        notifications_.get(), env_.model, env_.clock, env_.scheduler);
    intelligence_->checkAvailability();
    deviceInfo_ =
        std::make_unique<engine::DeviceInfoService>(env_.deviceRoot, env_.clock, env_.worker);
    QMetaObject::invokeMethod(
        deviceInfo_.get(), [info = deviceInfo_.get()] { info->refresh(); }, Qt::QueuedConnection);
    if (env_.hardwareChanges)
        deviceInfo_->followHardwareChanges(*env_.hardwareChanges, env_.scheduler);
    theme_ = std::make_unique<theme::ThemeService>(
        env_.defaults, env_.shared, env_.clock, env_.scheduler,
        [mark = MenuBarExtra::windowMarkIcon()](const QString&, const QImage& image) {
            theme::applyWindowIconImage(image, mark);
        });
    repaintOnPaletteChange(*theme_);
    history_ = std::make_unique<insights::HistoryService>(env_.defaults, env_.idleTime, env_.clock,
                                                          env_.scheduler);
    history_->load();
    storageScanner_ =
        std::make_unique<storage::StorageScanner>(env_.storageWalk, env_.trash, env_.clock);
    menuBarNav_ = std::make_unique<MenuBarNavigation>();
    updateService_ =
        std::make_unique<update::UpdateService>(env_.defaults, env_.clock, env_.scheduler);
    if (!env_.revealer) {
        ownRevealer_ = std::make_unique<platform::DBusFileRevealer>();
        env_.revealer = ownRevealer_.get();
    }
    if (!env_.clipboard) {
        ownClipboard_ = std::make_unique<platform::SystemClipboard>();
        env_.clipboard = ownClipboard_.get();
    }
    if (!env_.displays) {
        ownDisplays_ = std::make_unique<platform::QtDisplays>();
        env_.displays = ownDisplays_.get();
    }
    if (!env_.compositing) {
        ownCompositing_ = platform::makeDesktopCompositing();
        env_.compositing = ownCompositing_.get();
    }
    if (!env_.urlOpener) {
        ownUrlOpener_ = std::make_unique<platform::DesktopUrlOpener>();
        env_.urlOpener = ownUrlOpener_.get();
    }
    update::UpdateService::InstallEnvironment install;
    install.files = &update::systemInstallFiles();
    install.trash = &env_.trash;
    install.revealer = env_.revealer;
    updateService_->setInstallEnvironment(install);

    services_ = std::make_unique<AppServices>(
        AppServices{*monitor_, *remoteService_, *intelligence_, *deviceInfo_, *theme_, *history_,
                    *storageScanner_, *menuBarNav_, *updateService_, env_.defaults, env_.clock,
                    env_.scheduler, *notifications_, usageEventSender(), env_.shared,
                    env_.syncFolder, env_.folderChooser, env_.folderSharing});
    services_->revealer = env_.revealer;
    services_->clipboard = env_.clipboard;
    services_->displays = env_.displays;
    services_->urlOpener = env_.urlOpener;
    frameClock_ = std::make_unique<LiveFrameClock>(env_.clock, env_.scheduler);
    environment_ = std::make_unique<Environment>(
        Environment{&env_.appearance, &env_.defaults, frameClock_.get()});
    services_->environment = environment_.get();
    services_->compositing = env_.compositing;
    setUpProcessScreen();

    // The tray item follows "menuBarEnabled"; keys a desktop may have left about a status
    // item's visibility are dropped first so they cannot hide it.
    menuBarInserted_ = env_.defaults.boolValue(kMenuBarEnabledKey, false);
    removeStatusItemKeys(env_.defaults);
    if (!env_.trayHost) {
        ownTrayHost_ = std::make_unique<platform::NoTrayHostWatch>();
        env_.trayHost = ownTrayHost_.get();
    }
    services_->trayHost = env_.trayHost;
    menuBarExtra_ = std::make_unique<MenuBarExtra>(*services_, *env_.trayHost, env_.trayAllowed);
    connect(menuBarExtra_.get(), &MenuBarExtra::openMainWindowRequested, this,
            &VelnorApp::showMainWindow);
    connect(menuBarExtra_.get(), &MenuBarExtra::shownInTrayChanged, this,
            &VelnorApp::trayReachabilityChanged);
    connect(menuBarExtra_.get(), &MenuBarExtra::quitRequested, this, &VelnorApp::quit);
    connect(&env_.defaults, &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == kMenuBarEnabledKey)
                    setMenuBarInserted(env_.defaults.boolValue(kMenuBarEnabledKey, false));
            });
    setMenuBarInserted(menuBarInserted_);
    if (env_.quitSignals)
        connect(env_.quitSignals, &platform::QuitSignals::quitRequested, this, &VelnorApp::quit);
    // The window's place is kept for the next launch.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        quitting_ = true;
        if (window_)
            window_->saveFrame();
    });
}

void VelnorApp::setUpProcessScreen() {
    if (!env_.installedApps) {
        ownInstalledApps_ = std::make_unique<platform::DesktopEntryApps>(
            platform::AppSearchPaths::fromEnvironment(), env_.worker);
        env_.installedApps = ownInstalledApps_.get();
    }
    if (!env_.processSignaller) {
        ownSignaller_ = platform::makeProcessSignaller();
        env_.processSignaller = ownSignaller_.get();
    }
    appIcons_ = std::make_unique<screens::AppIconCache>(
        screens::AppIconCache::installedAppsLoader(*env_.installedApps));
    processServices_ =
        std::make_unique<screens::ProcessScreenServices>(screens::ProcessScreenServices{
            .apps = *env_.installedApps,
            .icons = *appIcons_,
            .signaller = *env_.processSignaller,
            .quitApp = [this] { quit(); },
            .processorCount = [hub = monitor_.get()] { return hub->processorCount(); },
            .ownPid = int32_t(QCoreApplication::applicationPid()),
        });
    services_->processes = processServices_.get();
}

VelnorApp::~VelnorApp() {
    delete window_;
    menuBarExtra_.reset();
}

void VelnorApp::quit() {
    quitting_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool VelnorApp::quitAsked() const {
    return quitting_ || (env_.quitSignals && env_.quitSignals->hasArrived());
}

void VelnorApp::removeStatusItemKeys(platform::UserDefaults& defaults) {
    for (const QString& key : defaults.keys())
        if (key.startsWith(kStatusItemPrefix))
            defaults.remove(key);
}

void VelnorApp::setMenuBarInserted(bool inserted) {
    menuBarInserted_ = inserted;
    menuBarExtra_->setInserted(inserted);
    trayReachabilityChanged();
}

void VelnorApp::trayReachabilityChanged() {
    // With an item on a live tray host, closing the window leaves the app running in the tray;
    // at all other times the last window's closing ends the app, so it can never be left
    // running out of reach.
    const bool inTray = menuBarExtra_->isShownInTray();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(!inTray);
    // The tray host left (or the item went) while no window is shown: show the window, the
    // only way left to the app.
    const bool lost = inTray_ && !inTray;
    inTray_ = inTray;
    if (lost && !(window_ && window_->isVisible()))
        showMainWindow();
}

void VelnorApp::showMainWindow() {
    // Every way to the window comes here (the start, a later launch's hand-over, the tray's
    // "Open Velnor", the tray going away): after a quit has been asked for, none shows it.
    if (quitAsked())
        return;
    if (!window_) {
        window_ = new MainWindow(*services_);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(window_->rootView(), &RootView::firstShown, this, &VelnorApp::startUp);
    }
    // Building it takes a while: a signal that came meanwhile stops it here, before it is
    // mapped.
    if (quitAsked())
        return;
    window_->present();
}

void VelnorApp::startUp() {
    // Once per process: a second run would start a second insight loop and double every
    // notification.
    if (startUpStarted_)
        return;
    startUpStarted_ = true;
    // An update run that a crash or a kill cut short left its files behind.
    updateService_->removeLeftovers();
    // The rest waits for the first complete sample, which arrives through the callback.
    monitor_->start([this] { afterFirstSample(); });
}

void VelnorApp::afterFirstSample() {
    intelligence_->run(*monitor_);
    history_->startRecording(*monitor_);
    updateService_->startAutoCheck();
    postLaunchEvent();
    // The other computers show what this one publishes as its state: it waits for a measured
    // load, which the first pass after launch does not have (its 0 % and idle watts are no figure).
    engine::SystemMonitor* hub = monitor_.get();
    hub->whenRead(engine::SystemMonitor::Record::cpu, this, [this, hub] {
        remoteService_->setSnapshotProvider([hub] { return makeStatsPayload(*hub); });
    });
}

UsageEventSender VelnorApp::usageEventSender() {
    if (env_.sendUsageEvent)
        return env_.sendUsageEvent;
    return [this](const QString& path, const QJsonObject& body) {
        if (!network_)
            network_ = std::make_unique<QNetworkAccessManager>();
        update::postUsageEvent(env_.defaults, *network_, path, body);
    };
}

void VelnorApp::postLaunchEvent() {
    services_->sendUsageEvent(kUsageEventPath, update::launchEventBody());
}

remote::StatsPayload VelnorApp::makeStatsPayload(const engine::SystemMonitor& hub) {
    return remote::makeStatsPayload(hub.cpu(), hub.memory(), hub.disk(), hub.network(),
                                    hub.battery(), hub.gpu(), hub.estimatedPowerWatts());
}

}  // namespace velnor::ui
