/*
 * Turns the hub's network and process records into the texts, colours and fractions that the
 * network screen draws. The activity list is made in a chain: topNetworkProcesses filters, sorts
 * and cuts the records, maxSockets takes the scale from the first of them, and activityRows needs
 * both to build the rows. The list has to keep its sorted order through all three steps.
 */
#include "features/detail/model/NetworkRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui::detail {

bool networkInsightFilter(const Issue& issue) {
    // Built on the first call and kept, so testing a list of issues does not build the keyword
    // list again for each one.
    static const IssueFilter filter =
        titleKeywordFilter({QStringLiteral("network"), QStringLiteral("wifi"),
                            QStringLiteral("internet"), QStringLiteral("connection")});
    return filter(issue);
}

ColorPair networkColor(const DetailColors& colors) {
    // Every resource key but "battery" takes the palette's accent.
    return colors.accent;
}

ColorPair uploadColor(const DetailColors& colors) {
    return colors.memory;
}

std::vector<InterfaceRow> interfaceRows(const engine::NetworkStats& n, theme::ByteUnits units,
                                        bool read) {
    // Both branches give the same five labels in the same order; kInterfaceRowsBeforeDivider
    // counts on the first three being the connection's.
    if (!read)
        return {
            {QStringLiteral("Connection"), kSampling}, {QStringLiteral("Interface"), kNotRead},
            {QStringLiteral("Status"), kSampling},     {QStringLiteral("Total Received"), kNotRead},
            {QStringLiteral("Total Sent"), kNotRead},
        };
    return {
        {QStringLiteral("Connection"), tiles::connectionWord(n.connectionType)},
        {QStringLiteral("Interface"), n.primaryInterface.value_or(QStringLiteral("\u2014"))},
        {QStringLiteral("Status"),
         n.isConnected ? QStringLiteral("Connected") : QStringLiteral("Offline")},
        {QStringLiteral("Total Received"), memoryText(n.totalDownloadedBytes, units)},
        {QStringLiteral("Total Sent"), memoryText(n.totalUploadedBytes, units)},
    };
}

QString rateText(double bytesPerSecond, bool read, theme::ByteUnits units) {
    return read ? theme::formatRate(bytesPerSecond, units) : kNotRead;
}

QList<double> rateHistoryValues(const std::vector<double>& history) {
    QList<double> values;
    values.reserve(qsizetype(history.size()));
    // A gap keeps its place in the list, so later rates do not move: 5, -1, 0 becomes 5, NaN, 0.
    for (double v : history)
        values.append(std::isfinite(v) && v >= 0 ? v : std::numeric_limits<double>::quiet_NaN());
    return values;
}

std::vector<engine::ProcessRecord> topNetworkProcesses(
    const std::vector<engine::ProcessRecord>& processes) {
    // Pointers are sorted instead of records, and only the entries that make the cut are copied.
    // Socket counts 3, 0, 7, 3 give 7, 3, 3, the earlier 3 first.
    std::vector<const engine::ProcessRecord*> open;
    for (const auto& p : processes)
        if (p.openSockets > 0)
            open.push_back(&p);
    std::stable_sort(open.begin(), open.end(),
                     [](auto* a, auto* b) { return a->openSockets > b->openSockets; });
    std::vector<engine::ProcessRecord> top;
    top.reserve(std::min(open.size(), kTopNetworkCount));
    for (size_t i = 0; i < open.size() && i < kTopNetworkCount; ++i)
        top.push_back(*open[i]);
    return top;
}

int64_t maxSockets(const std::vector<engine::ProcessRecord>& top) {
    // Relies on the order from topNetworkProcesses: with a larger count further down, that row's
    // bar fraction would exceed 1.
    return top.empty() ? 1 : std::max<int64_t>(top.front().openSockets, 1);
}

std::vector<ActivityRow> activityRows(const std::vector<engine::ProcessRecord>& top,
                                      int64_t maxSockets, int processorCount) {
    std::vector<ActivityRow> rows;
    if (top.empty())
        return rows;
    // At least 1, since it divides below. With a scale of 8, rows of 8 and 2 sockets get bars of 1
    // and 0.25.
    const double scale = double(std::max<int64_t>(maxSockets, 1));
    const double processors = double(std::max(1, processorCount));
    const int32_t lastPid = top.back().pid;
    rows.reserve(top.size());
    for (const auto& p : top) {
        ActivityRow row;
        row.pid = p.pid;
        row.name = p.name;
        row.ownedByCurrentUser = p.ownedByCurrentUser;
        row.barFraction = double(p.openSockets) / scale;
        row.socketsText = QString::number(qlonglong(p.openSockets));
        // Scaled from the whole machine to one processor: 0.05 with 8 processors is formatted from
        // 0.4.
        row.shareText = theme::formatPercent(p.cpuPercent * processors, 1);
        row.divider = p.pid != lastPid;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace velnor::ui::detail
