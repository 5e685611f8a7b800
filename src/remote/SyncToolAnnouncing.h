#pragma once

namespace velnor::platform {
class SyncthingLink;
}

namespace velnor::remote {

class CloudKitRemoteService;

// Syncthing is told of this device's writes while it publishes: the link announces while the
// publish loop runs (and, by its own closing time, the writes that end it).
void announceWhilePublishing(const CloudKitRemoteService& cloud, platform::SyncthingLink& link);

}  // namespace velnor::remote
