/*
 * Ties the link's active state to whether a publish task exists.
 */
#include "remote/SyncToolAnnouncing.h"

#include "platform/SyncthingLink.h"
#include "remote/CloudKitRemoteService.h"

namespace velnor::remote {

void announceWhilePublishing(const CloudKitRemoteService& cloud, platform::SyncthingLink& link) {
    const auto follow = [&cloud, &link] { link.setActive(cloud.publishTask() != nullptr); };
    QObject::connect(&cloud, &CloudKitRemoteService::publishTaskChanged, &link, follow);
    // The signal reports changes only, so a task already running is picked up here.
    follow();
}

}  // namespace velnor::remote
