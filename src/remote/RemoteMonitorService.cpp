#include "remote/RemoteMonitorService.h"

#include "platform/UserDefaults.h"

namespace velnor::remote {

RemoteMonitorService::RemoteMonitorService(const RemoteEnvironment& environment, QObject* parent)
    : QObject(parent), defaults_(environment.defaults), cloud_(environment) {
    isSignedIn_ = !defaults_.stringValue(kUserIDKey).isEmpty();
}

bool RemoteMonitorService::isRemoteMonitoringEnabled() const {
    return defaults_.boolValue(kEnabledKey, false);
}

void RemoteMonitorService::setSnapshotProvider(SnapshotProvider provider) {
    provider_ = std::move(provider);
    if (provider_ && isRemoteMonitoringEnabled() && isSignedIn_)
        cloud_.startPublishing(provider_, kPublishInterval);
}

void RemoteMonitorService::select(const std::optional<RemoteDevice>& device) {
    if (selected_ == device)
        return;
    selected_ = device;
    emit selectedDeviceChanged();
}

void RemoteMonitorService::setRemoteMonitoringEnabled(bool enabled) {
    defaults_.setValue(kEnabledKey, enabled);
    if (!enabled)
        cloud_.cancelPublishTask();
    else if (provider_ && isSignedIn_)
        cloud_.startPublishing(provider_, kPublishInterval);
}

void RemoteMonitorService::setSignedIn(bool signedIn) {
    if (isSignedIn_ == signedIn)
        return;
    isSignedIn_ = signedIn;
    emit isSignedInChanged();
}

void RemoteMonitorService::setRemoteDevices(const QList<RemoteDevice>& devices) {
    if (remoteDevices_ == devices)
        return;
    remoteDevices_ = devices;
    emit remoteDevicesChanged();
}

}  // namespace velnor::remote
