#pragma once

// The mounted file systems and the facts behind each: the mount table, the block device under a
// mount (removable, label), the machine's name and each file system's usage. One interface so
// the disk sampler can run against a fake in tests; the Linux implementation reads
// <root>/proc/self/mountinfo, <root>/sys/dev/block and <root>/dev/disk/by-label.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Volumes.h"

namespace velnor::platform {

// One mounted file system, with the escaped fields decoded.
struct MountEntry {
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;  // folder of the file system seen at the mount point ("/" unless a bind)
    std::string mountPoint;  // absolute path
    std::string fsType;      // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;      // "/dev/nvme0n1p2", "server:/export", ...
    bool operator==(const MountEntry&) const = default;
};

class MountedVolumes {
public:
    virtual ~MountedVolumes() = default;

    // The mount table in its order; absent when it cannot be read.
    virtual std::optional<std::vector<MountEntry>> mounts() = 0;
    // A file system a user would call a volume: not a kernel interface, memory-backed scratch
    // space, system image, container layer or desktop helper, and not mounted among the
    // system's own folders.
    virtual bool isUserVolume(const MountEntry& mount) const = 0;
    // Takes a fresh look at the device labels; called once per pass before label().
    virtual void loadLabels() = 0;
    // A medium the user plugs in and out.
    virtual bool isRemovable(const MountEntry& mount) = 0;
    // The file-system label of the device behind the mount; empty when it has none.
    virtual std::string label(const MountEntry& mount) = 0;
    // The machine's host name; absent when unknown.
    virtual std::optional<std::string> hostName() = 0;
    // Reads the usage of a mounted file system by its mount point (may block: callers go
    // through DeadlineStatFs).
    virtual StatFsFunction statFs() const = 0;
};

// The volumes of the machine below `root`.
std::unique_ptr<MountedVolumes> makeMountedVolumes(const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
