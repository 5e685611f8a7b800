/*
 * Checks how network counters and process records become the interface rows, the rate history and
 * the list of processes with the most open sockets. The last of these is a chain:
 * topNetworkProcesses picks and sorts, maxSockets takes the scale from that pick, and activityRows
 * draws bars against it. Rates that can't be drawn become gaps in the history but read as 0 in
 * text. Expected sizes and rates come from the shared formatter, so the tests don't depend on how
 * it writes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/detail/model/NetworkRules.h"
#include "support/StaticSamplers.h"
#include "theme/Formatters.h"

using namespace velnor;
using namespace velnor::ui::detail;
using engine::ConnectionType;
using engine::NetworkStats;
using engine::ProcessRecord;

namespace {

Issue titled(const QString& title) {
    Issue issue;
    issue.title = title;
    return issue;
}

// The load is 0 unless given, since the selection works on sockets; only the tests of the share
// text pass one.
ProcessRecord withSockets(int pid, int64_t sockets, double cpu = 0) {
    auto p = test::StaticSamplers::process(pid, QStringLiteral("p%1").arg(pid), cpu, 1000);
    p.openSockets = sockets;
    return p;
}

// Keeps the order of the list, so one comparison checks both which processes were picked and how
// they were sorted.
std::vector<int32_t> pidsOf(const std::vector<ProcessRecord>& list) {
    std::vector<int32_t> pids;
    for (const auto& p : list)
        pids.push_back(p.pid);
    return pids;
}

// The words are matched in any case, but the spelling counts: "WiFi" is found while the hyphenated
// "Wi-Fi" is not, unless another of the words stands in the title.
TEST(NetworkRules, InsightFilterKeepsNetworkWords) {
    const std::pair<const char*, bool> cases[] = {
        {"Network is slow", true},    {"WiFi signal weak", true},
        {"No Internet access", true}, {"Connection dropped", true},
        {"Wi-Fi signal weak", false}, {"High CPU load", false},
        {"Memory pressure", false},   {"", false},
    };
    for (const auto& [title, kept] : cases)
        EXPECT_EQ(networkInsightFilter(titled(title)), kept) << title;
}

TEST(NetworkRules, InterfaceRowsReadTheRecord) {
    // The hub's record before its first sample.
    const auto initial = interfaceRows(NetworkStats{}, velnor::theme::ByteUnits::decimal);
    // A missing interface name becomes a dash, while counters of 0 are still written as sizes.
    const std::vector<InterfaceRow> expectedInitial{
        {"Connection", "Offline"},
        {"Interface", "\u2014"},
        {"Status", "Offline"},
        {"Total Received", theme::formatBytes(quint64(0), velnor::theme::ByteUnits::decimal)},
        {"Total Sent", theme::formatBytes(quint64(0), velnor::theme::ByteUnits::decimal)},
    };
    EXPECT_EQ(initial, expectedInitial);

    // Only the first letter of the raw value is capitalised.
    const std::pair<ConnectionType, const char*> words[] = {
        {ConnectionType::wifi, "Wifi"},         {ConnectionType::ethernet, "Ethernet"},
        {ConnectionType::cellular, "Cellular"}, {ConnectionType::unknown, "Unknown"},
        {ConnectionType::offline, "Offline"},
    };
    for (const auto& [type, word] : words) {
        NetworkStats n;
        n.connectionType = type;
        EXPECT_EQ(interfaceRows(n, velnor::theme::ByteUnits::decimal)[0].value, word);
    }

    // The values are in field order: two rates, bytes received, bytes sent, interface, connected,
    // type. The two totals differ, so swapped rows would show.
    NetworkStats n{
        0, 0, 5'000'000'000, 7'000, QStringLiteral("wlp3s0"), true, ConnectionType::wifi};
    auto rows = interfaceRows(n, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(rows[1].value, "wlp3s0");
    EXPECT_EQ(rows[2].value, "Connected");
    EXPECT_EQ(rows[3].value,
              theme::formatBytes(quint64(5'000'000'000), velnor::theme::ByteUnits::decimal));
    EXPECT_EQ(rows[4].value, theme::formatBytes(quint64(7'000), velnor::theme::ByteUnits::decimal));
    // No usable path: Connection and Status read Offline, the busiest interface is still named.
    n.isConnected = false;
    n.connectionType = ConnectionType::offline;
    rows = interfaceRows(n, velnor::theme::ByteUnits::decimal);
    EXPECT_EQ(rows[0].value, "Offline");
    EXPECT_EQ(rows[1].value, "wlp3s0");
    EXPECT_EQ(rows[2].value, "Offline");
    // Counters near the 64-bit limit still read as a size.
    n.totalDownloadedBytes = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(interfaceRows(n, velnor::theme::ByteUnits::decimal)[3].value,
              theme::formatBytes(quint64(std::numeric_limits<int64_t>::max()),
                                 velnor::theme::ByteUnits::decimal));
}

TEST(NetworkRules, RateHistoriesDrawBadRatesAsGaps) {
    // The last rate is a negative number extremely close to 0: anything below zero is a gap,
    // however small, while 0 itself is a real rate.
    const auto values =
        rateHistoryValues({0, 1500, NAN, -20, INFINITY, 3e9, -std::numeric_limits<double>::min()});
    // Bad rates are replaced, not removed, so each sample keeps its place on the time axis.
    ASSERT_EQ(values.size(), 7);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 1500);
    EXPECT_TRUE(std::isnan(values[2]));
    EXPECT_TRUE(std::isnan(values[3]));
    EXPECT_TRUE(std::isnan(values[4]));
    EXPECT_EQ(values[5], 3e9);
    EXPECT_TRUE(std::isnan(values[6]));
    // Rates the formatter cannot show as such read as 0.
    for (double bad : {double(NAN), -5.0, -double(INFINITY)})
        EXPECT_EQ(theme::formatRate(bad, velnor::theme::ByteUnits::decimal),
                  theme::formatRate(0, velnor::theme::ByteUnits::decimal));
}

// Processes with 0 or -1 sockets are left out before the cut to five. The three with 4 sockets
// keep their incoming order, and the ones with 2 and 1 fall off the end.
TEST(NetworkRules, TopProcessesHaveSocketsAndKeepTheHubsOrderOnTies) {
    // In the hub's order (by processor share).
    const std::vector<ProcessRecord> list{
        withSockets(1, 0), withSockets(2, 4),  withSockets(3, 12),
        withSockets(4, 4), withSockets(5, -1), withSockets(6, 1),
        withSockets(7, 4), withSockets(8, 2),  withSockets(9, 30),
    };
    const auto top = topNetworkProcesses(list);
    EXPECT_EQ(pidsOf(top), (std::vector<int32_t>{9, 3, 2, 4, 7}));
    EXPECT_EQ(maxSockets(top), 30);

    // Nothing with a socket: an empty list, a scale of 1.
    const auto none = topNetworkProcesses({withSockets(1, 0), withSockets(2, 0)});
    EXPECT_TRUE(none.empty());
    // The 1 is a lower bound for the scale, so that a division by it is always defined.
    EXPECT_EQ(maxSockets(none), 1);
    EXPECT_TRUE(activityRows(none, maxSockets(none), 8).empty());
}

TEST(NetworkRules, ActivityRowsScaleToTheFirstAndShowSharesPerProcessor) {
    auto mine = withSockets(10, 20, 0.25);
    mine.ownedByCurrentUser = true;
    const std::vector<ProcessRecord> top{mine, withSockets(11, 10, 0.05), withSockets(12, 1, NAN)};
    // The scale is the first row's 20 sockets, so 10 give half a bar and a single one gives 0.05.
    const auto rows = activityRows(top, maxSockets(top), 8);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0].barFraction, 1);
    EXPECT_DOUBLE_EQ(rows[1].barFraction, 0.5);
    EXPECT_DOUBLE_EQ(rows[2].barFraction, 0.05);
    EXPECT_EQ(rows[0].socketsText, "20");
    // 0.25 of all 8 processors is two full ones, hence 200%.
    EXPECT_EQ(rows[0].shareText, "200.0%");
    EXPECT_EQ(rows[1].shareText, "40.0%");
    EXPECT_EQ(rows[2].shareText, "\u2014");
    EXPECT_TRUE(rows[0].ownedByCurrentUser);
    EXPECT_FALSE(rows[1].ownedByCurrentUser);
    EXPECT_TRUE(rows[0].divider);
    EXPECT_TRUE(rows[1].divider);
    EXPECT_FALSE(rows[2].divider);
    // A huge count is written in full.
    const auto big = activityRows({withSockets(1, 9'000'000'000)}, 9'000'000'000, 8);
    // Nine thousand million is beyond 32 bits, so a narrower integer anywhere on the way would
    // show a wrong figure.
    EXPECT_EQ(big[0].socketsText, "9000000000");
    EXPECT_DOUBLE_EQ(big[0].barFraction, 1);
}

}  // namespace
