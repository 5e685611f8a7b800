#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "features/processes/model/ProcessColumns.h"
#include "theme/Formatters.h"

namespace velnor::screens {

// The rows of the process table, identified by pid. A new list is applied in place: rows whose
// process left are removed, rows that stay keep their identity (moved where the order changed,
// their values refreshed), new processes are inserted. So a view over it keeps its scroll
// position and current row across samples.
//
// Columns: the icon, the name, one per chosen column, the quit button.
class ProcessTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kIconColumn = 0;
    static constexpr int kNameColumn = 1;
    // The row's pid.
    static constexpr int kPidRole = Qt::UserRole + 1;

    explicit ProcessTableModel(QObject* parent = nullptr);

    // The processor count the percentage text is scaled by, read when the text is asked for.
    void setProcessorCount(std::function<int()> count) { processorCount_ = std::move(count); }
    // The units byte counts and rates are written in, read when a text is asked for (none:
    // decimal).
    void setByteUnits(std::function<theme::ByteUnits()> units) { units_ = std::move(units); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::vector<ProcessColumn>& columns() const { return columns_; }
    void setColumns(std::vector<ProcessColumn> columns);
    // The chosen column shown in a table column; none for the icon, name and quit columns.
    std::optional<ProcessColumn> columnAt(int tableColumn) const;
    int quitColumn() const { return int(columns_.size()) + 2; }

    // Applies a new list (each pid once; later repeats are dropped).
    void setRows(std::vector<engine::ProcessRecord> rows);
    const std::vector<engine::ProcessRecord>& rows() const { return rows_; }
    const engine::ProcessRecord& record(int row) const { return rows_[size_t(row)]; }
    // The row of a pid, or -1.
    int rowOf(int32_t pid) const { return rowOf_.value(pid, -1); }

private:
    void reindex();

    std::vector<ProcessColumn> columns_;
    std::vector<engine::ProcessRecord> rows_;
    QHash<int32_t, int> rowOf_;
    std::function<int()> processorCount_;
    std::function<theme::ByteUnits()> units_;
};

}  // namespace velnor::screens
