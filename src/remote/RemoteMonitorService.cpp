#include "remote/RemoteMonitorService.h"

#include <QPointer>

#include "platform/Clock.h"
#include "platform/HostIdentity.h"
#include "platform/KeyValueStore.h"
#include "platform/RecordStore.h"
#include "platform/UserDefaults.h"

namespace velnor::remote {

using std::chrono::milliseconds;

namespace {

bool isBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

}  // namespace

RemoteMonitorService::RemoteMonitorService(const RemoteEnvironment& environment, QObject* parent)
    : QObject(parent),
      records_(environment.records),
      shared_(environment.shared),
      defaults_(environment.defaults),
      scheduler_(environment.scheduler),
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
        pullProfileFromKVS();
        pushProfileToKVS();
        ensureDisplayName();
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

    // The folder may belong to another account by now: asked once its identifier can be read,
    // now or after the folder appears.
    connect(&records_, &platform::RecordStore::accountChanged, this,
            &RemoteMonitorService::checkRestoredSignIn);
    checkRestoredSignIn();
}

RemoteMonitorService::~RemoteMonitorService() = default;

bool RemoteMonitorService::isRemoteMonitoringEnabled() const {
    return defaults_.boolValue(kEnabledKey, false);
}

void RemoteMonitorService::checkRestoredSignIn() {
    if (!restoredUnchecked_)
        return;
    records_.readAccountIdentifier(this, [this](std::optional<QString> account, int error) {
        // Answered after a sign-out or a new sign-in, or with nothing to compare: keep it.
        if (!restoredUnchecked_ || error || !account)
            return;
        restoredUnchecked_ = false;
        if (kUserIDPrefix + *account != appleUserID_)
            signOut();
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
            pullProfileFromKVS();
            pushProfileToKVS();
            ensureDisplayName();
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

    setAppleUserID(std::nullopt);
    setDisplayName(std::nullopt);
    setEmail(std::nullopt);
    setSignedIn(false);

    setRemoteDevices({});
    setBlockedDevices({});
    setRemovedDevices({});
    if (selected_) {
        selected_.reset();
        emit selectedDeviceChanged();
    }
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
    emit snapshotProviderChanged();
    if (!isRemoteMonitoringEnabled() || !isSignedIn_)
        return;
    startPublishing();
    publishOnceSoon();
    refreshSoon();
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

void RemoteMonitorService::refreshSoon() {
    QPointer<RemoteMonitorService> self(this);
    scheduler_.after(milliseconds(0), this, [self] {
        if (self)
            self->refreshDevices();
    });
}

// Profile mirror

void RemoteMonitorService::pullProfileFromKVS() {
    if (isBlank(displayName_)) {
        if (const auto shared = shared_.string(kSharedDisplayNameKey); !isBlank(shared)) {
            setDisplayName(shared);
            defaults_.setValue(kDisplayNameKey, *shared);
        }
    }
    if (isBlank(email_)) {
        if (const auto shared = shared_.string(kSharedEmailKey); !isBlank(shared)) {
            setEmail(shared);
            defaults_.setValue(kEmailKey, *shared);
        }
    }
}

void RemoteMonitorService::pushProfileToKVS() {
    if (!isBlank(displayName_) && isBlank(shared_.string(kSharedDisplayNameKey)))
        shared_.setString(kSharedDisplayNameKey, *displayName_);
    if (!isBlank(email_) && isBlank(shared_.string(kSharedEmailKey)))
        shared_.setString(kSharedEmailKey, *email_);
    shared_.synchronize();
}

void RemoteMonitorService::ensureDisplayName() {
    if (displayName_ && !displayName_->trimmed().isEmpty())
        return;
    const QString fullName = fullUserName_().trimmed();
    if (fullName.isEmpty())
        return;
    setDisplayName(fullName);
    defaults_.setValue(kDisplayNameKey, fullName);
    if (isBlank(shared_.string(kSharedDisplayNameKey))) {
        shared_.setString(kSharedDisplayNameKey, fullName);
        shared_.synchronize();
    }
}

// Changes from other devices

void RemoteMonitorService::observeKVSChanges() {
    QPointer<RemoteMonitorService> self(this);
    connect(&shared_, &platform::KeyValueStore::changedExternally, this, [this, self] {
        scheduler_.after(milliseconds(0), this, [self] {
            if (self)
                self->externalChange();
        });
    });
}

void RemoteMonitorService::externalChange() {
    pullProfileFromKVS();
    pullBlockedFromKVS();
    pullRemovedFromKVS();
    refreshDevices();
}

// Removed devices

void RemoteMonitorService::block(const RemoteDevice& device) {
    const auto sameID = [&](const BlockedDevice& b) { return b.id == device.id; };
    if (std::none_of(blockedDevices_.cbegin(), blockedDevices_.cend(), sameID)) {
        QList<BlockedDevice> list = blockedDevices_;
        list.append(BlockedDevice{device.id, device.name, device.modelName, device.sfSymbol});
        setBlockedDevices(std::move(list));
        saveBlocked();
        pushBlockedToKVS();
    }
    QList<RemoteDevice> devices = remoteDevices_;
    devices.removeIf([&](const RemoteDevice& d) { return d.id == device.id; });
    setRemoteDevices(std::move(devices));
    if (selected_ && selected_->id == device.id)
        select(std::nullopt);
}

void RemoteMonitorService::unblock(const QString& id) {
    QList<BlockedDevice> list = blockedDevices_;
    list.removeIf([&](const BlockedDevice& b) { return b.id == id; });
    setBlockedDevices(std::move(list));
    saveBlocked();
    pushBlockedToKVS();
    refreshSoon();
}

void RemoteMonitorService::deletePermanently(const QString& id) {
    const auto sameID = [&](const BlockedDevice& b) { return b.id == id; };
    const auto found = std::find_if(blockedDevices_.cbegin(), blockedDevices_.cend(), sameID);
    if (found == blockedDevices_.cend())
        return;
    const BlockedDevice entry = *found;
    QList<BlockedDevice> list = blockedDevices_;
    list.removeIf(sameID);
    setBlockedDevices(std::move(list));
    saveBlocked();
    pushBlockedToKVS();
    if (std::any_of(removedDevices_.cbegin(), removedDevices_.cend(), sameID))
        return;
    QList<BlockedDevice> removed = removedDevices_;
    removed.append(entry);
    setRemovedDevices(std::move(removed));
    saveRemoved();
    pushRemovedToKVS();
}

void RemoteMonitorService::restore(const QString& id) {
    QList<BlockedDevice> list = removedDevices_;
    list.removeIf([&](const BlockedDevice& b) { return b.id == id; });
    setRemovedDevices(std::move(list));
    saveRemoved();
    pushRemovedToKVS();
    refreshSoon();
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
    setRemoteDevices(cloud_->discoverDevices());
    setLastFetchError(cloud_->lastError());
}

void RemoteMonitorService::startRefreshLoop() {}

void RemoteMonitorService::select(const std::optional<RemoteDevice>& device) {
    if (selected_ == device)
        return;
    selected_ = device;
    emit selectedDeviceChanged();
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
