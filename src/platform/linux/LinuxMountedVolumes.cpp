/*
 * Answers questions about a system's mounted volumes by reading its mount table under a given root
 * folder, which may be "/" or another tree. Mount entries come from one parse of the mountinfo
 * text, and the same entries are then passed back in to ask for labels, removability and whether
 * they belong to the user. Device details sit in a helper built on first need and shared by those
 * queries.
 */
#include "platform/MountedVolumes.h"
#include "platform/RootFs.h"
#include "platform/linux/MountTable.h"

namespace velnor::platform {

namespace {

class LinuxMountedVolumes final : public MountedVolumes {
public:
    explicit LinuxMountedVolumes(const QString& root) : fs_(root) {}

    std::optional<std::vector<MountEntry>> mounts() override {
        auto text = fs_.read("proc/self/mountinfo", 8 << 20);
        if (!text)
            return std::nullopt;
        return parseMountInfo(*text);
    }
    bool isUserVolume(const MountEntry& mount) const override { return isUserVolumeMount(mount); }
    void loadLabels() override {
        // Builds a new helper even if one exists, so calling this again starts from fresh state.
        devices_.emplace(fs_);
        devices_->loadLabels();
    }
    bool isRemovable(const MountEntry& mount) override { return devices().isRemovable(mount); }
    std::string label(const MountEntry& mount) override { return devices().label(mount); }
    std::optional<std::string> hostName() override {
        return fs_.readLine("proc/sys/kernel/hostname");
    }
    StatFsFunction statFs() const override {
        return [prefix = fs_.absolute("")](const std::string& mountPoint) {
            // Below a root other than "/", read the tree's own folders.
            if (prefix == "/")
                return statFileSystem(mountPoint);
            // Drops the leading slash before joining, so mountPoint must not be empty: substr(1)
            // would throw.
            return statFileSystem(prefix + mountPoint.substr(1));
        };
    }

private:
    BlockDevices& devices() {
        if (!devices_)
            devices_.emplace(fs_);
        return *devices_;
    }

    RootFs fs_;
    std::optional<BlockDevices> devices_;
};

}  // namespace

std::unique_ptr<MountedVolumes> makeMountedVolumes(const QString& root) {
    return std::make_unique<LinuxMountedVolumes>(root);
}

}  // namespace velnor::platform
