// The process table pass on this machine, with 1,000 idle child processes on top of whatever runs.
// Times are CPU time of the whole process (user + system), which is what the pass costs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/ProcessMonitor.h"
#include "platform/linux/LinuxProcessSource.h"
#include "run_owned.h"

namespace velnor::bench {

void IdleChildren::start() {
    if (started_)
        return;
    started_ = true;
    const pid_t parent = ::getpid();
    for (int i = 0; i < count_; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Ends with this process even if it dies without stopping them.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(0);
            for (;;)
                ::pause();
        }
        if (pid > 0)
            pids_.push_back(pid);
    }
}

void IdleChildren::stop() {
    // Taken out first: whatever happens below, no pid is signalled or waited for twice.
    const std::vector<pid_t> pids = std::exchange(pids_, {});
    for (const pid_t pid : pids)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : pids)
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
}

}  // namespace velnor::bench

namespace {

using velnor::platform::LinuxProcessSource;
using velnor::platform::ProcessEntry;

void report(benchmark::State& state, size_t processes) {
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["per_process"] =
        benchmark::Counter(static_cast<double>(processes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: opening and reading stat and status of every process, nothing parsed.
void BM_RawStatAndStatusReads(benchmark::State& state) {
    LinuxProcessSource source;
    std::vector<int32_t> pids;
    for (const auto& e : source.listProcesses())
        pids.push_back(e.pid);
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char buffer[16384];
    char path[32];
    for (auto _ : state) {
        for (int32_t pid : pids) {
            for (const char* file : {"/stat", "/status"}) {
                auto [end, ec] = std::to_chars(path, path + 16, pid);
                std::strcpy(end, file);
                const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
                ::close(fd);
            }
        }
    }
    ::close(procFd);
    report(state, pids.size());
}

// One listing: every /proc entry, stat and status of each process, parsed into entries.
void BM_ProcessListPass(benchmark::State& state) {
    LinuxProcessSource source;
    size_t listed = 0;
    for (auto _ : state) {
        auto list = source.listProcesses();
        listed = list.size();
        benchmark::DoNotOptimize(list);
    }
    report(state, listed);
}

// The storage counters of every own process (read on every second call).
void BM_DiskUsagePass(benchmark::State& state) {
    LinuxProcessSource source;
    const auto list = source.listProcesses();
    for (auto _ : state)
        for (const ProcessEntry& e : list)
            benchmark::DoNotOptimize(source.diskUsage(e));
    report(state, list.size());
}

// The descriptor walk for socket counts (every fourth call), on its own line.
void BM_SocketCountPass(benchmark::State& state) {
    LinuxProcessSource source;
    const auto list = source.listProcesses();
    for (auto _ : state)
        for (const ProcessEntry& e : list)
            benchmark::DoNotOptimize(source.countOpenSockets(e));
    report(state, list.size());
}

// Whole sampler calls, odd (listing only) and even (with storage counters) apart. Every fourth
// call would add the socket walk above.
void BM_SampleCall(benchmark::State& state) {
    const bool even = state.range(0) == 1;
    velnor::engine::ProcessMonitor monitor(QStringLiteral("/"), velnor::platform::systemClock());
    monitor.sample();
    monitor.sample();
    monitor.sample();  // warm: the next call is the fourth
    monitor.sample();
    size_t listed = 0;
    for (auto _ : state) {
        // Four calls per round, so the timed one is always the first (odd) or second (even)
        // after a fourth.
        if (even) {
            state.PauseTiming();
            monitor.sample();
            state.ResumeTiming();
        }
        auto list = monitor.sample();
        listed = list.records.size();
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        for (int i = even ? 2 : 3; i > 0; --i)
            monitor.sample();
        state.ResumeTiming();
    }
    report(state, listed);
}

}  // namespace

// tools/bench-check.sh names these benchmarks in its pattern of the process benchmarks (they run
// apart, with the sentinel processes): a new one goes there too.
void velnor::bench::registerProcessBenchmarks(IdleChildren& children) {
    const auto add = [&children](const char* name, void (*run)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name,
                                            [&children, run](benchmark::State& state) {
                                                children.start();
                                                run(state);
                                            })
            ->Unit(benchmark::kMillisecond);
    };
    add("BM_RawStatAndStatusReads", BM_RawStatAndStatusReads);
    add("BM_ProcessListPass", BM_ProcessListPass);
    add("BM_DiskUsagePass", BM_DiskUsagePass);
    add("BM_SocketCountPass", BM_SocketCountPass);
    add("BM_SampleCall", BM_SampleCall)->Arg(0)->Arg(1)->ArgName("even");
}
