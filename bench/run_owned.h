#pragma once

// What benchmarks make outside their own memory: made on first use and owned by the benchmark
// run in main, so it ends when the run ends and never among the exit handlers.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace velnor::bench {

// Idle child processes that the process benchmarks list beside whatever else runs. Each child is
// killed and reaped exactly once, and only pids that fork returned to this process are signalled.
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

// The large folder tree that the home walk benchmarks walk, made on first use and removed with
// its owner.
struct WalkTree;
class WalkTreeOwner {
public:
    WalkTreeOwner();
    ~WalkTreeOwner();
    WalkTreeOwner(const WalkTreeOwner&) = delete;
    WalkTreeOwner& operator=(const WalkTreeOwner&) = delete;

    WalkTree& tree();

private:
    std::unique_ptr<WalkTree> tree_;
};

void registerProcessBenchmarks(IdleChildren& children);
void registerWalkBenchmarks(WalkTreeOwner& tree);

}  // namespace velnor::bench
