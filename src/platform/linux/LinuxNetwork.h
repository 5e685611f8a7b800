#pragma once

// Network figures of a Linux machine: interface byte counters (/proc/net/dev), default routes
// (/proc/net/route, /proc/net/ipv6_route) and link kinds (/sys/class/net).

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/NetworkPath.h"
#include "platform/RootFs.h"
#include "platform/TrafficCounters.h"

class QObject;
class QSocketNotifier;

namespace velnor::platform {

// Parses /proc/net/dev in file order; a malformed or truncated line is skipped alone.
std::vector<InterfaceCounters> parseNetDev(std::string_view text);

// The interfaces a default route goes through (IPv4, then IPv6), each once, in file order.
std::vector<std::string> defaultRouteInterfaces(std::string_view route, std::string_view ipv6Route);

// A kernel interface name that is safe to use as one path component.
bool isPlainInterfaceName(std::string_view name);

// Decides which interfaces count towards the machine's traffic: everything but loopback,
// bridges, veth pairs and the virtual ports that containers and VMs plug into a bridge (their
// traffic is already counted on the real link). Answers are cached by name until the name
// disappears from the counters.
class TrafficInterfaces {
public:
    explicit TrafficInterfaces(RootFs& fs) : fs_(fs) {}
    bool counts(const std::string& name);
    // Drops cached answers for names that are gone (a later interface may reuse a name).
    void keepOnly(const std::vector<InterfaceCounters>& present);

private:
    bool classify(const std::string& name);
    RootFs& fs_;
    std::unordered_map<std::string, bool> cache_;
};

enum class LinkKind { wifi, cellular, ethernet, other };

// wifi when the interface has a wireless extension or a phy80211 link or the kernel calls it
// wlan; cellular when it calls it wwan; ethernet for ARP type 1; anything else is other.
LinkKind linkKind(RootFs& fs, const std::string& name);
// Administratively up and not reported down by the driver.
bool isInterfaceUp(RootFs& fs, const std::string& name);

// The current path: default routes through interfaces that are up, and their kinds.
NetworkPath readNetworkPath(RootFs& fs);

// Watches the path of a Linux machine. On the live system ("/") it listens to rtnetlink link,
// address and route messages through a socket notifier and re-reads the path shortly after
// each burst; on a fixture tree, or when the socket cannot be opened, it polls every 2 s. The
// current routes are read once when it is created (`initialPath`).
// Lives on the thread that creates it; the handler runs there.
class LinuxNetworkPathMonitor final : public NetworkPathMonitor {
public:
    enum class Source { automatic, poll };

    LinuxNetworkPathMonitor(const QString& root, Scheduler& scheduler,
                            Source source = Source::automatic);
    ~LinuxNetworkPathMonitor() override;

    std::optional<NetworkPath> initialPath() const override { return initial_; }
    void start(Handler handler) override;

    static constexpr std::chrono::milliseconds kPollInterval{2000};
    static constexpr std::chrono::milliseconds kSettleDelay{150};

private:
    void begin(Handler handler);
    void readAndDeliver();
    void scheduleRead(std::chrono::milliseconds delay);
    bool openNetlink();
    void closeNetlink();
    void drainNetlink();

    RootFs fs_;
    Scheduler& scheduler_;
    Source source_;
    std::unique_ptr<QObject> context_;
    QSocketNotifier* notifier_ = nullptr;
    int netlinkFd_ = -1;
    std::atomic<bool> started_{false};
    bool polling_ = false;
    Scheduler::Handle pending_ = 0;
    NetworkPath initial_;
    std::optional<NetworkPath> last_;
    Handler handler_;
};

}  // namespace velnor::platform
