#include "engine/ProcessMonitor.h"

#include <algorithm>

#include "platform/TextParse.h"

namespace velnor::engine {

namespace {

// Every process on this machine runs as its one architecture; only x86 has a kind of its own.
constexpr ProcessKind kMachineKind =
#if defined(__x86_64__) || defined(__i386__)
    ProcessKind::intel;
#else
    ProcessKind::unknown;
#endif

}  // namespace

void ProcessMonitor::readPath(PidCache& cache, const platform::ProcessEntry& entry) {
    cache.path = source_->executablePath(entry.pid);
    cache.pathReadWithName = entry.name;
    cache.pathReadWithCodeStart = entry.codeStart;
    cache.pathReadWithCodeEnd = entry.codeEnd;
}

ProcessMonitor::ProcessMonitor(const QString& root, platform::Clock& clock,
                               std::unique_ptr<platform::ProcessSource> source)
    : source_(source ? std::move(source) : platform::makeProcessSource(root)), clock_(clock) {}

ProcessMonitor::~ProcessMonitor() = default;

ProcessTable ProcessMonitor::sample() {
    std::lock_guard lock(mutex_);
    const uint64_t counter = ++sampleCounter_;
    const double now = clock_.monotonicSeconds();
    const double elapsed = previousSampleAt_ ? now - *previousSampleAt_ : 1.0;
    const bool readUsage = counter % 2 == 0;
    const bool countSockets = counter % 4 == 0;

    const uint32_t currentUser = source_->currentUser();
    const std::vector<platform::ProcessEntry> list = source_->listProcesses();
    if (list.empty())
        return {};
    // The count that came with this listing; one figure for the whole pass.
    const double totalCores = std::max(1.0, source_->processorCount());

    ProcessTable table;
    table.processorCount = static_cast<int>(totalCores);
    table.coversInterval = previousSampleAt_ && now > *previousSampleAt_;
    std::vector<ProcessRecord>& result = table.records;
    result.reserve(list.size());
    for (const platform::ProcessEntry& entry : list) {
        auto [it, inserted] = pidCache_.try_emplace(entry.pid);
        PidCache& cache = it->second;
        if (inserted || cache.startTime != entry.startTime) {
            // A new process, or a new one under a pid that was in use before: start afresh.
            cache = PidCache{};
            cache.startTime = entry.startTime;
            cache.sandboxAppID = source_->sandboxAppID(entry.pid);
            readPath(cache, entry);
        } else if (cache.pathReadWithName != entry.name ||
                   cache.pathReadWithCodeStart != entry.codeStart ||
                   cache.pathReadWithCodeEnd != entry.codeEnd) {
            // The same process runs another program. Its figures go on (exec keeps them).
            readPath(cache, entry);
        }
        cache.seenAt = counter;

        const std::optional<platform::ProcessTaskInfo>& task = entry.task;
        const uint64_t cpuNanos = task ? task->cpuNanos : 0;
        const uint64_t resident = task ? task->residentBytes : 0;

        double cpuShare = 0;
        if (task && cache.previousCpuNanos && elapsed > 0) {
            const uint64_t used = platform::counterDelta(cpuNanos, *cache.previousCpuNanos);
            cpuShare = static_cast<double>(used) / 1e9 / elapsed / totalCores;
            // The kernel's time and our clock are read a moment apart, so a thread busy the whole
            // interval can come out a little over one processor. No thread runs on more than one
            // processor at once, nor a process on more than the whole machine.
            const double threads = static_cast<double>(std::max<int64_t>(task->threadCount, 1));
            cpuShare = std::min({cpuShare, threads / totalCores, 1.0});
        }
        // Unread figures leave no baseline, so the next reading is a first one rather than a
        // jump from 0.
        cache.previousCpuNanos = task ? std::optional<uint64_t>(cpuNanos) : std::nullopt;

        if (readUsage && task) {
            if (auto disk = source_->diskUsage(entry)) {
                const Usage fresh{task->footprintBytes, disk->bytesRead, disk->bytesWritten};
                // Rates span the time since the reading they are measured from; between
                // readings the last rates stand.
                if (cache.usageLastValue && cache.usageReadAt && now > *cache.usageReadAt) {
                    const double span = now - *cache.usageReadAt;
                    cache.readPerSec = static_cast<double>(platform::counterDelta(
                                           fresh.bytesRead, cache.usageLastValue->bytesRead)) /
                                       span;
                    cache.writtenPerSec =
                        static_cast<double>(platform::counterDelta(
                            fresh.bytesWritten, cache.usageLastValue->bytesWritten)) /
                        span;
                } else {
                    cache.readPerSec = 0;
                    cache.writtenPerSec = 0;
                }
                cache.usageLastValue = fresh;
                cache.usageReadAt = now;
            }
        }

        if (countSockets && task)
            cache.socketsLastValue = source_->countOpenSockets(entry);

        ProcessRecord record;
        record.pid = entry.pid;
        record.name = entry.name.isEmpty() ? QStringLiteral("pid %1").arg(entry.pid) : entry.name;
        record.executablePath = cache.path;
        record.sandboxAppID = cache.sandboxAppID;
        record.cpuPercent = cpuShare;
        record.cpuTimeSeconds = static_cast<double>(cpuNanos) / 1e9;
        record.memoryBytes = resident;
        const std::optional<Usage>& usage = cache.usageLastValue;
        record.physFootprintBytes =
            usage && usage->footprintBytes ? *usage->footprintBytes : resident;
        record.threadCount = task ? task->threadCount : 0;
        record.ownedByCurrentUser = entry.uid == currentUser;
        record.openSockets = cache.socketsLastValue;
        record.diskBytesReadPerSec = cache.readPerSec;
        record.diskBytesWrittenPerSec = cache.writtenPerSec;
        record.totalDiskBytesRead = usage ? usage->bytesRead : 0;
        record.totalDiskBytesWritten = usage ? usage->bytesWritten : 0;
        record.kind = kMachineKind;
        record.startTime = entry.startTime;
        record.ownerUid = entry.uid;
        result.push_back(std::move(record));
    }
    previousSampleAt_ = now;

    // Keep only the processes listed this time.
    std::erase_if(pidCache_, [counter](const auto& item) { return item.second.seenAt != counter; });

    std::stable_sort(
        result.begin(), result.end(),
        [](const ProcessRecord& a, const ProcessRecord& b) { return a.cpuPercent > b.cpuPercent; });
    return table;
}

}  // namespace velnor::engine
