#pragma once

#include <QList>
#include <QObject>
#include <chrono>
#include <optional>

#include "remote/CloudKitRemoteService.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteEnvironment.h"

namespace velnor::remote {

// Remote monitoring: whether the user is signed in, the user's other devices, the one selected
// on the Remote Monitor screen, and the provider of this device's published stats.
class RemoteMonitorService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(qsizetype remoteDeviceCount READ remoteDeviceCount NOTIFY remoteDevicesChanged)

public:
    static inline const QString kEnabledKey = QStringLiteral("velnor.remoteMonitoringEnabled");
    static inline const QString kUserIDKey = QStringLiteral("velnor.appleUserID");
    static constexpr std::chrono::seconds kPublishInterval{4};

    // Empty lists, no selection, no provider. A stored user identifier restores the signed-in
    // state.
    explicit RemoteMonitorService(const RemoteEnvironment& environment, QObject* parent = nullptr);

    CloudKitRemoteService& cloud() { return cloud_; }

    bool isSignedIn() const { return isSignedIn_; }
    const QList<RemoteDevice>& remoteDevices() const { return remoteDevices_; }
    qsizetype remoteDeviceCount() const { return remoteDevices_.size(); }
    const std::optional<RemoteDevice>& selectedDevice() const { return selected_; }
    const SnapshotProvider& snapshotProvider() const { return provider_; }
    bool isRemoteMonitoringEnabled() const;

    // Keeps the provider; publishes with it every 4 s while remote monitoring is on and the user
    // is signed in.
    void setSnapshotProvider(SnapshotProvider provider);
    // Selects a device (none: back to the device list).
    void select(const std::optional<RemoteDevice>& device);
    void setRemoteMonitoringEnabled(bool enabled);

    // State the sync code assigns.
    void setSignedIn(bool signedIn);
    void setRemoteDevices(const QList<RemoteDevice>& devices);

signals:
    void isSignedInChanged();
    void remoteDevicesChanged();
    void selectedDeviceChanged();

private:
    platform::UserDefaults& defaults_;
    CloudKitRemoteService cloud_;
    bool isSignedIn_ = false;
    QList<RemoteDevice> remoteDevices_;
    std::optional<RemoteDevice> selected_;
    SnapshotProvider provider_;
};

}  // namespace velnor::remote
