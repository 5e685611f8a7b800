#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "engine/SystemMonitor.h"
#include "platform/Clock.h"
#include "platform/LoopClock.h"
#include "platform/Trash.h"
#include "remote/DeviceRecord.h"
#include "remote/StatsPayload.h"
#include "storage/HomeWalk.h"
#include "storage/SnapshotStream.h"

class QNetworkAccessManager;

namespace velnor::platform {
class Appearance;
class FileRevealer;
class UrlOpener;
class FolderChooser;
class FolderSharingLookup;
class IdleTime;
class KeyValueStore;
class RecordStore;
class SyncFolder;
class InstalledApps;
class LanguageModel;
class Notifier;
class ProcessSignaller;
class QuitSignals;
class TrayHostWatch;
class HardwareChangeWatch;
}  // namespace velnor::platform
namespace velnor::insights {
class NotificationService;
}
namespace velnor::screens {
class AppIconCache;
struct ProcessScreenServices;
}  // namespace velnor::screens

namespace velnor::ui {

class MenuBarExtra;
class LiveFrameClock;
struct Environment;

// What the application runs on. The program passes the real machine and desktop; tests pass
// fakes and virtual time.
struct AppEnvironment {
    platform::UserDefaults& defaults;
    platform::KeyValueStore& shared;
    platform::Notifier& notifier;
    platform::IdleTime& idleTime;
    platform::LanguageModel& model;
    platform::SyncFolder& syncFolder;
    platform::FolderChooser& folderChooser;
    // Whether a sync tool shares a folder (the folder step of sign-in).
    platform::FolderSharingLookup& folderSharing;
    platform::RecordStore& records;
    // The desktop's light or dark appearance and reduce-motion preference.
    platform::Appearance& appearance;
    engine::Samplers samplers;
    QString deviceRoot = QStringLiteral("/");
    platform::Clock& clock;
    platform::Scheduler& scheduler;
    platform::Worker& worker;
    // The jitter of remote monitoring's back-offs.
    platform::RandomSource& jitter;
    // This device's identity as remote monitoring publishes it; null: this machine's.
    std::function<remote::DeviceIdentity()> remoteIdentity = {};
    // The user's full name for the remote display name; null: the password database's.
    std::function<QString()> fullUserName = {};
    // Null: the real sender, which posts only while diagnostics sharing is on.
    UsageEventSender sendUsageEvent = {};
    // False keeps the tray untouched (tests).
    bool trayAllowed = true;
    // The storage analyser's home-folder walk and the Trash its cache clearing moves to.
    storage::WalkFactory storageWalk;
    platform::Trash& trash;
    // The desktop's tray host; null: none is watched.
    platform::TrayHostWatch* trayHost = nullptr;
    // Shows files in the file manager (an update that could not be installed in place); null:
    // the desktop's file manager.
    platform::FileRevealer* revealer = nullptr;
    // The clipboard and the screens Device Info shows; null: the desktop's.
    platform::Clipboard* clipboard = nullptr;
    platform::Displays* displays = nullptr;
    // Opens web addresses (the privacy policy, an update's notes); null: the desktop's browser.
    platform::UrlOpener* urlOpener = nullptr;
    // Whether the desktop composites windows (shaped popovers); null: the desktop's answer.
    platform::WindowCompositing* compositing = nullptr;
    // The installed applications and the signaller of the Processes screen; null: the
    // desktop's entries (read off the main thread) and the real signaller.
    platform::InstalledApps* installedApps = nullptr;
    platform::ProcessSignaller* processSignaller = nullptr;
    // Reports hardware coming and going, after which the device facts are read again; null:
    // they are read once, at start-up.
    platform::HardwareChangeWatch* hardwareChanges = nullptr;
    // The system's polite requests to end the app, which quit it; null: none are watched.
    platform::QuitSignals* quitSignals = nullptr;
};

// The application: owns the nine long-lived services, created once in a fixed order, the main
// window and the tray item, and runs the start-up work once per process.
class VelnorApp : public QObject {
    Q_OBJECT
public:
    static inline const QString kMenuBarEnabledKey = QStringLiteral("menuBarEnabled");
    static inline const QString kStatusItemPrefix = QStringLiteral("NSStatusItem Visible");
    static inline const QString kUsageEventPath = QStringLiteral("/api/events");

