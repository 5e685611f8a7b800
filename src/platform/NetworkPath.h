#pragma once

// Whether the machine has a usable network path, and over which kinds of link.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velnor::platform {

struct NetworkPath {
    bool satisfied = false;  // a default route through an interface that is up
    bool usesWifi = false;
    bool usesCellular = false;
    bool usesWiredEthernet = false;
    std::vector<std::string> interfaces;  // the interfaces carrying a default route, in route order
    bool operator==(const NetworkPath&) const = default;
};

// Watches the network path and hands every change to a handler.
class NetworkPathMonitor {
public:
    using Handler = std::function<void(const NetworkPath&)>;
    virtual ~NetworkPathMonitor() = default;

    // The path as it was when the monitor was created, read at once so that the first sample
    // is right before any delivery; nullopt when the monitor cannot tell yet.
    virtual std::optional<NetworkPath> initialPath() const = 0;

    // Installs the handler and starts watching. May be called from any thread. The first path
    // and every later change arrive afterwards on the monitor's own thread, never from inside
    // start() itself. Call once.
    virtual void start(Handler handler) = 0;
};

}  // namespace velnor::platform
