#include "remote/CloudKitRemoteService.h"

namespace velnor::remote {

void CloudKitRemoteService::startPublishing(SnapshotProvider provider,
                                            std::chrono::milliseconds interval) {
    provider_ = std::move(provider);
    interval_ = interval;
}

void CloudKitRemoteService::stopPublishing() {
    provider_ = {};
    interval_ = std::chrono::milliseconds(0);
}

}  // namespace velnor::remote
