/*
 * Picks out of the one AppServices object what each screen and the reset take, and builds the
 * settings screen with its reset action. The brace lists are matched by position, so their order
 * must follow the order each target type expects. A member added to or moved in one of those types
 * needs the same change here.
 */
#include "app/ScreenServices.h"

#include "engine/SystemMonitor.h"

namespace velnor::ui {

namespace {
// The count read with the hub's process table: the one its shares were divided by.
std::function<int()> processorsOf(const engine::SystemMonitor& hub) {
    // Holds the hub by reference and asks it on each call, so the number follows the hub, and the
    // function must not be called after the hub is gone.
    return [&hub] { return hub.processorCount(); };
}
}  // namespace

detail::DetailServices detailServicesOf(AppServices& s) {
    return {s.monitor, s.intelligence, &s.deviceInfo,          s.theme,
            s.clock,   s.scheduler,    processorsOf(s.monitor)};
}

InsightsView::Services insightsServicesOf(AppServices& s) {
    return {s.monitor, s.intelligence, s.history,
            s.theme,   s.deviceInfo,   s.defaults,
            s.clock,   s.scheduler,    processorsOf(s.monitor)};
}

DeviceInfoView::Environment deviceInfoEnvironmentOf(AppServices& s) {
    // The clipboard and the displays are dereferenced here, so both must be set in the services
    // before this is called.
    return {s.monitor, s.deviceInfo, s.theme, s.defaults, s.clock, *s.clipboard, *s.displays};
}

remote::RemoteDeviceView::Environment remoteDeviceEnvironmentOf(AppServices& s) {
    return {s.remoteService, s.theme,      s.defaults,  s.clock,
            s.folderChooser, s.syncFolder, s.scheduler, s.folderSharing};
}

WelcomeView::Services welcomeServicesOf(AppServices& s) {
    return {s.remoteService, s.theme,      s.defaults,      s.clock,         s.scheduler,
            s.folderChooser, s.syncFolder, s.folderSharing, s.sendUsageEvent};
}

settings::ResetTargets resetTargetsOf(AppServices& s) {
    return settings::ResetTargets{s.defaults, s.shared,   s.remoteService,
                                  s.theme,    &s.history, &s.syncFolder};
}

settings::SettingsView* makeSettingsView(AppServices& s, QWidget* parent) {
    auto* view = new settings::SettingsView(
        settings::SettingsView::Environment{s.remoteService, s.theme, s.updateService, s.deviceInfo,
                                            s.defaults, s.clock, s.scheduler, s.folderChooser,
                                            s.syncFolder, s.folderSharing, *s.urlOpener,
                                            settings::SettingsPrompts::system(), &s.notifications,
                                            s.sendUsageEvent, s.trayHost, s.revealer},
        parent);
    // The reset works on the services and stores only: the screen is replaced by the welcome
    // while it runs.
    view->setResetAction([targets = resetTargetsOf(s)] { settings::resetEverything(targets); });
    // By now the reset action holds its own copy of the targets, made together with the screen, so
    // running it needs nothing from the view.
    return view;
}

}  // namespace velnor::ui
