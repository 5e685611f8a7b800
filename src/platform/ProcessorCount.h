#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velnor::platform {

class RootFs;

// The processor numbers of a kernel CPU list ("0-3,6,8-11"), ascending and without repeats;
// absent when the text is empty or any part of it is malformed or out of range.
std::optional<std::vector<uint32_t>> cpuListIds(std::string_view text);

// The processors this process may run on (its affinity mask); absent when it cannot be read.
std::optional<std::vector<uint32_t>> currentAffinity();

// The number of processors this process's work is shared over: the online processors it may run
// on. It is what process shares are divided by, so every reader of those shares uses this count.
// Built from the online list and the affinity mask; when one is unknown the other stands alone,
// when both are unknown sysconf's online count stands; never below 1.
class ProcessorCount {
public:
    using AffinityReader = std::function<std::optional<std::vector<uint32_t>>()>;

    // Reads <root>/sys/devices/system/cpu/online and the mask from `affinity`.
    explicit ProcessorCount(const QString& root = QStringLiteral("/"),
                            AffinityReader affinity = currentAffinity);
    ~ProcessorCount();
    ProcessorCount(const ProcessorCount&) = delete;
    ProcessorCount& operator=(const ProcessorCount&) = delete;

    // Reads both sources now. Blocking but cheap (one small sysfs file and one system call).
    int read();

    // The count from the two sources as read; `fallback` stands when neither is known.
    static int combine(const std::optional<std::vector<uint32_t>>& online,
                       const std::optional<std::vector<uint32_t>>& affinity, long fallback);

private:
    std::unique_ptr<RootFs> fs_;
    AffinityReader affinity_;
};

}  // namespace velnor::platform
