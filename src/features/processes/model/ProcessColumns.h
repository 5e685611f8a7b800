#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "features/processes/model/ProcessListState.h"

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::screens {

// The optional columns of the process table, in the only order they are ever shown, stored or
// listed. The icon, the name and the quit button are always there and are not columns here.
enum class ProcessColumn {
    pid,
    cpu,
    cpuTime,
    threads,
    user,
    memory,
    physFootprint,
    sockets,
    diskReadRate,
    diskWriteRate,
    diskReadTotal,
    diskWriteTotal,
    kind,
    path,
};

inline constexpr std::array<ProcessColumn, 14> kAllProcessColumns = {
    ProcessColumn::pid,           ProcessColumn::cpu,           ProcessColumn::cpuTime,
    ProcessColumn::threads,       ProcessColumn::user,          ProcessColumn::memory,
    ProcessColumn::physFootprint, ProcessColumn::sockets,       ProcessColumn::diskReadRate,
    ProcessColumn::diskWriteRate, ProcessColumn::diskReadTotal, ProcessColumn::diskWriteTotal,
    ProcessColumn::kind,          ProcessColumn::path};

enum class ColumnAlignment { leading, center, trailing };

// The case name, as stored.
QString rawValue(ProcessColumn column);
// Exact, case-sensitive match of a case name; anything else gives none.
std::optional<ProcessColumn> processColumnFromRaw(const QString& raw);

QString title(ProcessColumn column);       // "PID", "% CPU", ... as the menu shows it
QString symbolName(ProcessColumn column);  // the symbol beside the title in the menu
int width(ProcessColumn column);           // fixed width of the header cell and every cell
ColumnAlignment alignment(ProcessColumn column);
ProcessSortKey sortKey(ProcessColumn column);  // Path sorts by pid: there is no path key

inline const QString kProcessColumnsKey = QStringLiteral("processColumns");
inline const QString kDefaultProcessColumns = QStringLiteral("cpu,physFootprint,threads,pid");

// The columns a stored text names, in column order, each once. Pieces are taken as written
// (no trimming, letter case counts); empty pieces and unknown names are dropped.
std::vector<ProcessColumn> visibleColumns(const QString& raw);
// The text after showing or hiding `column`: the shown columns' names in column order, joined by
// ",". Unknown names of the old text drop out.
QString toggledColumns(const QString& raw, ProcessColumn column);

// The user's column choice, kept in the user-defaults key "processColumns" and read afresh at
// every call, so a change made elsewhere shows at once.
class ProcessColumnChoice {
public:
    explicit ProcessColumnChoice(platform::UserDefaults& defaults);

    // The stored text; the default when the key was never written.
    QString raw() const;
    std::vector<ProcessColumn> visibleColumns() const;
    bool isVisible(ProcessColumn column) const;
    void toggleColumn(ProcessColumn column);
    // Stores the default text as it is written.
    void resetToDefaults();

    platform::UserDefaults& defaults() const { return defaults_; }

private:
    platform::UserDefaults& defaults_;
};

}  // namespace velnor::screens
