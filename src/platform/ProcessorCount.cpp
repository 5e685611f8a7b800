/*
 * Counts the processors this process can run on by intersecting the system's online list with its
 * affinity mask. read() gathers the two sources, either of which may be absent, and combine()
 * turns them into one number. The helpers return nullopt rather than an empty list, so an unknown
 * source is not mistaken for zero processors.
 */
#include "platform/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/RootFs.h"
#include "platform/TextParse.h"

namespace velnor::platform {

// One rejected part discards the whole text, since a partial list would give too low a count.
std::optional<std::vector<uint32_t>> cpuListIds(std::string_view text) {
    bool rejected = false;
    const std::vector<int> cpus = parseCpuList(text, &rejected);
    if (rejected || cpus.empty())
        return std::nullopt;
    return std::vector<uint32_t>(cpus.begin(), cpus.end());
}

std::optional<std::vector<uint32_t>> currentAffinity() {
    // The mask grows with the machine: start at the static size and double while the kernel's is
    // larger (EINVAL).
    for (size_t processors = CPU_SETSIZE; processors <= 8 * CPU_SETSIZE; processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (!set)
            return std::nullopt;
        const size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        // Pid 0 asks for the calling thread's own mask.
        if (::sched_getaffinity(0, size, set) == 0) {
            std::vector<uint32_t> ids;
            for (size_t i = 0; i < processors; ++i)
                if (CPU_ISSET_S(i, size, set))
                    ids.push_back(static_cast<uint32_t>(i));
            CPU_FREE(set);
            if (ids.empty())
                return std::nullopt;
            return ids;
        }
        CPU_FREE(set);
        if (errno != EINVAL)
            return std::nullopt;
    }
    return std::nullopt;
}

ProcessorCount::ProcessorCount(const QString& root, AffinityReader affinity)
    : fs_(std::make_unique<RootFs>(root)), affinity_(std::move(affinity)) {}

ProcessorCount::~ProcessorCount() = default;

// Both lists must be in ascending order for the intersection. With 0 to 7 online and an affinity
// of 2, 3 and 9, the result is 2. The final clamp turns a fallback of -1, which sysconf returns on
// failure, into 1.
int ProcessorCount::combine(const std::optional<std::vector<uint32_t>>& online,
                            const std::optional<std::vector<uint32_t>>& affinity, long fallback) {
    long count = 0;
    if (online && affinity) {
        std::vector<uint32_t> both;
        std::set_intersection(online->begin(), online->end(), affinity->begin(), affinity->end(),
                              std::back_inserter(both));
        // A mask naming no online processor cannot be what the process runs on: trust the list.
        count = both.empty() ? static_cast<long>(online->size()) : static_cast<long>(both.size());
    } else if (online) {
        count = static_cast<long>(online->size());
    } else if (affinity) {
        count = static_cast<long>(affinity->size());
    } else {
        count = fallback;
    }
    return static_cast<int>(std::clamp<long>(count, 1, static_cast<long>(kMaxCpus)));
}

int ProcessorCount::read() {
    std::optional<std::vector<uint32_t>> online;
    if (auto text = fs_->read("sys/devices/system/cpu/online", 4096))
        online = cpuListIds(*text);
    std::optional<std::vector<uint32_t>> mask;
    if (affinity_) {
        mask = affinity_();
        // The reader may give ids in any order or twice; a duplicate would inflate the count when
        // the mask is the only source.
        if (mask) {
            std::sort(mask->begin(), mask->end());
            mask->erase(std::unique(mask->begin(), mask->end()), mask->end());
        }
    }
    // sysconf is asked only when both sources are absent; otherwise combine() ignores the 1 passed
    // here.
    return combine(online, mask, online || mask ? 1 : ::sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace velnor::platform
