/*
 * Reads interface counters and default routes from proc and sysfs text, decides which interfaces
 * count as traffic and of what kind they are, and reports changes of the network path to a
 * handler. The path is built in steps: default routes give candidate names, those that are not up
 * are dropped, and the rest set the link flags. The monitor reruns that whole read after netlink
 * activity, or at an interval when netlink can't be used, and calls the handler only when the
 * result differs from the last one. One pending timer at a time drives both modes.
 */
#include "platform/linux/LinuxNetwork.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>

#include "platform/TextParse.h"

namespace velnor::platform {

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT
constexpr unsigned kInterfaceUp = 0x1;     // IFF_UP
constexpr unsigned kLoopback = 0x8;        // IFF_LOOPBACK
constexpr long long kArpEther = 1;         // ARPHRD_ETHER
constexpr long long kArpLoopback = 772;    // ARPHRD_LOOPBACK

// Accepts only text that is hexadecimal to its last character: "0x1003" gives 4099, while "Iface",
// "0x" and anything over 64 bits give nullopt. The prefix is cut by hand because from_chars
// doesn't take one.
std::optional<uint64_t> parseHex(std::string_view s) {
    s = trim(s);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.remove_prefix(2);
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

bool isAllZeroHex(std::string_view s) {
    if (s.empty())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

std::string netPath(const std::string& name, std::string_view leaf) {
    std::string path = "sys/class/net/";
    path += name;
    path += '/';
    path += leaf;
    return path;
}

// Keeps the order of first appearance, so an interface with both an IPv4 and an IPv6 default route
// is listed once, at its IPv4 place.
void addOnce(std::vector<std::string>& names, std::string_view name) {
    if (!isPlainInterfaceName(name))
        return;
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

}  // namespace

std::vector<InterfaceCounters> parseNetDev(std::string_view text) {
    std::vector<InterfaceCounters> result;
    std::string_view rest = text, line;
    while (nextLine(rest, line)) {
        // "  eth0: 40607701 1312 0 0 0 0 0 0 53625 658 0 0 0 0 0 0"; the two header lines have
        // a '|' and no numbers where these are.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trim(line.substr(0, colon));
        if (!isPlainInterfaceName(name))
            continue;
        std::string_view fields = line.substr(colon + 1);
        // Nine columns are enough: received bytes are the first and sent bytes the ninth. The line
        // above gives 40607701 and 53625. A line with fewer valid numbers is dropped whole.
        uint64_t values[9] = {};
        bool ok = true;
        for (uint64_t& value : values) {
            auto parsed = parseU64(nextToken(fields));
            if (!parsed) {
                ok = false;
                break;
            }
            value = *parsed;
        }
        if (!ok)
            continue;
        result.push_back(InterfaceCounters{std::string(name), values[0], values[8]});
    }
    return result;
}

std::vector<std::string> defaultRouteInterfaces(std::string_view route,
                                                std::string_view ipv6Route) {
    std::vector<std::string> names;
    std::string_view rest = route, line;
    while (nextLine(rest, line)) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
        std::string_view cursor = line;
        const std::string_view iface = nextToken(cursor);
        const auto destination = parseHex(nextToken(cursor));
        nextToken(cursor);  // gateway
        const auto flags = parseHex(nextToken(cursor));
        nextToken(cursor);  // refcnt
        nextToken(cursor);  // use
        nextToken(cursor);  // metric
        const auto mask = parseHex(nextToken(cursor));
        if (!destination || !flags || !mask)
            continue;  // the header, or a broken line
        // A default route has both destination and mask zero. A row with destination 0000A8C0 and
        // mask 00FFFFFF is a local subnet and is passed over.
        if (*destination != 0 || *mask != 0)
            continue;
        // Flags 0003 pass; 0201 is up but rejects its traffic, so it offers no way out.
        if (!(*flags & kRouteUp) || (*flags & kRouteReject))
            continue;
        addOnce(names, iface);
    }
    rest = ipv6Route;
    while (nextLine(rest, line)) {
        // dest plen src splen nexthop metric refcnt use flags iface
        std::string_view cursor = line;
        const std::string_view destination = nextToken(cursor);
        const auto prefixLength = parseHex(nextToken(cursor));
        // Skips src, splen, nexthop, metric, refcnt and use to land on the flags.
        for (int i = 0; i < 6; ++i)
            nextToken(cursor);
        const auto flags = parseHex(nextToken(cursor));
        const std::string_view iface = nextToken(cursor);
        // An IPv6 address is printed as 32 hex digits without colons, so another length means a
        // broken line.
        if (destination.size() != 32 || !isAllZeroHex(destination) || !prefixLength || !flags)
            continue;
        if (*prefixLength != 0 || !(*flags & kRouteUp) || (*flags & kRouteReject))
            continue;
        if (iface.empty() || iface == "lo")
            continue;
        addOnce(names, iface);
    }
    return names;
}

// Names are pasted into sysfs paths by netPath, so a slash or ".." here would let a name lead out
// of its folder.
bool isPlainInterfaceName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || isSpace(c) || c == '\0'; });
}

