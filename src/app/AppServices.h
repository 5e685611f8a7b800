#pragma once

#include <functional>

#include "update/UsageEvents.h"

class QString;
class QJsonObject;

namespace velnor::engine {
class SystemMonitor;
class DeviceInfoService;
}  // namespace velnor::engine
namespace velnor::insights {
class IntelligenceService;
class HistoryService;
class NotificationService;
}  // namespace velnor::insights
namespace velnor::platform {
class Clipboard;
class Displays;
class WindowCompositing;
class FileRevealer;
class UrlOpener;
class FolderChooser;
class FolderSharingLookup;
class KeyValueStore;
class SyncFolder;
class TrayHostWatch;
class UserDefaults;
class Clock;
class Scheduler;
}  // namespace velnor::platform
namespace velnor::remote {
class RemoteMonitorService;
}
namespace velnor::storage {
class StorageScanner;
}
namespace velnor::theme {
class ThemeService;
}
namespace velnor::update {
class UpdateService;
}
namespace velnor::screens {
struct ProcessScreenServices;
}

namespace velnor::ui {

struct Environment;

class MenuBarNavigation;

using update::UsageEventSender;

// The long-lived services every screen may read, created once by the application, plus the
// settings store and the clock the screens run on.
struct AppServices {
    engine::SystemMonitor& monitor;
    remote::RemoteMonitorService& remoteService;
    insights::IntelligenceService& intelligence;
    engine::DeviceInfoService& deviceInfo;
    theme::ThemeService& theme;
    insights::HistoryService& history;
    storage::StorageScanner& storageScanner;
    MenuBarNavigation& menuBarNav;
    update::UpdateService& updateService;
    platform::UserDefaults& defaults;
    platform::Clock& clock;
    platform::Scheduler& scheduler;
    insights::NotificationService& notifications;
    // Sends only while the user shares diagnostics and a server is configured.
    UsageEventSender sendUsageEvent;
    // The store shared by the user's devices, the folder it lives in, the folder prompt and
    // what tells whether a sync tool shares a folder.
    platform::KeyValueStore& shared;
    platform::SyncFolder& syncFolder;
    platform::FolderChooser& folderChooser;
    platform::FolderSharingLookup& folderSharing;
    // The Processes screen's installed applications, icons and signaller (always set by the
    // application).
    screens::ProcessScreenServices* processes = nullptr;
    // Shows files in the user's file manager.
    platform::FileRevealer* revealer = nullptr;
    // The desktop's clipboard and screens (Device Info).
    platform::Clipboard* clipboard = nullptr;
    const platform::Displays* displays = nullptr;
    // Opens web addresses in the desktop's browser.
    platform::UrlOpener* urlOpener = nullptr;
    // What the app's windows are drawn with: the desktop's appearance, the settings, the frame
    // clock of the live gauges.
    const Environment* environment = nullptr;
    // Whether the desktop runs a tray host (always set: without the desktop's watch, one that
    // never sees a host).
    platform::TrayHostWatch* trayHost = nullptr;
    // Whether the desktop composites windows: popovers are shaped by it.
    const platform::WindowCompositing* compositing = nullptr;
};

}  // namespace velnor::ui
