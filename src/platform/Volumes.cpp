/*
 * Runs a blocking file-system call on a helper thread while the caller waits with a deadline for
 * each path. statAll() loads a Lane with the paths not being skipped, the helper moves a cursor
 * through them, and the results are copied back by position. When a call overruns, the caller
 * abandons that lane, notes the path as skipped and gives the remaining paths to a new lane.
 * mutex_ serialises the public calls; a lane's own mutex guards what the two threads share and is
 * taken after mutex_.
 */
#include "platform/Volumes.h"

#include <condition_variable>

namespace velnor::platform {

// One helper thread and the batch it works through, shared with the thread itself so that an
// abandoned helper can finish its stuck call safely after everyone else has let go.
struct DeadlineStatFs::Lane {
    std::mutex m;
    std::condition_variable wake;  // wakes the helper
    std::condition_variable done;  // wakes the caller
    // Set before the thread starts and called without the lock, so it must not be replaced while a
    // helper runs.
    StatFsFunction statFs;
    std::vector<std::string> paths;
    std::vector<std::optional<FsUsage>> results;
    size_t cursor = 0;  // the path being read (or about to be)
    bool working = false;
    std::chrono::steady_clock::time_point callStarted;
    bool abandoned = false;
    bool quit = false;
    // Set under the lock as the helper leaves; isSkipped() reads it to learn whether a stuck call
    // has returned.
    bool finished = false;

    static void run(const std::shared_ptr<Lane>& lane);
};

void DeadlineStatFs::Lane::run(const std::shared_ptr<Lane>& lane) {
    Lane& l = *lane;
    std::unique_lock lock(l.m);
    while (!l.quit && !l.abandoned) {
        l.wake.wait(lock, [&] { return l.quit || l.abandoned || l.working; });
        while (l.working && !l.abandoned && !l.quit) {
            const size_t i = l.cursor;
            const std::string path = l.paths[i];
            // Restarts the caller's deadline for this path.
            l.callStarted = std::chrono::steady_clock::now();
            lock.unlock();
            std::optional<FsUsage> result = l.statFs(path);
            lock.lock();
            // The caller has already moved on, so the late result is dropped and the thread ends.
            if (l.abandoned)
                break;
            l.results[i] = result;
            // Moves on only after the result is stored: everything below the cursor is complete,
            // which a timed-out caller relies on.
            if (++l.cursor >= l.paths.size())
                l.working = false;
            l.done.notify_all();
        }
    }
    l.finished = true;
    l.done.notify_all();
}

DeadlineStatFs::DeadlineStatFs(StatFsFunction statFs, const Clock& clock, Timing timing)
    : statFs_(std::move(statFs)), clock_(clock), timing_(timing) {}

// Waits for a call still in progress on the current lane; abandoned helpers are already detached
// and are not waited for.
DeadlineStatFs::~DeadlineStatFs() {
    if (!lane_)
        return;
    {
        std::lock_guard lock(lane_->m);
        lane_->quit = true;
    }
    lane_->wake.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::shared_ptr<DeadlineStatFs::Lane> DeadlineStatFs::startLane() {
    if (!lane_) {
        lane_ = std::make_shared<Lane>();
        lane_->statFs = statFs_;
        // The captured pointer keeps the lane, with its own copy of the function, alive after the
        // thread is detached.
        thread_ = std::thread([lane = lane_] { Lane::run(lane); });
    }
    return lane_;
}

bool DeadlineStatFs::isSkipped(const std::string& path, std::chrono::nanoseconds now) {
    auto it = skipped_.find(path);
    if (it == skipped_.end())
        return false;
    bool stillStuck = false;
    {
        std::lock_guard lock(it->second.lane->m);
        stillStuck = !it->second.lane->finished;
    }
    // Both conditions must clear. With a 60 s skip, a call that returns after 5 s still leaves its
    // path skipped until 60 s, and one stuck for 90 s keeps it skipped until it returns.
    if (now < it->second.until || stillStuck)
        return true;
    skipped_.erase(it);
    return false;
}

std::vector<std::optional<FsUsage>> DeadlineStatFs::statAll(const std::vector<std::string>& paths) {
    std::lock_guard guard(mutex_);
    std::vector<std::optional<FsUsage>> results(paths.size());
    if (!statFs_)
        return results;

    const auto now = clock_.monotonic();
    std::vector<size_t> pending;
    pending.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        if (!isSkipped(paths[i], now))
            pending.push_back(i);

    while (!pending.empty()) {
        std::shared_ptr<Lane> lane = startLane();
        std::unique_lock lock(lane->m);
        lane->paths.clear();
        for (size_t i : pending)
            lane->paths.push_back(paths[i]);
        lane->results.assign(pending.size(), std::nullopt);
        lane->cursor = 0;
        lane->working = true;
        // Stamped here as well as in the helper, or a time left from an earlier batch could count
        // as an overrun before the helper wakes.
        lane->callStarted = std::chrono::steady_clock::now();
        lane->wake.notify_all();

        // Wait for the batch; the deadline restarts with every path the helper picks up.
        bool timedOut = false;
        while (lane->working) {
            const auto deadlineAt = lane->callStarted + timing_.deadline;
            if (std::chrono::steady_clock::now() >= deadlineAt) {
                timedOut = true;
                break;
            }
            lane->done.wait_until(lock, deadlineAt);
        }

        // With pending {0, 2, 3} and the cursor stuck at 1, result 0 is kept, path 2 becomes
        // skipped and path 3 goes to the next lane.
        const size_t completed = timedOut ? lane->cursor : pending.size();
        for (size_t k = 0; k < completed; ++k)
            results[pending[k]] = lane->results[k];
        if (!timedOut)
            break;

        // The helper is stuck on pending[completed]: leave it behind and go on without it.
        lane->abandoned = true;
        lane->wake.notify_all();
        lock.unlock();
        thread_.detach();
        lane_.reset();
        // The skip runs from the start of statAll(), not from the moment of the time-out.
        skipped_[paths[pending[completed]]] = Skip{now + timing_.skipFor, lane};
        pending.erase(pending.begin(),
                      pending.begin() + static_cast<std::ptrdiff_t>(completed + 1));
    }
    return results;
}

std::vector<std::string> DeadlineStatFs::skippedPaths() {
    std::lock_guard guard(mutex_);
    std::vector<std::string> paths;
    const auto now = clock_.monotonic();
    for (auto it = skipped_.begin(); it != skipped_.end();) {
        const std::string path = it->first;
        ++it;  // isSkipped may erase the entry
        if (isSkipped(path, now))
            paths.push_back(path);
    }
    return paths;
}

}  // namespace velnor::platform
