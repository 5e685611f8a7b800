#pragma once

#include <QString>
#include <mutex>
#include <vector>

#include "engine/Stats.h"
#include "platform/Clock.h"
#include "platform/MountedVolumes.h"
#include "platform/Volumes.h"

namespace velnor::engine {

// Lists the mounted file systems a user would call volumes: sizes, flags and a display name,
// the start-up volume first and the rest by name. Reads the mount table afresh on every call;
// the only thing kept between calls is which mounts timed out recently.
class DiskMonitor {
public:
    // `statFs` reads one mount's usage (default: statvfs below `root`); it runs on a helper
    // thread with a deadline, so a dead network mount never blocks sample().
    DiskMonitor(const QString& root, platform::StatFsFunction statFs, const platform::Clock& clock,
                platform::DeadlineStatFs::Timing timing = {});
    // Reads the given volumes; `statFs` defaults to theirs.
    DiskMonitor(std::unique_ptr<platform::MountedVolumes> volumes, platform::StatFsFunction statFs,
                const platform::Clock& clock, platform::DeadlineStatFs::Timing timing = {});
    ~DiskMonitor();

    // Blocking; never fails (an unreadable mount table gives no volumes).
    DiskStats sample();

    // Start-up volume ("/") first, then by name in the current locale's order; a stable sort,
    // so volumes of equal name keep the order they came in.
    static void sortVolumes(std::vector<DiskVolume>& volumes);

    // Mount points that are left out for now because reading them timed out.
    std::vector<QString> skippedMountPoints();

private:
    std::mutex mutex_;
    std::unique_ptr<platform::MountedVolumes> volumes_;
    platform::DeadlineStatFs statFs_;
};

}  // namespace velnor::engine
