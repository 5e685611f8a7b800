/*
 * Holds one row per process for a table view and turns the record fields into text when the view
 * asks for them. setRows merges a new sample into the rows already held: it removes, reorders and
 * inserts, announcing each step through the matching model calls, and only then takes over the new
 * values. The pid is the identity in every step, which is why repeats are dropped before the first
 * one. The pid lookup is rebuilt after the last structural step, just before dataChanged goes out.
 */
#include "features/processes/view/ProcessTableModel.h"

#include <QSet>

#include "features/processes/model/ProcessCells.h"
#include "theme/Formatters.h"

namespace velnor::screens {

ProcessTableModel::ProcessTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells of a flat table have no children, so the count there is 0.
int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

// The 3 are the icon, name and quit columns. With four chosen columns the table has seven, and the
// quit button sits at index 6.
int ProcessTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size()) + 3;
}

// The first chosen column is table column 2. With three chosen, table columns 2 to 4 map to 0 to
// 2, while 0 and 1 fall below the range and the quit column 5 falls past its end.
std::optional<ProcessColumn> ProcessTableModel::columnAt(int tableColumn) const {
    const int i = tableColumn - 2;
    if (i < 0 || i >= int(columns_.size()))
        return std::nullopt;
    return columns_[size_t(i)];
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const engine::ProcessRecord& r = rows_[size_t(index.row())];
    // The pid is answered before the column is looked at, so any cell of a row can be asked for
    // it.
    if (role == kPidRole)
        return r.pid;
    const int c = index.column();
    if (role == Qt::ToolTipRole && c == quitColumn())
        return plainToolTip(quitHelpText(r));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (c == kNameColumn)
        return r.name;
    if (c == quitColumn())
        return quitHelpText(r);
    // The name and quit columns have returned by now, so of the table's own columns only the icon
    // is left without a chosen column, and it has no text.
    const auto column = columnAt(c);
    if (!column)
        return {};
    // A lambda, so that the units callback runs only for the columns that print bytes.
    const auto units = [this] { return units_ ? units_() : theme::ByteUnits::decimal; };
    switch (*column) {
        case ProcessColumn::cpu:
            return cpuPercentText(r.cpuPercent, processorCount_ ? processorCount_() : 1);
        case ProcessColumn::user:
            return r.ownedByCurrentUser ? QStringLiteral("Me") : QStringLiteral("System");
        case ProcessColumn::kind:
            return kindText(r.kind);
        case ProcessColumn::path:
            return r.executablePath ? *r.executablePath : QStringLiteral("\u2014");
        case ProcessColumn::memory:
            return theme::formatBytes(quint64(r.memoryBytes), units());
        case ProcessColumn::physFootprint:
            return theme::formatBytes(quint64(r.physFootprintBytes), units());
        case ProcessColumn::cpuTime:
            return formatCPUTime(r.cpuTimeSeconds);
        case ProcessColumn::pid:
            return QString::number(r.pid);
        case ProcessColumn::threads:
            return QString::number(r.threadCount);
        case ProcessColumn::sockets:
            return r.openSockets > 0 ? QString::number(r.openSockets) : QStringLiteral("\u2014");
        case ProcessColumn::diskReadRate:
            return r.diskBytesReadPerSec > 0 ? theme::formatRate(r.diskBytesReadPerSec, units())
                                             : QStringLiteral("\u2014");
        case ProcessColumn::diskWriteRate:
            return r.diskBytesWrittenPerSec > 0
                       ? theme::formatRate(r.diskBytesWrittenPerSec, units())
                       : QStringLiteral("\u2014");
        case ProcessColumn::diskReadTotal:
            return r.totalDiskBytesRead ? theme::formatBytes(quint64(r.totalDiskBytesRead), units())
                                        : QStringLiteral("\u2014");
        case ProcessColumn::diskWriteTotal:
            return r.totalDiskBytesWritten
                       ? theme::formatBytes(quint64(r.totalDiskBytesWritten), units())
                       : QStringLiteral("\u2014");
    }
    return {};
}

// The chosen columns fill the table columns from 2 up to just before the quit button. All of them
// are removed and the new set inserted, and columns_ changes between the begin and end calls so
// that columnCount() agrees with what was announced.
void ProcessTableModel::setColumns(std::vector<ProcessColumn> columns) {
    if (columns == columns_)
        return;
    if (!columns_.empty()) {
        beginRemoveColumns({}, 2, int(columns_.size()) + 1);
        columns_.clear();
        endRemoveColumns();
    }
    if (!columns.empty()) {
        beginInsertColumns({}, 2, int(columns.size()) + 1);
        columns_ = std::move(columns);
        endInsertColumns();
    }
}

