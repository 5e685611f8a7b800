#include "features/settings/model/ResetEverything.h"

#include <QVariant>
#include <optional>

#include "features/tray/model/MenuBarItem.h"
#include "insights/HistoryService.h"
#include "platform/DeviceIdentity.h"
#include "platform/KeyValueStore.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"
#include "zones/DashboardLayout.h"

namespace velnor::settings {

using remote::RemoteMonitorService;

const QStringList& resetRemovedKeys() {
    static const QStringList keys{
        prefkeys::refreshInterval,
        prefkeys::preferBinaryUnits,
        dashboard::layoutkeys::zoneOrder,
        dashboard::layoutkeys::hiddenZones,
        dashboard::layoutkeys::tileSizes,
        dashboard::layoutkeys::tileStyleVariants,
        prefkeys::onboardingDone,
        prefkeys::shareDiagnostics,
        RemoteMonitorService::kUserIDKey,
        RemoteMonitorService::kDisplayNameKey,
        RemoteMonitorService::kEmailKey,
        RemoteMonitorService::kEnabledKey,
        RemoteMonitorService::kSharedDisplayNameKey,
        RemoteMonitorService::kSharedEmailKey,
        prefkeys::menuBarEnabled,
        ui::menubarkeys::itemOrder,
        ui::menubarkeys::hiddenItems,
        update::UpdateService::kAutoCheckKey,
        update::UpdateService::kLastCheckedKey,
        update::UpdateService::kDismissedKey,
    };
    return keys;
}

const QStringList& resetSharedKeys() {
    static const QStringList keys{
        RemoteMonitorService::kSharedDisplayNameKey,
        RemoteMonitorService::kSharedEmailKey,
        RemoteMonitorService::kSharedBlockedKey,
        RemoteMonitorService::kSharedRemovedKey,
    };
    return keys;
}

void resetEverything(const ResetTargets& t) {
    platform::UserDefaults& defaults = t.defaults;
    const QString deviceIDSettingKey = QLatin1String(platform::kDeviceIDKey);

    // 1. This device's identifier outlives the reset.
    std::optional<QVariant> deviceID;
    if (defaults.contains(deviceIDSettingKey))
        deviceID = defaults.value(deviceIDSettingKey);

    // The folder setting goes with the store below; everything the reset writes into the shared
    // store lands in the folder in use before the switch to the default folder, and none of it is
    // carried along into the default folder. (Once that folder is read, the theme writes the
    // default palette chosen in step 8 there: a local choice newer than the folder's.)
    std::optional<platform::SyncFolder::Hold> hold;
    if (t.syncFolder)
        hold.emplace(*t.syncFolder);
    t.shared.leaveEntriesBehind();

    // This device's registry entry and the entries every device of the folder shares (the
    // display name, the e-mail and both removed-device lists) leave the shared folder first,
    // while it is the folder in use.
    t.remote.cloud().invalidatePublishes();
    t.remote.cloud().removeRegistryEntry();
    for (const QString& key : resetSharedKeys())
        t.shared.remove(key);
    t.shared.synchronize();

    // 2. Signing out stops publishing and polling and forgets the account.
    t.remote.signOut();

    // 3. The known settings, one by one.
    for (const QString& key : resetRemovedKeys())
        defaults.remove(key);

    // 4. Everything else the application stored, and the history it holds in memory.
    defaults.removeAll();
    if (t.history)
        t.history->clear();

    // 5.
    if (deviceID)
        defaults.setValue(deviceIDSettingKey, *deviceID);

    // 6. The screen's defaults; the dashboard's order in full.
    defaults.setValue(prefkeys::refreshInterval, prefkeys::kDefaultRefreshInterval);
    defaults.setValue(prefkeys::preferBinaryUnits, false);
    defaults.setValue(dashboard::layoutkeys::zoneOrder, dashboard::kDefaultZoneOrder);
    defaults.setValue(dashboard::layoutkeys::hiddenZones, QString());
    defaults.setValue(dashboard::layoutkeys::tileSizes, QString());
    defaults.setValue(dashboard::layoutkeys::tileStyleVariants, QString());
    defaults.setValue(prefkeys::shareDiagnostics, false);
    defaults.setValue(prefkeys::menuBarEnabled, false);

    // 7. The tray panel's rows: the default order, the battery row hidden.
    defaults.setValue(ui::menubarkeys::itemOrder, ui::menubarkeys::defaultItemOrder);
    defaults.setValue(ui::menubarkeys::hiddenItems, ui::menubarkeys::defaultHiddenItems);

    // 8.
    t.theme.selectPreset(theme::ThemePalette::tide());

    // 9. A store that cannot write keeps trying on its own; nothing waits for it.
    for (const QString& key : resetSharedKeys())
        t.shared.remove(key);
    t.shared.synchronize();

    hold.reset();
    defaults.sync();
}

}  // namespace velnor::settings
