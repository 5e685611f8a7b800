#include "update/UpdateService.h"

#include "platform/UserDefaults.h"

namespace velnor::update {

UpdateService::UpdateService(platform::UserDefaults& defaults, platform::Scheduler& scheduler,
                             QObject* parent)
    : QObject(parent), defaults_(defaults), scheduler_(scheduler) {
    autoCheckEnabled_ = defaults_.boolValue(kAutoCheckKey, true);
    if (defaults_.contains(kLastCheckedKey)) {
        bool ok = false;
        const double seconds = defaults_.value(kLastCheckedKey).toDouble(&ok);
        if (ok)
            lastCheckedAt_ = platform::dateFromReferenceSeconds(seconds);
    }
    dismissedBannerVersion_ = defaults_.stringValue(kDismissedKey);
}

UpdateService::~UpdateService() {
    scheduler_.cancel(checkHandle_);
}

void UpdateService::setAvailable(const std::optional<Available>& available) {
    if (available_ == available)
        return;
    available_ = available;
    emit availableChanged();
}

void UpdateService::startAutoCheck() {
    scheduler_.cancel(checkHandle_);
    checkHandle_ = 0;
    autoCheckEnabled_ = defaults_.boolValue(kAutoCheckKey, true);
    if (autoCheckEnabled_)
        scheduleCheck(kFirstCheckDelay);
}

void UpdateService::scheduleCheck(std::chrono::milliseconds delay) {
    checkHandle_ = scheduler_.after(delay, this, [this] {
        checkHandle_ = 0;
        checkWithoutRequest();
        scheduleCheck(kCheckInterval);
    });
}

void UpdateService::checkWithoutRequest() {
    // The check against the update server joins with the updater; the loop already keeps its
    // schedule.
    ++automaticChecks_;
}

}  // namespace velnor::update
