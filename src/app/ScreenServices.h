#pragma once

#include "app/AppServices.h"
#include "features/detail/view/DetailFrame.h"
#include "features/hardware/view/DeviceInfoView.h"
#include "features/insights/view/InsightsView.h"
#include "features/remote/view/RemoteDeviceView.h"
#include "features/settings/model/ResetEverything.h"
#include "features/settings/view/SettingsView.h"
#include "features/welcome/view/WelcomeView.h"

// Each screen takes only what it reads; these pick that out of the app's services.
namespace velnor::ui {

detail::DetailServices detailServicesOf(AppServices& services);
InsightsView::Services insightsServicesOf(AppServices& services);
DeviceInfoView::Environment deviceInfoEnvironmentOf(AppServices& services);
remote::RemoteDeviceView::Environment remoteDeviceEnvironmentOf(AppServices& services);
WelcomeView::Services welcomeServicesOf(AppServices& services);
settings::ResetTargets resetTargetsOf(AppServices& services);

// The Settings screen on the app's services, with the desktop's browser and message boxes; a
// confirmed reset resets everything.
settings::SettingsView* makeSettingsView(AppServices& services, QWidget* parent = nullptr);

}  // namespace velnor::ui
