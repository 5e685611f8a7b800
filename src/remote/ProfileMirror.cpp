#include <utility>

#include "platform/KeyValueStore.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"

// The display name and e-mail mirror of the monitor service.
namespace velnor::remote {

namespace {

bool isBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

}  // namespace

void RemoteMonitorService::mirrorProfile() {
    // Whether the shared name and e-mail are missing is known only once the store has read what
    // the other devices and this one's earlier sessions wrote: a gap until then is no gap. The
    // local name needs no folder: the full name shows meanwhile.
    if (!shared_.isLoaded()) {
        profileWaiting_ = true;
        showFullNameMeanwhile();
        return;
    }
    pullProfileFromKVS();
    pushProfileToKVS();
    ensureDisplayName();
}

void RemoteMonitorService::showFullNameMeanwhile() {
    if (fullNameMeanwhile_ || (displayName_ && !displayName_->trimmed().isEmpty()))
        return;
    const QString fullName = fullUserName_().trimmed();
    if (fullName.isEmpty())
        return;
    nameUnderFullName_ = displayName_;
    fullNameMeanwhile_ = true;
    setDisplayName(fullName);
}

const std::optional<QString>& RemoteMonitorService::localName() const {
    return fullNameMeanwhile_ ? nameUnderFullName_ : displayName_;
}

void RemoteMonitorService::pullProfileFromKVS() {
    if (isBlank(localName())) {
        if (const auto shared = shared_.string(kSharedDisplayNameKey); !isBlank(shared)) {
            fullNameMeanwhile_ = false;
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

// A gap in the shared profile is filled, not written over: a name or e-mail that somebody wrote,
// or that another computer filled in first, stays wherever the two meet (a computer whose copy of
// the folder has not been synced yet sees a gap that is none). A value of another kind or an empty
// text in the store is a gap too; it goes first.
void RemoteMonitorService::fillSharedGap(const QString& key, const QString& value) {
    if (shared_.contains(key))
        shared_.remove(key);
    shared_.fillValue(key, QJsonValue(value));
}

void RemoteMonitorService::pushProfileToKVS() {
    if (!isBlank(localName()) && isBlank(shared_.string(kSharedDisplayNameKey)))
        fillSharedGap(kSharedDisplayNameKey, *localName());
    if (!isBlank(email_) && isBlank(shared_.string(kSharedEmailKey)))
        fillSharedGap(kSharedEmailKey, *email_);
    shared_.synchronize();
}

void RemoteMonitorService::ensureDisplayName() {
    const std::optional<QString>& local = localName();
    if (local && !local->trimmed().isEmpty())
        return;
    const QString fullName = fullUserName_().trimmed();
    if (fullName.isEmpty()) {
        // The full name shown meanwhile has gone: the local name shows again.
        if (std::exchange(fullNameMeanwhile_, false))
            setDisplayName(nameUnderFullName_);
        return;
    }
    fullNameMeanwhile_ = false;
    setDisplayName(fullName);
    defaults_.setValue(kDisplayNameKey, fullName);
    if (isBlank(shared_.string(kSharedDisplayNameKey))) {
        fillSharedGap(kSharedDisplayNameKey, fullName);
        shared_.synchronize();
    }
}

}  // namespace velnor::remote
