/*
 * Drives the process list's rules from hand-made samples: which records a filter, a search text
 * and a sort let through and in what order, and what row clicks do to the selection. While nothing
 * is selected, rows are worked out from the current sample. The first selecting click freezes the
 * order of the list; from then on new samples change the values shown but add no rows, until the
 * selection empties or a header click rebuilds the list. The free functions are tested directly,
 * and the same rules again through ProcessListState, which reads the sample and the held keys
 * through callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/processes/model/ProcessListState.h"
#include "platform/InstalledApps.h"
#include "support/FakeInstalledApps.h"

using namespace velnor::screens;
using velnor::engine::ProcessKind;
using velnor::platform::InstalledApp;
using velnor::platform::InstalledAppIndex;

namespace {

ProcessRecord rec(int32_t pid, QString name = {}, double cpu = 0, bool mine = true,
                  std::optional<QString> path = std::nullopt) {
    ProcessRecord r;
    r.pid = pid;
    // An empty name becomes p plus the pid, as in p30 for rec(30), so tests that don't care about
    // names still get distinct ones; a record with an empty name can't be made with this helper.
    r.name = name.isEmpty() ? QStringLiteral("p%1").arg(pid) : name;
    r.cpuPercent = cpu;
    r.ownedByCurrentUser = mine;
    r.executablePath = std::move(path);
    r.kind = ProcessKind::intel;
    return r;
}

std::vector<int32_t> pids(const std::vector<ProcessRecord>& rows) {
    std::vector<int32_t> out;
    for (const auto& r : rows)
        out.push_back(r.pid);
    return out;
}

QSet<int32_t> set(std::initializer_list<int32_t> l) {
    return QSet<int32_t>(l);
}

// A screen state over a sample the test changes, with modifiers the test holds down.
struct Screen {
    // Read through the callback, so a test can replace or edit this vector and the next call on
    // the state sees it without being told. It and held are declared ahead of state, because
    // members are constructed in declaration order and the callbacks refer to both.
    std::vector<ProcessRecord> sample;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    // Both callbacks capture this, so a Screen has to stay where it was built: in a copied or
    // moved one they would still read the old object's members.
    ProcessListState state{[this]() -> const std::vector<ProcessRecord>& { return sample; },
                           [this] { return held; }, QLocale(QLocale::English)};

    // The modifiers are not an argument of handleRowClick; the state asks the second callback for
    // them. They are held for that one call and then released, so a later click without mods
    // counts as plain.
    void click(int32_t pid, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        held = mods;
        state.handleRowClick(pid);
        held = Qt::NoModifier;
    }
    std::vector<int32_t> rows() const { return pids(state.displayedProcesses()); }
    // A selection, a frozen list and an anchor exist together or not at all. Both optionals are
    // compared with the same flag, so a click path that forgets to set or clear one of the three
    // shows up here.
    void expectInvariant() const {
        const bool selected = !state.selectedPIDs().isEmpty();
        EXPECT_EQ(selected, state.frozenList().has_value());
        EXPECT_EQ(selected, state.anchorPID().has_value());
    }
};

}  // namespace

TEST(ProcessFilterTest, RawValuesAndLabels) {
    const QStringList raws = {"All Processes", "My Processes", "System", "Active", "Windowed"};
    const QStringList labels = {"All", "Mine", "System", "Active", "Apps"};
    // Both text lists follow the order of kAllProcessFilters and are indexed by it, so a filter
    // added there needs an entry at the same position in each list.
    for (size_t i = 0; i < kAllProcessFilters.size(); ++i) {
        EXPECT_EQ(rawValue(kAllProcessFilters[i]), raws[int(i)]);
        EXPECT_EQ(shortLabel(kAllProcessFilters[i]), labels[int(i)]);
    }
    EXPECT_EQ(rawValue(ProcessSortKey::physFootprint), "physFootprint");
    EXPECT_EQ(rawValue(ProcessSortKey::diskWriteTotal), "diskWriteTotal");
}

TEST(ProcessFilterTest, MadeFromRawValues) {
    // Only the exact raw value names a filter or a key: no picker label, case or blank.
    const struct {
        QString raw;
        std::optional<ProcessFilter> filter;
    } filters[] = {
        {"All Processes", ProcessFilter::all},
        {"My Processes", ProcessFilter::mine},
        {"System", ProcessFilter::system},
        {"Active", ProcessFilter::active},
        {"Windowed", ProcessFilter::windowed},
        {"Mine", std::nullopt},
        {"Apps", std::nullopt},
        {"my processes", std::nullopt},
        {" System", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& f : filters)
        EXPECT_EQ(processFilterFromRaw(f.raw), f.filter) << f.raw.toStdString();
    for (ProcessSortKey key : kAllProcessSortKeys)
        EXPECT_EQ(processSortKeyFromRaw(rawValue(key)), key);
    for (const char* other : {"Memory", "cpuPercent", "path", ""})
        EXPECT_EQ(processSortKeyFromRaw(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(ProcessFilterTest, SamplesToRowsPerFilter) {
    std::vector<ProcessRecord> sample = {
        rec(1, "idle-mine", 0.001, true, "/usr/bin/idle"),
        rec(2, "busy-mine", 0.0011, true, "/usr/bin/busy"),
        rec(3, "root-daemon", 0.5, false, "/usr/sbin/daemon"),
        rec(4, "bundle", 0, true, "/Applications/Foo.app/Contents/MacOS/Foo"),
        rec(5, "no-separator", 0, true, "/ApplicationsX/tool"),
        rec(6, "home-apps", 0, true, "/home/me/Applications/Tool"),
        rec(7, "system-apps", 0, true, "/System/Applications/Calc"),
        rec(8, "other-user-app", 0, false, "/Applications/Bar.app/Bar"),
        rec(9, "no-path", 0.2, true),
        rec(10, "editor", 0, true, "/usr/bin/gedit"),
        rec(11, "hidden-entry", 0, true, "/usr/libexec/helper"),
        rec(12, "flatpak-app", 0, true, "/app/bin/calc"),
        rec(13, "replaced", 0, true, "/usr/bin/gedit (deleted)"),
        rec(14, "other-user-editor", 0, false, "/usr/bin/gedit"),
    };
    sample[11].sandboxAppID = "org.gnome.Calculator";

    const InstalledAppIndex apps({
        {"org.gnome.gedit", "/usr/bin/gedit", "gedit", false},
        {"helper", "/usr/libexec/helper", "helper", true},
        {"org.gnome.Calculator", "", "calc", false},
    });

    struct Case {
        ProcessFilter filter;
        const InstalledAppIndex* apps;
        std::vector<int32_t> rows;
    };
    // Active leaves out pid 1 at 0.001 and takes pid 2 at 0.0011. Windowed without an index goes
    // by the start of the path, /Applications with no separator needed, which lets in pid 5, and
    // it drops pid 8 as another user's. The index adds 10 by path, 12 by sandbox id and 13 because
    // the deleted mark is ignored; 11 stays out because its entry is flagged true, and 14 because
    // another user owns it.
    const std::vector<Case> cases = {
        {ProcessFilter::all, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {ProcessFilter::mine, nullptr, {1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13}},
        {ProcessFilter::system, nullptr, {3, 8, 14}},
        {ProcessFilter::active, nullptr, {2, 3, 9}},
        {ProcessFilter::windowed, nullptr, {4, 5}},
        {ProcessFilter::windowed, &apps, {4, 5, 10, 12, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pids(apply(c.filter, sample, c.apps)), c.rows)
            << rawValue(c.filter).toStdString() << (c.apps ? " with apps" : "");
}

TEST(ProcessSortTest, EveryKeyBothWaysKeepsTiesInInputOrder) {
    using Set = void (*)(ProcessRecord&, int);
    struct Case {
        ProcessSortKey key;
        Set set;
    };
    // Values of records 1..4 in sample order; records 2 and 4 tie. pid, user and kind get
    // their own samples below.
    const std::vector<int> v = {3, 1, 2, 1};
    // The values 3, 1, 2, 1 put records 2 and 4 level. Descending is not the ascending list
    // reversed, which would be 1, 3, 4, 2, but 1, 3, 2, 4, so the sort has to be stable in both
    // directions.
    const std::vector<int32_t> asc = {2, 4, 3, 1}, desc = {1, 3, 2, 4};
    // The large numbers catch narrowed comparisons: memory values are multiples of 2 to the power
    // 40, which all become zero in 32 bits, and the footprints are the top three uint64 values,
    // which become equal when converted to double.
    const std::vector<Case> cases = {
        {ProcessSortKey::name, [](ProcessRecord& r, int x) { r.name = QString(QChar('a' + x)); }},
        {ProcessSortKey::cpu, [](ProcessRecord& r, int x) { r.cpuPercent = x / 10.0; }},
        {ProcessSortKey::cpuTime, [](ProcessRecord& r, int x) { r.cpuTimeSeconds = x * 1.5; }},
        {ProcessSortKey::threads, [](ProcessRecord& r, int x) { r.threadCount = x; }},
        {ProcessSortKey::memory,
         [](ProcessRecord& r, int x) { r.memoryBytes = uint64_t(x) << 40; }},
        {ProcessSortKey::physFootprint,
         [](ProcessRecord& r, int x) { r.physFootprintBytes = UINT64_MAX - 3 + uint64_t(x); }},
        {ProcessSortKey::sockets, [](ProcessRecord& r, int x) { r.openSockets = x; }},
        {ProcessSortKey::diskReadRate, [](ProcessRecord& r, int x) { r.diskBytesReadPerSec = x; }},
        {ProcessSortKey::diskWriteRate,
         [](ProcessRecord& r, int x) { r.diskBytesWrittenPerSec = x; }},
        {ProcessSortKey::diskReadTotal, [](ProcessRecord& r, int x) { r.totalDiskBytesRead = x; }},
        {ProcessSortKey::diskWriteTotal,
         [](ProcessRecord& r, int x) { r.totalDiskBytesWritten = x; }},
        {ProcessSortKey::kind, [](ProcessRecord& r, int x) { r.kind = ProcessKind(x - 1); }},
    };
    for (const auto& c : cases) {
        std::vector<ProcessRecord> sample;
        for (int i = 0; i < 4; ++i) {
            sample.push_back(rec(i + 1));
            c.set(sample.back(), v[size_t(i)]);
        }
        const auto name = rawValue(c.key).toStdString();
        EXPECT_EQ(pids(sortedBy({c.key, true}, sample)), asc) << name;
        EXPECT_EQ(pids(sortedBy({c.key, false}, sample)), desc) << name;

        // The screen's rows take the same order.
        Screen screen;
        screen.sample = sample;
        // Setting the key that is already active flips its direction. A new state sorts by cpu
        // descending, so for the cpu case another key is set first; the next setSort then counts
        // as a change of key and starts descending, as in the other cases.
        if (screen.state.sort().key == c.key)
            screen.state.setSort(ProcessSortKey::name == c.key ? ProcessSortKey::pid
                                                               : ProcessSortKey::name);
        screen.state.setSort(c.key);
        EXPECT_EQ(screen.rows(), desc) << name;
        screen.state.setSort(c.key);
        EXPECT_EQ(screen.rows(), asc) << name;
    }

    // The pid has to compare as signed: taken as unsigned, -1 would be the largest and come last
    // in ascending order.
    std::vector<ProcessRecord> byPid = {rec(30), rec(-1), rec(200), rec(7)};
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::pid, true}, byPid)), (std::vector{-1, 7, 30, 200}));
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::pid, false}, byPid)), (std::vector{200, 30, 7, -1}));

    // The current user's processes first when ascending, each group in sample order.
    std::vector<ProcessRecord> users = {rec(1, {}, 0, false), rec(2, {}, 0, true),
                                        rec(3, {}, 0, false), rec(4, {}, 0, true)};
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::user, true}, users)), (std::vector{2, 4, 1, 3}));
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::user, false}, users)), (std::vector{1, 3, 2, 4}));

    // One kind everywhere: both directions leave the sample's order.
    std::vector<ProcessRecord> intel = {rec(5), rec(3), rec(9)};
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::kind, true}, intel)), (std::vector{5, 3, 9}));
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::kind, false}, intel)), (std::vector{5, 3, 9}));
}

TEST(ProcessSortTest, NaNSortsLowestAndNamesCompareByScalars) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<ProcessRecord> sample;
    // NaN compares false with every number, so a bare less-than would not be the strict weak
    // ordering the standard sorts require. Placing it under -1.0 gives it a fixed spot: ascending
    // starts with 2 and 4, descending ends with them, in sample order both times.
    for (double cpu : {0.5, nan, 0.0, nan, -1.0, 0.5}) {
        sample.push_back(rec(int32_t(sample.size() + 1)));
        sample.back().cpuPercent = cpu;
    }
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::cpu, true}, sample)), (std::vector{2, 4, 5, 3, 1, 6}));
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::cpu, false}, sample)),
              (std::vector{1, 6, 3, 5, 2, 4}));

    // Upper case before lower case; a prefix first; U+1F600 (a surrogate pair in UTF-16) after
    // U+FF21; a decomposed "é" equals the composed one and keeps its place.
    const std::vector<ProcessRecord> names = {
        rec(1, "zsh"),
        rec(2, QString::fromUtf8("\xef\xbc\xa1")),      // U+FF21
        rec(3, QString::fromUtf8("\xf0\x9f\x98\x80")),  // U+1F600
        rec(4, "Xorg"),
        rec(5, QString::fromUtf8("e\xcc\x81t")),  // e + combining acute, t
        rec(6, "z"),
        rec(7, QString::fromUtf8("\xc3\xa9t")),  // é t
    };
    // Comparing raw UTF-16 units would go wrong twice. U+1F600 starts with the unit D83D, which is
    // below FF21, so 3 would come before 2; and the plain e of the decomposed form, 65, is below
    // z, 7A, so 5 would come before 6 and be parted from 7.
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::name, true}, names)),
              (std::vector{4, 6, 1, 5, 7, 2, 3}));
    EXPECT_EQ(pids(sortedBy({ProcessSortKey::name, false}, names)),
              (std::vector{3, 2, 5, 7, 1, 6, 4}));
}

TEST(ProcessSearchTest, QueryCases) {
    Screen s;
    s.sample = {rec(312, "alpha"),
                rec(1205, "beta"),
                rec(7, "x12y"),
                rec(8, "Safari"),
                rec(9, QString::fromUtf8("caf\xc3\xa9")),  // café, composed
                rec(10, QString::fromUtf8("Cafe")),
                rec(11, "name with space"),
                rec(21, "other")};
    struct Case {
        QString text;
        std::vector<int32_t> rows;
    };
    const QString nbsp = QString(QChar(0x00A0)), emsp = QString(QChar(0x2003));
    // All shares are zero, so matching rows keep the sample's order. The text is looked for in the
    // pid as well as the name: 12 finds 312 and 1205 by pid and 7 through the name x12y. Blanks
    // are cut from the ends only; the one inside "with space" has to match.
    const std::vector<Case> cases = {
        {"", {312, 1205, 7, 8, 9, 10, 11, 21}},
        {" \t \t", {312, 1205, 7, 8, 9, 10, 11, 21}},
        {nbsp + emsp + "\t", {312, 1205, 7, 8, 9, 10, 11, 21}},
        {"12", {312, 1205, 7}},
        {" safari", {8}},
        {"SAFARI\t", {8}},
        {"with space", {11}},
        {"\nsafari", {}},                          // line breaks stay part of the query
        {QString::fromUtf8("CAFE\xcc\x81"), {9}},  // decomposed É matches composed é
        {"cafe", {10}},                            // the accent counts
        {"1", {312, 1205, 7, 10, 11, 21}},
    };
    for (const auto& c : cases) {
        s.state.setFilterText(c.text);
        EXPECT_EQ(s.rows(), c.rows) << c.text.toStdString();
    }
    EXPECT_EQ(searchQuery(nbsp + " a b\t"), "a b");
}

TEST(ProcessSearchTest, LowerCasesUnderTheLocale) {
    const std::vector<ProcessRecord> sample = {rec(1, QString::fromUtf8("\xc4\xb1")),  // ı
                                               rec(2, "i")};
    ProcessListState turkish(
        [&]() -> const auto& { return sample; }, {}, QLocale(QLocale::Turkish));
    turkish.setFilterText("I");
    EXPECT_EQ(pids(turkish.displayedProcesses()), (std::vector{1}));
    ProcessListState english(
        [&]() -> const auto& { return sample; }, {}, QLocale(QLocale::English));
    english.setFilterText("I");
    EXPECT_EQ(pids(english.displayedProcesses()), (std::vector{2}));
}

TEST(ProcessListStateTest, InitialValues) {
    Screen s;
    EXPECT_EQ(s.state.sort(), (ProcessSort{ProcessSortKey::cpu, false}));
    EXPECT_TRUE(s.state.filterText().isEmpty());
    EXPECT_EQ(s.state.activeFilter(), ProcessFilter::all);
    EXPECT_FALSE(s.state.pendingKill());
    EXPECT_FALSE(s.state.pendingBulkKill());
    EXPECT_TRUE(s.state.selectedPIDs().isEmpty());
    EXPECT_FALSE(s.state.frozenList());
    EXPECT_FALSE(s.state.anchorPID());
    EXPECT_FALSE(s.state.hoveredID());
    EXPECT_TRUE(s.rows().empty());  // no sample yet
}

TEST(ProcessListStateTest, UnfrozenRowsFilterSearchAndSortAndShowADuplicatePidOnce) {
    Screen s;
    s.sample = {rec(1, "a", 0.3), rec(2, "b", 0.2, false), rec(3, "ab", 0.1), rec(2, "b2", 0.1)};
    // The first record of pid 2 is the one kept: the second, at 0.1, would tie with 3 and come
    // after it, giving 1, 3, 2.
    EXPECT_EQ(s.rows(), (std::vector{1, 2, 3}));
    s.state.setActiveFilter(ProcessFilter::mine);
    s.state.setFilterText("a");
    s.state.setSort(ProcessSortKey::name);  // descending
    EXPECT_EQ(s.rows(), (std::vector{3, 1}));
}

TEST(ProcessListStateTest, FrozenWalk) {
    Screen s;
    s.sample = {rec(1, "one", 0.4), rec(2, "two", 0.3), rec(3, "three", 0.2, false),
                rec(4, "four", 0.1)};
    s.click(2);
    ASSERT_EQ(pids(*s.state.frozenList()), (std::vector{1, 2, 3, 4}));

    // New sample: 1 ended, 5 started, shares reversed, a duplicate of 4.
    s.sample = {rec(5, "five", 0.9), rec(4, "four", 0.8), rec(3, "three", 0.7, false),
                rec(2, "two", 0.6), rec(4, "four-again", 0.1)};
    auto rows = s.state.displayedProcesses();
    EXPECT_EQ(pids(rows), (std::vector{2, 3, 4}));
    EXPECT_DOUBLE_EQ(rows[0].cpuPercent, 0.6);  // live values, frozen positions
    EXPECT_EQ(rows[2].name, "four");            // the first record of a pid

    s.state.setActiveFilter(ProcessFilter::mine);
    EXPECT_EQ(s.rows(), (std::vector{2, 4}));
    s.state.setFilterText("f");
    // Pid 5 is called five and would match f as well, but it is not in the frozen list, so 4
    // stands alone.
    EXPECT_EQ(s.rows(), (std::vector{4}));
    s.state.setFilterText("");
    s.state.setActiveFilter(ProcessFilter::all);
    EXPECT_EQ(s.rows(), (std::vector{2, 3, 4}));  // 3 is back; 5 never joins
    EXPECT_TRUE(s.state.frozenList());
}

TEST(ProcessSelectionTest, TransitionTable) {
    const auto shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case {
        const char* what;
        // Clicks that bring a fresh screen to the starting point of the case; an empty list leaves
        // nothing selected and the order not frozen.
        std::vector<std::pair<int32_t, Qt::KeyboardModifiers>> before;
        int32_t pid;
        Qt::KeyboardModifiers mods;
        QSet<int32_t> selected;
        std::optional<int32_t> anchor;
    };
    // A plain click selects just that row, or clears when it is already the sole one. Ctrl flips
    // one row and moves the anchor to it even when it removes it: after 3 and 5, Ctrl on 5 leaves
    // 3 selected with anchor 5. Shift replaces the selection with the rows from anchor to click,
    // leaves the anchor in place and wins when Ctrl is held too. Shift on a row absent from the
    // frozen list changes nothing.
    const std::vector<Case> cases = {
        {"unfrozen plain", {}, 3, {}, set({3}), 3},
        {"unfrozen shift without anchor", {}, 3, shift, set({3}), 3},
        {"unfrozen ctrl", {}, 3, ctrl, set({3}), 3},
        {"unfrozen ctrl+shift", {}, 3, ctrl | shift, set({3}), 3},
        {"frozen plain on only selected", {{3, {}}}, 3, {}, {}, std::nullopt},
        {"frozen plain on another", {{3, {}}, {4, ctrl}}, 2, {}, set({2}), 2},
        {"frozen plain on one of several", {{3, {}}, {4, ctrl}}, 3, {}, set({3}), 3},
        {"frozen ctrl on unselected", {{3, {}}}, 5, ctrl, set({3, 5}), 5},
        {"frozen ctrl on selected, others remain", {{3, {}}, {5, ctrl}}, 5, ctrl, set({3}), 5},
        {"frozen ctrl on last selected", {{3, {}}}, 3, ctrl, {}, std::nullopt},
        {"frozen shift range down", {{2, {}}}, 4, shift, set({2, 3, 4}), 2},
        {"frozen shift range up", {{4, {}}}, 1, shift, set({1, 2, 3, 4}), 4},
        {"frozen shift on anchor", {{2, {}}, {4, ctrl}}, 4, shift, set({4}), 4},
        {"frozen ctrl+shift ranges", {{2, {}}}, 3, ctrl | shift, set({2, 3}), 2},
        {"frozen shift to a row not listed", {{2, {}}, {4, ctrl}}, 99, shift, set({2, 4}), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.sample = {rec(1, {}, 0.5), rec(2, {}, 0.4), rec(3, {}, 0.3), rec(4, {}, 0.2),
                    rec(5, {}, 0.1)};
        for (const auto& [pid, mods] : c.before)
            s.click(pid, mods);
        s.click(c.pid, c.mods);
        EXPECT_EQ(s.state.selectedPIDs(), c.selected);
        EXPECT_EQ(s.state.anchorPID(), c.anchor);
        s.expectInvariant();
        // Cases that end with an empty selection have no frozen list to look at. For the others
        // the list is the full cpu order, whatever was clicked.
        if (s.state.frozenList()) {
            EXPECT_EQ(pids(*s.state.frozenList()), (std::vector{1, 2, 3, 4, 5}));
        }
    }
}

TEST(ProcessSelectionTest, ClicksKeepTheFrozenOrderAndRangesCoverHiddenAndEndedRows) {
    Screen s;
    s.sample = {rec(1, "a", 0.5), rec(2, "b", 0.4), rec(3, "c", 0.3), rec(4, "d", 0.2),
                rec(5, "e", 0.1)};

    // Double click: select, then clear.
    s.click(3);
    s.click(3);
    EXPECT_TRUE(s.state.selectedPIDs().isEmpty());
    s.expectInvariant();

    // Selection of three, remove the anchor with Ctrl, then Shift ranges from its place.
    s.click(2);
    s.click(3, Qt::ControlModifier);
    s.click(4, Qt::ControlModifier);
    s.click(4, Qt::ControlModifier);
    EXPECT_EQ(s.state.anchorPID(), 4);
    EXPECT_EQ(s.state.selectedPIDs(), set({2, 3}));
    // Pid 4 is no longer selected but is still the anchor, so the range runs from 4 to 5 and
    // replaces 2 and 3.
    s.click(5, Qt::ShiftModifier);
    EXPECT_EQ(s.state.selectedPIDs(), set({4, 5}));

    // A new sample reorders nothing: 3 ended, 1 now busiest, 6 new.
    s.sample = {rec(6, "f", 0.9), rec(1, "a", 0.8), rec(2, "b", 0.1), rec(4, "d", 0.2),
                rec(5, "e", 0.1)};
    s.state.setFilterText("a");  // hides 2, 4, 5
    EXPECT_EQ(s.rows(), (std::vector{1}));
    // A plain click on 1 drops 4 and 5 and moves the anchor, but the list frozen earlier stays.
    // That is why the next range can span 1 to 5 although a single row is visible and 3 has no
    // record left.
    s.click(1);
    s.click(5, Qt::ShiftModifier);
    EXPECT_EQ(s.state.selectedPIDs(), set({1, 2, 3, 4, 5}));  // hidden and ended rows too
    EXPECT_EQ(pids(*s.state.frozenList()), (std::vector{1, 2, 3, 4, 5}));

    // A selected process that ends stays selected.
    s.sample.erase(s.sample.begin() + 1);
    EXPECT_TRUE(s.state.selectedPIDs().contains(1));

    s.state.clearSelection();
    s.expectInvariant();
    EXPECT_TRUE(s.state.selectedPIDs().isEmpty());
}

TEST(ProcessSelectionTest, HeaderClicks) {
    Screen s;
    s.sample = {rec(1, "c", 0.3), rec(2, "a", 0.2, false), rec(3, "b", 0.1)};

    s.state.setSort(ProcessSortKey::cpu);
    EXPECT_EQ(s.state.sort(), (ProcessSort{ProcessSortKey::cpu, true}));
    s.state.setSort(ProcessSortKey::name);  // another key starts descending
    EXPECT_EQ(s.state.sort(), (ProcessSort{ProcessSortKey::name, false}));
    EXPECT_FALSE(s.state.frozenList());  // nothing selected: stays unfrozen
    EXPECT_EQ(s.rows(), (std::vector{1, 3, 2}));

    s.click(1);
    s.state.setActiveFilter(ProcessFilter::mine);
    s.state.setFilterText("b");
    // 1 ended; 4 and 5 started; 5 belongs to someone else.
    s.sample = {rec(4, "bd", 0.5), rec(5, "be", 0.4, false), rec(2, "a", 0.2, false),
                rec(3, "b", 0.1)};
    // With a selection present, a header click rebuilds the frozen list from the current sample.
    // Mine leaves 4 and 3, and b sorts before bd, giving 3, 4. The newly started 4 gets in this
    // way, while the selection and the anchor keep pid 1, which has ended.
    s.state.setSort(ProcessSortKey::name);  // name ascending, rebuilt from the filter only
    EXPECT_EQ(s.state.sort(), (ProcessSort{ProcessSortKey::name, true}));
    EXPECT_EQ(pids(*s.state.frozenList()), (std::vector{3, 4}));
    EXPECT_EQ(s.state.selectedPIDs(), set({1}));
    EXPECT_EQ(s.state.anchorPID(), 1);
    s.state.setFilterText("d");
    EXPECT_EQ(s.rows(), (std::vector{4}));  // the search still hides rows

    // The anchor's process is not in the rebuilt list: a range changes nothing.
    s.click(3, Qt::ShiftModifier);
    EXPECT_EQ(s.state.selectedPIDs(), set({1}));
}

TEST(ProcessSelectionTest, HoverSurvivesLeaveAfterEnter) {
    Screen s;
    s.state.handleRowHover(true, 1);
    s.state.handleRowHover(true, 2);   // enter of the next row first
    // A leave clears the hover only when its pid is the hovered one; here that is 2, so the leave
    // of 1 is ignored. Clearing on any leave would lose the hover whenever the next row's enter
    // arrives first.
    s.state.handleRowHover(false, 1);  // late leave of the previous row
    EXPECT_EQ(s.state.hoveredID(), 2);
    s.state.handleRowHover(false, 2);
    s.state.handleRowHover(true, 3);
    EXPECT_EQ(s.state.hoveredID(), 3);
    s.state.handleRowHover(false, 3);
    EXPECT_FALSE(s.state.hoveredID());
}

TEST(ProcessListStateTest, AppsFilterWidensWhenTheIndexIsReady) {
    Screen s;
    s.sample = {rec(1, "bundle", 0.2, true, "/Applications/A.app/A"),
                rec(2, "gedit", 0.1, true, "/usr/bin/gedit"),
                rec(3, "calc", 0.05, true, "/app/bin/calc"),
                rec(4, "cat", 0, true, "/usr/bin/cat")};
    s.sample[2].sandboxAppID = "org.gnome.Calculator";
    velnor::test::FakeInstalledApps apps;
    s.state.setInstalledApps(&apps);
    s.state.setActiveFilter(ProcessFilter::windowed);
    EXPECT_EQ(s.rows(), (std::vector{1}));
    apps.finish({{"org.gnome.gedit", "/usr/bin/gedit", "gedit", false},
                 {"org.gnome.Calculator", "", "calc", false}});
    // The same state picks up the finished index without setInstalledApps being called again:
    // gedit matches by path, calc by its sandbox id, and cat has no entry.
    EXPECT_EQ(s.rows(), (std::vector{1, 2, 3}));
    EXPECT_EQ(pids(s.state.apply(s.sample)), (std::vector{1, 2, 3}));
}
