/*
 * Checks the two halves of NetworkMonitor: byte counters turned into totals, rates and a primary
 * interface, and default routes turned into a connection type. The rate tests change a copy of a
 * machine's proc and sys files, or a fake's rows, advance virtual time and sample again, so a rate
 * is the growth of the total bytes over the time advanced. Paths come from a fake whose control
 * handle delivers them at a chosen moment, or from the Linux monitor, whose scheduled reads run
 * when virtual time is advanced.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/NetworkMonitor.h"
#include "platform/linux/LinuxNetwork.h"
#include "support/FakeNetworkPathMonitor.h"
#include "support/FakeTrafficCounters.h"
#include "support/VirtualTime.h"

using namespace velnor;
using engine::ConnectionType;
using engine::NetworkMonitor;
using platform::NetworkPath;
using namespace std::chrono_literals;

namespace {

const std::string kFixtures = VELNOR_FIXTURES_DIR;

// A writable copy of the network files of a fixture machine, so a test can change them between
// two samples.
class MachineCopy {
public:
    // Folders the machine lacks are skipped, since copying a missing source would throw. Links are
    // copied as links, not replaced by what they point to.
    explicit MachineCopy(const std::string& machine) {
        for (const char* folder : {"proc/net", "sys/class/net", "sys/class/ieee80211"}) {
            const std::string from = kFixtures + "/" + machine + "/" + folder;
            if (!std::filesystem::exists(from))
                continue;
            std::filesystem::create_directories(path() + "/" + folder);
            std::filesystem::copy(from, path() + "/" + folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::copy_symlinks);
        }
    }
    std::string path() const { return dir_.path().toStdString(); }
    QString root() const { return dir_.path(); }
    // Replaces the whole file and creates its folders first, because a test may add an interface
    // the fixture does not have. The stream is a temporary, so the text is flushed and the file
    // closed before the next statement samples it.
    void write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories(
            std::filesystem::path(path() + "/" + rel).parent_path());
        std::ofstream(path() + "/" + rel, std::ios::trunc) << text;
    }
    void remove(const std::string& rel) const { std::filesystem::remove_all(path() + "/" + rel); }

private:
    // Owns the copy: the folder is deleted with this object, so it must outlive the samplers that
    // read from its root.
    QTemporaryDir dir_;
};

// Builds a proc/net/dev table from rows of name, received bytes and sent bytes. After the colon
// come eight receive and then eight transmit fields, so the sent bytes must land in the ninth;
// packets are fixed at 10 and the rest at 0.
std::string netDev(const std::vector<std::tuple<std::string, uint64_t, uint64_t>>& rows) {
    std::string s =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
        "drop fifo colls "
        "carrier compressed\n";
    for (const auto& [name, rx, tx] : rows)
        s += name + ": " + std::to_string(rx) + " 10 0 0 0 0 0 0 " + std::to_string(tx) +
             " 10 0 0 0 0 0 0\n";
    return s;
}

// A NetworkMonitor over the files below a root, with its clock and path monitor in the test's
// hands. The order of the members matters: network is declared last, so it is destroyed before the
// clock it was given.
struct Sampler {
    explicit Sampler(const QString& root) {
        auto monitor = std::make_unique<test::FakeNetworkPathMonitor>();
        // Taken before the monitor is moved away; afterwards this handle is how a test delivers
        // paths and counts starts.
        path = monitor->control();
        network = std::make_unique<NetworkMonitor>(root, time, std::move(monitor));
    }
    test::VirtualTime time;
    std::shared_ptr<test::FakeNetworkPathMonitor::Control> path;
    std::unique_ptr<NetworkMonitor> network;
};

TEST(NetworkMonitor, CountersLeaveOutLoopbackBridgesAndContainerPorts) {
    struct Case {
        const char* machine;
        uint64_t received;
        uint64_t sent;
        const char* primary;
    };
    const Case cases[] = {
        // wifi + idle USB Ethernet + tailscale; lo, docker0 and its veth left out
        {"laptop", 5'623'451'234ull + 2'345'678ull, 412'345'678ull + 3'456'789ull, "wlp0s20f3"},
        // Ethernet + WireGuard; lo, the libvirt bridge and the VM's tap left out
        {"desktop", 98'765'432'101ull + 1'234'000ull, 4'567'890'123ull + 2'345'000ull, "enp5s0"},
        {"vm", 734'512'345ull, 23'456'789ull, "enp1s0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        Sampler s(QString::fromStdString(kFixtures + "/" + c.machine));
        // One sample is enough here: totals and the primary interface come from a single read,
        // while rates need two.
        const auto stats = s.network->sample();
        EXPECT_EQ(stats.totalDownloadedBytes, c.received);
        EXPECT_EQ(stats.totalUploadedBytes, c.sent);
        EXPECT_EQ(stats.primaryInterface, std::optional<QString>(c.primary));
    }
}

TEST(NetworkMonitor, FirstSampleHasNoRatesAndIsOfflineThenRatesFollowElapsedTime) {
    MachineCopy machine("vm");
    Sampler s(machine.root());
    machine.write("proc/net/dev", netDev({{"lo", 5000, 5000}, {"enp1s0", 10'000'000, 400'000}}));

    const auto first = s.network->sample();
    EXPECT_FALSE(first.coversInterval);
    EXPECT_EQ(first.downloadBytesPerSec, 0);
    EXPECT_EQ(first.uploadBytesPerSec, 0);
    EXPECT_EQ(first.totalDownloadedBytes, 10'000'000u);
    // Offline although the counters were read: the fake path monitor has no initial reading and
    // has delivered nothing yet.
    EXPECT_FALSE(first.isConnected);
    EXPECT_EQ(first.connectionType, ConnectionType::offline);

    // Two seconds, so that a rate not divided by the elapsed time would show: received grows by
    // 2'000'000, giving 1'000'000 a second, and sent by 100'000, giving 50'000.
    s.time.advance(2000ms);
    machine.write("proc/net/dev",
                  netDev({{"lo", 9'000'000, 9'000'000}, {"enp1s0", 12'000'000, 500'000}}));
    const auto second = s.network->sample();
    EXPECT_TRUE(second.coversInterval);
    EXPECT_DOUBLE_EQ(second.downloadBytesPerSec, 1'000'000);  // loopback traffic changes nothing
    EXPECT_DOUBLE_EQ(second.uploadBytesPerSec, 50'000);
}

TEST(NetworkMonitor, FallingTotalsGiveZeroInThatDirectionOnly) {
    MachineCopy machine("desktop");
    Sampler s(machine.root());
    machine.write("proc/net/dev",
                  netDev({{"enp5s0", 50'000'000, 8'000'000}, {"wg0", 3'000'000, 1'000'000}}));
    s.network->sample();

    // The Ethernet counters were reset: receive falls, send still grew (WireGuard).
    s.time.advance(1000ms);
    // Received falls from 53'000'000 to 3'001'000, so its rate is 0 and not a wrapped unsigned
    // difference. Sent rises from 9'000'000 to 9'500'000: wg0 gained 8'500'000 and Ethernet lost
    // 8'000'000, and it is the totals that are compared, not the single interfaces.
    machine.write("proc/net/dev", netDev({{"enp5s0", 1'000, 0}, {"wg0", 3'000'000, 9'500'000}}));
    auto stats = s.network->sample();
    EXPECT_EQ(stats.downloadBytesPerSec, 0);
    EXPECT_DOUBLE_EQ(stats.uploadBytesPerSec, 500'000);

    // The next sample measures from the new, lower totals.
    s.time.advance(1000ms);
    machine.write("proc/net/dev", netDev({{"enp5s0", 101'000, 0}, {"wg0", 3'000'000, 9'500'000}}));
    stats = s.network->sample();
    EXPECT_DOUBLE_EQ(stats.downloadBytesPerSec, 100'000);
    EXPECT_EQ(stats.uploadBytesPerSec, 0);

    // An interface that carried traffic disappears: the totals fall, so no rate this time.
    s.time.advance(1000ms);
    // enp5s0 itself received 50'000 more, but without wg0 the total drops from 3'101'000 to
    // 151'000, and sent from 9'500'000 to 0.
    machine.write("proc/net/dev", netDev({{"enp5s0", 151'000, 0}}));
    stats = s.network->sample();
    EXPECT_EQ(stats.downloadBytesPerSec, 0);
    EXPECT_EQ(stats.uploadBytesPerSec, 0);
    EXPECT_EQ(stats.totalUploadedBytes, 0u);
    EXPECT_EQ(stats.primaryInterface, std::optional<QString>("enp5s0"));
}

// The rate divides by the time between two reads on the continuous clock: a wall clock set back
// or forward between them gives neither a frozen, a negative nor a vanishing rate.
TEST(NetworkMonitor, RatesStayRightWhenTheWallClockIsSet) {
    for (const auto step : {-1h, 1h}) {
        SCOPED_TRACE(step.count());
        MachineCopy machine("vm");
        Sampler s(machine.root());
        machine.write("proc/net/dev", netDev({{"enp1s0", 1'000, 1'000}}));
        s.network->sample();

        // Measured on the wall clock, the interval would be -3599 or 3601 seconds instead of 1,
        // and the 4'000 received bytes would give a negative rate or about 1 byte a second.
        s.time.shiftWall(step);
        s.time.advance(1000ms);
        machine.write("proc/net/dev", netDev({{"enp1s0", 5'000, 3'000}}));
        auto stats = s.network->sample();
        EXPECT_DOUBLE_EQ(stats.downloadBytesPerSec, 4'000);
        EXPECT_DOUBLE_EQ(stats.uploadBytesPerSec, 2'000);

        // An interval without a step, 1'000 bytes in two seconds, shows that the shift left
        // nothing behind in the stored time.
        s.time.advance(2000ms);
        machine.write("proc/net/dev", netDev({{"enp1s0", 6'000, 4'000}}));
        stats = s.network->sample();
        EXPECT_DOUBLE_EQ(stats.downloadBytesPerSec, 500);
        EXPECT_DOUBLE_EQ(stats.uploadBytesPerSec, 500);
    }
}

TEST(NetworkMonitor, UnreadableCountersReadAsZeroAndTheNextReadCountsFromZero) {
    MachineCopy machine("vm");
    Sampler s(machine.root());
    machine.write("proc/net/dev", netDev({{"enp1s0", 4'000, 2'000}}));
    s.network->sample();

    s.time.advance(1000ms);
    // A missing file does not keep the last totals: it is sampled as totals of 0, which also
    // become the new baseline. The read after it therefore measures 4'500 - 0 and 2'000 - 0 bytes
    // over one second.
    machine.remove("proc/net/dev");
    auto stats = s.network->sample();
    EXPECT_EQ(stats.totalDownloadedBytes, 0u);
    EXPECT_EQ(stats.primaryInterface, std::nullopt);
    EXPECT_EQ(stats.downloadBytesPerSec, 0);

    s.time.advance(1000ms);
    machine.write("proc/net/dev", netDev({{"enp1s0", 4'500, 2'000}}));
    stats = s.network->sample();
    EXPECT_DOUBLE_EQ(stats.downloadBytesPerSec, 4'500);
    EXPECT_DOUBLE_EQ(stats.uploadBytesPerSec, 2'000);
}

TEST(NetworkMonitor, BrokenCounterLinesAreSkippedOneByOne) {
    const auto counters = platform::parseNetDev(
        "Inter-|   Receive |  Transmit\n"
        " face |bytes    packets|bytes    packets\n"
        "  eth0: 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n"
        "  eth1: 100 1 0 0 0 0 0\n"                      // truncated
        "  eth2: 100 x 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n"  // garbage
        "  eth3 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n"   // no colon
        " ../x: 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n"   // not an interface name
        "wlan0:300 3 0 0 0 0 0 0 400 4 0 0 0 0 0 0\n"    // old kernels glue the first number on
        "  eth4: 18446744073709551615 1 0 0 0 0 0 0 5 1 0 0 0 0 0 0");
    // Rows keep the file's order, and a bad line costs nothing but itself. The last line has no
    // newline and holds the largest 64-bit value, which must be kept exactly.
    EXPECT_EQ(counters, (std::vector<platform::InterfaceCounters>{
                            {"eth0", 100, 200}, {"wlan0", 300, 400}, {"eth4", UINT64_MAX, 5}}));
}

TEST(NetworkMonitor, PrimaryIsTheInterfaceWithTheMostBytesAndNoneWithoutCountedInterfaces) {
    MachineCopy machine("vm");
    Sampler s(machine.root());
    machine.write(
        "proc/net/dev",
        netDev({{"lo", 1'000'000, 1'000'000}, {"en0", 2'000, 3'000}, {"en1", 4'000, 5'000}}));
    // en1 has 9'000 bytes against 5'000 for en0; lo has far more than either but is not counted,
    // and so cannot be primary.
    EXPECT_EQ(s.network->sample().primaryInterface, std::optional<QString>("en1"));

    machine.write("proc/net/dev", netDev({{"lo", 1'000'000, 1'000'000}}));
    const auto stats = s.network->sample();
    EXPECT_EQ(stats.primaryInterface, std::nullopt);
    EXPECT_EQ(stats.totalDownloadedBytes, 0u);
}

TEST(NetworkMonitor, InterfaceClassificationIsDroppedWhenTheNameGoes) {
    MachineCopy machine("vm");
    Sampler s(machine.root());
    machine.write("proc/net/dev", netDev({{"enp1s0", 100, 100}, {"br9", 50, 50}}));
    machine.write("sys/class/net/br9/type", "1\n");
    // The bridge folder is what marks br9 as a bridge, since type 1 also stands for real Ethernet.
    // Its 50 bytes stay out of the total.
    machine.write("sys/class/net/br9/bridge/stp_state", "0\n");
    EXPECT_EQ(s.network->sample().totalDownloadedBytes, 100u);

    // br9 goes away and the name comes back as a plain USB Ethernet adapter.
    machine.write("proc/net/dev", netDev({{"enp1s0", 100, 100}}));
    // This sample must run while br9 is absent: it is what makes the sampler drop the name's
    // earlier classification. The next one then judges the changed folder afresh and counts 100 +
    // 50.
    s.network->sample();
    machine.remove("sys/class/net/br9/bridge");
    machine.write("sys/class/net/br9/device/uevent", "DRIVER=r8152\n");
    machine.write("proc/net/dev", netDev({{"enp1s0", 100, 100}, {"br9", 50, 50}}));
    EXPECT_EQ(s.network->sample().totalDownloadedBytes, 150u);
}

TEST(NetworkMonitor, ConnectionTypeFromTheDeliveredPath) {
    struct Case {
        const char* what;
        NetworkPath path;
        bool connected;
        ConnectionType type;
    };
    // Each path lists satisfied, wifi, cellular and wired Ethernet, then the interface names. Wifi
    // or cellular wins over Ethernet when both are set, a satisfied path with no kind is unknown,
    // and an unsatisfied one is offline even with its wifi flag set.
    const Case cases[] = {
        {"wifi and Ethernet",
         {true, true, false, true, {"wlan0", "eth0"}},
         true,
         ConnectionType::wifi},
        {"cellular and Ethernet",
         {true, false, true, true, {"wwan0", "eth0"}},
         true,
         ConnectionType::cellular},
        {"Ethernet", {true, false, false, true, {"eth0"}}, true, ConnectionType::ethernet},
        {"a tunnel only", {true, false, false, false, {"tun0"}}, true, ConnectionType::unknown},
        {"unsatisfied", {false, true, false, false, {}}, false, ConnectionType::offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sampler s(QString::fromStdString(kFixtures + "/vm"));
        // The first sample starts the path monitor, so that the path delivered next has a
        // receiver.
        s.network->sample();
        s.path->deliver(c.path);
        const auto stats = s.network->sample();
        EXPECT_EQ(stats.isConnected, c.connected);
        EXPECT_EQ(stats.connectionType, c.type);
        EXPECT_EQ(s.network->connectionType(), c.type);
    }
}

TEST(NetworkMonitor, PathMonitorStartsOnceAndLatePathsAfterTheSamplerAreDropped) {
    Sampler s(QString::fromStdString(kFixtures + "/vm"));
    // Creating the sampler does not start the path monitor; the first startIfNeeded does, and
    // neither the sample nor the second call starts it again.
    EXPECT_EQ(s.path->starts, 0);
    s.network->startIfNeeded();
    s.network->sample();
    s.network->startIfNeeded();
    EXPECT_EQ(s.path->starts, 1);

    // The control handle is shared and outlives the sampler. Nothing is expected after the
    // delivery: the test passes if the call reaches no destroyed object.
    s.network.reset();
    s.path->deliver(
        NetworkPath{true, false, false, true, {"eth0"}});  // must not touch the gone sampler
}

// ----- the Linux path: default routes and link kinds

TEST(NetworkPath, FromDefaultRoutesOfTheFixtureMachines) {
    struct Case {
        const char* machine;
        NetworkPath expected;
    };
    const Case cases[] = {
        {"laptop", {true, true, false, false, {"wlp0s20f3"}}},
        {"desktop", {true, false, false, true, {"enp5s0"}}},
        {"vm", {true, false, false, true, {"enp1s0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // Reads routes and links directly, without a monitor or scheduler. The laptop's other
        // interfaces are not in the expected path because it lists just those that carry a default
        // route.
        platform::RootFs fs(QString::fromStdString(kFixtures + "/" + c.machine));
        EXPECT_EQ(platform::readNetworkPath(fs), c.expected);
    }
}

TEST(NetworkPath, DefaultRouteParsing) {
    // Flags are hexadecimal bits: 0001 is up, 0002 gateway, 0200 reject. So 0003 is an up gateway
    // route and counts, 0002 lacks the up bit, and 0201 is up but rejects.
    const std::string v4 =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth1\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"  // not a default route
        "eth2\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"  // route not up
        "eth3\t00000000\t00000000\t0201\t0\t0\t100\t00000000\t0\t0\t0\n"  // reject route
        "eth0\t00000000\t0202A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"  // second default, same
                                                                          // link
        "eth4\t00000000\t0102A8C0\n"                                      // truncated
        "../etc\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    // The second column is the prefix length in hexadecimal: 00 fits a default route, 20 is a /32.
    // The lo line has a default destination, but its flags 00200200 contain the reject bit and not
    // the up bit.
    const std::string v6 =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00450003   wwan0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
        "20010db8000000000000000000000000 20 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001   eth5\n"
        "0000000000000000 00 garbage\n";
    // IPv4 interfaces come first, then those of IPv6, and eth0 appears once despite its two
    // routes.
    EXPECT_EQ(platform::defaultRouteInterfaces(v4, v6),
              (std::vector<std::string>{"eth0", "wwan0"}));
}

TEST(NetworkPath, LinkKindsAndInterfacesThatAreDown) {
    MachineCopy machine("laptop");
    platform::RootFs fs(machine.root());
    // wifi is told apart by its wireless folders before the type field, which says Ethernet.
    EXPECT_EQ(platform::linkKind(fs, "wlp0s20f3"), platform::LinkKind::wifi);
    machine.write("sys/class/net/wwan0/type", "1\n");
    // DEVTYPE=wwan decides here, as the type file says Ethernet just like that of a wired card.
    machine.write("sys/class/net/wwan0/uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n");
    EXPECT_EQ(platform::linkKind(fs, "wwan0"), platform::LinkKind::cellular);
    EXPECT_EQ(platform::linkKind(fs, "enx00e04c680001"), platform::LinkKind::ethernet);
    EXPECT_EQ(platform::linkKind(fs, "tailscale0"), platform::LinkKind::other);
    EXPECT_EQ(platform::linkKind(fs, "missing0"), platform::LinkKind::other);

    // The default route's link goes down: no path.
    machine.write("sys/class/net/wlp0s20f3/operstate", "dormant\n");
    EXPECT_EQ(platform::readNetworkPath(fs), NetworkPath{});
    // Set back to up so that the next result depends on the flags alone: 0x1002 lacks the lowest
    // bit, which marks an interface as up.
    machine.write("sys/class/net/wlp0s20f3/operstate", "up\n");
    machine.write("sys/class/net/wlp0s20f3/flags", "0x1002\n");
    EXPECT_FALSE(platform::readNetworkPath(fs).satisfied);

    // A default route through a tunnel that reports "unknown" is a path of no known kind.
    machine.write("proc/net/route",
                  "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                  "tailscale0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n");
    // Leaves the IPv4 table just written as the one source of default routes.
    machine.remove("proc/net/ipv6_route");
    EXPECT_EQ(platform::readNetworkPath(fs),
              (NetworkPath{true, false, false, false, {"tailscale0"}}));

    machine.remove("proc/net/route");
    EXPECT_EQ(platform::readNetworkPath(fs), NetworkPath{});
}

TEST(NetworkPath, PollingMonitorDeliversLaterAndOnlyChanges) {
    MachineCopy machine("vm");
    test::VirtualTime time;
    platform::LinuxNetworkPathMonitor monitor(machine.root(), time);
    std::vector<NetworkPath> delivered;
    monitor.start([&](const NetworkPath& path) { delivered.push_back(path); });
    EXPECT_TRUE(delivered.empty());  // never from inside start()

    // Advancing by nothing runs the tasks already due, here the first read that start() scheduled.
    time.advance(0ms);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].usesWiredEthernet);

    time.advance(platform::LinuxNetworkPathMonitor::kPollInterval);
    EXPECT_EQ(delivered.size(), 1u);  // nothing changed

    // The link state changes and the routes do not, so a poll has to look at both to notice.
    machine.write("sys/class/net/enp1s0/operstate", "down\n");
    time.advance(platform::LinuxNetworkPathMonitor::kPollInterval);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_FALSE(delivered[1].satisfied);
}

TEST(NetworkPath, StartFromAWorkerThreadRunsTheMonitorOnItsOwnThread) {
    test::VirtualTime time;
    platform::LinuxNetworkPathMonitor monitor(QString::fromStdString(kFixtures + "/vm"), time);
    std::vector<std::thread::id> deliveredOn;
    std::thread worker([&] {
        monitor.start(
            [&](const NetworkPath&) { deliveredOn.push_back(std::this_thread::get_id()); });
    });
    worker.join();
    EXPECT_EQ(time.pendingTasks(), 0u);  // nothing touched the scheduler from the worker

    // The order matters: processing events runs the start that was queued to the monitor's own
    // thread, which schedules the first read, and advancing time then runs that read. Swapped,
    // there would be nothing scheduled yet to deliver.
    QCoreApplication::processEvents();
    time.advance(0ms);
    EXPECT_EQ(deliveredOn, (std::vector<std::thread::id>{std::this_thread::get_id()}));
}

TEST(NetworkPath, FirstSampleKnowsTheRoutesBeforeAnyDelivery) {
    MachineCopy machine("laptop");
    test::VirtualTime time;
    NetworkMonitor network(
        machine.root(), time,
        std::make_unique<platform::LinuxNetworkPathMonitor>(machine.root(), time));
    // No scheduled read has run yet: the routes read at creation answer.
    auto first = network.sample();
    EXPECT_TRUE(first.isConnected);
    EXPECT_EQ(first.connectionType, ConnectionType::wifi);

    // Later changes still arrive through the watcher.
    machine.remove("proc/net/route");
    machine.remove("proc/net/ipv6_route");
    // Both tables are gone by now, since a default route in either would still be a path. Time has
    // to advance because changes come in with the scheduled reads.
    time.advance(platform::LinuxNetworkPathMonitor::kPollInterval);
    EXPECT_EQ(network.sample().connectionType, ConnectionType::offline);
}

TEST(NetworkPath, FirstSampleTakesThePathMonitorsInitialReading) {
    struct Case {
        const char* name;
        std::optional<NetworkPath> initial;
        ConnectionType expected;
    };
    // A path not known yet and one known to be unsatisfied look the same in the record: offline
    // and not connected.
    const Case cases[] = {
        {"wired", NetworkPath{true, false, false, true, {"enp1s0"}}, ConnectionType::ethernet},
        {"unsatisfied", NetworkPath{}, ConnectionType::offline},
        {"not known yet", std::nullopt, ConnectionType::offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::VirtualTime time;
        auto monitor = std::make_unique<test::FakeNetworkPathMonitor>(c.initial);
        auto control = monitor->control();
        NetworkMonitor network(QString::fromStdString(kFixtures + "/vm"), time, std::move(monitor));
        const auto first = network.sample();
        EXPECT_EQ(first.connectionType, c.expected);
        EXPECT_EQ(first.isConnected, c.expected != ConnectionType::offline);

        // A delivered path replaces the initial reading.
        control->deliver(NetworkPath{true, true, false, false, {"wlan0"}});
        EXPECT_EQ(network.sample().connectionType, ConnectionType::wifi);
    }
}

}  // namespace

TEST(NetworkMonitor, RatesTotalsAndPrimaryFromTheTrafficCounters) {
    test::VirtualTime time;
    auto owned = std::make_unique<test::FakeTrafficCounters>();
    // Kept to change the rows between samples; it stays valid as long as network owns the
    // counters.
    auto* counters = owned.get();
    NetworkMonitor network(std::move(owned), std::make_unique<test::FakeNetworkPathMonitor>(),
                           time);
    using Rows = std::vector<platform::InterfaceCounters>;
    // wg0 is primary with 9'200 bytes against 1'500, although it received less: sent bytes count
    // too.
    counters->interfaces = Rows{{"wlp2s0", 1'000, 500}, {"wg0", 200, 9'000}};
    auto stats = network.sample();
    EXPECT_EQ(stats.totalDownloadedBytes, 1'200u);
    EXPECT_EQ(stats.totalUploadedBytes, 9'500u);
    EXPECT_EQ(stats.primaryInterface, std::optional<QString>("wg0"));

    // Half a second: 2'000 more bytes make 4'000 a second, so fractions of a second must not be
    // cut off.
    time.advance(500ms);
    counters->interfaces = Rows{{"wlp2s0", 3'000, 500}, {"wg0", 200, 9'000}};
    stats = network.sample();
    EXPECT_DOUBLE_EQ(stats.downloadBytesPerSec, 4'000);
    EXPECT_EQ(stats.uploadBytesPerSec, 0);

    // A failed read: no totals, no interface, no rate.
    time.advance(1s);
    // The received total drops from 3'200 to 0, a fall like that of a reset counter, so the rate
    // is 0.
    counters->interfaces = std::nullopt;
    stats = network.sample();
    EXPECT_EQ(stats.totalDownloadedBytes, 0u);
    EXPECT_EQ(stats.primaryInterface, std::nullopt);
    EXPECT_EQ(stats.downloadBytesPerSec, 0);
}
