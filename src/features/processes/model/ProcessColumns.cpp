/*
 * Maps each optional column of the process table to its stored name, title, symbol, width,
 * alignment and sort key, and turns the user's stored choice into the columns to show. One table
 * holds those facts, and the accessors index it by enum value. A stored text is parsed into one
 * flag per column, so repeats merge and the order comes from the enum, not from the text.
 * ProcessColumnChoice caches nothing: it reads the text from the user defaults, hands it to the
 * free functions and writes the result back.
 */
#include "features/processes/model/ProcessColumns.h"

#include <QStringList>
#include <algorithm>

#include "platform/UserDefaults.h"

namespace velnor::screens {

namespace {

struct ColumnInfo {
    ProcessColumn column;
    const char* raw;
    const char* title;
    const char* symbol;
    int width;
    ColumnAlignment alignment;
    ProcessSortKey sortKey;
};

using A = ColumnAlignment;
using K = ProcessSortKey;

// Rows must stand in the enum's declaration order, because info() uses the enum value as the
// index; two swapped rows would exchange their columns' titles, widths and sort keys.
constexpr ColumnInfo kColumns[] = {
    {ProcessColumn::pid, "pid", "PID", "number", 60, A::trailing, K::pid},
    {ProcessColumn::cpu, "cpu", "% CPU", "cpu", 90, A::trailing, K::cpu},
    {ProcessColumn::cpuTime, "cpuTime", "CPU Time", "clock", 78, A::trailing, K::cpuTime},
    {ProcessColumn::threads, "threads", "Threads", "circle.grid.3x3", 66, A::trailing, K::threads},
    {ProcessColumn::user, "user", "User", "person.crop.circle", 62, A::center, K::user},
    {ProcessColumn::memory, "memory", "Real Mem", "memorychip", 86, A::trailing, K::memory},
    {ProcessColumn::physFootprint, "physFootprint", "Memory", "memorychip.fill", 86, A::trailing,
     K::physFootprint},
    {ProcessColumn::sockets, "sockets", "Sockets", "antenna.radiowaves.left.and.right", 62,
     A::trailing, K::sockets},
    {ProcessColumn::diskReadRate, "diskReadRate", "Disk Read", "arrow.down.circle", 90, A::trailing,
     K::diskReadRate},
    {ProcessColumn::diskWriteRate, "diskWriteRate", "Disk Write", "arrow.up.circle", 90,
     A::trailing, K::diskWriteRate},
    {ProcessColumn::diskReadTotal, "diskReadTotal", "Bytes Read", "tray.and.arrow.down", 92,
     A::trailing, K::diskReadTotal},
    {ProcessColumn::diskWriteTotal, "diskWriteTotal", "Bytes Written", "tray.and.arrow.up", 92,
     A::trailing, K::diskWriteTotal},
    {ProcessColumn::kind, "kind", "Kind", "cpu.fill", 58, A::center, K::kind},
    {ProcessColumn::path, "path", "Path", "folder", 240, A::leading, K::pid},
};
// Compares counts only: growing one list without the other stops the build, a row in the wrong
// place does not.
static_assert(std::size(kColumns) == kAllProcessColumns.size());

const ColumnInfo& info(ProcessColumn column) {
    return kColumns[static_cast<int>(column)];
}

// One flag per column, in column order.
using ColumnSet = std::array<bool, kAllProcessColumns.size()>;

// For "cpu,,PID,cpu" only the cpu flag is set: the empty piece is skipped, "PID" matches no raw
// name, and the second "cpu" sets the same flag again.
ColumnSet parse(const QString& raw) {
    ColumnSet set{};
    for (const QString& piece : raw.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto column = processColumnFromRaw(piece))
            set[static_cast<size_t>(*column)] = true;
    return set;
}

}  // namespace

QString rawValue(ProcessColumn column) {
    return QString::fromLatin1(info(column).raw);
}

std::optional<ProcessColumn> processColumnFromRaw(const QString& raw) {
    for (const auto& c : kColumns)
        if (raw == QLatin1String(c.raw))
            return c.column;
    return std::nullopt;
}

QString title(ProcessColumn column) {
    return QString::fromLatin1(info(column).title);
}

QString symbolName(ProcessColumn column) {
    return QString::fromLatin1(info(column).symbol);
}

int width(ProcessColumn column) {
    return info(column).width;
}

ColumnAlignment alignment(ProcessColumn column) {
    return info(column).alignment;
}

ProcessSortKey sortKey(ProcessColumn column) {
    return info(column).sortKey;
}

std::vector<ProcessColumn> visibleColumns(const QString& raw) {
    const ColumnSet set = parse(raw);
    std::vector<ProcessColumn> out;
    for (auto column : kAllProcessColumns)
        if (set[static_cast<size_t>(column)])
            out.push_back(column);
    return out;
}

// Showing user on "kind,cpu" gives "cpu,user,kind", since the text is rebuilt from the flags and
// not edited in place.
QString toggledColumns(const QString& raw, ProcessColumn column) {
    ColumnSet set = parse(raw);
    auto& shown = set[static_cast<size_t>(column)];
    shown = !shown;
    QStringList names;
    for (auto c : kAllProcessColumns)
        if (set[static_cast<size_t>(c)])
            names << rawValue(c);
    return names.join(QLatin1Char(','));
}

ProcessColumnChoice::ProcessColumnChoice(platform::UserDefaults& defaults) : defaults_(defaults) {}

QString ProcessColumnChoice::raw() const {
    return defaults_.stringValue(kProcessColumnsKey, kDefaultProcessColumns);
}

std::vector<ProcessColumn> ProcessColumnChoice::visibleColumns() const {
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return screens::visibleColumns(raw());
}

bool ProcessColumnChoice::isVisible(ProcessColumn column) const {
    const auto shown = visibleColumns();
    return std::find(shown.begin(), shown.end(), column) != shown.end();
}

// Starts from raw(), so a first toggle on an unwritten key works on the default text: hiding pid
// stores "cpu,threads,physFootprint".
void ProcessColumnChoice::toggleColumn(ProcessColumn column) {
    defaults_.setValue(kProcessColumnsKey, toggledColumns(raw(), column));
}

void ProcessColumnChoice::resetToDefaults() {
    defaults_.setValue(kProcessColumnsKey, kDefaultProcessColumns);
}

}  // namespace velnor::screens