    explicit VelnorApp(AppEnvironment environment, QObject* parent = nullptr);
    ~VelnorApp() override;

    AppServices& services() { return *services_; }
    engine::SystemMonitor& monitor() { return *monitor_; }

    // Shows the main window, creating it the first time; its first showing starts up the app.
    // Once a quit has been asked for it shows nothing, also when the request came while the
    // window was being built.
    void showMainWindow();
    MainWindow* mainWindow() const { return window_; }

    // Sampling, the insight loop, history recording, update checks, the launch usage event and
    // the stats provider for remote monitoring. Runs once per process: later calls do nothing.
    void startUp();
    bool hasStartedUp() const { return startUpStarted_; }

    // The app's one way to end, as the tray menu's Quit asks for it: once control is back in
    // the event loop the windows close, the frame is saved and the stores are written out as the
    // services go. Polite signals from the system take the same way.
    void quit();
    // Whether the app is on its way out: its quit was asked for or has begun, or a polite signal
    // has come (also one the event loop has not taken yet).
    bool quitAsked() const;

    bool menuBarInserted() const { return menuBarInserted_; }
    MenuBarExtra& menuBarExtra() { return *menuBarExtra_; }

    // The stats record published for this device, from the hub's current values.
    static remote::StatsPayload makeStatsPayload(const engine::SystemMonitor& hub);
    // Removes every stored key whose name begins with "NSStatusItem Visible".
    static void removeStatusItemKeys(platform::UserDefaults& defaults);

private:
    void afterFirstSample();
    // The installed applications, icons and signaller the Processes screen uses.
    void setUpProcessScreen();
    void setMenuBarInserted(bool inserted);
    // Quitting with the last window is off exactly while the tray can bring the app back.
    void trayReachabilityChanged();
    void postLaunchEvent();
    // The sender from the environment, else one posting to the configured server.
    UsageEventSender usageEventSender();

    AppEnvironment env_;
    std::unique_ptr<insights::NotificationService> notifications_;
    std::unique_ptr<engine::SystemMonitor> monitor_;
    std::unique_ptr<remote::RemoteMonitorService> remoteService_;
    std::unique_ptr<insights::IntelligenceService> intelligence_;
    std::unique_ptr<engine::DeviceInfoService> deviceInfo_;
    std::unique_ptr<theme::ThemeService> theme_;
    std::unique_ptr<insights::HistoryService> history_;
    std::unique_ptr<storage::StorageScanner> storageScanner_;
    std::unique_ptr<MenuBarNavigation> menuBarNav_;
    std::unique_ptr<update::UpdateService> updateService_;
    std::unique_ptr<AppServices> services_;
    std::unique_ptr<platform::FileRevealer> ownRevealer_;
    std::unique_ptr<platform::Clipboard> ownClipboard_;
    std::unique_ptr<platform::Displays> ownDisplays_;
    std::unique_ptr<platform::UrlOpener> ownUrlOpener_;
    // The frame clock of the live gauges and what the windows are drawn with.
    std::unique_ptr<LiveFrameClock> frameClock_;
    std::unique_ptr<Environment> environment_;
    std::unique_ptr<platform::WindowCompositing> ownCompositing_;
    bool menuBarInserted_ = false;
    bool inTray_ = false;
    bool startUpStarted_ = false;
    bool quitting_ = false;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<platform::TrayHostWatch> ownTrayHost_;
    std::unique_ptr<MenuBarExtra> menuBarExtra_;
    std::unique_ptr<platform::InstalledApps> ownInstalledApps_;
    std::unique_ptr<platform::ProcessSignaller> ownSignaller_;
    std::unique_ptr<screens::AppIconCache> appIcons_;
    std::unique_ptr<screens::ProcessScreenServices> processServices_;
    QPointer<MainWindow> window_;
};

}  // namespace velnor::ui
