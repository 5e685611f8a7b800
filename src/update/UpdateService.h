#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/Clock.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::update {

// The updater: what is on offer and the automatic check loop. Creating it starts no work.
class UpdateService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY availableChanged)

public:
    static inline const QString kAutoCheckKey = QStringLiteral("velnor.update.autoCheckEnabled");
    static inline const QString kLastCheckedKey = QStringLiteral("velnor.update.lastCheckedAt");
    static inline const QString kDismissedKey =
        QStringLiteral("velnor.update.dismissedBannerVersion");
    static constexpr std::chrono::seconds kFirstCheckDelay{2};
    static constexpr std::chrono::seconds kCheckInterval{21'600};

    enum class Phase { idle };

    // An update on offer.
    struct Available {
        QString version;
        bool operator==(const Available&) const = default;
    };

    UpdateService(platform::UserDefaults& defaults,
                  platform::Scheduler& scheduler = platform::systemScheduler(),
                  QObject* parent = nullptr);
    ~UpdateService() override;

    bool autoCheckEnabled() const { return autoCheckEnabled_; }
    const std::optional<QDateTime>& lastCheckedAt() const { return lastCheckedAt_; }
    const QString& dismissedBannerVersion() const { return dismissedBannerVersion_; }
    Phase phase() const { return phase_; }

    const std::optional<Available>& available() const { return available_; }
    bool hasUpdate() const { return available_.has_value(); }
    void setAvailable(const std::optional<Available>& available);

    // Cancels a running check loop; when automatic checks are on, starts a new one: a check
    // after 2 s, then one every six hours.
    void startAutoCheck();
    bool isAutoChecking() const { return checkHandle_ != 0; }
    // Checks made by the loop so far.
    int automaticChecks() const { return automaticChecks_; }

signals:
    void availableChanged();

private:
    void scheduleCheck(std::chrono::milliseconds delay);
    void checkWithoutRequest();

    platform::UserDefaults& defaults_;
    platform::Scheduler& scheduler_;
    bool autoCheckEnabled_ = true;
    std::optional<QDateTime> lastCheckedAt_;
    QString dismissedBannerVersion_;
    Phase phase_ = Phase::idle;
    std::optional<Available> available_;
    platform::Scheduler::Handle checkHandle_ = 0;
    int automaticChecks_ = 0;
};

}  // namespace velnor::update
