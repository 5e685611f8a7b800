#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/RecordStore.h"
#include "remote/DeviceRecord.h"
#include "remote/LoopTask.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteEnvironment.h"
#include "remote/StatsPayload.h"

namespace velnor::remote {

using SnapshotProvider = std::function<StatsPayload()>;

// The state of the shared account as the last account check found it.
struct Availability {
    enum class Kind { unavailable, checking, available };
    Kind kind = Kind::checking;
    QString message;  // why, when unavailable

    static Availability unavailable(QString why) { return {Kind::unavailable, std::move(why)}; }
    static Availability checking() { return {Kind::checking, {}}; }
    static Availability available() { return {Kind::available, {}}; }
    bool operator==(const Availability&) const = default;
};

// This device's side of remote monitoring: its identity, the account check, the record zone,
// the publish loop with back-off, its entry in the device registry; and the reading side:
// listing the user's other devices from the registry and fetching their stats records.
//
// Every store request answers later on the main thread; nothing here blocks. Requests are not
// serialised: set-ups, the loop and single publishes may wait side by side.
class CloudKitRemoteService : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QDateTime> lastPublishedAt READ lastPublishedAt NOTIFY lastPublishedAtChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(
        velnor::remote::Availability availability READ availability NOTIFY availabilityChanged)
    Q_PROPERTY(velnor::remote::TaskHandle publishTask READ publishTask NOTIFY publishTaskChanged)
    Q_PROPERTY(bool zoneEnsured READ zoneEnsured NOTIFY zoneEnsuredChanged)
    Q_PROPERTY(int consecutivePublishFailures READ consecutivePublishFailures NOTIFY
                   consecutivePublishFailuresChanged)
    Q_PROPERTY(bool folderAnswers READ folderAnswers NOTIFY folderAnswersChanged)

public:
    // Registry entries older than this are left out of the device list.
    static constexpr double kListedAge = 86'400;
    // Entries seen more recently than this are online.
    static constexpr double kOnlineAge = 120;
    // The longest back-off before jitter, and the highest power of two it grows by.
    static constexpr double kMaxBackoffSeconds = 300;
    static constexpr int kMaxBackoffDoublings = 8;
    static inline const QString kRecreatedMessage =
        QStringLiteral("Republishing after zone recreate…");

    // Reads the identity and starts the account check and the zone set-up (both soon, side by
    // side). The account is checked again whenever the record store reports an account change.
    explicit CloudKitRemoteService(const RemoteEnvironment& environment, QObject* parent = nullptr);
    ~CloudKitRemoteService() override;

    // Fixed at creation.
    const QString& deviceID() const { return identity_.deviceID; }
    const QString& deviceName() const { return identity_.deviceName; }
    const QString& modelName() const { return identity_.modelName; }
    const QString& sfSymbol() const { return identity_.sfSymbol; }
    const DeviceIdentity& identity() const { return identity_; }
    // Whether a registry entry, with its model as written there (the empty text when it writes
    // none), is this device: its identifier, or another copy of it (this machine under an
    // earlier identifier, or a second machine with this one's name and model). The discovery
    // leaves such entries out; one without a model is never this device by name.
    bool isThisDeviceAsWritten(const QString& id, const QString& name,
                               const QString& writtenModel) const {
        return id == identity_.deviceID ||
               (name == identity_.deviceName && writtenModel == identity_.modelName);
    }
    // The same rule for a device as it was listed, its model after the "Unknown" default (a
    // removed-device entry): an "Unknown" that the registry entry under `id` does not write out
    // was given for want of a model, and is compared as the discovery compares it. So an entry
    // without a model is this device only by its identifier, on a machine whose model is
    // "Unknown" too.
    bool isThisDeviceAsListed(const QString& id, const QString& name,
                              const QString& listedModel) const;
    // The shared folder as the user knows it; follows the folder.
    QString containerIdentifier() const;

