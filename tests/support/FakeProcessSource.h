/*
 * Serves a process list held in memory in place of the machine's own. listProcesses() hands out
 * copies of the entries, while the reads by pid look the process up again through find(), so a
 * test can change or remove one in between. Those reads are counted before the lookup, so asking
 * for a process that has gone counts too.
 */
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/ProcessSource.h"

namespace velnor::test {

// A scriptable process list. Tests set `processes` (listed in that order) and change them
// between samples; the counters record which costly reads the sampler asked for.
class FakeProcessSource final : public platform::ProcessSource {
public:
    struct Process {
        platform::ProcessEntry entry;
        std::optional<QString> path;
        std::optional<QString> sandboxAppID;
        // Absent: the reading fails.
        std::optional<platform::ProcessDiskUsage> disk = platform::ProcessDiskUsage{};
        int64_t sockets = 0;
    };

    std::vector<Process> processes;
    // Changing this leaves the uid of processes from make() alone, since that comes from its own
    // argument.
    uint32_t user = 1000;
    double processors = 4;

    std::map<int32_t, int> pathReads, cgroupReads, diskReads, socketCounts;
    int listCalls = 0;

    // A process of `user` with the given processor time and resident size.
    static Process make(int32_t pid, QString name, double cpuSeconds, uint64_t resident = 0,
                        uint32_t uid = 1000, uint64_t startTime = 100) {
        Process p;
        p.entry.pid = pid;
        p.entry.uid = uid;
        p.entry.name = std::move(name);
        p.entry.startTime = startTime;
        platform::ProcessTaskInfo task;
        // The cast drops any fraction of a nanosecond: 1.5 seconds gives 1500000000. The time must
        // not be negative.
        task.cpuNanos = static_cast<uint64_t>(cpuSeconds * 1e9);
        task.residentBytes = resident;
        task.threadCount = 1;
        p.entry.task = task;
        // Uses the entry's name because `name` was moved from above.
        p.path = QStringLiteral("/usr/bin/") + p.entry.name;
        return p;
    }

    // The first match wins when pids repeat. The pointer must not be kept once `processes` grows
    // or is replaced.
    Process* find(int32_t pid) {
        for (auto& p : processes)
            if (p.entry.pid == pid)
                return &p;
        return nullptr;
    }

    std::vector<platform::ProcessEntry> listProcesses() override {
        ++listCalls;
        std::vector<platform::ProcessEntry> list;
        for (const auto& p : processes)
            list.push_back(p.entry);
        return list;
    }
    std::optional<QString> executablePath(int32_t pid) override {
        ++pathReads[pid];
        const Process* p = find(pid);
        return p ? p->path : std::nullopt;
    }
    std::optional<QString> sandboxAppID(int32_t pid) override {
        ++cgroupReads[pid];
        const Process* p = find(pid);
        return p ? p->sandboxAppID : std::nullopt;
    }
    std::optional<platform::ProcessDiskUsage> diskUsage(const platform::ProcessEntry& e) override {
        ++diskReads[e.pid];
        const Process* p = find(e.pid);
        return p ? p->disk : std::nullopt;
    }
    int64_t countOpenSockets(const platform::ProcessEntry& e) override {
        ++socketCounts[e.pid];
        const Process* p = find(e.pid);
        // An unknown pid gives 0, the same as a process without sockets.
        return p ? p->sockets : 0;
    }
    uint32_t currentUser() const override { return user; }
    double processorCount() const override { return processors; }
};

}  // namespace velnor::test
