#pragma once

// File-system usage figures and a statvfs runner that never lets a dead mount stall the caller.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace velnor::platform {

// What statvfs(3) says about one mounted file system. The three block counts are in units of
// `fragmentSize` (f_frsize), not of the preferred I/O size f_bsize.
struct FsUsage {
    uint64_t blocks = 0;           // f_blocks
    uint64_t freeBlocks = 0;       // f_bfree, including the blocks reserved for root
    uint64_t availableBlocks = 0;  // f_bavail, what an unprivileged user may still fill
    uint64_t fragmentSize = 0;     // f_frsize
    bool readOnly = false;         // ST_RDONLY
    bool operator==(const FsUsage&) const = default;
};

// Reads the usage of the file system mounted at a path; nullopt when the call fails. May block
// for a long time (a dead network mount), so callers go through DeadlineStatFs.
using StatFsFunction = std::function<std::optional<FsUsage>(const std::string& path)>;

// statvfs(3) of an absolute path.
std::optional<FsUsage> statFileSystem(const std::string& path);

// Runs a StatFsFunction on a helper thread with a deadline per path. A call that runs past the
// deadline is given up (its result is dropped whenever it returns) and its path is skipped for
// `skipFor` measured on the clock's continuous time; a path whose earlier call is still stuck
// stays skipped, so one dead mount never holds more than one thread. A stuck helper thread is
// left behind and a fresh one takes the remaining paths. Thread-safe.
class DeadlineStatFs {
public:
    struct Timing {
        std::chrono::milliseconds deadline{500};
        std::chrono::milliseconds skipFor{60'000};
    };

    DeadlineStatFs(StatFsFunction statFs, const Clock& clock, Timing timing);
    DeadlineStatFs(StatFsFunction statFs, const Clock& clock)
        : DeadlineStatFs(std::move(statFs), clock, Timing{}) {}
    ~DeadlineStatFs();
    DeadlineStatFs(const DeadlineStatFs&) = delete;
    DeadlineStatFs& operator=(const DeadlineStatFs&) = delete;

    // One result per path, in order: nullopt when the call failed, timed out, or the path is
    // being skipped after an earlier time-out.
    std::vector<std::optional<FsUsage>> statAll(const std::vector<std::string>& paths);

    // Paths skipped at the moment because of a time-out.
    std::vector<std::string> skippedPaths();

private:
    struct Lane;
    struct Skip {
        std::chrono::nanoseconds until{};
        std::shared_ptr<Lane> lane;  // the helper still stuck in the call, or done
    };

    std::shared_ptr<Lane> startLane();
    bool isSkipped(const std::string& path, std::chrono::nanoseconds now);

    std::mutex mutex_;
    StatFsFunction statFs_;
    const Clock& clock_;
    Timing timing_;
    std::shared_ptr<Lane> lane_;
    std::thread thread_;
    std::map<std::string, Skip> skipped_;
};

}  // namespace velnor::platform