    const std::optional<QDateTime>& lastPublishedAt() const { return lastPublishedAt_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const Availability& availability() const { return availability_; }
    const TaskHandle& publishTask() const { return publishTask_; }
    bool zoneEnsured() const { return zoneEnsured_; }
    int consecutivePublishFailures() const { return consecutivePublishFailures_; }
    // False once a request to the sync folder found it not answering (a mount that stopped
    // answering), until a later one gets an answer.
    bool folderAnswers() const { return folderAnswers_; }

    // Asks for the account status and sets `availability` from the answer. `done` runs after.
    void checkAccountStatus(std::function<void()> done = {});
    // Sets `availability` from an account-status answer (an error code gives its sentence).
    void applyAccountStatus(platform::AccountStatus status, int error);
    // Makes sure the record zone exists (at once when it is known to). Problems only show in
    // `lastError`; `done` runs after.
    void ensureZone(std::function<void()> done = {});
    // Publishes one sample: zone, registry entry, then the stats record fetched (or made) and
    // saved. `done` gets whether the record was saved.
    void publish(const StatsPayload& payload, std::function<void(bool saved)> done = {});
    // Replaces the running loop with one that publishes soon, then every `interval` while
    // publishing succeeds, backing off after failures.
    void startPublishing(SnapshotProvider snapshot, std::chrono::milliseconds interval);
    // Cancels the running loop, if any, and sets `publishTask` to none.
    void cancelPublishTask();
    // The wait after a publish: `interval` after a success; after the n-th failure in a row
    // min(300 s, interval × 2^min(n, 8)) times `jitter`.
    static std::chrono::milliseconds publishDelay(std::chrono::milliseconds interval, int failures,
                                                  double jitter);

    // Writes this device's registry entry, last seen now, and asks the store to synchronise.
    void registerInKVS();
    // Deletes this device's stats record, then removes its registry entry whatever the delete
    // answered. `done` runs after.
    void unregister(std::function<void()> done = {});
    // Takes this device's registry entry out now, when the store holds one.
    void removeRegistryEntry();
    // Publishes under way write nothing more after their current wait, and report failure.
    void invalidatePublishes() { ++*publishGeneration_; }

    // The user's other devices from the registry, newest first, one per name and model;
    // clears `lastError`.
    QList<RemoteDevice> discoverDevices();
    // The figures in a device's stats record; none when it cannot be fetched.
    void fetchStats(const QString& deviceID,
                    std::function<void(std::optional<RemoteDeviceStats>)> done);

signals:
    void lastPublishedAtChanged();
    void lastErrorChanged();
    void availabilityChanged();
    void publishTaskChanged();
    void zoneEnsuredChanged();
    void consecutivePublishFailuresChanged();
    void folderAnswersChanged();

private:
    void setLastPublishedAt(std::optional<QDateTime> at);
    void setLastError(std::optional<QString> error);
    void setAvailability(const Availability& availability);
    void setPublishTask(TaskHandle task);
    void setZoneEnsured(bool ensured);
    void setConsecutivePublishFailures(int failures);
    // Notes whether the store's answer `error` came from the folder or from its deadline.
    void noteFolderAnswer(int error);

    void saved(int error, quint64 generation, std::function<void(bool)> done);
    void publishFailed(const QString& message, std::function<void(bool)> done);
    void runPass(std::weak_ptr<LoopTask> task, SnapshotProvider snapshot,
                 std::chrono::milliseconds interval);
    double nowSeconds() const;

    platform::RecordStore& records_;
    platform::KeyValueStore& shared_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    platform::RandomSource& jitter_;
    DeviceIdentity identity_;

    std::optional<QDateTime> lastPublishedAt_;
    std::optional<QString> lastError_;
    Availability availability_;
    TaskHandle publishTask_;
    bool zoneEnsured_ = false;
    int consecutivePublishFailures_ = 0;
    bool folderAnswers_ = true;
    // Counts the account changes (another folder among them): a zone made sure of before one
    // is made sure of again in the folder in use.
    quint64 zoneGeneration_ = 0;
    // Shared with the record changes, which a store may run on a thread of its own.
    std::shared_ptr<std::atomic<quint64>> publishGeneration_ =
        std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace velnor::remote

Q_DECLARE_METATYPE(velnor::remote::Availability)
Q_DECLARE_METATYPE(velnor::remote::TaskHandle)
