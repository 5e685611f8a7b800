#pragma once

// How a thread of background work steps aside for the rest of the machine.

#include <memory>

namespace velnor::platform {

class ThreadPriority {
public:
    virtual ~ThreadPriority() = default;
    // Lowers the calling thread to "utility" priority: a smaller processor share and the lowest
    // best-effort disk class. A refusal leaves the thread as it was.
    virtual void lowerCallingThread() = 0;
};

// This machine's: nice 10 and the lowest best-effort I/O priority of the calling thread.
std::unique_ptr<ThreadPriority> makeThreadPriority();

}  // namespace velnor::platform
