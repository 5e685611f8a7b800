/*
 * Decides which process rows the table shows and in what order, and keeps that order still while
 * rows are selected. Free functions filter, sort and match single records; ProcessListState
 * combines them over the newest sample it gets from a callback. With nothing selected, each
 * listing filters, searches, drops repeated pids and sorts afresh. The first selecting click
 * stores the current rows as the frozen list, and later listings put live figures at those
 * positions until the selection is cleared. Sorting works on pointers into the sample, so they
 * must not outlive the call that made them.
 */
#include "features/processes/model/ProcessListState.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "platform/InstalledApps.h"

namespace velnor::screens {

namespace {

struct FilterText {
    ProcessFilter filter;
    const char* raw;
    const char* label;
};
// Rows must follow the declaration order of ProcessFilter, because rawValue() and shortLabel()
// index this table by enum value. The raw text and the label differ for some filters, so only the
// raw text is matched when reading one back.
constexpr FilterText kFilterTexts[] = {
    {ProcessFilter::all, "All Processes", "All"},  {ProcessFilter::mine, "My Processes", "Mine"},
    {ProcessFilter::system, "System", "System"},   {ProcessFilter::active, "Active", "Active"},
    {ProcessFilter::windowed, "Windowed", "Apps"},
};

// Indexed by enum value, so the names must keep the order of ProcessSortKey; the assertion below
// compares only the counts.
constexpr const char* kSortKeyNames[] = {
    "name",          "pid",     "cpu",          "cpuTime",       "threads",       "memory",
    "physFootprint", "sockets", "diskReadRate", "diskWriteRate", "diskReadTotal", "diskWriteTotal",
    "kind",          "user"};
static_assert(std::size(kSortKeyNames) == kAllProcessSortKeys.size());

// The prefix the Apps filter has always accepted; kept as written, although no program lives
// there on this system.
const QString kApplicationsPrefix = QStringLiteral("/Applications");

// NaN is the lowest value and equal to itself, so the order stays a strict weak order.
inline bool lessNumber(double a, double b) {
    // Testing b first makes two NaNs "not less" both ways, which the sort takes as equal. With b a
    // number, a NaN in a is then less than it, even than minus infinity.
    if (std::isnan(b))
        return false;
    if (std::isnan(a))
        return true;
    return a < b;
}

// Compares by Unicode scalar values: UTF-16 units order code points above U+FFFF before
// U+E000..U+FFFF, scalars do not.
bool lessScalars(const QString& a, const QString& b) {
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0;
    for (; i < na && i < nb; ++i) {
        const char16_t ca = pa[i].unicode(), cb = pb[i].unicode();
        if (ca == cb)
            continue;
        // Lift surrogates above every other unit: they encode scalars above U+FFFF.
        const auto rank = [](char16_t c) -> uint32_t {
            // Example: U+1F600 starts with the unit 0xD83D, which is below 0xFFFD. Lifted to
            // 0x1D83D it ranks above, as its scalar value does. Two surrogates are lifted by the
            // same amount, so their own order is kept.
            return QChar::isSurrogate(c) ? uint32_t(c) + 0x10000u : uint32_t(c);
        };
        return rank(ca) < rank(cb);
    }
    // At least one text has run out here with all units equal so far: "ab" against "abc" stops at
    // i = 2 and compares 0 < 1, while equal texts compare 0 < 0.
    return na - i < nb - i;  // a proper prefix comes first
}

// Line feeds are control characters and not space separators, so they are not trimmed; a no-break
// space is.
bool isTrimmedSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

}  // namespace

QString rawValue(ProcessFilter filter) {
    return QString::fromLatin1(kFilterTexts[static_cast<int>(filter)].raw);
}

QString shortLabel(ProcessFilter filter) {
    return QString::fromLatin1(kFilterTexts[static_cast<int>(filter)].label);
}

std::optional<ProcessFilter> processFilterFromRaw(const QString& raw) {
    for (const FilterText& text : kFilterTexts)
        if (raw == QLatin1String(text.raw))
            return text.filter;
    return std::nullopt;
}

bool passes(ProcessFilter filter, const ProcessRecord& r, const platform::InstalledAppIndex* apps) {
    switch (filter) {
        case ProcessFilter::all:
            return true;
        case ProcessFilter::mine:
            return r.ownedByCurrentUser;
        case ProcessFilter::system:
            return !r.ownedByCurrentUser;
        case ProcessFilter::active:
            // A NaN figure fails this comparison, so such a record does not count as active.
            return r.cpuPercent > 0.001;
        case ProcessFilter::windowed:
            // Must come first: the lines below dereference the optional path. It also keeps other
            // users' processes out of this filter wherever their programs lie.
            if (!r.ownedByCurrentUser || !r.executablePath)
                return false;
            if (r.executablePath->startsWith(kApplicationsPrefix))
                return true;
            // Without an index the path rule above has the last word and the record fails.
            return apps && apps->applicationFor(r.executablePath, r.sandboxAppID);
    }
    return false;
}

std::vector<ProcessRecord> apply(ProcessFilter filter, const std::vector<ProcessRecord>& records,
                                 const platform::InstalledAppIndex* apps) {
    if (filter == ProcessFilter::all)
        return records;
    std::vector<ProcessRecord> out;
    out.reserve(records.size());
    for (const auto& r : records)
        if (passes(filter, r, apps))
            out.push_back(r);
    return out;
}

QString rawValue(ProcessSortKey key) {
    return QString::fromLatin1(kSortKeyNames[static_cast<int>(key)]);
}

std::optional<ProcessSortKey> processSortKeyFromRaw(const QString& raw) {
    for (ProcessSortKey key : kAllProcessSortKeys)
        if (raw == QLatin1String(kSortKeyNames[static_cast<int>(key)]))
            return key;
    return std::nullopt;
}

namespace {

using RecordRefs = std::vector<const ProcessRecord*>;

// Sorting pointers keeps the records where they are: only the final order is copied out.
template <typename Less>
void sortRefs(RecordRefs& refs, bool ascending, Less less) {
    // Descending swaps the arguments instead of reversing the sorted result, because a reversal
    // would also turn round the records that compare equal.
    if (ascending)
        std::stable_sort(
            refs.begin(), refs.end(),
            [&](const ProcessRecord* a, const ProcessRecord* b) { return less(*a, *b); });
    else
        std::stable_sort(
            refs.begin(), refs.end(),
            [&](const ProcessRecord* a, const ProcessRecord* b) { return less(*b, *a); });
}

// For floating-point figures. A plain < with NaN among the values would not be the strict weak
// order that std::stable_sort requires, so they go through lessNumber().
template <typename Field>
void sortByNumber(RecordRefs& refs, bool ascending, Field field) {
    sortRefs(refs, ascending, [&](const ProcessRecord& a, const ProcessRecord& b) {
        return lessNumber(field(a), field(b));
    });
}

template <typename Field>
void sortByInteger(RecordRefs& refs, bool ascending, Field field) {
    sortRefs(refs, ascending,
             [&](const ProcessRecord& a, const ProcessRecord& b) { return field(a) < field(b); });
}

void sortByName(RecordRefs& refs, bool ascending) {
    // Each name is composed once; the keys travel with their records.
    struct Keyed {
        QString name;
        const ProcessRecord* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(refs.size());
    // Composing first makes an "é" stored as one code point equal to an "e" followed by a
    // combining accent; without it the two spellings would sort apart.
    for (const ProcessRecord* r : refs)
        keyed.push_back({r->name.normalized(QString::NormalizationForm_C), r});
    const auto less = [](const Keyed& a, const Keyed& b) { return lessScalars(a.name, b.name); };
    if (ascending)
        std::stable_sort(keyed.begin(), keyed.end(), less);
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const Keyed& a, const Keyed& b) { return less(b, a); });
    // Only the order of the pointers changes: keyed holds the same records as refs, so every slot
    // is overwritten exactly once.
    for (size_t i = 0; i < keyed.size(); ++i)
        refs[i] = keyed[i].record;
}

// Orders `refs` by `sort`; ties keep their order in `refs` both ways.
void sortRecordRefs(const ProcessSort& sort, RecordRefs& refs) {
    const bool asc = sort.ascending;
    using R = ProcessRecord;
    // Each key picks its field and the comparison that fits it: lessNumber() for figures that may
    // be NaN, plain < for the rest, composed names for name.
    switch (sort.key) {
        case ProcessSortKey::name:
            sortByName(refs, asc);
            break;
        case ProcessSortKey::pid:
            sortByInteger(refs, asc, [](const R& r) { return r.pid; });
            break;
        case ProcessSortKey::cpu:
            sortByNumber(refs, asc, [](const R& r) { return r.cpuPercent; });
            break;
        case ProcessSortKey::cpuTime:
            sortByNumber(refs, asc, [](const R& r) { return r.cpuTimeSeconds; });
            break;
        case ProcessSortKey::threads:
            sortByInteger(refs, asc, [](const R& r) { return r.threadCount; });
            break;
        case ProcessSortKey::memory:
            sortByInteger(refs, asc, [](const R& r) { return r.memoryBytes; });
            break;
        case ProcessSortKey::physFootprint:
            sortByInteger(refs, asc, [](const R& r) { return r.physFootprintBytes; });
            break;
        case ProcessSortKey::sockets:
            sortByInteger(refs, asc, [](const R& r) { return r.openSockets; });
            break;
        case ProcessSortKey::diskReadRate:
            sortByNumber(refs, asc, [](const R& r) { return r.diskBytesReadPerSec; });
            break;
        case ProcessSortKey::diskWriteRate:
            sortByNumber(refs, asc, [](const R& r) { return r.diskBytesWrittenPerSec; });
            break;
        case ProcessSortKey::diskReadTotal:
            sortByInteger(refs, asc, [](const R& r) { return r.totalDiskBytesRead; });
            break;
        case ProcessSortKey::diskWriteTotal:
            sortByInteger(refs, asc, [](const R& r) { return r.totalDiskBytesWritten; });
            break;
        case ProcessSortKey::kind:
            // The raw values "appleSilicon" < "intel" < "unknown" follow the declaration order.
            sortByInteger(refs, asc, [](const R& r) { return static_cast<int>(r.kind); });
            break;
        case ProcessSortKey::user:
            // The current user's processes come first in ascending order.
            sortByInteger(refs, asc, [](const R& r) { return r.ownedByCurrentUser ? 0 : 1; });
            break;
    }
}

}  // namespace

