#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velnor::platform {

// Figures of one process that are cheap enough to read on every pass.
struct ProcessTaskInfo {
    uint64_t residentBytes = 0;
    uint64_t cpuNanos = 0;  // user + system time since the process started
    int64_t threadCount = 0;
    // Private memory: anonymous + shared-memory pages + swapped out. Absent when unknown.
    std::optional<uint64_t> footprintBytes;
};

// One row of the process list. Kernel threads are never listed.
struct ProcessEntry {
    int32_t pid = 0;
    uint32_t uid = 0;  // the effective user
    QString name;      // the command name; empty when the kernel gives none
    // When the process started (clock ticks after boot). A pid that comes back with another start
    // time names a new process.
    uint64_t startTime = 0;
    // Where the program's code lies in memory. A new program run by the same process (exec keeps
    // the pid and the start time) moves it; the kernel shows 0 or 1 for a process we may not
    // inspect, whose executable cannot be read either.
    uint64_t codeStart = 0;
    uint64_t codeEnd = 0;
    // Absent when the figures cannot be read; the process is still listed.
    std::optional<ProcessTaskInfo> task;
};

// Cumulative storage traffic of one process.
struct ProcessDiskUsage {
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
};

// The kernel's view of the running processes. Calls block; one caller at a time.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;

    // Every process with a positive pid, in the kernel's order; empty when the list is unreadable.
    // A process that exits while the list is read is left out.
    virtual std::vector<ProcessEntry> listProcesses() = 0;
    // The executable's path; absent when it cannot be read.
    virtual std::optional<QString> executablePath(int32_t pid) = 0;
    // The flatpak or snap application the process runs in (see sandboxAppIDFromCgroup);
    // absent outside a sandbox or when its control group cannot be read.
    virtual std::optional<QString> sandboxAppID(int32_t pid) = 0;
    // Storage traffic. Zeros where the process may not be inspected (another user's);
    // absent when the reading failed (for example because the process has just exited).
    virtual std::optional<ProcessDiskUsage> diskUsage(const ProcessEntry& entry) = 0;
    // Open socket descriptors; 0 when they cannot be listed.
    virtual int64_t countOpenSockets(const ProcessEntry& entry) = 0;
    // The user running this program.
    virtual uint32_t currentUser() const = 0;
    // The processors the listed processes' time is shared over (see ProcessorCount), as read
    // with the latest listProcesses(); at least 1.
    virtual double processorCount() const = 0;
};

// The sandbox application id in the text of /proc/PID/cgroup: the last unit of the path that
// ends in ".scope", "app-flatpak-ID-N.scope" giving ID and "snap.SNAP.APP.N.scope" giving
// "SNAP_APP" (the snap's desktop-entry id). Reads the "0::" line (cgroup v2), else the
// "name=systemd" line (v1); absent for any other text.
std::optional<QString> sandboxAppIDFromCgroup(std::string_view text);

// The source reading <root>/proc.
std::unique_ptr<ProcessSource> makeProcessSource(const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
