#pragma once

// The Linux mount table (/proc/self/mountinfo) and the block-device facts behind a mount.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MountedVolumes.h"
#include "platform/RootFs.h"

namespace velnor::platform {

// The kernel writes space, tab, newline and backslash in mount fields as \ooo octal escapes.
std::string decodeMountEscapes(std::string_view field);

// Parses mountinfo text in table order. A line that is truncated or malformed is skipped alone.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The volume rule of MountedVolumes::isUserVolume for Linux: the pseudo and helper file
// system types, and mount points at or below /proc, /sys, /dev, /run (but not /run/media),
// /boot/efi, /efi and /snap, are left out; "/" stays unless it is a pseudo file system (an
// overlay root is still the start-up volume).
bool isUserVolumeMount(const MountEntry& mount);

// udev writes unsafe bytes of /dev/disk/by-label names as \xNN.
std::string decodeUdevEscapes(std::string_view name);

// Facts of the block device behind a mount, found by its major:minor under /sys/dev/block or,
// for file systems that report an anonymous device number (btrfs), by the /dev path it was
// mounted from.
class BlockDevices {
public:
    explicit BlockDevices(RootFs& fs) : fs_(fs) {}

    // Kernel name of the device ("sda1", "nvme0n1p2", "dm-0"); nullopt when there is none.
    std::optional<std::string> kernelName(const MountEntry& mount);
    // A medium the user plugs in and out: the disk's removable flag, or a disk on USB or an SD
    // card.
    bool isRemovable(const MountEntry& mount);
    // Reads /dev/disk/by-label into a table of kernel name -> label; call once per pass.
    void loadLabels();
    // The file-system label of the device, empty when it has none (needs loadLabels()).
    std::string label(const MountEntry& mount);

private:
    // The device's sysfs folder (relative to the root) and the link it resolves to.
    struct SysDevice {
        std::string path;
        std::string link;
    };
    std::optional<SysDevice> sysDevice(const MountEntry& mount);

    RootFs& fs_;
    std::map<std::string, std::string> labels_;
};

}  // namespace velnor::platform