std::vector<ProcessRecord> sortedBy(const ProcessSort& sort, std::vector<ProcessRecord> rs) {
    RecordRefs refs;
    refs.reserve(rs.size());
    for (auto& r : rs)
        refs.push_back(&r);
    sortRecordRefs(sort, refs);
    std::vector<ProcessRecord> out;
    out.reserve(rs.size());
    // The pointers are const, so the distance from the start of rs gives the index of the element
    // to move from. Each record appears once in refs, hence none is moved twice.
    for (const ProcessRecord* r : refs)
        out.push_back(std::move(rs[size_t(r - rs.data())]));
    return out;
}

// For a space, "ssh" and a tab, begin stops at 1 and end at 4, which leaves "ssh". Spaces inside
// the text stay, and a text of nothing but spaces gives an empty query, since begin meets end.
QString searchQuery(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The query is folded once here, in the same way matches() folds each name: composed first, then
// lowered. folded_ takes the parameter and not locale_, because locale_ is declared after it and
// is not yet constructed at that point.
SearchMatcher::SearchMatcher(const QString& query, const QLocale& locale)
    : query_(query),
      folded_(locale.toLower(query.normalized(QString::NormalizationForm_C))),
      locale_(locale) {}

bool SearchMatcher::matches(const ProcessRecord& r) const {
    // An empty query lets every record through, so callers need no separate case for "no search".
    if (query_.isEmpty())
        return true;
    // A substring test on the decimal digits: "12" finds the pids 12, 312 and 1250.
    if (QString::number(r.pid).contains(query_))
        return true;
    return locale_.toLower(r.name.normalized(QString::NormalizationForm_C)).contains(folded_);
}

ProcessListState::ProcessListState(Samples samples, Modifiers modifiers, QLocale locale)
    : samples_(std::move(samples)), modifiers_(std::move(modifiers)), locale_(std::move(locale)) {}

std::vector<ProcessRecord> ProcessListState::apply(
    const std::vector<ProcessRecord>& records) const {
    // Without the qualifier the member apply() would hide the free function.
    return screens::apply(activeFilter_, records, appIndex());
}

std::vector<ProcessRecord> ProcessListState::sorted(std::vector<ProcessRecord> records) const {
    return sortedBy(sort_, std::move(records));
}

std::vector<ProcessRecord> ProcessListState::displayedProcesses() const {
    // The pointers collected below refer into this vector, so it must stay unchanged until the
    // rows are copied out.
    const auto& sample = samples_();
    const SearchMatcher search(searchQuery(filterText_), locale_);
    const platform::InstalledAppIndex* apps = appIndex();
    if (!frozenList_) {
        // Filter and sort references into the sample; only the rows shown are copied, once.
        RecordRefs refs;
        refs.reserve(sample.size());
        QSet<int32_t> seen;
        seen.reserve(sample.size());
        for (const auto& r : sample) {
            if (!passes(activeFilter_, r, apps) || !search.matches(r))
                continue;
            // Checked after the filter and the search, so a pid counts as seen only once one of
            // its records has passed; a first record that fails does not block a later one that
            // passes.
            if (seen.contains(r.pid))
                continue;
            seen.insert(r.pid);
            refs.push_back(&r);
        }
        sortRecordRefs(sort_, refs);
        std::vector<ProcessRecord> rows;
        rows.reserve(refs.size());
        for (const ProcessRecord* r : refs)
            rows.push_back(*r);
        return rows;
    }
    // Frozen: live values at frozen positions; the first record of a pid stands.
    QHash<int32_t, const ProcessRecord*> live;
    live.reserve(sample.size());
    for (const auto& r : sample)
        if (!live.contains(r.pid) && passes(activeFilter_, r, apps) && search.matches(r))
            live.insert(r.pid, &r);
    std::vector<ProcessRecord> rows;
    rows.reserve(frozenList_->size());
    // With frozen pids 5, 3, 9 and process 3 gone, the rows are 5 and 9 with their newest figures.
    // A process started since the freeze has no position here and stays out until the selection
    // ends.
    for (const auto& frozen : *frozenList_) {
        auto it = live.find(frozen.pid);
        // A null value marks a pid already shown. The frozen list can hold a pid twice, as
        // setSort() rebuilds it without dropping repeats.
        if (it == live.end() || !*it)
            continue;
        rows.push_back(**it);
        *it = nullptr;  // each pid once
    }
    return rows;
}

// Null while no applications are set or their index is not ready; passes() accepts null.
const platform::InstalledAppIndex* ProcessListState::appIndex() const {
    return apps_ && apps_->isReady() ? &apps_->index() : nullptr;
}

// Does nothing when already frozen, so further clicks keep the positions of the first one.
// displayedProcesses() runs while frozenList_ is still empty and therefore gives the freshly
// sorted rows.
void ProcessListState::freeze() {
    if (!frozenList_)
        frozenList_ = displayedProcesses();
}

// The three are reset together, since the frozen order and the anchor may exist only while
// something is selected. The hover and the pending kills are left alone.
void ProcessListState::clearSelection() {
    selectedPIDs_.clear();
    frozenList_.reset();
    anchorPID_.reset();
}

// Shift is tested before Ctrl, so both together select a range. Shift without an anchor falls
// through to the cases below.
void ProcessListState::handleRowClick(int32_t pid) {
    const Qt::KeyboardModifiers mods = modifiers_ ? modifiers_() : Qt::NoModifier;
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool command = mods.testFlag(Qt::ControlModifier);

    if (shift && anchorPID_) {
        const std::vector<ProcessRecord> list = frozenList_ ? *frozenList_ : displayedProcesses();
        freeze();
        const auto position = [&](int32_t p) -> qsizetype {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].pid == p)
                    return qsizetype(i);
            return -1;
        };
        // In the list 10, 20, 30, 40 with the anchor at 30, a click on 10 gives a = 2 and b = 0
        // and selects 10, 20 and 30.
        const qsizetype a = position(*anchorPID_), b = position(pid);
        // When either end is not in the list there is no range, and the selection stays as it was.
        if (a < 0 || b < 0)
            return;
        QSet<int32_t> range;
        for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
            range.insert(list[size_t(i)].pid);
        // The range replaces the old selection, and the anchor stays put, so the next Shift click
        // measures from the same row.
        selectedPIDs_ = std::move(range);
        return;
    }
    if (command) {
        if (selectedPIDs_.contains(pid)) {
            selectedPIDs_.remove(pid);
            // Removing the last row must also end the freeze, or the table would keep an old order
            // with nothing selected.
            if (selectedPIDs_.isEmpty())
                clearSelection();
        } else {
            freeze();
            selectedPIDs_.insert(pid);
            anchorPID_ = pid;
        }
        return;
    }
    if (selectedPIDs_.size() == 1 && selectedPIDs_.contains(pid)) {
        clearSelection();
        return;
    }
    // Clicking another row while frozen moves the selection and the anchor but keeps the row
    // order.
    freeze();
    selectedPIDs_ = {pid};
    anchorPID_ = pid;
}

void ProcessListState::setSort(ProcessSortKey key) {
    if (key == sort_.key) {
        sort_.ascending = !sort_.ascending;
    } else {
        sort_.key = key;
        sort_.ascending = false;
    }
    // The selection and the anchor survive a new sort; only the positions change. Leaving the
    // search out gives rows it now hides a position too, so they reappear in place when the search
    // text is cleared.
    if (frozenList_)
        frozenList_ = sorted(apply(samples_()));
}

// A leave counts only for the row still marked. If the pointer goes from 7 to 8 and the enter for
// 8 arrives before the leave for 7, the late leave does not clear 8.
void ProcessListState::handleRowHover(bool inside, int32_t pid) {
    if (inside)
        hoveredID_ = pid;
    else if (hoveredID_ == pid)
        hoveredID_.reset();
}

}  // namespace velnor::screens
