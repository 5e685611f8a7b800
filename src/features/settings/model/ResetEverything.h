#pragma once

#include <QString>
#include <QStringList>

namespace velnor::insights {
class HistoryService;
}
namespace velnor::platform {
class KeyValueStore;
class SyncFolder;
class UserDefaults;
}  // namespace velnor::platform
namespace velnor::remote {
class RemoteMonitorService;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::settings {

// The stored preferences the Settings screen shows, with the defaults it reads them with.
namespace prefkeys {
inline const QString refreshInterval = QStringLiteral("refreshIntervalSeconds");
inline const QString preferBinaryUnits = QStringLiteral("preferBinaryUnits");
inline const QString notificationsEnabled = QStringLiteral("notificationsEnabled");
inline const QString menuBarEnabled = QStringLiteral("menuBarEnabled");
inline const QString shareDiagnostics = QStringLiteral("shareDiagnosticsEnabled");
inline const QString onboardingDone = QStringLiteral("hasCompletedOnboarding");
inline constexpr double kDefaultRefreshInterval = 1.0;
}  // namespace prefkeys

// What a reset works on: the stores and the services that are told about it.
struct ResetTargets {
    platform::UserDefaults& defaults;
    platform::KeyValueStore& shared;
    remote::RemoteMonitorService& remote;
    theme::ThemeService& theme;
    // Its samples are dropped from memory too, so the next save cannot write them back.
    insights::HistoryService* history = nullptr;
    // Moves to the default folder only once the shared store's keys are removed from the folder
    // in use.
    platform::SyncFolder* syncFolder = nullptr;
};

// The settings removed one by one before the whole store is cleared, in order.
const QStringList& resetRemovedKeys();
// The shared store's keys of the account and the device lists.
const QStringList& resetSharedKeys();

// Returns the application to its first-launch settings while keeping this device's identifier:
// signs out of remote monitoring, clears the stored settings, writes the defaults back, makes
// the default palette active and removes the account entries of the shared store. Touches no
// widget, reports nothing and always runs to its end.
void resetEverything(const ResetTargets& targets);

}  // namespace velnor::settings
