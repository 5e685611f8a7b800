/*
 * Turns mount table text into entries, decides which of them are volumes of the user, and finds
 * facts about the block device behind an entry. Parsing and the volume rule work on their
 * arguments alone, while BlockDevices reads links and files through RootFs. Its lookups for a
 * mount start in sysDevice, whose sysfs link yields the kernel name. That name is the key into the
 * label table, so loadLabels must run before label.
 */
#include "platform/linux/MountTable.h"

#include <algorithm>
#include <array>

#include "platform/TextParse.h"

namespace velnor::platform {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// A number above UINT32_MAX is refused, not cut to 32 bits, which could name another device.
std::optional<uint32_t> parseU32(std::string_view s) {
    auto value = parseU64(s);
    if (!value || *value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

// Trailing slashes are dropped first, so "a/b/" gives "b" and "/" gives an empty name. The result
// is a view into the argument's text.
std::string_view baseName(std::string_view path) {
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string decodeMountEscapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs a backslash and three octal digits; a shorter or broken escape is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits reach 511, but a byte ends at 255: "\040" becomes 32, a space,
            // while "\400" (256) stays literal.
            if (value <= 0xff) {
                out.push_back(static_cast<char>(value));
                // The loop's own increment skips the fourth character.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        // 36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue
        std::string_view cursor = line;
        const std::string_view id = nextToken(cursor);
        const std::string_view parent = nextToken(cursor);
        const std::string_view device = nextToken(cursor);
        const std::string_view root = nextToken(cursor);
        const std::string_view mountPoint = nextToken(cursor);
        const std::string_view options = nextToken(cursor);
        // The options are the sixth field, so a line that ends before them is skipped here.
        if (!parseU64(id) || !parseU64(parent) || options.empty())
            continue;
        const size_t colon = device.find(':');
        if (colon == std::string_view::npos)
            continue;
        const auto major = parseU32(device.substr(0, colon));
        const auto minor = parseU32(device.substr(colon + 1));
        if (!major || !minor || mountPoint.empty() || mountPoint.front() != '/')
            continue;

        // Optional fields run up to a lone "-".
        std::string_view token;
        // The number of optional fields varies, so the type and source can only be found by their
        // place after the separator.
        bool separated = false;
        while (!(token = nextToken(cursor)).empty()) {
            if (token == "-") {
                separated = true;
                break;
            }
        }
        if (!separated)
            continue;
        const std::string_view fsType = nextToken(cursor);
        const std::string_view source = nextToken(cursor);
        // The type is required, but an entry with an empty source is kept.
        if (fsType.empty())
            continue;

        MountEntry entry;
        entry.major = *major;
        entry.minor = *minor;
        // Decoded only after the line is split: a decoded space would otherwise cut one field in
        // two.
        entry.root = decodeMountEscapes(root);
        entry.mountPoint = decodeMountEscapes(mountPoint);
        entry.fsType = decodeMountEscapes(fsType);
        entry.source = decodeMountEscapes(source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// File systems that hold no user data: kernel interfaces, memory-backed scratch space, snap
// images, container layers and desktop helper mounts.
constexpr std::array<std::string_view, 25> kSkippedTypes = {
    "proc",    "sysfs",    "devtmpfs",   "devpts",      "tmpfs",
    "ramfs",   "cgroup",   "cgroup2",    "debugfs",     "tracefs",
    "bpf",     "efivarfs", "securityfs", "pstore",      "configfs",
    "fusectl", "mqueue",   "hugetlbfs",  "autofs",      "binfmt_misc",
    "nsfs",    "squashfs", "overlay",    "fuse.portal", "fuse.gvfsd-fuse"};

// Mount points at or below these folders are system plumbing, not volumes.
constexpr std::array<std::string_view, 7> kSkippedFolders = {"/proc",     "/sys", "/dev", "/run",
                                                             "/boot/efi", "/efi", "/snap"};

// The character after the prefix must be a slash, so "/dev" covers "/dev/shm" but not "/devices".
bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

bool isSkippedType(std::string_view type) {
    return std::find(kSkippedTypes.begin(), kSkippedTypes.end(), type) != kSkippedTypes.end();
}

}  // namespace

bool isUserVolumeMount(const MountEntry& mount) {
    if (mount.mountPoint == "/") {
        // A live system or a container may run from an overlay root: still the start-up volume.
        return mount.fsType == "overlay" || !isSkippedType(mount.fsType);
    }
    if (isSkippedType(mount.fsType))
        return false;
    // Must come before the loop, where "/run" would catch these mounts too. The type test above
    // still applies to them.
    if (isAtOrBelow(mount.mountPoint, "/run/media"))
        return true;
    for (std::string_view folder : kSkippedFolders)
        if (isAtOrBelow(mount.mountPoint, folder))
            return false;
    return true;
}

std::string decodeUdevEscapes(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // Takes a backslash, "x" and two hex digits: "My\x20Disk" gives 2 * 16 + 0 = 32, so "My
        // Disk". Anything else is copied unchanged.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int hi = hexDigitValue(name[i + 2]);
            const int lo = hexDigitValue(name[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

std::optional<BlockDevices::SysDevice> BlockDevices::sysDevice(const MountEntry& mount) {
    SysDevice device;
    // Major 0 marks an anonymous device number with no entry in sys/dev/block. Device 8:1 leads to
    // "sys/dev/block/8:1".
    if (mount.major != 0) {
        device.path =
            "sys/dev/block/" + std::to_string(mount.major) + ':' + std::to_string(mount.minor);
    } else if (mount.source.rfind("/dev/", 0) == 0) {
        // /dev/mapper names are links to the kernel's dm-N.
        const auto target = fs_.readLink(mount.source);
        const std::string_view name = baseName(target ? *target : mount.source);
        // These names would lead to the class folder or its parent instead of a device.
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        device.path = "sys/class/block/" + std::string(name);
    } else {
        return std::nullopt;  // network and virtual file systems
    }
    // A device without this link has no facts to offer, so all lookups for its mount come back
    // empty or false.
    auto link = fs_.readLink(device.path);
    if (!link)
        return std::nullopt;
    device.link = std::move(*link);
    return device;
}

// The last part of the sysfs link is the name: a link ending in "block/sda/sda1" gives "sda1".
std::optional<std::string> BlockDevices::kernelName(const MountEntry& mount) {
    auto device = sysDevice(mount);
    if (!device)
        return std::nullopt;
    const std::string_view name = baseName(device->link);
    if (name.empty())
        return std::nullopt;
    return std::string(name);
}

// A mount without a block device counts as not removable. For a partition, "/.." is added to a
// path that is itself a link, so it reaches the disk only if the link is followed first;
// shortening the text would give the folder of links instead.
bool BlockDevices::isRemovable(const MountEntry& mount) {
    auto device = sysDevice(mount);
    if (!device)
        return false;
    // A partition's flags and device live on its parent disk.
    const std::string disk =
        fs_.exists(device->path + "/partition") ? device->path + "/.." : device->path;
    // Tested before the removable flag, because USB hard disks often report 0 there.
    if (device->link.find("/usb") != std::string::npos)
        return true;
    if (device->link.find("/mmc") != std::string::npos) {
        // Soldered eMMC reports "MMC"; SD cards report "SD".
        auto type = fs_.readLine(disk + "/device/type");
        // An unreadable type counts as a card, so only a definite "MMC" is treated as built in.
        return !type || *type != "MMC";
    }
    return fs_.readInt(disk + "/removable").value_or(0) == 1;
}

void BlockDevices::loadLabels() {
    // Drops the labels of devices that have gone since the last pass.
    labels_.clear();
    for (const std::string& entry : fs_.listDir("dev/disk/by-label")) {
        auto target = fs_.readLink("dev/disk/by-label/" + entry);
        if (!target)
            continue;
        const std::string_view device = baseName(*target);
        if (device.empty())
            continue;
        // The key is the link target's last part, the same form kernelName returns. If two labels
        // point to one device, the first one listed stays.
        labels_.emplace(std::string(device), decodeUdevEscapes(entry));
    }
}

std::string BlockDevices::label(const MountEntry& mount) {
    // With no labels loaded, the sysfs lookup is spared.
    if (labels_.empty())
        return {};
    auto name = kernelName(mount);
    if (!name)
        return {};
    auto it = labels_.find(*name);
    return it == labels_.end() ? std::string() : it->second;
}

}  // namespace velnor::platform
