/*
 * Feeds process lists and column sets to a ProcessTableModel and checks what it then holds and
 * which model signals it sends. The first test follows a list update in which surviving rows are
 * moved and rewritten without a model reset, since a reset would invalidate the persistent indexes
 * it holds. The second reads the cell texts, then takes the optional columns away while the row
 * stays. Signal spies are created after the first fill, so their counts cover just the update
 * under test.
 */
#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QSignalSpy>

#include "features/processes/view/ProcessTableModel.h"

using namespace velnor::screens;
using velnor::engine::ProcessRecord;

namespace {

std::vector<ProcessRecord> rows(std::initializer_list<int32_t> pids, double cpu = 0.1) {
    std::vector<ProcessRecord> out;
    for (int32_t pid : pids) {
        ProcessRecord r;
        r.pid = pid;
        r.name = QStringLiteral("p%1").arg(pid);
        r.cpuPercent = cpu;
        out.push_back(r);
    }
    return out;
}

std::vector<int32_t> pids(const ProcessTableModel& m) {
    std::vector<int32_t> out;
    for (const auto& r : m.rows())
        out.push_back(r.pid);
    return out;
}

// Rows that stay keep their identity; only those that come and go are inserted and removed.
TEST(ProcessTableModel, AppliesANewListInPlace) {
    ProcessTableModel model;
    model.setColumns({ProcessColumn::pid, ProcessColumn::cpu});
    model.setRows(rows({1, 2, 3, 4, 5}));
    const QPersistentModelIndex three(model.index(2, 1));
    const QPersistentModelIndex five(model.index(4, 0));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::layoutChanged);

    // 2 and 4 end, 7 and 8 start, 5 moves to the top; new values for the rest.
    auto next = rows({5, 7, 8, 1, 3}, 0.3);
    // From 1,2,3,4,5 the model drops 4 and then 2, which leaves 1,3,5, inserts 7 and 8 at rows 1
    // and 2, and reorders once into the wanted list. Removing from the end keeps the lower row
    // numbers valid.
    model.setRows(next);
    EXPECT_EQ(pids(model), (std::vector<int32_t>{5, 7, 8, 1, 3}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 2) << "two runs: 4, then 2";
    EXPECT_EQ(inserted.count(), 1) << "7 and 8 in one run";
    // Arguments 1 and 2 of rowsInserted are the first and last row of the run.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(model.record(0).cpuPercent, 0.3);
    // Persistent indexes (the view's current row) follow their process.
    EXPECT_EQ(three.row(), 4);
    EXPECT_EQ(three.column(), 1);
    EXPECT_EQ(five.row(), 0);
    EXPECT_EQ(model.rowOf(1), 3);
    EXPECT_EQ(model.rowOf(2), -1);
    EXPECT_EQ(model.data(model.index(0, 0), ProcessTableModel::kPidRole).toInt(), 5);

    // The same order again moves nothing.
    moved.clear();
    // The CPU share falls from 0.3 back to 0.1 here, so values change while the order does not.
    model.setRows(rows({5, 7, 8, 1, 3}));
    EXPECT_EQ(moved.count(), 0);

    // A repeated pid is shown once; an empty sample empties the table.
    model.setRows(rows({9, 9, 5}));
    EXPECT_EQ(pids(model), (std::vector<int32_t>{9, 5}));
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ProcessTableModel, ColumnsAndTexts) {
    ProcessTableModel model;
    model.setProcessorCount([] { return 4; });
    model.setColumns({ProcessColumn::cpu, ProcessColumn::user, ProcessColumn::path});
    auto r = rows({77}, 0.25);
    r[0].ownedByCurrentUser = false;
    model.setRows(r);
    // Icon, name and quit columns are fixed; the three chosen ones lie between them at 2 to 4,
    // which puts quit at 5.
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.quitColumn(), 5);
    EXPECT_EQ(model.data(model.index(0, ProcessTableModel::kNameColumn)).toString(), "p77");
    // The record holds a share of the whole machine: 0.25 times 4 processors reads 100.0%.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "100.0%");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "System");
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(model.data(model.index(0, 5), Qt::ToolTipRole).toString(),
              "Cannot quit system process");

    QSignalSpy removedColumns(&model, &QAbstractItemModel::columnsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The three chosen columns are neighbours, so a single removal takes them all.
    model.setColumns({});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(removedColumns.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
