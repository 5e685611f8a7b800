/*
 * Checks how a comma-separated text of column names becomes a list of table columns, and how a
 * user's choice is written back. Parsing is exact and puts its result in the order of
 * kAllProcessColumns, whatever the order of the text. ProcessColumnChoice keeps that text in a
 * defaults store under kProcessColumnsKey: a toggle parses the stored names, adds or removes one
 * and rewrites them in column order, while a reset stores the default text unsorted.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/processes/model/ProcessColumns.h"
#include "platform/UserDefaults.h"

using namespace velnor::screens;
using velnor::platform::MemoryUserDefaults;
using C = ProcessColumn;

namespace {

QStringList titles(const std::vector<ProcessColumn>& columns) {
    QStringList out;
    for (auto c : columns)
        out << title(c);
    return out;
}

// Stored texts as written (no trimming, letter case counts, repeats once) to the columns shown.
TEST(ProcessColumns, StoredTextGivesColumnsInColumnOrder) {
    struct Case {
        const char* stored;
        QStringList shown;
    };
    const Case cases[] = {
        {"cpu,physFootprint,threads,pid", {"PID", "% CPU", "Threads", "Memory"}},
        {"pid,pid", {"PID"}},
        {"cpu, pid", {"% CPU"}},
        {",,cpu,", {"% CPU"}},
        {"CPU", {}},
        {"", {}},
        {",,,", {}},
        {"   ", {}},
        {" cpu", {}},
        {"path,kind,memory,nope,user", {"User", "Real Mem", "Kind", "Path"}},
        {"diskWriteTotal\ncpu", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(visibleColumns(QString::fromUtf8(c.stored))), c.shown) << c.stored;

    std::vector<ProcessColumn> all(kAllProcessColumns.begin(), kAllProcessColumns.end());
    QStringList names;
    // Prepending gives the reverse of kAllProcessColumns, so the comparison holds only if the
    // parser sorts; names in their own order would pass without it.
    for (auto c : kAllProcessColumns)
        names.prepend(rawValue(c));
    EXPECT_EQ(visibleColumns(names.join(',')), all) << "every column, listed backwards";
}

TEST(ProcessColumns, ToggleRewritesInColumnOrderAndResetStoresDefaultVerbatim) {
    MemoryUserDefaults defaults;
    ProcessColumnChoice choice(defaults);
    // Never written: the default.
    EXPECT_EQ(choice.raw(), QStringLiteral("cpu,physFootprint,threads,pid"));
    EXPECT_EQ(titles(choice.visibleColumns()), QStringList({"PID", "% CPU", "Threads", "Memory"}));

    // The spy starts after the first reads. The count of one expected below means a toggle writes
    // the whole text once, not a removal followed by a second write.
    QSignalSpy changed(&defaults, &MemoryUserDefaults::valueChanged);
    choice.toggleColumn(C::sockets);
    EXPECT_EQ(defaults.stringValue(kProcessColumnsKey),
              QStringLiteral("pid,cpu,threads,physFootprint,sockets"));
    EXPECT_EQ(changed.count(), 1);

    choice.resetToDefaults();
    EXPECT_EQ(defaults.stringValue(kProcessColumnsKey),
              QStringLiteral("cpu,physFootprint,threads,pid"));

    // Unknown and mis-cased names drop out at the next toggle; repeats count once.
    defaults.setValue(kProcessColumnsKey, QStringLiteral("Path,kind, pid,kind,bogus"));
    // Of the stored names, Path has the wrong case, pid carries a leading blank, bogus is unknown
    // and the second kind is a repeat, so kind alone survives; cpu is then added ahead of it.
    choice.toggleColumn(C::cpu);
    EXPECT_EQ(defaults.stringValue(kProcessColumnsKey), QStringLiteral("cpu,kind"));
    choice.toggleColumn(C::kind);
    choice.toggleColumn(C::cpu);
    // Hiding the last column stores the empty text, which shows nothing (not the default).
    EXPECT_TRUE(defaults.contains(kProcessColumnsKey));
    EXPECT_EQ(defaults.stringValue(kProcessColumnsKey), QString());
    EXPECT_TRUE(choice.visibleColumns().empty());
    EXPECT_FALSE(choice.isVisible(C::pid));
}

TEST(ProcessColumns, AttributesAndHeaderKeys) {
    EXPECT_EQ(kAllProcessColumns.size(), 14u);
    int total = 0;
    for (auto c : kAllProcessColumns) {
        EXPECT_EQ(processColumnFromRaw(rawValue(c)), c);
        total += width(c);
    }
    // One number guards all fourteen widths: changing a single width moves the sum away from 1252,
    // so the expected total has to change with it.
    EXPECT_EQ(total, 1252);
    EXPECT_EQ(processColumnFromRaw(QStringLiteral("Pid")), std::nullopt);
    // Path has no key of its own: its header sorts by pid like the PID header.
    EXPECT_EQ(sortKey(C::path), ProcessSortKey::pid);
    EXPECT_EQ(sortKey(C::pid), ProcessSortKey::pid);
    EXPECT_EQ(sortKey(C::memory), ProcessSortKey::memory);
    EXPECT_EQ(title(C::memory), QStringLiteral("Real Mem"));
    EXPECT_EQ(title(C::physFootprint), QStringLiteral("Memory"));
    EXPECT_EQ(alignment(C::user), ColumnAlignment::center);
    EXPECT_EQ(alignment(C::kind), ColumnAlignment::center);
    EXPECT_EQ(alignment(C::path), ColumnAlignment::leading);
    EXPECT_EQ(alignment(C::cpu), ColumnAlignment::trailing);
    EXPECT_EQ(symbolName(C::threads), QStringLiteral("circle.grid.3x3"));
}

}  // namespace
