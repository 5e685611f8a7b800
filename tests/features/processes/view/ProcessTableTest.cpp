/*
 * Drives a complete process table on fake services through mouse events, setting writes and new
 * samples, and checks the result in the list state, the model, the emitted signals and the
 * rendered pixels. Input goes to the header or the view's viewport and changes the shared
 * ProcessListState; a test that alters the sample or that state directly has to call refresh()
 * before it looks at the table. The pixel tests render the widget in light and dark and measure
 * bar positions, fills and text contrast. The bars under the table and the column menu are tested
 * without a table.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidgetAction>

#include "features/processes/model/ProcessCells.h"
#include "features/processes/view/ColumnMenuButton.h"
#include "features/processes/view/ProcessBars.h"
#include "features/processes/view/ProcessTable.h"
#include "features/processes/view/ProcessTableModel.h"
#include "features/processes/view/ProcessTableSupport.h"
#include "kit/HardwareWidgets.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"
#include "theme/ThemePalette.h"

using namespace velnor;
using namespace velnor::screens;
using test::click;
using test::sendMouse;

namespace {

// Every column the table has, in the stored setting's form.
const QString kEveryColumn = QStringLiteral(
    "pid,cpu,cpuTime,threads,user,memory,physFootprint,sockets,diskReadRate,diskWriteRate,"
    "diskReadTotal,diskWriteTotal,kind,path");

// A table over a sample the test changes.
struct Table {
    // Declaration order matters in this struct: the state, the column choice and the table are
    // built from the rig and from callbacks that read the sample and the held keys, so those come
    // first and are destroyed last.
    test::TableRig rig;
    std::vector<engine::ProcessRecord> sample = test::desktopSample();
    // The synthetic mouse events carry no modifier; the state asks for the held keys through its
    // callback, which returns this field.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    ProcessListState state{[this]() -> const auto& {return sample;
}, [this] { return held; }, QLocale(QLocale::English)
};  // namespace
// Works on the same defaults the tests write to, so storing a value under kProcessColumnsKey
// reaches the table.
ProcessColumnChoice columns{rig.defaults};
// The table reads the same vector as the state, by reference, so a test edits sample in place. The
// last argument reports 8 processors, by which the CPU shares are multiplied for display.
ProcessTable table{state, [this]() -> const auto& {return sample;
}
, columns, rig.theme, rig.icons, [] { return 8; }
}
;

explicit Table(QSize size = QSize(900, 420)) {
    // The widget counts as shown and gets its layout, but no window appears on the screen.
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(size);
    table.show();
    // Lets pending show and layout events run, so that cell rectangles are final before a test
    // clicks on them.
    QApplication::processEvents();
}
QWidget* viewport() const {
    // An item view receives its mouse events on the viewport, and visualRect() uses the viewport's
    // coordinates too.
    return table.view()->viewport();
}
// The centre of a row's cell, in viewport coordinates.
QPoint cellCentre(int32_t pid, int column) const {
    // The row is looked up anew on each call, so the point stays right after a sort. A pid that is
    // not shown has row -1, so callers pass pids of the current sample.
    const QRect r = table.view()->visualRect(table.model().index(table.model().rowOf(pid), column));
    return r.center();
}
QPoint rowCentre(int32_t pid) const {
    return cellCentre(pid, ProcessTableLayout::kNameColumn);
}
// The pids in display order, top row first, which is how the tests observe sorting.
std::vector<int32_t> shownPids() const {
    std::vector<int32_t> out;
    for (const auto& r : table.model().rows())
        out.push_back(r.pid);
    return out;
}
}
;

TEST(ProcessTable, HeaderNamesTheColumnsAndSortsOnClick) {
    Table t;
    auto* header = t.table.header();
    // The quit column is the last one and serves as the exclusive end of the title loops.
    const int last = t.table.tableLayout().quitColumn();
    QStringList titles;
    for (int c = ProcessTableLayout::kNameColumn; c < last; ++c)
        titles << header->titleAt(c);
    // The name column is 1, so % CPU is column 3. MEMORY is the title of the physFootprint column.
    EXPECT_EQ(titles, QStringList({"PROCESS", "PID", "% CPU", "THREADS", "MEMORY"}));
    // At start only % CPU is active, descending.
    for (int c = ProcessTableLayout::kNameColumn; c < last; ++c)
        EXPECT_EQ(header->isActive(c), c == 3) << c;
    EXPECT_FALSE(t.state.sort().ascending);

    QSignalSpy sorted(&t.table, &ProcessTable::sortChanged);
    // A click on the column that is already active flips its direction, here from descending to
    // ascending.
    click(header, header->cellRect(3).center());
    EXPECT_EQ(t.state.sort().key, ProcessSortKey::cpu);
    EXPECT_TRUE(t.state.sort().ascending);
    // Pid 2961 is the one record in the sample with a CPU share of 0.0.
    EXPECT_EQ(t.shownPids().front(), 2961) << "the idlest process first";
    // A column with a new sort key starts descending, whatever the direction was before.
    click(header, header->cellRect(ProcessTableLayout::kNameColumn).center());
    EXPECT_EQ(t.state.sort(), (ProcessSort{ProcessSortKey::name, false}));
    EXPECT_EQ(sorted.count(), 2);
    // The icon slot sorts nothing.
    click(header, header->cellRect(ProcessTableLayout::kIconColumn).center());
    EXPECT_EQ(sorted.count(), 2);

    // PID and Path share the key: both active, and either toggles the PID sort.
    t.columns.toggleColumn(ProcessColumn::path);
    // Path comes last among the chosen columns, so it sits directly before the quit column.
    const int pidColumn = 2, pathColumn = t.table.tableLayout().quitColumn() - 1;
    // The key was name, so this first click sets pid, descending. The click on Path below finds
    // the same key already active and only flips the direction.
    click(header, header->cellRect(pidColumn).center());
    EXPECT_TRUE(header->isActive(pidColumn));
    EXPECT_TRUE(header->isActive(pathColumn));
    EXPECT_FALSE(t.state.sort().ascending);
    click(header, header->cellRect(pathColumn).center());
    EXPECT_EQ(t.state.sort(), (ProcessSort{ProcessSortKey::pid, true}));
}

TEST(ProcessTable, ClicksSelectAndADoubleClickClearsAgain) {
    Table t;
    QSignalSpy selection(&t.table, &ProcessTable::selectionChanged);
    const QPoint gnome = t.rowCentre(1880);
    // Press and release are sent one by one because the double click continues this sequence:
    // press, release, double-click, release.
    sendMouse(t.viewport(), QEvent::MouseButtonPress, gnome);
    sendMouse(t.viewport(), QEvent::MouseButtonRelease, gnome);
    EXPECT_EQ(t.state.selectedPIDs(), QSet<int32_t>{1880});
    // A selection freezes the list, and clearing the selection below lifts the freeze.
    EXPECT_TRUE(t.state.frozenList());
    // The second press of a double click arrives as a double-click event.
    sendMouse(t.viewport(), QEvent::MouseButtonDblClick, gnome);
    sendMouse(t.viewport(), QEvent::MouseButtonRelease, gnome);
    EXPECT_TRUE(t.state.selectedPIDs().isEmpty());
    EXPECT_FALSE(t.state.frozenList());
    // One change for the selection by the first click and one for the clearing by the second.
    EXPECT_EQ(selection.count(), 2);

    // A press on one row and a release on another is no click.
    sendMouse(t.viewport(), QEvent::MouseButtonPress, gnome);
    sendMouse(t.viewport(), QEvent::MouseButtonRelease, t.rowCentre(611));
    EXPECT_TRUE(t.state.selectedPIDs().isEmpty());

    // Below the last row is the empty area.
    QSignalSpy empty(&t.table, &ProcessTable::emptyAreaClicked);
    // Eight rows do not fill the 420 pixel high table, so a point 5 pixels above the viewport's
    // bottom edge lies on no row.
    click(t.viewport(), QPoint(200, t.viewport()->height() - 5));
    EXPECT_EQ(empty.count(), 1);
    // Nothing was selected, so the click on the empty area reports no change of selection.
    EXPECT_EQ(selection.count(), 2);
}

TEST(ProcessTable, QuitButtonOnlyForTheUsersOwnProcesses) {
    Table t;
    QSignalSpy quit(&t.table, &ProcessTable::quitRequested);
    const int q = t.table.model().quitColumn();
    click(t.viewport(), t.cellCentre(2412, q));
    ASSERT_EQ(quit.count(), 1);
    // The signal carries the whole record, not just a pid, so the receiver needs no lookup in a
    // list that may have changed.
    EXPECT_EQ(quit.at(0).at(0).value<engine::ProcessRecord>().pid, 2412);
    EXPECT_TRUE(t.state.selectedPIDs().isEmpty()) << "the button takes its own clicks";

    // A disabled button still takes the click: it neither asks to quit nor lets the press through
    // to select the row.
    click(t.viewport(), t.cellCentre(611, q));
    EXPECT_EQ(quit.count(), 1) << "another user's process: disabled";
    EXPECT_TRUE(t.state.selectedPIDs().isEmpty());
    const auto& model = t.table.model();
    EXPECT_EQ(model.data(model.index(model.rowOf(611), q), Qt::ToolTipRole).toString(),
              QStringLiteral("Cannot quit system process"));
    EXPECT_EQ(model.data(model.index(model.rowOf(2412), q), Qt::ToolTipRole).toString(),
              QStringLiteral("Quit firefox-esr"));
}

TEST(ProcessTable, HoverFollowsThePointerAndANewSampleKeepsTheView) {
    // Many rows, so the table scrolls.
    Table t(QSize(900, 300));
    t.sample.clear();
    // Pids 100 to 299 with shares from 0.200 down to 0.001, so the default sort by falling CPU
    // share keeps them in pid order.
    for (int i = 0; i < 200; ++i)
        t.sample.push_back(
            test::processRecord(100 + i, QStringLiteral("p%1").arg(i), (200 - i) / 1000.0));
    t.table.refresh();
    // The scroll range has to match the 200 rows first; with a shorter range setValue(2000) would
    // be clamped, which the assertion after it would catch.
    QApplication::processEvents();
    auto* bar = t.table.view()->verticalScrollBar();
    bar->setValue(2000);
    ASSERT_EQ(bar->value(), 2000);
    const QPoint pointer(300, 100);
    sendMouse(t.viewport(), QEvent::MouseMove, pointer);
    // Kept as a row number, not a pid: the same row is looked up again after the new sample, when
    // another process occupies it.
    const int hoveredRow = t.table.view()->rowAt(pointer.y());
    EXPECT_EQ(t.state.hoveredID(), t.table.model().record(hoveredRow).pid);

    // The next sample reverses the order: the scroll position stays and the hover goes to the
    // row now under the pointer.
    std::reverse(t.sample.begin(), t.sample.end());
    // The shares are turned round along with the order: pid 100 gets 0.001 and pid 299 gets 0.200.
    // Row r held pid 100 + r and now holds 299 - r, which are equal for no whole r, so the hovered
    // pid has to change.
    for (auto& r : t.sample)
        r.cpuPercent = (r.pid - 99) / 1000.0;
    // The pids are the same 200 as before, so the model can reorder them; a reset would drop the
    // view's state.
    QSignalSpy reset(&t.table.model(), &QAbstractItemModel::modelReset);
    t.table.refresh();
    QApplication::processEvents();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(bar->value(), 2000);
    // No mouse event was sent since the refresh, so the table itself must look up what lies under
    // the resting pointer.
    EXPECT_EQ(t.state.hoveredID(), t.table.model().record(hoveredRow).pid);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.viewport(), &leave);
    EXPECT_FALSE(t.state.hoveredID());
}

TEST(ProcessTable, ColumnSettingChangesTheColumnsAtOnce) {
    Table t;
    EXPECT_EQ(t.table.model().columns(),
              (std::vector<ProcessColumn>{ProcessColumn::pid, ProcessColumn::cpu,
                                          ProcessColumn::threads, ProcessColumn::physFootprint}));
    // The write to the setting is enough; the tests here call no refresh() after it. Without
    // chosen columns the three fixed ones remain: icon, name and quit.
    t.rig.defaults.setValue(kProcessColumnsKey, QString());
    EXPECT_TRUE(t.table.model().columns().empty());
    EXPECT_EQ(t.table.model().columnCount(), 3);
    // Header cells stay above their columns.
    t.rig.defaults.setValue(kProcessColumnsKey, QStringLiteral("kind,memory"));
    const auto& layout = t.table.tableLayout();
    // A view column starts at its layout cell, while the header rectangle starts at the slot. The
    // difference between slot and cell is added to the view's position before the two are
    // compared.
    for (int c = 0; c < layout.columnCount(); ++c)
        EXPECT_EQ(t.table.view()->columnViewportPosition(c) + layout.slot(c).x - layout.cell(c).x,
                  t.table.header()->cellRect(c).x())
            << c;
}

// The table, light and dark: default and all columns; a selected, a hovered row and another
// user's process; an empty sample.
// The CPU cell's bar stands where it stood when its figure loses a digit (10.0 % to 9.9 %, and
// to 0.0 %): the figure's room is the widest figure's, digits all as wide, and the figures end
// on one line.
TEST(ProcessTable, TheCpuBarKeepsItsPlaceWhateverTheFiguresDigits) {
    for (const bool dark : {false, true}) {
        // With 8 processors 0.0125 reads 10.0 % and 0.012375 reads 9.9 %, so the second figure is
        // one digit shorter.
        Table t;
        // Eight processors: a share of 1/80 of the machine reads 10.0 %.
        t.sample = {test::processRecord(11, QStringLiteral("ten"), 0.0125),
                    test::processRecord(12, QStringLiteral("nine"), 0.012375),
                    test::processRecord(13, QStringLiteral("idle"), 0)};
        t.table.refresh();
        const QImage image = test::renderWidget(t.table, QSize(900, 200), dark);
        // Taken near the right edge of one row and used for all three, so any striping between the
        // rows has to stay within the tolerance of 12 used below.
        const QColor background =
            image.pixelColor(image.width() - 30, t.table.rowRect(11).center().y());
        const ProcessTableLayout& layout = t.table.tableLayout();
        int cpuColumn = -1;
        // columns() lists only the chosen columns; the icon and name columns before them add 2. %
        // CPU is second in the default set, so index 1 becomes column 3.
        for (size_t i = 0; i < layout.columns().size(); ++i)
            if (layout.columns()[i] == ProcessColumn::cpu)
                cpuColumn = int(i) + 2;
        ASSERT_GE(cpuColumn, 0);
        const auto cell = layout.slot(cpuColumn);
        // The first and last columns of pixels that differ from the row's background.
        const auto inked = [&](int32_t pid) {
            // Row rectangles and slots are used directly as image coordinates, because the image
            // shows the whole table from its top left corner.
            const QRect row = t.table.rowRect(pid);
            int first = -1, last = -1;
            // Scans the slot from left to right, one pixel column at a time. Two pixel lines at
            // the top and bottom of the row are left out, so a line at the row's edge does not
            // count as ink.
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                for (int y = row.top() + 2; y < row.bottom() - 1; ++y)
                    if (!test::colorsClose(image.pixelColor(x, y), background, 12)) {
                        if (first < 0)
                            first = x;
                        last = x;
                        // One differing pixel is enough for this x, so the scan goes on with the
                        // next pixel column.
                        break;
                    }
            return std::pair{first, last};
        };
        const auto ten = inked(11), nine = inked(12), idle = inked(13);
        // A slot without any ink yields -1 for both ends, and three such results would compare
        // equal below; this assertion rules that out.
        ASSERT_GE(ten.first, 0);
        EXPECT_EQ(nine.first, ten.first) << (dark ? "dark" : "light");
        EXPECT_EQ(idle.first, ten.first) << (dark ? "dark" : "light");
        // The right ends are those of the figures, where one pixel of difference is allowed for
        // the soft edges of the text.
        EXPECT_NEAR(nine.second, ten.second, 1);
    }
}

// Saves pictures of the table in three situations, light and dark, and checks one measurable fact
// in each: the fill of a selected row, that all columns fit the width, and that an empty sample
// leaves no rows.
TEST(ProcessTable, Screenshots) {
    for (const bool dark : {false, true}) {
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            Table t;
            t.held = Qt::NoModifier;
            // Selects through the state and not through the view, so the table has to be refreshed
            // to show it.
            t.state.handleRowClick(1880);
            t.table.refresh();
            sendMouse(t.viewport(), QEvent::MouseMove, t.rowCentre(2412));
            const QImage image = test::renderWidget(t.table, QSize(900, 400), dark);
            test::saveScreenshot(image, QStringLiteral("process-table-default-") + mode);
            // The selected row's fill is the accent at 0.18 over the window colour.
            const QRect row = t.table.rowRect(1880);
            // The pixel lies near the row's top edge, above the line of text, so it shows the fill
            // alone.
            const QColor fill = image.pixelColor(row.left() + 60, row.top() + 2);
            const QColor expected =
                test::blendOver(test::pairColor(t.rig.theme.accent(), dark, 0.18),
                                test::pairColor(processWindowColor(), dark));
            EXPECT_TRUE(test::colorsClose(fill, expected)) << fill.name().toStdString();
        }
        {
            Table t(QSize(1720, 400));
            t.rig.defaults.setValue(kProcessColumnsKey, kEveryColumn);
            t.state.handleRowClick(611);
            t.table.refresh();
            const QImage image = test::renderWidget(t.table, QSize(1720, 400), dark);
            test::saveScreenshot(image, QStringLiteral("process-table-all-columns-") + mode);
            // The layout has to fit all fourteen optional columns and the fixed ones into 1720
            // pixels, without sideways scrolling.
            EXPECT_EQ(t.table.view()->horizontalScrollBar()->maximum(), 0);
        }
        {
            Table t(QSize(900, 200));
            t.sample.clear();
            t.table.refresh();
            EXPECT_EQ(t.table.model().rowCount(), 0);
            const QImage image = test::renderWidget(t.table, QSize(900, 200), dark);
            test::saveScreenshot(image, QStringLiteral("process-table-empty-") + mode);
        }
    }
}

// The status texts and badges of every row (plain, striped, under the pointer, selected) read
// at 4.5:1 on what they lie on, under every palette, light and dark, measured from the pixels:
// a badge's word on its capsule as the capsule lies on the row, a figure on its row.
TEST(ProcessTable, TextsAndBadgesReadOnEveryRowUnderEveryPalette) {
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    // Custom anchors are tried beside the built-in palettes because a palette derived from a free
    // colour choice must keep the contrast as well.
    for (const quint32 anchor : {0xFFF59Du, 0x14213Du, 0x00FF88u})
        palettes.append(theme::ThemePalette::custom(QStringLiteral("custom-%1").arg(anchor, 6, 16),
                                                    QStringLiteral("Custom"),
                                                    theme::Color::fromHex(anchor)));
    for (const theme::ThemePalette& palette : palettes) {
        for (const bool dark : {false, true}) {
            // A new table for each palette and mode, so no theme, selection or hover carries over
            // from the previous round.
            Table t(QSize(1720, 400));
            if (!palette.isBuiltIn)
                t.rig.theme.addCustomTheme(palette.name, palette.anchorLight);
            // The service makes its own entry from the name and the anchor. That entry is the last
            // of customThemes(), and it is the one to select, not the local palette.
            const theme::ThemePalette active =
                palette.isBuiltIn ? palette : t.rig.theme.customThemes().back();
            t.rig.theme.selectPreset(active);
            t.rig.defaults.setValue(kProcessColumnsKey, kEveryColumn);
            t.state.handleRowClick(611);
            t.table.refresh();
            // Now pid 611 is selected and 1880 is under the pointer, while the other rows are
            // plain or striped, so one image holds the four kinds of row. The move comes after the
            // refresh, when the rows are in place.
            sendMouse(t.viewport(), QEvent::MouseMove, t.rowCentre(1880));
            const QImage image = test::renderWidget(t.table, QSize(1720, 400), dark);
            const ProcessTableModel& model = t.table.model();
            for (int row = 0; row < model.rowCount(); ++row) {
                const engine::ProcessRecord& r = model.record(row);
                for (int column = 0; column < model.columnCount(); ++column) {
                    // Columns without a ProcessColumn value are passed over; what remains are
                    // cells whose content can be computed from the record.
                    const auto shown = model.columnAt(column);
                    if (!shown)
                        continue;
                    // Computed again from the same record and theme. Its text serves only to
                    // recognise the dash and to name a failing cell; the contrast comes from the
                    // image.
                    const CellContent content =
                        cellContent(*shown, r, t.rig.theme, theme::ByteUnits::decimal);
                    if (content.text == QStringLiteral("\u2014"))  // a hairline, never at full ink
                        continue;
                    // visualRect() is relative to the viewport, but the image shows the whole
                    // table with its header, so the rectangle is moved by the viewport's position.
                    QRect cell = t.table.view()->visualRect(model.index(row, column));
                    cell.moveTopLeft(t.viewport()->mapTo(&t.table, cell.topLeft()));
                    // One pixel inside the left edge lies before the text or capsule, so this is
                    // the bare row; the capsule is searched for as an area that differs from it.
                    const QColor rowFill = image.pixelColor(cell.left() + 1, cell.center().y());
                    const QRect area =
                        content.badge ? test::capsuleWithin(image, cell, rowFill) : cell;
                    // An empty area would mean that no capsule was found and there was nothing to
                    // measure.
                    ASSERT_FALSE(area.isEmpty());
                    const test::InkContrast read = test::inkContrast(image, area);
                    EXPECT_GE(read.ratio, 4.5)
                        << palette.id.toStdString() << (dark ? " dark, " : " light, ")
                        << r.name.toStdString() << " " << content.text.toStdString() << ": "
                        << read.ink.name().toStdString() << " on "
                        << read.ground.name().toStdString();
                }
            }
        }
    }
}

// The grey texts of the table read at 4.5:1 on what they lie on, under the built-in palettes and
// one made from a strong colour, light and dark, measured from the pixels: each column title in
// the header strip (the sorted one and the others), and the "SYSTEM" mark under the name of a
// process of another user on every kind of row (plain, striped, under the pointer, selected).
TEST(ProcessTable, ColumnTitlesAndMarksReadUnderEveryPalette) {
    QList<theme::ThemePalette> palettes = theme::builtInPalettes();
    palettes.append(theme::ThemePalette::custom(QStringLiteral("custom-raspberry"),
                                                QStringLiteral("Raspberry"),
                                                theme::Color::fromHex(0xC2185B)));
    // Where the mark lies in its cell: under the name, the two centred together in the row.
    const int nameHeight = QFontMetrics(ui::hw::font::make(13, QFont::Medium)).height();
    const int markHeight = QFontMetrics(ui::hw::font::make(9, QFont::DemiBold, 0.3)).height();
    // With a row of 40, a name of 16 and a mark of 11 as an example: (40 - 16 - 1 - 11) / 2 is 6
    // above the name, and 6 + 16 + 1 puts the mark at 23. The 1 is the gap between the two.
    const int markTop =
        (ProcessTableLayout::kRowHeight - nameHeight - 1 - markHeight) / 2 + nameHeight + 1;
    for (const theme::ThemePalette& palette : palettes) {
        for (const bool dark : {false, true}) {
            Table t(QSize(1720, 400));
            // All processes become another user's, so the mark appears on plain, striped, hovered
            // and selected rows alike.
            for (engine::ProcessRecord& r : t.sample)
                r.ownedByCurrentUser = false;
            if (!palette.isBuiltIn)
                t.rig.theme.addCustomTheme(palette.name, palette.anchorLight);
            t.rig.theme.selectPreset(palette.isBuiltIn ? palette
                                                       : t.rig.theme.customThemes().back());
            t.rig.defaults.setValue(kProcessColumnsKey, kEveryColumn);
            t.state.handleRowClick(611);
            t.table.refresh();
            sendMouse(t.viewport(), QEvent::MouseMove, t.rowCentre(1880));
            const QImage image = test::renderWidget(t.table, QSize(1720, 400), dark);
            const std::string where = palette.name.toStdString() + (dark ? " dark" : " light");

            const ProcessTableHeader& header = *t.table.header();
            for (int c = ProcessTableLayout::kNameColumn; c < t.table.model().quitColumn(); ++c) {
                // Header cells are relative to the header, so they are moved by the header's
                // origin within the table to match the image.
                const QRect cell = header.cellRect(c).translated(header.mapTo(&t.table, QPoint()));
                const test::InkContrast read = test::inkContrast(image, cell);
                EXPECT_GE(read.ratio, 4.5)
                    << where << ", " << header.titleAt(c).toStdString() << ": "
                    << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
            }

            const ProcessTableModel& model = t.table.model();
            for (int row = 0; row < model.rowCount(); ++row) {
                QRect cell =
                    t.table.view()->visualRect(model.index(row, ProcessTableLayout::kNameColumn));
                cell.moveTopLeft(t.viewport()->mapTo(&t.table, cell.topLeft()));
                // Only the strip of the mark's own height is measured; with the name included, its
                // stronger ink could hide a mark that is too pale.
                const QRect mark(cell.left(), cell.top() + markTop, cell.width(), markHeight);
                const test::InkContrast read = test::inkContrast(image, mark);
                EXPECT_GE(read.ratio, 4.5)
                    << where << ", SYSTEM under " << model.record(row).name.toStdString() << ": "
                    << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
            }
        }
    }
}

// The grey words of the bars under the table read at 4.5:1 on the bars, light and dark: the
// status line's "SHOWING" before its figure, and the bulk bar's "3 processes selected".
TEST(ProcessTable, TheBarsGreyWordsRead) {
    test::TableRig rig;
    const QFont labelFont = ui::hw::font::make(10, QFont::Medium, 0.4);
    for (const bool dark : {false, true}) {
        ProcessStatusLine status(rig.theme);
        status.setCounts(12, 40, 3);
        status.resize(600, 30);
        const QImage line = test::renderWidget(status, status.size(), dark);
        // Rounded up so that the last letter is not cut: a width of 51.3 becomes 52. The figure
        // after the word stays outside the measured area.
        const int showing =
            int(std::ceil(QFontMetricsF(labelFont).horizontalAdvance(QStringLiteral("SHOWING"))));
        // The word starts 16 pixels from the left; of the 30 pixel lines the first and last are
        // left out, so a border there is not taken for ink.
        const test::InkContrast label = test::inkContrast(line, QRect(16, 1, showing, 28));
        EXPECT_GE(label.ratio, 4.5)
            << (dark ? "dark " : "light ") << "SHOWING: " << label.ink.name().toStdString()
            << " on " << label.ground.name().toStdString();

        ProcessBulkBar bulk;
        bulk.setSelection(3, true);
        // The size is set before the button's x is read below, because the button's place depends
        // on the width of the bar.
        bulk.resize(700, 44);
        const QImage bar = test::renderWidget(bulk, bulk.size(), dark);
        // Reaches from the left margin to 10 pixels before the button: with the button at 200 the
        // width is 174 and the area ends at 190. The button's own text must not be measured.
        const QRect count(16, 10, bulk.deselectButton()->x() - 16 - 10, bulk.height() - 20);
        const test::InkContrast words = test::inkContrast(bar, count);
        EXPECT_GE(words.ratio, 4.5)
            << (dark ? "dark " : "light ") << bulk.countText().toStdString() << ": "
            << words.ink.name().toStdString() << " on " << words.ground.name().toStdString();
    }
}

}  // namespace

namespace {

TEST(ColumnMenu, ListsEveryColumnAndFlipsOrResets) {
    test::TableRig rig;
    ProcessColumnChoice choice(rig.defaults);
    ColumnMenuButton button(choice);
    EXPECT_EQ(button.size(), QSize(28, 28));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Show or hide columns"));
    EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);

    const QList<QAction*> actions = button.columnMenu()->actions();
    // A caption, a separator, fourteen columns, a separator and the reset entry make 18, so the
    // columns are actions 2 to 15.
    ASSERT_EQ(actions.size(), 18);
    // The caption is a label embedded in the menu, so its text is read from the widget and not
    // from the action.
    auto* caption = qobject_cast<QWidgetAction*>(actions[0]);
    ASSERT_TRUE(caption);
    EXPECT_EQ(qobject_cast<QLabel*>(caption->defaultWidget())->text(),
              QStringLiteral("Visible Columns"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[16]->isSeparator());
    EXPECT_EQ(actions[17]->text(), QStringLiteral("Reset to Defaults"));
    QStringList titles, checked;
    for (int i = 2; i < 16; ++i) {
        titles << actions[i]->text();
        EXPECT_TRUE(actions[i]->isCheckable());
        EXPECT_FALSE(actions[i]->icon().isNull());
        if (actions[i]->isChecked())
            checked << actions[i]->text();
    }
    // The order is that of the columns themselves, so an action's index is the column's place plus
    // 2: Sockets is 9 and Path is 15. "Real Mem" is the memory column and "Memory" is
    // physFootprint.
    EXPECT_EQ(titles, QStringList({"PID", "% CPU", "CPU Time", "Threads", "User", "Real Mem",
                                   "Memory", "Sockets", "Disk Read", "Disk Write", "Bytes Read",
                                   "Bytes Written", "Kind", "Path"}));
    EXPECT_EQ(checked, QStringList({"PID", "% CPU", "Threads", "Memory"}));

    // Sockets on, then Path on and off again; each trigger flips, whatever the mark says.
    actions[9]->trigger();
    EXPECT_EQ(choice.raw(), QStringLiteral("pid,cpu,threads,physFootprint,sockets"));
    EXPECT_TRUE(actions[9]->isChecked());
    actions[15]->setChecked(false);
    actions[15]->trigger();
    actions[15]->trigger();
    // Path was added and taken out again, which leaves the stored text exactly as it was before
    // the two triggers.
    EXPECT_EQ(choice.raw(), QStringLiteral("pid,cpu,threads,physFootprint,sockets"));
    actions[17]->trigger();
    // Reset stores the same four default columns in another order than a toggle writes them; the
    // check compares the text, order included.
    EXPECT_EQ(choice.raw(), QStringLiteral("cpu,physFootprint,threads,pid"));
    // The marks follow the stored choice, so a reset also unticks Sockets, although that action
    // was not triggered.
    EXPECT_FALSE(actions[9]->isChecked());

    for (const bool dark : {false, true})
        test::saveScreenshot(test::renderWidget(button, QSize(28, 28), dark),
                             QStringLiteral("process-column-button-") +
                                 (dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

}  // namespace
