#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace velnor::platform {

// Whether a sync tool this app knows shares a folder with other computers.
struct FolderSharing {
    enum class Tool { none, syncthing };
    Tool tool = Tool::none;
    // How many other devices the tool shares the folder with, when it said.
    std::optional<int> otherDevices;
    // What became of asking the tool itself: not asked (no tool, or no way to reach it), it
    // answered, nothing listens where it should (it is not running), or no usable answer came
    // in time (slow, too large, not what it says).
    enum class Asked { notAsked, answered, notRunning, cannotTell };
    Asked asked = Asked::notAsked;
    bool operator==(const FolderSharing&) const = default;
};

// Finds out how a folder is shared. The answer comes later on the main thread; none comes once
// `context` is gone.
class FolderSharingLookup {
public:
    virtual ~FolderSharingLookup() = default;
    virtual void lookUp(const QString& folder, QObject* context,
                        std::function<void(FolderSharing)> done) = 0;
};

}  // namespace velnor::platform
