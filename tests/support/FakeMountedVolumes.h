#pragma once

// A scriptable stand-in for the mounted volumes: tests set the table, which mounts are no
// volumes, labels, removable media, host name and usages directly; an absent table plays a
// failed read.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/MountedVolumes.h"

namespace velnor::test {

class FakeMountedVolumes final : public platform::MountedVolumes {
public:
    std::optional<std::vector<platform::MountEntry>> table = std::vector<platform::MountEntry>{};
    std::map<std::string, std::string> labels;  // by mount point
    std::set<std::string> removable;            // mount points
    std::set<std::string> notVolumes;           // mount points of system and helper mounts
    std::optional<std::string> host;
    std::map<std::string, platform::FsUsage> usages;  // by mount point; others fail

    std::optional<std::vector<platform::MountEntry>> mounts() override { return table; }
    bool isUserVolume(const platform::MountEntry& m) const override {
        return notVolumes.count(m.mountPoint) == 0;
    }
    void loadLabels() override {}
    bool isRemovable(const platform::MountEntry& m) override {
        return removable.count(m.mountPoint) > 0;
    }
    std::string label(const platform::MountEntry& m) override {
        const auto it = labels.find(m.mountPoint);
        return it == labels.end() ? std::string() : it->second;
    }
    std::optional<std::string> hostName() override { return host; }
    platform::StatFsFunction statFs() const override {
        return [this](const std::string& path) -> std::optional<platform::FsUsage> {
            const auto it = usages.find(path);
            if (it == usages.end())
                return std::nullopt;
            return it->second;
        };
    }
};

}  // namespace velnor::test
