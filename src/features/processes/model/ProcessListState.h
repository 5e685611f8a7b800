#pragma once

#include <QLocale>
#include <QSet>
#include <QString>
#include <Qt>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Stats.h"

namespace velnor::platform {
class InstalledAppIndex;
class InstalledApps;
}  // namespace velnor::platform

namespace velnor::screens {

using engine::ProcessRecord;

// The five process filters, in the picker's order.
enum class ProcessFilter { all, mine, system, active, windowed };

inline constexpr std::array<ProcessFilter, 5> kAllProcessFilters = {
    ProcessFilter::all, ProcessFilter::mine, ProcessFilter::system, ProcessFilter::active,
    ProcessFilter::windowed};

QString rawValue(ProcessFilter filter);    // "All Processes" ... "Windowed"
QString shortLabel(ProcessFilter filter);  // "All" ... "Apps"
// The filter whose raw value is exactly `raw` ("My Processes" gives mine); none for any other
// text, a picker label such as "Mine" among them.
std::optional<ProcessFilter> processFilterFromRaw(const QString& raw);

// Whether one record passes. `apps` (optional) widens the Apps filter to installed applications.
bool passes(ProcessFilter filter, const ProcessRecord& record,
            const platform::InstalledAppIndex* apps = nullptr);
// The records that pass, in input order.
std::vector<ProcessRecord> apply(ProcessFilter filter, const std::vector<ProcessRecord>& records,
                                 const platform::InstalledAppIndex* apps = nullptr);

enum class ProcessSortKey {
    name,
    pid,
    cpu,
    cpuTime,
    threads,
    memory,
    physFootprint,
    sockets,
    diskReadRate,
    diskWriteRate,
    diskReadTotal,
    diskWriteTotal,
    kind,
    user,
};

inline constexpr std::array<ProcessSortKey, 14> kAllProcessSortKeys = {
    ProcessSortKey::name,          ProcessSortKey::pid,           ProcessSortKey::cpu,
    ProcessSortKey::cpuTime,       ProcessSortKey::threads,       ProcessSortKey::memory,
    ProcessSortKey::physFootprint, ProcessSortKey::sockets,       ProcessSortKey::diskReadRate,
    ProcessSortKey::diskWriteRate, ProcessSortKey::diskReadTotal, ProcessSortKey::diskWriteTotal,
    ProcessSortKey::kind,          ProcessSortKey::user};

QString rawValue(ProcessSortKey key);  // the case name
// The key whose raw value is exactly `raw`; none for any other text.
std::optional<ProcessSortKey> processSortKeyFromRaw(const QString& raw);

struct ProcessSort {
    ProcessSortKey key = ProcessSortKey::cpu;
    bool ascending = false;
    bool operator==(const ProcessSort&) const = default;
};

// Stable sort by `sort`: ties keep their input order in both directions. A NaN figure sorts as
// the lowest value; names compare by Unicode scalar values of their composed form.
std::vector<ProcessRecord> sortedBy(const ProcessSort& sort, std::vector<ProcessRecord> records);

// The search query: `text` without leading and trailing space separators and tabs.
QString searchQuery(const QString& text);
// Matches a query prepared by SearchMatcher: name (case-insensitive under the locale, composed
// form) or decimal pid substring.
class SearchMatcher {
public:
    SearchMatcher(const QString& query, const QLocale& locale);
    bool isEmpty() const { return query_.isEmpty(); }
    bool matches(const ProcessRecord& record) const;

private:
    QString query_;
    QString folded_;
    QLocale locale_;
};

// The state of the Processes screen's table, free of widgets: filter, search, sort, selection,
// frozen row order and hover. The selection, the frozen order and the anchor change together:
// the frozen order and the anchor exist exactly while something is selected.
class ProcessListState {
public:
    using Samples = std::function<const std::vector<ProcessRecord>&()>;
    using Modifiers = std::function<Qt::KeyboardModifiers()>;

    // `samples` gives the newest process sample (highest processor share first); `modifiers`
    // gives the keyboard modifiers held at the moment it is called.
    ProcessListState(Samples samples, Modifiers modifiers, QLocale locale = QLocale());

    // Installed applications that widen the Apps filter once their index is ready; until then
    // the filter takes the path rule alone. The owner lists the rows again on ready().
    void setInstalledApps(const platform::InstalledApps* apps) { apps_ = apps; }

    const ProcessSort& sort() const { return sort_; }
    const QString& filterText() const { return filterText_; }
    void setFilterText(const QString& text) { filterText_ = text; }
    ProcessFilter activeFilter() const { return activeFilter_; }
    void setActiveFilter(ProcessFilter filter) { activeFilter_ = filter; }

    const std::optional<ProcessRecord>& pendingKill() const { return pendingKill_; }
    void setPendingKill(std::optional<ProcessRecord> record) { pendingKill_ = std::move(record); }
    const std::optional<QSet<int32_t>>& pendingBulkKill() const { return pendingBulkKill_; }
    void setPendingBulkKill(std::optional<QSet<int32_t>> pids) {
        pendingBulkKill_ = std::move(pids);
    }

    const QSet<int32_t>& selectedPIDs() const { return selectedPIDs_; }
    const std::optional<std::vector<ProcessRecord>>& frozenList() const { return frozenList_; }
    std::optional<int32_t> anchorPID() const { return anchorPID_; }
    std::optional<int32_t> hoveredID() const { return hoveredID_; }

    // The filter's records of `records`, in input order.
    std::vector<ProcessRecord> apply(const std::vector<ProcessRecord>& records) const;
    // `records` ordered by the current sort.
    std::vector<ProcessRecord> sorted(std::vector<ProcessRecord> records) const;
    // The rows to show: filter, search and sort over the newest sample; while frozen, the live
    // records of the frozen rows that still exist and pass the filter and the search, in the
    // frozen order. A pid listed twice in a sample is shown once.
    std::vector<ProcessRecord> displayedProcesses() const;

    // A click on the row of `pid`, with the modifiers held now: Shift ranges from the anchor,
    // Ctrl adds or removes one row, a plain click selects one row (or clears it when it was
    // the only one selected).
    void handleRowClick(int32_t pid);
    // A header click: the current key flips direction; another key starts descending. A frozen
    // order is rebuilt from the newest sample, filtered and sorted anew (not searched).
    void setSort(ProcessSortKey key);
    void handleRowHover(bool inside, int32_t pid);
    // Ends the selection: clears the selected rows, the frozen order and the anchor.
    void clearSelection();

private:
    void freeze();

    Samples samples_;
    Modifiers modifiers_;
    QLocale locale_;
    const platform::InstalledAppIndex* appIndex() const;

    const platform::InstalledApps* apps_ = nullptr;

    ProcessSort sort_;
    QString filterText_;
    ProcessFilter activeFilter_ = ProcessFilter::all;
    std::optional<ProcessRecord> pendingKill_;
    std::optional<QSet<int32_t>> pendingBulkKill_;
    QSet<int32_t> selectedPIDs_;
    std::optional<std::vector<ProcessRecord>> frozenList_;
    std::optional<int32_t> anchorPID_;
    std::optional<int32_t> hoveredID_;
};

}  // namespace velnor::screens