// The first answer for a name is kept until keepOnly drops it, so sysfs isn't read again on each
// call.
bool TrafficInterfaces::counts(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end())
        return it->second;
    const bool result = classify(name);
    cache_.emplace(name, result);
    return result;
}

// Forgets interfaces absent from the latest counters. Without this the cache would keep growing as
// names come and go, and a reused name would inherit the old device's answer.
void TrafficInterfaces::keepOnly(const std::vector<InterfaceCounters>& present) {
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool gone =
            std::none_of(present.begin(), present.end(),
                         [&](const InterfaceCounters& c) { return c.name == it->first; });
        it = gone ? cache_.erase(it) : std::next(it);
    }
}

// Aims to count each byte once: bridges and the virtual ports behind them are left out, since
// their traffic shows up on other interfaces too. The order of the tests matters, as the first
// match decides.
bool TrafficInterfaces::classify(const std::string& name) {
    if (name == "lo")
        return false;
    if (name.rfind("veth", 0) == 0)
        return false;
    if (!fs_.exists(netPath(name, "")))
        return true;  // nothing more known about it

    const auto type = fs_.readInt(netPath(name, "type"));
    const auto flags = fs_.readLine(netPath(name, "flags"));
    const auto flagBits = flags ? parseHex(*flags) : std::nullopt;
    // An unreadable type or flags file doesn't exclude the interface; an empty optional never
    // equals the constant.
    if (type == kArpLoopback || (flagBits && (*flagBits & kLoopback)))
        return false;

    std::string devType;
    if (auto uevent = fs_.read(netPath(name, "uevent"), 4096))
        devType = std::string(keyedValue(*uevent, "DEVTYPE").value_or(std::string_view()));
    if (devType == "bridge" || fs_.exists(netPath(name, "bridge")))
        return false;

    const bool virtualDevice = !fs_.exists(netPath(name, "device"));
    // Returns before the bridge port test, so a physical card plugged into a bridge still counts
    // while the bridge itself doesn't.
    if (!virtualDevice)
        return true;
    // Taps and veths that containers and VMs plug into a bridge.
    if (fs_.exists(netPath(name, "brport")))
        return false;
    // The host end of a veth pair: a virtual Ethernet device linked to a peer.
    if (type == kArpEther && devType.empty()) {
        // With ifindex 5 and iflink 4 the device hangs on another one and is left out; equal
        // numbers mean it stands alone. The empty DEVTYPE condition keeps VLANs, which also differ
        // here, from being caught.
        const auto ifindex = fs_.readInt(netPath(name, "ifindex"));
        const auto iflink = fs_.readInt(netPath(name, "iflink"));
        if (ifindex && iflink && *ifindex != *iflink)
            return false;
    }
    return true;
}

// Wireless signs are tested before the type number, because Wi-Fi interfaces report the Ethernet
// type as well.
LinkKind linkKind(RootFs& fs, const std::string& name) {
    if (!isPlainInterfaceName(name))
        return LinkKind::other;
    if (fs.exists(netPath(name, "wireless")) || fs.exists(netPath(name, "phy80211")))
        return LinkKind::wifi;
    if (auto uevent = fs.read(netPath(name, "uevent"), 4096)) {
        const auto devType = keyedValue(*uevent, "DEVTYPE");
        if (devType == std::optional<std::string_view>("wlan"))
            return LinkKind::wifi;
        if (devType == std::optional<std::string_view>("wwan"))
            return LinkKind::cellular;
    }
    if (fs.readInt(netPath(name, "type")) == kArpEther)
        return LinkKind::ethernet;
    return LinkKind::other;
}

// Needs at least one of the two files. If both are readable both must agree: flags 0x1003 with
// operstate "down", as with a pulled cable, is not up.
bool isInterfaceUp(RootFs& fs, const std::string& name) {
    if (!isPlainInterfaceName(name))
        return false;
    const auto flags = fs.readLine(netPath(name, "flags"));
    const auto flagBits = flags ? parseHex(*flags) : std::nullopt;
    const auto operState = fs.readLine(netPath(name, "operstate"));
    if (!flagBits && !operState)
        return false;
    if (flagBits && !(*flagBits & kInterfaceUp))
        return false;
    // Tunnels and PPP links report "unknown" while they work.
    return !operState || *operState == "up" || *operState == "unknown";
}

