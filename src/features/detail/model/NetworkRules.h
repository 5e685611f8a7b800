#pragma once

// What the network screen shows, as plain functions of the hub's records: the colours, the
// Interface card's rows, the histories as drawn and the processes with the most open sockets.

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/Stats.h"
#include "features/detail/model/DetailRules.h"

namespace velnor::ui::detail {

// The issues the network screen's insight panel keeps: titles mentioning the network, Wi-Fi, the
// internet or the connection.
bool networkInsightFilter(const Issue& issue);

// The download line, the hero's accent and the activity card: the theme colour of "network".
ColorPair networkColor(const DetailColors& colors);
// The upload line: the theme colour of "memory".
ColorPair uploadColor(const DetailColors& colors);

// One row of the Interface card.
struct InterfaceRow {
    QString label;
    QString value;
    bool operator==(const InterfaceRow&) const = default;
};
// Connection, Interface and Status, then (after a divider) Total Received and Total Sent. Before
// the network's record is read (`read` false) the connection and the status read "Sampling…"
// and the other rows "—": nothing is offline yet.
std::vector<InterfaceRow> interfaceRows(const engine::NetworkStats& network, theme::ByteUnits units,
                                        bool read = true);
// A rate of the throughput card: formatRate once the network's record is read, "—" before.
QString rateText(double bytesPerSecond, bool read, theme::ByteUnits units);
inline constexpr size_t kInterfaceRowsBeforeDivider = 3;

// A rate history as drawn: rates that are not finite numbers or below 0 become gaps.
QList<double> rateHistoryValues(const std::vector<double>& history);

// The processes with open sockets, most sockets first (a stable sort: ties keep the hub's
// order), at most five.
inline constexpr size_t kTopNetworkCount = 5;
std::vector<engine::ProcessRecord> topNetworkProcesses(
    const std::vector<engine::ProcessRecord>& processes);
// The bars' scale: the first entry's socket count, at least 1.
int64_t maxSockets(const std::vector<engine::ProcessRecord>& top);

// One row of the activity list.
struct ActivityRow {
    int32_t pid = 0;
    QString name;
    bool ownedByCurrentUser = false;
    double barFraction = 0;  // sockets over the scale
    QString socketsText;     // the plain count
    QString shareText;       // of one processor, one fraction digit
    bool divider = false;    // a divider follows the row
    bool operator==(const ActivityRow&) const = default;
};
std::vector<ActivityRow> activityRows(const std::vector<engine::ProcessRecord>& top,
                                      int64_t maxSockets, int processorCount);

inline const QString kNoSocketsText =
    QStringLiteral("No processes with open network sockets right now.");
inline const QString kSocketFootnote = QStringLiteral(
    "True per-process bandwidth requires elevated privileges (nethogs). Socket counts are a "
    "strong proxy for which apps are most network-active.");

}  // namespace velnor::ui::detail
