#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/Stats.h"
#include "platform/Clock.h"
#include "platform/ProcessSource.h"

namespace velnor::engine {

// The process table: one record per running process with its share of the whole machine's
// processor time since the previous call, busiest first, and the processor count that share was
// divided by.
//
// Reading per-process figures is costly, so they are rationed by a call counter: the executable
// path once per process (again when it runs another program), storage counters and footprint on
// even calls, socket counts on every fourth call; processor time, memory and threads on every call.
class ProcessMonitor {
public:
    // `clock` times the intervals; `source`, when given, replaces the reader of <root>/proc.
    ProcessMonitor(const QString& root, platform::Clock& clock,
                   std::unique_ptr<platform::ProcessSource> source = nullptr);
    ~ProcessMonitor();
    ProcessMonitor(const ProcessMonitor&) = delete;
    ProcessMonitor& operator=(const ProcessMonitor&) = delete;

    // Blocking; never fails. An unreadable process list gives an empty table and changes nothing
    // but the call counter. The table carries the processor count the shares were divided by.
    ProcessTable sample();

private:
    // The last usage reading of a process: footprint and cumulative storage traffic.
    struct Usage {
        std::optional<uint64_t> footprintBytes;
        uint64_t bytesRead = 0;
        uint64_t bytesWritten = 0;
    };
    // What is kept of one process between calls.
    struct PidCache {
        uint64_t startTime = 0;
        uint64_t seenAt = 0;  // the call that last listed the process
        // The name and code range the path was read with: a process that runs another program
        // (exec) keeps its pid and start time but changes one of them, and its path is read again.
        QString pathReadWithName;
        uint64_t pathReadWithCodeStart = 0;
        uint64_t pathReadWithCodeEnd = 0;
        std::optional<QString> path;
        std::optional<QString> sandboxAppID;
        int64_t socketsLastValue = 0;
        std::optional<Usage> usageLastValue;
        std::optional<uint64_t> previousCpuNanos;
        // Storage rates: the usage reading they are measured from, and the last rates computed.
        std::optional<double> usageReadAt;
        double readPerSec = 0;
        double writtenPerSec = 0;
    };

    // Reads the executable's path and notes what it was read with.
    void readPath(PidCache& cache, const platform::ProcessEntry& entry);

    std::mutex mutex_;
    std::unique_ptr<platform::ProcessSource> source_;
    platform::Clock& clock_;
    std::unordered_map<int32_t, PidCache> pidCache_;
    std::optional<double> previousSampleAt_;
    uint64_t sampleCounter_ = 0;
};

}  // namespace velnor::engine
