#include "remote/RemoteMonitorService.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <iterator>

#include "platform/Clock.h"
#include "platform/HostIdentity.h"
#include "platform/KeyValueStore.h"
#include "platform/LoopClock.h"
#include "platform/RecordStore.h"
#include "platform/UserDefaults.h"

namespace velnor::remote {

using std::chrono::milliseconds;

RemoteMonitorService::RemoteMonitorService(const RemoteEnvironment& environment, QObject* parent)
    : QObject(parent),
      records_(environment.records),
      shared_(environment.shared),
      defaults_(environment.defaults),
      clock_(environment.clock),
      scheduler_(environment.scheduler),
      jitter_(environment.jitter),
      fullUserName_(environment.fullUserName ? environment.fullUserName
                                             : std::function<QString()>(platform::fullUserName)),
      cloud_(std::make_unique<CloudKitRemoteService>(environment)) {
    loadBlocked();
    loadRemoved();

    if (const auto stored = defaults_.optionalString(kUserIDKey)) {
        appleUserID_ = *stored;
        displayName_ = defaults_.optionalString(kDisplayNameKey);
        email_ = defaults_.optionalString(kEmailKey);
        isSignedIn_ = true;
        mirrorProfile();
        QPointer<RemoteMonitorService> self(this);
        scheduler_.after(milliseconds(0), this, [self] {
            // Not when the launch check has signed out meanwhile.
            if (!self || !self->isSignedIn_)
                return;
            self->refreshDevices();
            self->startRefreshLoop();
        });
        restoredUnchecked_ = true;
    }

    observeKVSChanges();
    shared_.synchronize();
    pullBlockedFromKVS();
    pullRemovedFromKVS();
    // A store still reading its folder fills the profile's gaps once it has.
    connect(&shared_, &platform::KeyValueStore::loaded, this, [this] {
        if (!profileWaiting_)
            return;
        profileWaiting_ = false;
        if (isSignedIn_)
            mirrorProfile();
    });

    // The folder may belong to another account by now: asked once its identifier can be read,
    // now or after the folder appears, and again whenever its account files change.
    connect(&records_, &platform::RecordStore::accountChanged, this,
            &RemoteMonitorService::followAccount);
    followAccount();

    // A device's first record, or its last one gone, is news for the list at once.
    records_.watchZone(devicerecord::kZone);
    connect(&records_, &platform::RecordStore::zoneChanged, this, [this](const QString& zone) {
        if (zone != devicerecord::kZone)
            return;
        QPointer<RemoteMonitorService> self(this);
        scheduler_.after(milliseconds(0), this, [self] {
            // (Finding the devices brings the shared store up to date first.)
            if (self && self->isSignedIn_)
                self->refreshDevices();
        });
    });
}

RemoteMonitorService::~RemoteMonitorService() = default;

bool RemoteMonitorService::isRemoteMonitoringEnabled() const {
    return defaults_.boolValue(kEnabledKey, false);
}

void RemoteMonitorService::followAccount() {
    if (!isSignedIn_)
        return;
    records_.readAccountIdentifier(this, [this](platform::FolderAccounts accounts, int error) {
        // Answered after a sign-out, or with nothing to compare: keep it.
        if (!isSignedIn_ || error || !accounts.agreed)
            return;
        const QString agreed = kUserIDPrefix + *accounts.agreed;
        if (agreed == appleUserID_) {
            restoredUnchecked_ = false;
            return;
        }
        // Accounts made apart met in the folder: every device takes the agreed one, nobody is
        // signed out for it.
        const QString mine = appleUserID_.value_or(QString());
        if (mine.startsWith(kUserIDPrefix) &&
            accounts.met.contains(mine.mid(kUserIDPrefix.size()))) {
            restoredUnchecked_ = false;
            setAppleUserID(agreed);
            defaults_.setValue(kUserIDKey, agreed);
            return;
        }
        // A sign-in restored at launch for an account this folder does not hold any more.
        if (restoredUnchecked_) {
            restoredUnchecked_ = false;
            signOut();
        }
    });
}

// Sign-in and sign-out

void RemoteMonitorService::signIn(std::function<void()> done) {
    auto finish = [done] {
        if (done)
            done();
    };
    records_.accountStatus(this, [this, finish](platform::AccountStatus status, int error) {
        cloud_->applyAccountStatus(status, error);
        if (error) {
            setLastFetchError(kSignInFailedPrefix + platform::recorderror::message(error));
            return finish();
        }
        if (status != platform::AccountStatus::Available) {
            setLastFetchError(kNoAccountMessage);
            return finish();
        }
        records_.userRecordName(this, [this, finish](const QString& account, int error) {
            if (error) {
                setLastFetchError(kSignInFailedPrefix + platform::recorderror::message(error));
                return finish();
            }
            // Made in this session: nothing stored to confirm.
            restoredUnchecked_ = false;
            setAppleUserID(kUserIDPrefix + account);
            setSignedIn(true);
            defaults_.setValue(kUserIDKey, *appleUserID_);
            // A sign-out emptied the lists here but not in the shared store: read them back, so
            // that the next removal adds to the other devices' removals instead of replacing
            // them. Reading writes nothing into the shared store.
            pullBlockedFromKVS();
            pullRemovedFromKVS();
            mirrorProfile();
            shared_.synchronize();
            // The first sign-in turns monitoring on; a stored "off" stays off.
            if (!defaults_.contains(kEnabledKey))
                defaults_.setValue(kEnabledKey, true);
            refreshDevices();
            startRefreshLoop();
            if (isRemoteMonitoringEnabled() && provider_)
                startPublishing();
            finish();
        });
    });
}

void RemoteMonitorService::signOut() {
    // A publish still in flight must not list this device again.
    cloud_->invalidatePublishes();
    cloud_->cancelPublishTask();
    cloud_->unregister();
    restoredUnchecked_ = false;
    profileWaiting_ = false;
    fullNameMeanwhile_ = false;
    nameUnderFullName_.reset();

    setAppleUserID(std::nullopt);
    setDisplayName(std::nullopt);
    setEmail(std::nullopt);
    setSignedIn(false);

    // Both loops end here, also in the middle of a wait; a fetch still under way is dropped.
    if (refreshTimer_)
        refreshTimer_->cancel();
    if (pollTimer_)
        pollTimer_->cancel();
    ++pollGeneration_;

    setRemoteDevices({});
    setBlockedDevices({});
    setRemovedDevices({});
    setConfirmedOnline({});
    setSelectedDevice(std::nullopt);
    setSelectedDeviceStats(std::nullopt);
    // Stored lists that could not be read are kept aside, not dropped.
    if (blockedUnreadable_)
        defaults_.setAside(kBlockedKey);
    if (removedUnreadable_)
        defaults_.setAside(kRemovedKey);
    blockedUnreadable_ = false;
    removedUnreadable_ = false;
    for (const QString& key : {kUserIDKey, kDisplayNameKey, kEmailKey, kBlockedKey, kRemovedKey})
        defaults_.remove(key);
}

// Publishing

void RemoteMonitorService::setRemoteMonitoringEnabled(bool enabled) {
    defaults_.setValue(kEnabledKey, enabled);
    if (enabled) {
        if (provider_)
            startPublishing();
        return;
    }
    cloud_->invalidatePublishes();
    cloud_->cancelPublishTask();
    cloud_->unregister();
}

void RemoteMonitorService::setSnapshotProvider(SnapshotProvider provider) {
    provider_ = std::move(provider);
    if (!isRemoteMonitoringEnabled() || !isSignedIn_)
        return;
    startPublishing();
    publishOnceSoon();
    refreshDevicesTask();
}

void RemoteMonitorService::publishNow() {
    if (!isRemoteMonitoringEnabled() || !isSignedIn_ || !provider_)
        return;
    publishOnceSoon();
}

void RemoteMonitorService::startPublishing() {
    cloud_->startPublishing(provider_, kPublishInterval);
}

void RemoteMonitorService::publishOnceSoon() {
    QPointer<RemoteMonitorService> self(this);
    scheduler_.after(milliseconds(0), this, [self] {
        if (self && self->provider_)
            self->cloud_->publish(self->provider_());
    });
}

void RemoteMonitorService::refreshDevicesTask() {
    QPointer<RemoteMonitorService> self(this);
    scheduler_.after(milliseconds(0), this, [self] {
        if (self)
            self->refreshDevices();
    });
}

// Changes from other devices

void RemoteMonitorService::observeKVSChanges() {
    // Another device's change, and this device's own entries read back from the store (newer than
    // the local copies: settings restored from an older backup, or a save of them that failed
    // while the store took the write), are pulled alike: the store's readable lists win.
    QPointer<RemoteMonitorService> self(this);
    const auto pullSoon = [this, self] {
        scheduler_.after(milliseconds(0), this, [self] {
            if (self)
                self->externalChange();
        });
    };
    connect(&shared_, &platform::KeyValueStore::changedExternally, this, pullSoon);
    connect(&shared_, &platform::KeyValueStore::changedToOwnValues, this, pullSoon);
}

void RemoteMonitorService::externalChange() {
    pullProfileFromKVS();
    pullBlockedFromKVS();
    pullRemovedFromKVS();
    refreshDevices();
}

// Removed devices
//
// A removed entry stands for the device the discovery lists: one per name and model, whichever
// of its identifiers wrote last. An entry hides the devices with its identifier or its name and
// model, the actions take out every entry of that device, and the lists show it once. The stored
// entries keep their form: one identifier, name, model and symbol each.

bool RemoteMonitorService::namesThisDevice(const BlockedDevice& entry) const {
    return cloud_->isThisDeviceAsListed(entry.id, entry.name, entry.modelName);
}

RemoteMonitorService::DeviceMarks RemoteMonitorService::devicesOf(
    const QList<BlockedDevice>& entries) const {
    DeviceMarks devices;
    for (const BlockedDevice& b : entries)
        if (!namesThisDevice(b))
            devices.add(b.id, deviceKey(b));
    return devices;
}

RemoteMonitorService::DeviceMarks RemoteMonitorService::deviceWithID(
    const QList<BlockedDevice>& list, const QString& id) const {
    QList<BlockedDevice> entries;
    std::copy_if(list.cbegin(), list.cend(), std::back_inserter(entries),
                 [&](const BlockedDevice& b) { return b.id == id; });
    DeviceMarks device = devicesOf(entries);
    device.ids.insert(id);
    return device;
}

bool RemoteMonitorService::isEntryOf(const BlockedDevice& entry, const DeviceMarks& devices) const {
    return devices.ids.contains(entry.id) ||
           (devices.keys.contains(deviceKey(entry)) && !namesThisDevice(entry));
}

QList<BlockedDevice> RemoteMonitorService::withoutEntriesOf(const QList<BlockedDevice>& list,
                                                            const DeviceMarks& devices) const {
    QList<BlockedDevice> rest = list;
    rest.removeIf([&](const BlockedDevice& b) { return isEntryOf(b, devices); });
    return rest;
}

QList<BlockedDevice> RemoteMonitorService::shownOnce(const QList<BlockedDevice>& list) const {
    QList<BlockedDevice> shown;
    DeviceMarks seen;
    for (const BlockedDevice& b : list) {
        if (namesThisDevice(b))
            continue;
        if (!isEntryOf(b, seen))
            shown.append(b);
        seen.add(b.id, deviceKey(b));
    }
    return shown;
}

QList<BlockedDevice> RemoteMonitorService::shownBlockedDevices() const {
    return shownOnce(blockedDevices_);
}

QList<BlockedDevice> RemoteMonitorService::shownPermanentlyRemovedDevices() const {
    return shownOnce(removedDevices_);
}

void RemoteMonitorService::block(const RemoteDevice& device) {
    const BlockedDevice entry{device.id, device.name, device.modelName, device.sfSymbol};
    if (namesThisDevice(entry))
        return;
    const DeviceMarks marks = devicesOf({entry});
    if (std::none_of(blockedDevices_.cbegin(), blockedDevices_.cend(),
                     [&](const BlockedDevice& b) { return isEntryOf(b, marks); })) {
        QList<BlockedDevice> list = blockedDevices_;
        list.append(entry);
        setBlockedDevices(std::move(list));
        saveBlocked();
        pushBlockedToKVS();
    }
    const auto listedAs = [&](const RemoteDevice& d) { return marks.has(d.id, deviceKey(d)); };
    QList<RemoteDevice> devices = remoteDevices_;
    devices.removeIf(listedAs);
    setRemoteDevices(std::move(devices));
    if (selected_ && listedAs(*selected_))
        select(std::nullopt);
}

void RemoteMonitorService::unblock(const QString& id) {
    setBlockedDevices(withoutEntriesOf(blockedDevices_, deviceWithID(blockedDevices_, id)));
    saveBlocked();
    pushBlockedToKVS();
    refreshDevicesTask();
}

void RemoteMonitorService::deletePermanently(const QString& id) {
    const auto found = std::find_if(blockedDevices_.cbegin(), blockedDevices_.cend(),
                                    [&](const BlockedDevice& b) { return b.id == id; });
    if (found == blockedDevices_.cend() || namesThisDevice(*found))
        return;
    const BlockedDevice entry = *found;
    setBlockedDevices(withoutEntriesOf(blockedDevices_, deviceWithID(blockedDevices_, id)));
    saveBlocked();
    pushBlockedToKVS();
    // Deleted already, under this identifier or another of the device's.
    const DeviceMarks marks = devicesOf({entry});
    if (std::any_of(removedDevices_.cbegin(), removedDevices_.cend(),
                    [&](const BlockedDevice& r) { return isEntryOf(r, marks); }))
        return;
    QList<BlockedDevice> removed = removedDevices_;
    removed.append(entry);
    setRemovedDevices(std::move(removed));
    saveRemoved();
    pushRemovedToKVS();
}

void RemoteMonitorService::restore(const QString& id) {
    setRemovedDevices(withoutEntriesOf(removedDevices_, deviceWithID(removedDevices_, id)));
    saveRemoved();
    pushRemovedToKVS();
    refreshDevicesTask();
}

void RemoteMonitorService::loadBlocked() {
    if (!defaults_.contains(kBlockedKey))
        return;
    if (auto list = decodeBlockedDevices(defaults_.dataValue(kBlockedKey)))
        setBlockedDevices(std::move(*list));
    else
        blockedUnreadable_ = true;
}

void RemoteMonitorService::loadRemoved() {
    if (!defaults_.contains(kRemovedKey))
        return;
    if (auto list = decodeBlockedDevices(defaults_.dataValue(kRemovedKey)))
        setRemovedDevices(std::move(*list));
    else
        removedUnreadable_ = true;
}

void RemoteMonitorService::storeList(const QString& key, const QList<BlockedDevice>& list,
                                     bool& unreadable) {
    if (unreadable) {
        defaults_.setAside(key);
        unreadable = false;
    }
    const QByteArray bytes = encodeBlockedDevices(list);
    // The same bytes again change nothing (a pull runs at every change of another device).
    if (defaults_.contains(key) && defaults_.dataValue(key) == bytes)
        return;
    defaults_.setValue(key, bytes);
}

void RemoteMonitorService::saveBlocked() {
    storeList(kBlockedKey, blockedDevices_, blockedUnreadable_);
}

void RemoteMonitorService::saveRemoved() {
    storeList(kRemovedKey, removedDevices_, removedUnreadable_);
}

void RemoteMonitorService::pushList(const QString& key, const QList<BlockedDevice>& list) {
    shared_.setString(key, QString::fromUtf8(encodeBlockedDevices(list)));
    shared_.synchronize();
}

void RemoteMonitorService::pushBlockedToKVS() {
    pushList(kSharedBlockedKey, blockedDevices_);
}

void RemoteMonitorService::pushRemovedToKVS() {
    pushList(kSharedRemovedKey, removedDevices_);
}

std::optional<QList<BlockedDevice>> RemoteMonitorService::pullList(const QString& key) const {
    const auto text = shared_.string(key);
    if (!text)
        return std::nullopt;
    return decodeBlockedDevices(text->toUtf8());
}

void RemoteMonitorService::pullBlockedFromKVS() {
    if (auto list = pullList(kSharedBlockedKey)) {
        setBlockedDevices(std::move(*list));
        saveBlocked();
    }
}

void RemoteMonitorService::pullRemovedFromKVS() {
    if (auto list = pullList(kSharedRemovedKey)) {
        setRemovedDevices(std::move(*list));
        saveRemoved();
    }
}

// Device list and selection

void RemoteMonitorService::refreshDevices() {
    QList<RemoteDevice> devices = cloud_->discoverDevices();

    // From here on nothing waits: the lists, the proofs and the result are one consistent step.
    // A removed device is hidden under any of its identifiers, by its name and model; a deleted
    // one by its name and model. Entries naming this device are another computer's business.
    const DeviceMarks blocked = devicesOf(blockedDevices_);
    const DeviceMarks deleted = devicesOf(removedDevices_);
    devices.removeIf([&](const RemoteDevice& d) {
        const QString key = deviceKey(d);
        return blocked.has(d.id, key) || deleted.keys.contains(key);
    });

    const std::chrono::nanoseconds cutoff = clock_.monotonic() - kConfirmationWindow;
    for (RemoteDevice& device : devices) {
        const auto proof = confirmedOnline_.constFind(device.id);
        if (proof != confirmedOnline_.cend() && *proof > cutoff)
            device.isOnline = true;
    }
    OnlineProofs proofs = confirmedOnline_;
    proofs.removeIf([&](const auto& entry) { return !(entry.value() > cutoff); });
    setConfirmedOnline(std::move(proofs));
    setRemoteDevices(std::move(devices));
    setLastFetchError(cloud_->lastError());
}

void RemoteMonitorService::startRefreshLoop() {
    if (refreshTimer_)
        refreshTimer_->cancel();
    auto loop = std::make_shared<LoopTask>(clock_, scheduler_);
    setRefreshTimer(loop);
    refreshPass(loop, 0);
}

void RemoteMonitorService::refreshPass(std::weak_ptr<LoopTask> weak, int emptyStreak) {
    const TaskHandle loop = weak.lock();
    if (!loop || loop->isCancelled())
        return;
    // No jitter on the regular period; after refreshes that emptied the list, a longer wait.
    const milliseconds delay =
        emptyStreak == 0 ? kRefreshPeriod
                         : backoffDelay(kRefreshPeriod, emptyStreak, jitter_.uniform(1.0, 1.2));
    QPointer<RemoteMonitorService> self(this);
    loop->sleep(delay, [self, weak, emptyStreak] {
        if (!self)
            return;
        const qsizetype before = self->remoteDevices_.size();
        self->refreshDevices();
        const qsizetype after = self->remoteDevices_.size();
        self->refreshPass(weak, before > 0 && after == 0 ? emptyStreak + 1 : 0);
    });
}

void RemoteMonitorService::select(const std::optional<RemoteDevice>& device) {
    setSelectedDevice(device);
    setSelectedDeviceStats(std::nullopt);
    setSelectedDeviceHistory(RemoteDeviceHistory{});
    if (pollTimer_)
        pollTimer_->cancel();
    ++pollGeneration_;
    if (!device)
        return;
    auto loop = std::make_shared<LoopTask>(clock_, scheduler_);
    setPollTimer(loop);
    // The first poll as soon as the main thread is free.
    std::weak_ptr<LoopTask> weak = loop;
    QPointer<RemoteMonitorService> self(this);
    scheduler_.after(milliseconds(0), this, [self, weak, id = device->id] {
        if (self)
            self->pollPass(weak, id, 0);
    });
}

void RemoteMonitorService::pollPass(std::weak_ptr<LoopTask> weak, const QString& deviceID,
                                    int failures) {
    const TaskHandle loop = weak.lock();
    if (!loop || loop->isCancelled())
        return;
    QPointer<RemoteMonitorService> self(this);
    pollOnce(deviceID, [self, weak, deviceID, failures](bool fetched) {
        const TaskHandle loop = weak.lock();
        if (!self || !loop || loop->isCancelled())
            return;
        const int count = fetched ? 0 : failures + 1;
        const milliseconds delay =
            count == 0 ? kPollPeriod
                       : backoffDelay(kPollPeriod, count, self->jitter_.uniform(1.0, 1.2));
        loop->sleep(delay, [self, weak, deviceID, count] {
            if (self)
                self->pollPass(weak, deviceID, count);
        });
    });
}

void RemoteMonitorService::pollOnce(const QString& deviceID, std::function<void(bool)> done) {
    const quint64 generation = pollGeneration_;
    QPointer<RemoteMonitorService> self(this);
    cloud_->fetchStats(deviceID, [self, deviceID, generation,
                                  done = std::move(done)](std::optional<RemoteDeviceStats> stats) {
        // The figures of a selection that was left meanwhile never reach the current one.
        if (!self || generation != self->pollGeneration_)
            return done(false);
        if (!stats)
            return done(false);
        self->setSelectedDeviceStats(stats);

        // The record's time is the other computer's: its age is read on this wall clock.
        const qint64 ageMs = stats->timestamp.msecsTo(self->clock_.now());
        if (ageMs <= std::chrono::milliseconds(kFreshAge).count()) {
            // Proven online: recorded and marked in place, which always notifies.
            self->confirmedOnline_.insert(deviceID, self->clock_.monotonic());
            emit self->confirmedOnlineChanged();
            for (RemoteDevice& device : self->remoteDevices_) {
                if (device.id == deviceID) {
                    device.isOnline = true;
                    emit self->remoteDevicesChanged();
                    break;
                }
            }
            if (self->selected_ && self->selected_->id == deviceID) {
                self->selected_->isOnline = true;
                emit self->selectedDeviceChanged();
            }
        }

        RemoteDeviceHistory history = self->history_;
        history.append(*stats);
        self->setSelectedDeviceHistory(std::move(history));
        done(true);
    });
}

// Shared actions

void RemoteMonitorService::signInTask(RemoteMonitorService& service) {
    service.signIn();
}

void RemoteMonitorService::callRemoteMonitorAction(RemoteMonitorService& service, const QString& id,
                                                   DeviceAction action) {
    switch (action) {
        case DeviceAction::unblock:
            service.unblock(id);
            break;
        case DeviceAction::deletePermanently:
            service.deletePermanently(id);
            break;
        case DeviceAction::restore:
            service.restore(id);
            break;
    }
}

// Properties

void RemoteMonitorService::setSignedIn(bool signedIn) {
    if (isSignedIn_ == signedIn)
        return;
    isSignedIn_ = signedIn;
    emit isSignedInChanged();
}

void RemoteMonitorService::setAppleUserID(std::optional<QString> id) {
    if (appleUserID_ == id)
        return;
    appleUserID_ = std::move(id);
    emit appleUserIDChanged();
}

void RemoteMonitorService::setDisplayName(std::optional<QString> name) {
    if (displayName_ == name)
        return;
    displayName_ = std::move(name);
    emit displayNameChanged();
}

void RemoteMonitorService::setEmail(std::optional<QString> email) {
    if (email_ == email)
        return;
    email_ = std::move(email);
    emit emailChanged();
}

void RemoteMonitorService::setRemoteDevices(QList<RemoteDevice> devices) {
    if (remoteDevices_ == devices)
        return;
    remoteDevices_ = std::move(devices);
    emit remoteDevicesChanged();
}

void RemoteMonitorService::setSelectedDevice(std::optional<RemoteDevice> device) {
    if (selected_ == device)
        return;
    selected_ = std::move(device);
    emit selectedDeviceChanged();
}

void RemoteMonitorService::setSelectedDeviceStats(std::optional<RemoteDeviceStats> stats) {
    if (stats_ == stats)
        return;
    stats_ = std::move(stats);
    emit selectedDeviceStatsChanged();
}

void RemoteMonitorService::setSelectedDeviceHistory(RemoteDeviceHistory history) {
    // The histories have no equality: every assignment is a change.
    history_ = std::move(history);
    emit selectedDeviceHistoryChanged();
}

void RemoteMonitorService::setConfirmedOnline(OnlineProofs proofs) {
    if (confirmedOnline_ == proofs)
        return;
    confirmedOnline_ = std::move(proofs);
    emit confirmedOnlineChanged();
}

void RemoteMonitorService::setRefreshTimer(TaskHandle task) {
    if (refreshTimer_ == task)
        return;
    refreshTimer_ = std::move(task);
    emit refreshTimerChanged();
}

void RemoteMonitorService::setPollTimer(TaskHandle task) {
    if (pollTimer_ == task)
        return;
    pollTimer_ = std::move(task);
    emit pollTimerChanged();
}

void RemoteMonitorService::setBlockedDevices(QList<BlockedDevice> devices) {
    blockedDevices_ = std::move(devices);
    emit blockedDevicesChanged();
}

void RemoteMonitorService::setRemovedDevices(QList<BlockedDevice> devices) {
    removedDevices_ = std::move(devices);
    emit permanentlyRemovedDevicesChanged();
}

void RemoteMonitorService::setLastFetchError(std::optional<QString> error) {
    if (lastFetchError_ == error)
        return;
    lastFetchError_ = std::move(error);
    emit lastFetchErrorChanged();
}

}  // namespace velnor::remote
