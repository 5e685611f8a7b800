#pragma once

// A stand-in for the thread priority: counts the threads that asked to be lowered, notes the
// last of them, and leaves them as they are.

#include <atomic>
#include <thread>

#include "platform/ThreadPriority.h"

namespace velnor::test {

class FakeThreadPriority final : public platform::ThreadPriority {
public:
    void lowerCallingThread() override {
        lastThread = std::this_thread::get_id();
        ++lowered;
    }
    std::atomic<int> lowered{0};
    std::atomic<std::thread::id> lastThread{};
};

}  // namespace velnor::test
