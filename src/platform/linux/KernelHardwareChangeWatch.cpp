/*
 * Listens to the kernel's device events on a netlink socket and emits changed() when hardware
 * comes or goes. The notifier wakes drain(), which takes a batch of waiting messages and passes
 * those from the kernel to isHardwareChange(); however many of them matter, the batch gives one
 * signal.
 */
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "platform/HardwareChanges.h"

namespace velnor::platform {

namespace {

// The kernel's own broadcast group of device events (udev re-sends them on group 2).
constexpr unsigned kKernelGroup = 1;
// Events taken per wake: a storm of them cannot hold the main thread.
constexpr int kMaxEventsPerWake = 64;

// When the socket cannot be opened or bound, the object still exists but has no notifier, so it
// does not emit changed().
class KernelHardwareChangeWatch final : public HardwareChangeWatch {
public:
    explicit KernelHardwareChangeWatch(QObject* parent) : HardwareChangeWatch(parent) {
        fd_ =
            ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        if (fd_ < 0)
            return;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = kKernelGroup;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    }
    ~KernelHardwareChangeWatch() override {
        // The notifier goes first, so that it does not watch a descriptor that is already closed.
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    void drain() {
        bool relevant = false;
        // Messages left after the limit keep the socket readable, so the notifier fires again once
        // the event loop has had its turn. An interrupted call also uses up one round.
        for (int i = 0; i < kMaxEventsPerWake; ++i) {
            sockaddr_nl from{};
            iovec part{buffer_.data(), buffer_.size()};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            const ssize_t n = ::recvmsg(fd_, &message, MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;  // EAGAIN: nothing more; ENOBUFS: events were lost, the next ones tell
            }
            // Only the kernel's own messages (port 0), whole ones.
            if (from.nl_pid != 0 || (message.msg_flags & MSG_TRUNC))
                continue;
            // Once one event counts, the rest are still received to empty the queue but no longer
            // parsed.
            relevant = relevant ||
                       isHardwareChange(std::string_view(buffer_.data(), static_cast<size_t>(n)));
        }
        if (relevant)
            emit changed();
    }

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::array<char, 8192> buffer_{};
};

}  // namespace

// A message is a header and then KEY=value pairs, each ended by a zero byte: "add@/devices/x",
// "ACTION=add", "SUBSYSTEM=block" gives true. The same message with "ACTION=change" gives false.
bool isHardwareChange(std::string_view message) {
    // The header: "add@/devices/...".
    const size_t at = message.find('@');
    const size_t headerEnd = message.find('\0');
    // The "@" must stand in the header; one that first appears in a later value does not make the
    // message valid.
    if (at == std::string_view::npos || headerEnd == std::string_view::npos || at > headerEnd)
        return false;
    std::string_view action, subsystem;
    std::string_view rest = message.substr(headerEnd + 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        const std::string_view pair = rest.substr(0, end);
        // A last pair without its zero byte is still read, and the empty rest then ends the loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (pair.rfind("ACTION=", 0) == 0)
            action = pair.substr(7);
        else if (pair.rfind("SUBSYSTEM=", 0) == 0)
            subsystem = pair.substr(10);
    }
    // Processors and memory blocks go online and offline rather than come and go.
    const bool comesOrGoes =
        action == "add" || action == "remove" || action == "online" || action == "offline";
    // Both values are judged only after the whole message is read, so the order of the pairs does
    // not matter. A missing ACTION or SUBSYSTEM stays empty and matches nothing.
    if (!comesOrGoes)
        return false;
    for (std::string_view watched :
         {"block", "net", "pci", "accel", "power_supply", "memory", "cpu", "drm"})
        if (subsystem == watched)
            return true;
    return false;
}

std::unique_ptr<HardwareChangeWatch> makeKernelHardwareChangeWatch(QObject* parent) {
    return std::make_unique<KernelHardwareChangeWatch>(parent);
}

}  // namespace velnor::platform
