/*
 * Publishes this device's stats record and registry entry, and lists and reads the user's other
 * devices. A publish runs through ensureZone, registerInKVS and updateRecord to saved, and runPass
 * repeats it with a wait on the loop task in between. Answers arrive later, so two counters sort
 * out stale ones: zoneGeneration_ marks zone answers that belong to an earlier account state,
 * publishGeneration_ marks publishes begun before invalidatePublishes. The outcome is kept in
 * members whose setters signal changes, and the loop reads its back-off from the failure count
 * among them.
 */
#include "remote/CloudKitRemoteService.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "platform/KeyValueStore.h"
#include "platform/LoopClock.h"
#include "platform/RecordStore.h"
#include "remote/ThisDevice.h"

namespace velnor::remote {

namespace dr = devicerecord;
using std::chrono::milliseconds;

namespace {

// The switch has no default case, so a compiler can warn when a new status is left out.
Availability availabilityFor(platform::AccountStatus status) {
    using platform::AccountStatus;
    switch (status) {
        case AccountStatus::CouldNotDetermine:
            return Availability::unavailable(
                QStringLiteral("Couldn't determine Velnor Sync status."));
        case AccountStatus::Available:
            return Availability::available();
        case AccountStatus::Restricted:
            return Availability::unavailable(
                QStringLiteral("Velnor Sync access is restricted on this device."));
        case AccountStatus::NoAccount:
            return Availability::unavailable(
                QStringLiteral("Choose a Velnor Sync folder to enable Remote Monitoring."));
        case AccountStatus::TemporarilyUnavailable:
            return Availability::unavailable(
                QStringLiteral("Velnor Sync is temporarily unavailable. Try again shortly."));
    }
    // A status that matches no case ends here and counts as unavailable, so the function returns a
    // value for whatever number comes in.
    return Availability::unavailable(QStringLiteral("Unknown Velnor Sync status."));
}

}  // namespace

// The stores, clock, scheduler and random source are kept as references and must outlive the
// service. The identity comes from the environment's own function when one is set, else from its
// defaults, and is read once.
CloudKitRemoteService::CloudKitRemoteService(const RemoteEnvironment& environment, QObject* parent)
    : QObject(parent),
      records_(environment.records),
      shared_(environment.shared),
      clock_(environment.clock),
      scheduler_(environment.scheduler),
      jitter_(environment.jitter),
      identity_(environment.identity ? environment.identity()
                                     : thisdevice::read(environment.defaults)) {
    // The two set-up steps run side by side, soon; nothing waits for them.
    scheduler_.after(milliseconds(0), this, [this] { checkAccountStatus(); });
    scheduler_.after(milliseconds(0), this, [this] { ensureZone(); });
    // A folder chosen or mounted later changes the account's state, and the zone may be missing
    // there: the next publish makes sure of it first.
    connect(&records_, &platform::RecordStore::accountChanged, this, [this] {
        // The counter moves before the flag is cleared. An ensureZone answer still on its way then
        // no longer matches and cannot mark the zone as present in the new folder, and a slot on
        // zoneEnsuredChanged that asks again already carries the new number.
        ++zoneGeneration_;
        setZoneEnsured(false);
        checkAccountStatus();
    });
}

// Handles to the task are shared, so a copy held elsewhere can keep it alive after the service;
// cancelling it here ends the loop all the same.
CloudKitRemoteService::~CloudKitRemoteService() {
    if (publishTask_)
        publishTask_->cancel();
}

QString CloudKitRemoteService::containerIdentifier() const {
    return records_.containerIdentifier();
}

// Keeps the fraction: 1,500 ms since the epoch gives 1.5. Registry times and ages are computed in
// this unit.
double CloudKitRemoteService::nowSeconds() const {
    return double(clock_.now().toMSecsSinceEpoch()) / 1000.0;
}

// The answer is applied before `done` runs, so `done` already sees the new availability.
void CloudKitRemoteService::checkAccountStatus(std::function<void()> done) {
    records_.accountStatus(
        this, [this, done = std::move(done)](platform::AccountStatus status, int error) {
            applyAccountStatus(status, error);
            if (done)
                done();
        });
}

// An error takes precedence: the status that came with it is then not looked at.
void CloudKitRemoteService::applyAccountStatus(platform::AccountStatus status, int error) {
    noteFolderAnswer(error);
    setAvailability(error ? Availability::unavailable(platform::recorderror::message(error))
                          : availabilityFor(status));
}

// With the zone known, `done` runs inside this call; otherwise it runs from the store's answer. It
// also runs after a failed set-up, so reaching it does not prove that the zone exists. Calls made
// while an answer is pending each send their own request.
void CloudKitRemoteService::ensureZone(std::function<void()> done) {
    if (zoneEnsured_) {
        if (done)
            done();
        return;
    }
    // Takes `done` along into a retry, so that it runs after an answer about the current account.
    // Asked at generation 3 and answered at generation 4, the answer is dropped and ensureZone
    // starts over, returning at once if another call has made sure of the zone by then.
    auto answer = [this, generation = zoneGeneration_, done = std::move(done)](int error) {
        // The folder changed meanwhile: the answer was about the one before.
        if (generation != zoneGeneration_)
            return ensureZone(done);
        noteFolderAnswer(error);
        // "Changed" means the zone is there already.
        if (!error || error == platform::recorderror::kRecordChanged)
            setZoneEnsured(true);
        else
            setLastError(QStringLiteral("Zone setup: ") +
                         platform::recorderror::message(error, dr::kZone));
        if (done)
            done();
    };
    records_.saveZone(dr::kZone, this, std::move(answer));
}

void CloudKitRemoteService::publish(const StatsPayload& payload, std::function<void(bool)> done) {
    // Remembered at the start and compared after each wait: once the zone step is over, inside the
    // record change, and in saved. Any invalidatePublishes in between makes the numbers differ,
    // and the publish reports false.
    const quint64 generation = *publishGeneration_;
    // Takes care of an empty `done` in one place; saved and publishFailed call what they are given
    // without checking it.
    auto finish = [done](bool saved) {
        if (done)
            done(saved);
    };
    ensureZone([this, payload, generation, finish] {
        // Opted out meanwhile: this device must not be listed again.
        if (generation != *publishGeneration_)
            return finish(false);
        // Comes before the record is saved, so other devices see this one as recently seen even
        // when the save then fails.
        registerInKVS();
        // The fetch, the fields and the save may be one step of the store: the change may run
        // off the main thread, so it holds copies. Opted out while the fetch was waiting: the
        // change saves nothing. A sign-out once the save is under way deletes the record after
        // it.
        records_.updateRecord(
            dr::kZone, identity_.deviceID,
            [identity = identity_, payload, now = nowSeconds(), current = publishGeneration_,
             generation](
                std::optional<platform::Record> fetched) -> std::optional<platform::Record> {
                if (*current != generation)
                    return std::nullopt;
                // Whatever kept the fetch from answering, a new record takes its place.
                platform::Record record =
                    fetched ? std::move(*fetched)
                            : platform::Record(dr::kRecordType, identity.deviceID);
                // `now` was read on the main thread when the update was requested, so the change,
                // which may run elsewhere and later, does not touch the clock.
                writeStatsFields(record, identity, payload, now);
                return record;
            },
            this, [this, generation, finish](int error) { saved(error, generation, finish); });
    });
}

void CloudKitRemoteService::saved(int error, quint64 generation, std::function<void(bool)> done) {
    // A cancelled request says nothing about whether the folder answers, so the flag keeps its
    // value.
    if (error != platform::recorderror::kCancelled)
        noteFolderAnswer(error);
    // An invalidated publish leaves the last error, the publish time and the failure count as they
    // are, whatever the store answered.
    if (generation != *publishGeneration_)
        return done(false);
    if (!error) {
        setLastPublishedAt(clock_.now());
        setLastError(std::nullopt);
        setConsecutivePublishFailures(0);
        return done(true);
    }
    if (error == platform::recorderror::kZoneNotFound) {
        // The zone went away: make it again; the next publish saves into it.
        setZoneEnsured(false);
        // The flag had to be cleared first, or ensureZone would call back at once without asking
        // the store. Even with the zone made again this sample was not saved, so it counts as a
        // failure and the loop waits its back-off before the next one.
        ensureZone([this, generation, done] {
            if (generation != *publishGeneration_)
                return done(false);
            publishFailed(kRecreatedMessage, done);
        });
        return;
    }
    publishFailed(
        QStringLiteral("Publish failed: ") + platform::recorderror::message(error, dr::kZone),
        done);
}

// Success and every error other than kNoAnswer count as an answer: a folder that refuses a request
// is still responding.
void CloudKitRemoteService::noteFolderAnswer(int error) {
    const bool answers = error != platform::recorderror::kNoAnswer;
    if (answers == folderAnswers_)
        return;
    folderAnswers_ = answers;
    emit folderAnswersChanged();
}

// The count goes up before `done` runs, because the callback in runPass works out its delay from
// it.
void CloudKitRemoteService::publishFailed(const QString& message, std::function<void(bool)> done) {
    setLastError(message);
    setConsecutivePublishFailures(consecutivePublishFailures_ + 1);
    done(false);
}

// By the formula in the header, an interval of 15 s after 3 failures with jitter 1.1 gives 15 × 8
// = 120 s, then 132 s. After 5 failures 480 s is cut to 300 s, and the jitter makes it 330 s: the
// cap applies before the jitter.
milliseconds CloudKitRemoteService::publishDelay(milliseconds interval, int failures,
                                                 double jitter) {
    return backoffDelay(interval, failures, jitter);
}

void CloudKitRemoteService::startPublishing(SnapshotProvider snapshot, milliseconds interval) {
    // The old loop is cancelled before its handle is replaced, or two loops could publish side by
    // side.
    if (publishTask_)
        publishTask_->cancel();
    auto task = std::make_shared<LoopTask>(clock_, scheduler_);
    setPublishTask(task);
    // The callbacks hold the task weakly and publishTask_ owns it. A strong handle inside the
    // callback given to the task's own sleep would let the task keep itself alive.
    std::weak_ptr<LoopTask> weak = task;
    QPointer<CloudKitRemoteService> self(this);
    scheduler_.after(milliseconds(0), this, [self, weak, snapshot, interval] {
        if (self)
            self->runPass(weak, snapshot, interval);
    });
}

// One round of the loop. The snapshot is taken here, after the check for cancellation, so each
// round publishes fresh figures and a cancelled loop asks for none.
void CloudKitRemoteService::runPass(std::weak_ptr<LoopTask> weak, SnapshotProvider snapshot,
                                    milliseconds interval) {
    const TaskHandle task = weak.lock();
    if (!task || task->isCancelled())
        return;
    QPointer<CloudKitRemoteService> self(this);
    publish(snapshot(), [self, weak, snapshot, interval](bool saved) {
        // Checked again because the loop may have been stopped or replaced while the publish
        // waited; going on would start a second chain of rounds.
        const TaskHandle task = weak.lock();
        if (!self || !task || task->isCancelled())
            return;
        // The count is read after this publish; jitter only after failures.
        const milliseconds delay = saved ? interval
                                         : publishDelay(interval, self->consecutivePublishFailures_,
                                                        self->jitter_.uniform(1.0, 1.2));
        // The wait starts once the publish has finished, so rounds of one loop do not overlap.
        // With a 15 s interval and a publish of 2 s, rounds begin about 17 s apart.
        task->sleep(delay, [self, weak, snapshot, interval] {
            if (self)
                self->runPass(weak, snapshot, interval);
        });
    });
}

// Stops further rounds only. A publish already under way still writes its entry and record unless
// invalidatePublishes is called as well.
void CloudKitRemoteService::cancelPublishTask() {
    if (publishTask_)
        publishTask_->cancel();
    setPublishTask(nullptr);
}

// Replaces the whole entry under this device's identifier, which renews its last-seen time.
// discoverDevices cuts the same prefix off the key to get the identifier back.
void CloudKitRemoteService::registerInKVS() {
    shared_.setValue(dr::kRegistryPrefix + identity_.deviceID,
                     registryEntry(identity_, nowSeconds()));
    shared_.synchronize();
}

// Does not invalidate publishes itself: one still waiting could write the entry and the record
// again afterwards, so call invalidatePublishes first when the device is to stay unlisted.
void CloudKitRemoteService::unregister(std::function<void()> done) {
    records_.deleteRecord(dr::kZone, identity_.deviceID, this, [this, done](int) {
        // Whatever the delete answered, the other devices stop listing this one. An entry taken
        // out already (a reset, before its folder changed) is not written again.
        removeRegistryEntry();
        if (done)
            done();
    });
}

void CloudKitRemoteService::removeRegistryEntry() {
    const QString key = dr::kRegistryPrefix + identity_.deviceID;
    if (!shared_.contains(key))
        return;
    shared_.remove(key);
    shared_.synchronize();
}

bool CloudKitRemoteService::isThisDeviceAsListed(const QString& id, const QString& name,
                                                 const QString& listedModel) const {
    // An entry under `id` that lacks a model is compared with the empty text, so a machine of the
    // same name whose own model is "Unknown" does not match it by name. If the entry writes
    // "Unknown" itself, or is gone from the store, the listed text is compared as it stands.
    if (listedModel == dr::kUnknownModel) {
        const QJsonValue entry = shared_.value(dr::kRegistryPrefix + id);
        if (entry.isObject() && !entry.toObject().value(dr::kEntryModelName).isString())
            return isThisDeviceAsWritten(id, name, QString());
    }
    return isThisDeviceAsWritten(id, name, listedModel);
}

QList<RemoteDevice> CloudKitRemoteService::discoverDevices() {
    shared_.synchronize();
    struct Found {
        RemoteDevice device;
        double lastSeen;
    };
    std::vector<Found> found;
    const double now = nowSeconds();
    for (const QString& key : shared_.keys()) {
        if (!key.startsWith(dr::kRegistryPrefix))
            continue;
        const QJsonValue value = shared_.value(key);
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(dr::kEntryDeviceName);
        const QJsonValue seen = entry.value(dr::kEntryLastSeen);
        // An entry lacking a name or a numeric last-seen time is skipped; a missing model or
        // symbol gets a default further down.
        if (!name.isString() || !seen.isDouble())
            continue;
        // This device and its copies are never listed. An entry without a model is compared
        // with the empty text, so it is never taken for this device.
        const QString id = key.mid(dr::kRegistryPrefix.size());
        const QJsonValue model = entry.value(dr::kEntryModelName);
        const QString modelText = model.isString() ? model.toString() : QString();
        if (isThisDeviceAsWritten(id, name.toString(), modelText))
            continue;
        const double lastSeen = seen.toDouble();
        const double age = now - lastSeen;
        // An entry seen 86,399 s ago passes and one at exactly 86,400 s does not. A time ahead of
        // this clock gives a negative age and stays listed; the negated test also drops an age
        // that is not a number.
        if (!(age < kListedAge))
            continue;
        const QJsonValue symbol = entry.value(dr::kEntrySymbol);
        RemoteDevice device;
        device.id = id;
        device.name = name.toString();
        device.modelName = model.isString() ? modelText : dr::kUnknownModel;
        device.sfSymbol = symbol.isString() ? symbol.toString() : dr::kDefaultSymbol;
        // The limit is exclusive: seen 119 s ago is online, 120 s ago is not.
        device.isOnline = nowSeconds() - lastSeen < kOnlineAge;
        device.lastSeen = dateFromSeconds(lastSeen);
        found.push_back(Found{std::move(device), lastSeen});
    }
    // Stable, so entries with equal times keep the order in which the store gave their keys.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.lastSeen > b.lastSeen; });
    // One device per name and model: of several entries the most recently seen one stays.
    QList<RemoteDevice> devices;
    // Relies on the sort above: the first entry met for a key is the newest. Of two entries with
    // the same name and model, seen 10 s and 500 s ago, the first is kept and the second dropped.
    QSet<QString> seen;
    for (Found& f : found) {
        const QString key = deviceKey(f.device);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        devices.append(std::move(f.device));
    }
    setLastError(std::nullopt);
    return devices;
}

// A failure gives an empty result and nothing more: neither lastError nor folderAnswers changes
// here.
void CloudKitRemoteService::fetchStats(const QString& deviceID,
                                       std::function<void(std::optional<RemoteDeviceStats>)> done) {
    records_.fetchRecord(
        dr::kZone, deviceID, this,
        [done = std::move(done)](std::optional<platform::Record> record, int error) {
            if (error || !record)
                return done(std::nullopt);
            done(readStatsFields(*record));
        });
}

// Like the setters below, returns early on an equal value and signals after storing, so a slot
// that reads the property gets the new value.
void CloudKitRemoteService::setLastPublishedAt(std::optional<QDateTime> at) {
    if (lastPublishedAt_ == at)
        return;
    lastPublishedAt_ = std::move(at);
    emit lastPublishedAtChanged();
}

// An empty optional clears the error. The same text twice in a row signals once, so repeated
// failures show in the failure count instead.
void CloudKitRemoteService::setLastError(std::optional<QString> error) {
    if (lastError_ == error)
        return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

void CloudKitRemoteService::setAvailability(const Availability& availability) {
    if (availability_ == availability)
        return;
    availability_ = availability;
    emit availabilityChanged();
}

// Handles are compared by the task they point to, so a restarted loop signals even with the same
// interval. Cancelling the old task is up to the caller.
void CloudKitRemoteService::setPublishTask(TaskHandle task) {
    if (publishTask_ == task)
        return;
    publishTask_ = std::move(task);
    emit publishTaskChanged();
}

void CloudKitRemoteService::setZoneEnsured(bool ensured) {
    if (zoneEnsured_ == ensured)
        return;
    zoneEnsured_ = ensured;
    emit zoneEnsuredChanged();
}

void CloudKitRemoteService::setConsecutivePublishFailures(int failures) {
    if (consecutivePublishFailures_ == failures)
        return;
    consecutivePublishFailures_ = failures;
    emit consecutivePublishFailuresChanged();
}

}  // namespace velnor::remote
