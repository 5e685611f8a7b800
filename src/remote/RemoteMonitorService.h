#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <optional>

#include "remote/CloudKitRemoteService.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteEnvironment.h"
#include "remote/RemovedDevices.h"

namespace velnor::remote {

// Remote monitoring: whether the user is signed in (and as whom), the user's other devices, the
// one selected on the Remote Monitor screen, the devices the user removed, and when this device
// publishes its stats. It creates and owns the publisher, `cloud`.
//
// Publishing runs only while "velnor.remoteMonitoringEnabled" is on, the user is signed in and a
// snapshot provider is set. The display name, the e-mail address and the removed-device lists
// are mirrored through the shared key-value store; its changes from other devices, and this
// device's own entries read back from it, are pulled in as they arrive.
class RemoteMonitorService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(std::optional<QString> appleUserID READ appleUserID NOTIFY appleUserIDChanged)
    Q_PROPERTY(std::optional<QString> displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(std::optional<QString> email READ email NOTIFY emailChanged)
    Q_PROPERTY(QList<velnor::remote::RemoteDevice> remoteDevices READ remoteDevices NOTIFY
                   remoteDevicesChanged)
    Q_PROPERTY(qsizetype remoteDeviceCount READ remoteDeviceCount NOTIFY remoteDevicesChanged)
    Q_PROPERTY(QList<velnor::remote::BlockedDevice> blockedDevices READ blockedDevices NOTIFY
                   blockedDevicesChanged)
    Q_PROPERTY(QList<velnor::remote::BlockedDevice> permanentlyRemovedDevices READ
                   permanentlyRemovedDevices NOTIFY permanentlyRemovedDevicesChanged)
    Q_PROPERTY(std::optional<velnor::remote::RemoteDevice> selectedDevice READ selectedDevice NOTIFY
                   selectedDeviceChanged)
    Q_PROPERTY(std::optional<velnor::remote::RemoteDeviceStats> selectedDeviceStats READ
                   selectedDeviceStats NOTIFY selectedDeviceStatsChanged)
    Q_PROPERTY(velnor::remote::RemoteDeviceHistory selectedDeviceHistory READ selectedDeviceHistory
                   NOTIFY selectedDeviceHistoryChanged)
    Q_PROPERTY(
        std::optional<QString> lastFetchError READ lastFetchError NOTIFY lastFetchErrorChanged)
    Q_PROPERTY(velnor::remote::RemoteMonitorService::OnlineProofs confirmedOnline READ
                   confirmedOnline NOTIFY confirmedOnlineChanged)
    Q_PROPERTY(velnor::remote::TaskHandle refreshTimer READ refreshTimer NOTIFY refreshTimerChanged)
    Q_PROPERTY(velnor::remote::TaskHandle pollTimer READ pollTimer NOTIFY pollTimerChanged)

public:
    static inline const QString kEnabledKey = QStringLiteral("velnor.remoteMonitoringEnabled");
    static inline const QString kUserIDKey = QStringLiteral("velnor.appleUserID");
    static inline const QString kDisplayNameKey = QStringLiteral("velnor.displayName");
    static inline const QString kEmailKey = QStringLiteral("velnor.email");
    static inline const QString kBlockedKey = QStringLiteral("velnor.blockedDevices");
    static inline const QString kRemovedKey = QStringLiteral("velnor.permanentlyRemovedDevices");
    static inline const QString kSharedDisplayNameKey = QStringLiteral("velnor.kvs.displayName");
    static inline const QString kSharedEmailKey = QStringLiteral("velnor.kvs.email");
    static inline const QString kSharedBlockedKey = QStringLiteral("velnor.kvs.blockedDevices");
    static inline const QString kSharedRemovedKey =
        QStringLiteral("velnor.kvs.permanentlyRemovedDevices");
    // The stored identity is this prefix followed by the account identifier.
    static inline const QString kUserIDPrefix = QStringLiteral("icloud.");
    static constexpr std::chrono::seconds kPublishInterval{4};
    static inline const QString kSignInFailedPrefix =
        QStringLiteral("Velnor Sync sign-in failed: ");
    static inline const QString kNoAccountMessage =
        QStringLiteral("Choose a Velnor Sync folder to use Remote Monitoring.");
    // A poll proves a device online for this long; registry entries younger than it are online
    // anyway.
    static constexpr std::chrono::seconds kConfirmationWindow{120};
    // A fetched record at most this old proves its device online.
    static constexpr std::chrono::seconds kFreshAge{90};
    // The device list is refreshed this often; the selected device is polled this long after a
    // successful poll. Both back off from there.
    static constexpr std::chrono::milliseconds kRefreshPeriod{12'000};
    static constexpr std::chrono::milliseconds kPollPeriod{2'000};

    // When a poll last proved each device online, by device identifier: the reading of this
    // machine's continuous clock (`Clock::monotonic()`), so a change of the system time neither
    // lengthens nor cuts the confirmation window.
    using OnlineProofs = QMap<QString, std::chrono::nanoseconds>;

    // The actions a removed device's buttons take.
    enum class DeviceAction { unblock, deletePermanently, restore };

    // Loads the removed-device lists, restores a stored sign-in (with its profile, mirrored once
    // the shared store has read its folder, the user's full name shown meanwhile when there is no
    // local name, and a first device-list refresh soon), follows the
    // shared store's changes and pulls the lists from it. Publishing waits for
    // setSnapshotProvider().
    explicit RemoteMonitorService(const RemoteEnvironment& environment, QObject* parent = nullptr);
    ~RemoteMonitorService() override;

    CloudKitRemoteService& cloud() { return *cloud_; }
    const CloudKitRemoteService& cloud() const { return *cloud_; }

    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<QString>& appleUserID() const { return appleUserID_; }
    const std::optional<QString>& displayName() const { return displayName_; }
    const std::optional<QString>& email() const { return email_; }
    const QList<RemoteDevice>& remoteDevices() const { return remoteDevices_; }
    qsizetype remoteDeviceCount() const { return remoteDevices_.size(); }
    const QList<BlockedDevice>& blockedDevices() const { return blockedDevices_; }
    const QList<BlockedDevice>& permanentlyRemovedDevices() const { return removedDevices_; }
    // Whether a removed-device entry names this device, by the rule the discovery lists devices
    // with: its identifier, or its name and model (an "Unknown" given for want of a model only
    // by its identifier). Such an entry is never listed here, so another computer's removal of
    // it reaches this device through the shared lists and is kept there for that computer; here
    // it is neither shown, nor acted on, nor hides anything.
    bool namesThisDevice(const BlockedDevice& entry) const;
    // The removed-device lists as this device shows them: the shared lists without the entries
    // that name this device, one row per device (entries sharing an identifier, or a name and
    // model, are one device, shown by the first of them), in list order.
    QList<BlockedDevice> shownBlockedDevices() const;
    QList<BlockedDevice> shownPermanentlyRemovedDevices() const;
    const std::optional<RemoteDevice>& selectedDevice() const { return selected_; }
    const std::optional<RemoteDeviceStats>& selectedDeviceStats() const { return stats_; }
    const RemoteDeviceHistory& selectedDeviceHistory() const { return history_; }
    const std::optional<QString>& lastFetchError() const { return lastFetchError_; }
    const OnlineProofs& confirmedOnline() const { return confirmedOnline_; }
    const TaskHandle& refreshTimer() const { return refreshTimer_; }
    const TaskHandle& pollTimer() const { return pollTimer_; }
    const SnapshotProvider& snapshotProvider() const { return provider_; }
    bool isRemoteMonitoringEnabled() const;

    // Signs in with the sync folder's account: its status, then its identifier, stored as the
    // identity; the profile is mirrored, the device list refreshed, and publishing starts when
    // it may. A failure only sets `lastFetchError`. `done` runs at the end either way.
    void signIn(std::function<void()> done = {});
    // Stops publishing and takes this device out of the registry; forgets the identity, the
    // device lists and the local copies of the removed-device lists.
    void signOut();
    void setRemoteMonitoringEnabled(bool enabled);
    // Keeps the provider; publishes with it every 4 s while remote monitoring is on and the user
    // is signed in.
    void setSnapshotProvider(SnapshotProvider provider);
    // Publishes one sample soon, when monitoring is on, the user signed in and a provider set.
    void publishNow();

    // The display name and e-mail mirror: local non-empty values win, and a shared one is written
    // only where it is missing or empty, as a fill (KeyValueStore::fillValue): the shared value
    // that reached the folder first stays.
    void pullProfileFromKVS();
    void pushProfileToKVS();
    void ensureDisplayName();
    void fillSharedGap(const QString& key, const QString& value);

    // The removed-device lists. A device is the discovery's: every identifier with its name and
    // model. "Remove Device" adds one entry for it (none when it has one), and "Add Back",
    // "Delete" and "Restore" take out every entry that stands for the device of the given
    // identifier. This device is never removed or deleted from here: such a request changes
    // nothing.
    void block(const RemoteDevice& device);
    void unblock(const QString& id);
    void deletePermanently(const QString& id);
    void restore(const QString& id);
    void loadBlocked();
    void loadRemoved();
    void saveBlocked();
    void saveRemoved();
    void pushBlockedToKVS();
    void pushRemovedToKVS();
    void pullBlockedFromKVS();
    void pullRemovedFromKVS();

    // Lists the user's other devices now, without the removed ones; devices a recent poll found
    // fresh are shown online. Leaves `lastFetchError` as the discovery left the publisher's.
    void refreshDevices();
    // One refresh soon (what the screen asks for when it comes into view).
    void refreshDevicesTask();
    // Replaces the refresh loop: a refresh every 12 s, longer (with jitter) after refreshes that
    // emptied the list. It waits before its first refresh.
    void startRefreshLoop();
    // Selects a device and polls it at once, then 2 s after each success, backing off while
    // polls fail; none: back to the device list, nothing polled. Either way the figures and
    // histories start empty.
    void select(const std::optional<RemoteDevice>& device);
    // One poll of a device's stats record; `done` gets whether a record came. An answer that
    // arrives after its loop was cancelled (another selection, a sign-out) changes nothing.
    void pollOnce(const QString& deviceID, std::function<void(bool fetched)> done);

    // What the sign-in buttons and the removed devices' buttons run.
    static void signInTask(RemoteMonitorService& service);
    static void callRemoteMonitorAction(RemoteMonitorService& service, const QString& id,
                                        DeviceAction action);

signals:
    void isSignedInChanged();
    void appleUserIDChanged();
    void displayNameChanged();
    void emailChanged();
    void remoteDevicesChanged();
    void blockedDevicesChanged();
    void permanentlyRemovedDevicesChanged();
    void selectedDeviceChanged();
    void selectedDeviceStatsChanged();
    void selectedDeviceHistoryChanged();
    void lastFetchErrorChanged();
    void confirmedOnlineChanged();
    void refreshTimerChanged();
    void pollTimerChanged();

private:
    // Pulls, pushes and ensures the profile, once the shared store has read its folder; until
    // then the user's full name is shown where there is no local name.
    void mirrorProfile();
    void showFullNameMeanwhile();
    // The local display name as stored: the one under the full name shown meanwhile.
    const std::optional<QString>& localName() const;
    void observeKVSChanges();
    void externalChange();
    // Compares the signed-in account with the folder's: takes the agreed one when the accounts
    // met there, and signs out a sign-in restored at launch for an account the folder does not
    // hold.
    void followAccount();
    void setSignedIn(bool signedIn);
    void setAppleUserID(std::optional<QString> id);
    void setDisplayName(std::optional<QString> name);
    void setEmail(std::optional<QString> email);
    void setRemoteDevices(QList<RemoteDevice> devices);
    void setBlockedDevices(QList<BlockedDevice> devices);
    void setRemovedDevices(QList<BlockedDevice> devices);
    void setLastFetchError(std::optional<QString> error);
    void setSelectedDevice(std::optional<RemoteDevice> device);
    void setSelectedDeviceStats(std::optional<RemoteDeviceStats> stats);
    void setSelectedDeviceHistory(RemoteDeviceHistory history);
    void setConfirmedOnline(OnlineProofs proofs);
    void setRefreshTimer(TaskHandle task);
    void setPollTimer(TaskHandle task);
    void refreshPass(std::weak_ptr<LoopTask> loop, int emptyStreak);
    void pollPass(std::weak_ptr<LoopTask> loop, const QString& deviceID, int failures);
    void startPublishing();
    void publishOnceSoon();
    // Stores a list's bytes in user defaults; a stored value that could not be read is set aside
    // first.
    void storeList(const QString& key, const QList<BlockedDevice>& list, bool& unreadable);
    // Devices as the discovery tells them apart: by identifier, or by name and model
    // (`deviceKey`).
    struct DeviceMarks {
        QSet<QString> ids;
        QSet<QString> keys;
        void add(const QString& id, const QString& key) {
            ids.insert(id);
            keys.insert(key);
        }
        bool has(const QString& id, const QString& key) const {
            return ids.contains(id) || keys.contains(key);
        }
    };
    // The devices `entries` stand for. An entry naming this device marks none: it is another
    // computer's, kept for it.
    DeviceMarks devicesOf(const QList<BlockedDevice>& entries) const;
    // The device the entries of `list` with identifier `id` stand for; its identifier marks it
    // also when they name this device.
    DeviceMarks deviceWithID(const QList<BlockedDevice>& list, const QString& id) const;
    // Whether `entry` is one of the entries of `devices`: by its identifier, or by its name and
    // model when it does not name this device. The one rule for the entries of the same device.
    bool isEntryOf(const BlockedDevice& entry, const DeviceMarks& devices) const;
    // `list` without the entries of `devices`.
    QList<BlockedDevice> withoutEntriesOf(const QList<BlockedDevice>& list,
                                          const DeviceMarks& devices) const;
    // `list` without the entries naming this device, one entry per device.
    QList<BlockedDevice> shownOnce(const QList<BlockedDevice>& list) const;
    void pushList(const QString& key, const QList<BlockedDevice>& list);
    std::optional<QList<BlockedDevice>> pullList(const QString& key) const;

    platform::RecordStore& records_;
    platform::KeyValueStore& shared_;
    platform::UserDefaults& defaults_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    platform::RandomSource& jitter_;
    std::function<QString()> fullUserName_;
    std::unique_ptr<CloudKitRemoteService> cloud_;

    bool isSignedIn_ = false;
    std::optional<QString> appleUserID_;
    std::optional<QString> displayName_;
    std::optional<QString> email_;
    QList<RemoteDevice> remoteDevices_;
    QList<BlockedDevice> blockedDevices_;
    QList<BlockedDevice> removedDevices_;
    std::optional<RemoteDevice> selected_;
    std::optional<RemoteDeviceStats> stats_;
    RemoteDeviceHistory history_;
    std::optional<QString> lastFetchError_;
    OnlineProofs confirmedOnline_;
    TaskHandle refreshTimer_;
    TaskHandle pollTimer_;
    // Counts selections and sign-outs: a fetch answers for the selection it was asked for.
    quint64 pollGeneration_ = 0;
    SnapshotProvider provider_;
    // The stored lists could not be read at launch: kept aside before the first save.
    bool blockedUnreadable_ = false;
    bool removedUnreadable_ = false;
    // A sign-in restored at launch that the folder's account has not yet confirmed.
    bool restoredUnchecked_ = false;
    // The profile is mirrored once the shared store has read its folder.
    bool profileWaiting_ = false;
    // The user's full name is shown until then, over the local name kept here.
    bool fullNameMeanwhile_ = false;
    std::optional<QString> nameUnderFullName_;
};

}  // namespace velnor::remote

Q_DECLARE_METATYPE(velnor::remote::RemoteDevice)
Q_DECLARE_METATYPE(velnor::remote::RemoteDeviceStats)
Q_DECLARE_METATYPE(velnor::remote::RemoteDeviceHistory)
