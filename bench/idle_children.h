#pragma once

// Idle child processes that the process benchmarks list beside whatever else runs. The owner
// (the benchmark run in main) ends them: each child is killed and reaped exactly once, and only
// pids that fork returned to this process are ever signalled.

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace velnor::bench {

class IdleChildren {
public:
    explicit IdleChildren(int count) : count_(count) {}
    ~IdleChildren() { stop(); }
    IdleChildren(const IdleChildren&) = delete;
    IdleChildren& operator=(const IdleChildren&) = delete;

    // Forks the children the first time; later calls find them running. A fork that fails
    // (a process limit) leaves fewer children.
    void start();
    // Kills and reaps every child; a second call finds none.
    void stop();
    size_t count() const { return pids_.size(); }

private:
    int count_;
    bool started_ = false;
    std::vector<pid_t> pids_;
};

// The process benchmarks, run with `children` started.
void registerProcessBenchmarks(IdleChildren& children);

}  // namespace velnor::bench