void ProcessTableModel::reindex() {
    rowOf_.clear();
    rowOf_.reserve(qsizetype(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i)
        rowOf_.insert(rows_[size_t(i)].pid, i);
}

void ProcessTableModel::setRows(std::vector<engine::ProcessRecord> incoming) {
    // Each pid once.
    QHash<int32_t, int> next;
    // Maps each pid to its row in the final list. A repeat takes no place: pids 5, 7, 5, 9 become
    // rows 0, 1 and 2, so 9 gets 2 and not 3.
    next.reserve(qsizetype(incoming.size()));
    {
        std::vector<engine::ProcessRecord> unique;
        bool repeats = false;
        for (int i = 0; i < int(incoming.size()); ++i) {
            if (next.contains(incoming[size_t(i)].pid)) {
                repeats = true;
                continue;
            }
            next.insert(incoming[size_t(i)].pid, int(next.size()));
        }
        // The list is rebuilt only when a pid did repeat; it must then match the places in `next`,
        // which already skip the repeats.
        if (repeats) {
            QSet<int32_t> seen;
            for (auto& r : incoming)
                if (!seen.contains(r.pid)) {
                    seen.insert(r.pid);
                    unique.push_back(std::move(r));
                }
            incoming = std::move(unique);
        }
    }

    // 1. Rows whose process is gone, in runs from the end.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (next.contains(rows_[size_t(i)].pid)) {
            --i;
            continue;
        }
        // Going from the end keeps the lower row numbers valid after each erase. With rows A B C D
        // E and B, C, E gone, row 4 is removed first and then rows 1 to 2 as one run.
        int first = i;
        while (first > 0 && !next.contains(rows_[size_t(first - 1)].pid))
            --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // 2. The rows that stay, into their new relative order.
    bool inOrder = true;
    for (size_t i = 1; i < rows_.size() && inOrder; ++i)
        inOrder = next.value(rows_[i - 1].pid) < next.value(rows_[i].pid);
    if (!inOrder) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> order(rows_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return next.value(rows_[size_t(a)].pid) < next.value(rows_[size_t(b)].pid);
        });
        // `order` lists old rows by new place and newRowOf is its inverse. Rows whose places in
        // the new list are 2, 0, 1 give order 1, 2, 0 and newRowOf 2, 0, 1.
        std::vector<int> newRowOf(rows_.size());
        std::vector<engine::ProcessRecord> moved;
        moved.reserve(rows_.size());
        for (size_t i = 0; i < order.size(); ++i) {
            newRowOf[size_t(order[i])] = int(i);
            moved.push_back(std::move(rows_[size_t(order[i])]));
        }
        // Read after layoutAboutToBeChanged, because a view may create persistent indexes in
        // answer to that signal. They must be remapped before layoutChanged, or selections and the
        // current cell would point at other processes.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& idx : from)
            to.append(idx.row() < int(newRowOf.size())
                          ? index(newRowOf[size_t(idx.row())], idx.column())
                          : QModelIndex());
        rows_ = std::move(moved);
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // 3. New processes, in runs, at their places.
    QSet<int32_t> present;
    present.reserve(qsizetype(rows_.size()));
    for (const auto& r : rows_)
        present.insert(r.pid);
    for (int i = 0; i < int(incoming.size());) {
        if (present.contains(incoming[size_t(i)].pid)) {
            ++i;
            continue;
        }
        // Everything before i already stands in rows_ as in the new list, so i is also the row to
        // insert at. With rows B D and a new list A B C D, A goes in at row 0 and then C at row 2.
        int last = i;
        while (last + 1 < int(incoming.size()) && !present.contains(incoming[size_t(last + 1)].pid))
            ++last;
        beginInsertRows({}, i, last);
        // The records are copied, since the whole list is still needed for the final move.
        rows_.insert(rows_.begin() + i, incoming.begin() + i, incoming.begin() + last + 1);
        endInsertRows();
        i = last + 1;
    }

    // 4. Every row now stands where the new list has it: take the new values.
    rows_ = std::move(incoming);
    reindex();
    // One signal covers the whole table. An empty table has no last row to name, so it sends none.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
}

}  // namespace velnor::screens
