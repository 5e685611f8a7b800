#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

#include "platform/ProcessSource.h"
#include "platform/ProcessorCount.h"

namespace velnor::platform {

// The fields of /proc/[pid]/stat that the process table uses.
struct ProcStat {
    std::string_view name;  // between the first "(" and the last ")"
    bool complete = false;  // every field below was read
    uint64_t flags = 0;
    uint64_t utimeTicks = 0;
    uint64_t stimeTicks = 0;
    int64_t threads = 0;
    uint64_t startTime = 0;
    uint64_t rssPages = 0;
    // Where the program's code lies (fields 26 and 27); 0 when the line ends before them.
    uint64_t codeStart = 0;
    uint64_t codeEnd = 0;

    bool isKernelThread() const;
};
// nullopt when the line holds no "(name)"; fields after a truncated or garbled tail are left
// unread (complete stays false).
std::optional<ProcStat> parseProcStat(std::string_view text);

// The fields of /proc/[pid]/status that the process table uses, read in one walk.
struct ProcStatus {
    std::optional<uint32_t> effectiveUid;
    std::optional<uint64_t> vmRssKiB, rssAnonKiB, rssShmemKiB, vmSwapKiB;
    bool kernelThread = false;
};
ProcStatus parseProcStatus(std::string_view text);

// Reads <root>/proc. Every file is opened relative to one handle on the proc folder and read into
// one reused buffer; nothing here reads smaps or maps, which take the process's memory lock.
class LinuxProcessSource final : public ProcessSource {
public:
    // `currentUser` overrides getuid() (for fixture trees captured under another user);
    // `affinity` replaces this process's affinity mask in the processor count.
    explicit LinuxProcessSource(const QString& root = QStringLiteral("/"),
                                std::optional<uint32_t> currentUser = std::nullopt,
                                ProcessorCount::AffinityReader affinity = currentAffinity);
    ~LinuxProcessSource() override;
    LinuxProcessSource(const LinuxProcessSource&) = delete;
    LinuxProcessSource& operator=(const LinuxProcessSource&) = delete;

    std::vector<ProcessEntry> listProcesses() override;
    std::optional<QString> executablePath(int32_t pid) override;
    std::optional<QString> sandboxAppID(int32_t pid) override;
    std::optional<ProcessDiskUsage> diskUsage(const ProcessEntry& entry) override;
    int64_t countOpenSockets(const ProcessEntry& entry) override;
    uint32_t currentUser() const override { return uid_; }
    // The count read with the latest listing.
    double processorCount() const override { return processors_; }

private:
    // Reads "<pid>/<file>" below the proc folder into buffer_; the view lasts until the next read.
    std::optional<std::string_view> readPidFile(int32_t pid, std::string_view file);
    bool mayInspect(const ProcessEntry& entry) const;
    const char* pidPath(int32_t pid, std::string_view file);

    int procFd_ = -1;
    DIR* procDir_ = nullptr;
    std::string buffer_;
    char path_[64] = {};
    uint32_t uid_ = 0;
    ProcessorCount processorCount_;
    double processors_ = 1;
    uint64_t pageSize_ = 4096;
    uint64_t ticksPerSecond_ = 100;
    size_t lastCount_ = 0;
};

}  // namespace velnor::platform