NetworkPath readNetworkPath(RootFs& fs) {
    std::string route;
    fs.readInto("proc/net/route", route, 1 << 20);
    const auto ipv6 = fs.read("proc/net/ipv6_route", 1 << 20);
    const std::vector<std::string> candidates =
        defaultRouteInterfaces(route, ipv6 ? *ipv6 : std::string_view());

    NetworkPath path;
    for (const std::string& name : candidates) {
        if (!isInterfaceUp(fs, name))
            continue;
        path.interfaces.push_back(name);
        switch (linkKind(fs, name)) {
            case LinkKind::wifi:
                path.usesWifi = true;
                break;
            case LinkKind::cellular:
                path.usesCellular = true;
                break;
            case LinkKind::ethernet:
                path.usesWiredEthernet = true;
                break;
            case LinkKind::other:
                break;
        }
    }
    // Satisfied means only that some default-route interface is up; nothing is sent to test the
    // connection.
    path.satisfied = !path.interfaces.empty();
    return path;
}

LinuxNetworkPathMonitor::LinuxNetworkPathMonitor(const QString& root, Scheduler& scheduler,
                                                 Source source)
    : fs_(root), scheduler_(scheduler), source_(source), context_(std::make_unique<QObject>()) {
    // Read at once, so an initial path exists before start() is called.
    initial_ = readNetworkPath(fs_);
}

LinuxNetworkPathMonitor::~LinuxNetworkPathMonitor() {
    // The scheduled callback captures this, so it must not outlive the monitor.
    if (pending_)
        scheduler_.cancel(pending_);
    closeNetlink();
}

void LinuxNetworkPathMonitor::start(Handler handler) {
    // Only the first call takes effect; a handler passed later is ignored.
    if (started_.exchange(true))
        return;
    if (QThread::currentThread() == context_->thread()) {
        begin(std::move(handler));
    } else {
        // Timers and the socket notifier belong to the monitor's own thread.
        QMetaObject::invokeMethod(
            context_.get(),
            [this, handler = std::move(handler)]() mutable { begin(std::move(handler)); },
            Qt::QueuedConnection);
    }
}

void LinuxNetworkPathMonitor::begin(Handler handler) {
    handler_ = std::move(handler);
    // Netlink reports on the running kernel, so a monitor over any other root has to poll its
    // files.
    const bool live = fs_.absolute("") == "/";
    polling_ = !(source_ == Source::automatic && live && openNetlink());
    // The first path is read on a later turn, so the caller never sees it inside start().
    scheduleRead(std::chrono::milliseconds(0));
}

void LinuxNetworkPathMonitor::scheduleRead(std::chrono::milliseconds delay) {
    // Requests made while a read is pending merge into it, and their delay is ignored. A burst of
    // messages thus leads to one read.
    if (pending_)
        return;
    pending_ = scheduler_.after(delay, context_.get(), [this] {
        // Cleared first, or the scheduleRead below would see a pending read and return, ending the
        // polling.
        pending_ = 0;
        readAndDeliver();
        if (polling_)
            scheduleRead(kPollInterval);
    });
}

void LinuxNetworkPathMonitor::readAndDeliver() {
    NetworkPath path = readNetworkPath(fs_);
    // last_ is empty before the first read, so the first path is delivered even when it is
    // unsatisfied.
    if (last_ && *last_ == path)
        return;
    last_ = path;
    if (handler_)
        handler_(path);
}

bool LinuxNetworkPathMonitor::openNetlink() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only once bind has succeeded, so on failure the members stay unset and begin() turns
    // to polling.
    netlinkFd_ = fd;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier_, &QSocketNotifier::activated, context_.get(),
                     [this] { drainNetlink(); });
    return true;
}

// Stops the notifier before closing the descriptor, whose number could be reused. Resetting both
// members lets the destructor call this again after drainNetlink has.
void LinuxNetworkPathMonitor::closeNetlink() {
    if (notifier_) {
        // May run inside the notifier's own signal.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (netlinkFd_ >= 0)
        ::close(netlinkFd_);
    netlinkFd_ = -1;
}

void LinuxNetworkPathMonitor::drainNetlink() {
    // The messages only say that something changed; the path is read whole from /proc and /sys
    // once the burst has settled.
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(netlinkFd_, buffer, sizeof buffer, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN is the normal end, with the queue empty. ENOBUFS means messages were lost, which
        // doesn't matter as their content is never used.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
            break;
        // The socket is broken: fall back to polling.
        closeNetlink();
        polling_ = true;
        break;
    }
    // Also needed after the fallback: this read is the one that starts the polling chain.
    scheduleRead(kSettleDelay);
}

}  // namespace velnor::platform
