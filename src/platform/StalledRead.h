#pragma once

#include <chrono>

namespace velnor::platform {

// How long a read of the machine or of a folder is waited for before it counts as stalled (a
// sampler stuck in a kernel file, a network share that stopped answering). The call keeps
// running on its own thread; what waited for it carries on without it.
inline constexpr std::chrono::milliseconds kStalledReadPatience{2000};

}  // namespace velnor::platform
