// The tray items sheet: its rows follow the two stored texts, switches and drops write through
// them, the drop bar follows the drag, and the Settings screen's row opens and closes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "features/settings/view/MenuBarItemsSheet.h"
#include "features/tray/model/MenuBarItem.h"
#include "kit/ToggleSwitch.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace velnor;
using namespace velnor::settings;
using ui::MenuBarItem;
namespace keys = ui::menubarkeys;

namespace {

// What one row shows: its label, symbol and whether its switch is on.
QString shown(const MenuBarItemsSheet& sheet) {
    QStringList out;
    for (MenuBarItemRow* row : sheet.rows()) {
        // isHidden() reports an explicit hide, so rows that are merely scrolled out of view are
        // still listed.
        if (row->isHidden())
            continue;
        const bool on = row->visibilitySwitch()->isChecked();
        // The switch and the row keep the state separately as far as a caller can tell, so each
        // reading also checks that they agree.
        EXPECT_EQ(on, row->itemVisible());
        out << MenuBarItemsSheet::label(row->item()) + (on ? QString() : QStringLiteral("(off)"));
    }
    return out.join(u' ');
}

// Holds the stores, the theme service and the sheet under test, and records in `writes` the key of
// each change the defaults report. Tests call open() first, because row() and the sheet's
// accessors go through the `sheet` pointer, which is null until then.
class MenuBarItemsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        themes = std::make_unique<theme::ThemeService>(defaults, shared, time, time,
                                                       [](const QString&, const QImage&) {});
        // There is no context object, so the connection lasts until `defaults` itself is
        // destroyed.
        QObject::connect(&defaults, &platform::UserDefaults::valueChanged,
                         [this](const QString& key) { writes << key; });
    }
    // Builds a fresh sheet over the same defaults, so stored settings carry over from one call to
    // the next. The previous sheet is destroyed here, and row pointers taken from it must not be
    // used afterwards. Clearing `writes` at the end means a test sees only the changes made after
    // opening.
    MenuBarItemsSheet& open() {
        sheet = std::make_unique<MenuBarItemsSheet>(defaults, *themes);
        // The widget counts as visible and gets laid out, but no window appears on the desktop.
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        sheet->show();
        QApplication::processEvents();
        writes.clear();
        return *sheet;
    }
    // Positions count from 0 in display order. value() gives a null pointer for a position out of
    // range.
    MenuBarItemRow* row(int position) { return sheet->rows().value(position); }

    // A drag of `text` entering a row, then dropped on it; returns whether the drop was taken.
    bool drop(MenuBarItemRow* target, const QString& text) {
        // The events keep only a pointer to this data, so it has to outlive both sends.
        QMimeData mime;
        mime.setText(text);
        const QPoint at = target->rect().center();
        // The enter has to come first: QApplication passes a drop on to the widget that accepted
        // the preceding enter. Both events start out ignored, so an accepted drop means that a
        // handler took it.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        QApplication::processEvents();
        return dropEvent.isAccepted();
    }

    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FakeKeyValueStore shared;
    std::unique_ptr<theme::ThemeService> themes;
    std::unique_ptr<MenuBarItemsSheet> sheet;
    QStringList writes;
};

TEST_F(MenuBarItemsSheetTest, LabelsAndSymbolsOfEveryRowKind) {
    // The rows stand in the default order, which is also the order the other tests count positions
    // in: row(1) is CPU, row(6) is Battery, row(8) is Thermal.
    const std::tuple<MenuBarItem::Value, const char*, const char*> table[] = {
        {MenuBarItem::wellness, "Wellness", "heart.text.square"},
        {MenuBarItem::cpu, "CPU", "cpu"},
        {MenuBarItem::memory, "Memory", "memorychip"},
        {MenuBarItem::gpu, "GPU", "display"},
        {MenuBarItem::disk, "Disk", "internaldrive"},
        {MenuBarItem::network, "Network", "wifi"},
        {MenuBarItem::battery, "Battery", "battery.75"},
        {MenuBarItem::energy, "Energy", "bolt.fill"},
        {MenuBarItem::thermal, "Thermal", "thermometer"},
    };
    for (auto [item, label, symbol] : table) {
        EXPECT_EQ(MenuBarItemsSheet::label(item), QString::fromLatin1(label));
        EXPECT_EQ(MenuBarItemsSheet::symbolName(item), QString::fromLatin1(symbol));
    }
}

TEST_F(MenuBarItemsSheetTest, RowsFollowBothStoredTextsWithoutWritingThem) {
    open();
    EXPECT_EQ(sheet->size(), MenuBarItemsSheet::kSize);
    // With neither text stored, the order is the default one and Battery alone is off.
    EXPECT_EQ(shown(*sheet), "Wellness CPU Memory GPU Disk Network Battery(off) Energy Thermal");

    // Another writer (the panel, another window): the rows follow, nothing is written back.
    defaults.setValue(keys::itemOrder, QStringLiteral("thermal,cpu"));
    // A stored text replaces the default instead of adding to it, so Battery comes on here
    // although nobody switched it. The unknown name hides nothing.
    defaults.setValue(keys::hiddenItems, QStringLiteral("gpu,nonsense"));
    // Drops the test's own two changes, so that a key recorded while the events run could only
    // come from the sheet.
    writes.clear();
    QApplication::processEvents();
    // The stored names lead in their stored order, and the items they leave out follow in default
    // order.
    EXPECT_EQ(shown(*sheet), "Thermal CPU Wellness Memory GPU(off) Disk Network Battery Energy");
    EXPECT_TRUE(writes.isEmpty());

    // A repeated name gives two rows; the rows go back to nine when the repeat goes.
    defaults.setValue(keys::itemOrder, QStringLiteral("cpu, cpu,cpu,,disk"));
    // Blanks around a name and empty entries between commas are ignored, so five entries give CPU,
    // CPU and Disk. The seven items not named follow, which makes ten rows.
    EXPECT_EQ(shown(*sheet),
              "CPU CPU Disk Wellness Memory GPU(off) Network Battery Energy Thermal");
    // No known name is left in this text, so the whole default order comes back. The hidden text
    // is a separate key and still switches GPU off.
    defaults.setValue(keys::itemOrder, QStringLiteral("garbage"));
    QApplication::processEvents();
    EXPECT_EQ(sheet->rows().size(), 9);
    EXPECT_EQ(shown(*sheet), "Wellness CPU Memory GPU(off) Disk Network Battery Energy Thermal");
}

TEST_F(MenuBarItemsSheetTest, SwitchesAndResetWriteAtOnce) {
    open();
    QTest::mouseClick(row(6)->visibilitySwitch(), Qt::LeftButton);  // Battery on
    // Battery was the only name hidden by default, so switching it on leaves no name to store.
    EXPECT_EQ(defaults.stringValue(keys::hiddenItems), QString());
    QTest::mouseClick(row(4)->visibilitySwitch(), Qt::LeftButton);  // Disk off
    QTest::mouseClick(row(1)->visibilitySwitch(), Qt::LeftButton);  // CPU off
    // Disk was switched off before CPU, yet CPU is stored first: the text does not keep the order
    // of the clicks.
    EXPECT_EQ(defaults.stringValue(keys::hiddenItems), QStringLiteral("cpu,disk"));
    EXPECT_EQ(shown(*sheet),
              "Wellness CPU(off) Memory GPU Disk(off) Network Battery Energy Thermal");
    // Switches write the hidden text only. The order key is left for drops and the reset.
    EXPECT_FALSE(writes.contains(keys::itemOrder));

    // Moves Wellness away from the front, so that the reset has an order to undo as well as the
    // switches.
    ASSERT_TRUE(drop(row(8), QStringLiteral("wellness")));
    QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
    // The reset stores an empty text for the order and does not remove the key. An invalid
    // QVariant, as for a missing key, would not equal this one.
    EXPECT_EQ(defaults.value(keys::itemOrder), QVariant(QString()));
    // The hidden names go back to the default, which is Battery and not an empty list.
    EXPECT_EQ(defaults.stringValue(keys::hiddenItems), QStringLiteral("battery"));
    EXPECT_EQ(shown(*sheet), "Wellness CPU Memory GPU Disk Network Battery(off) Energy Thermal");
    EXPECT_TRUE(sheet->isVisible()) << "the reset asks nothing and keeps the sheet open";
}

TEST_F(MenuBarItemsSheetTest, DropsMoveRowsAndTheBarFollowsTheDrag) {
    open();
    MenuBarItemRow* memory = row(2);
    QMimeData mime;
    mime.setText(QStringLiteral("wellness"));
    // The enter is sent on its own here, without the drop() helper, so that the state in the
    // middle of a drag can be looked at.
    QDragEnterEvent enter(memory->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(memory, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(memory->showsDropBar());
    // The target can be read as an item or as a row position. Only the position can tell two rows
    // of the same item apart.
    EXPECT_EQ(sheet->dragTarget(), MenuBarItem(MenuBarItem::memory));
    EXPECT_FALSE(row(1)->showsDropBar());
    QDragLeaveEvent leave;
    QApplication::sendEvent(memory, &leave);
    EXPECT_FALSE(memory->showsDropBar());
    EXPECT_FALSE(sheet->dragTargetRow().has_value());

    // Wellness onto Memory; the bar goes with the drop.
    EXPECT_TRUE(drop(memory, QStringLiteral("wellness")));
    EXPECT_FALSE(sheet->dragTargetRow().has_value());
    // The dragged item is put in front of the row it is dropped on: Wellness leaves position 0 and
    // lands between CPU and Memory. All nine names are written, although no order was stored
    // before.
    EXPECT_EQ(defaults.stringValue(keys::itemOrder),
              QStringLiteral("cpu,wellness,memory,gpu,disk,network,battery,energy,thermal"));
    EXPECT_EQ(shown(*sheet), "CPU Wellness Memory GPU Disk Network Battery(off) Energy Thermal");

    // A row on itself: accepted, nothing written. Foreign text: refused, nothing written.
    writes.clear();
    EXPECT_TRUE(drop(row(3), QStringLiteral("gpu")));
    // The dropped text must be exactly a stored item name. Markup around it fails, and so does the
    // display label "Thermal", whose stored name is in lower case.
    EXPECT_FALSE(drop(row(3), QStringLiteral("<b>gpu</b>")));
    EXPECT_FALSE(drop(row(3), QStringLiteral("Thermal")));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(sheet->dragTargetRow().has_value());

    // Text of another kind does not even target a row.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("x"));
    QDragEnterEvent foreign(row(0)->rect().center(), Qt::CopyAction, &image, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(row(0), &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    EXPECT_FALSE(sheet->dragTargetRow().has_value());
}

TEST_F(MenuBarItemsSheetTest, DropOnARepeatedRowMovesTheFirstOccurrence) {
    // One repeated name on top of the nine items makes ten rows, with the two CPU rows at
    // positions 0 and 2.
    defaults.setValue(keys::itemOrder, QStringLiteral("cpu,memory,cpu"));
    open();
    ASSERT_EQ(sheet->rows().size(), 10);
    // Onto the second CPU row: the drop bar is on that row only, the move uses the first CPU.
    MenuBarItemRow* second = row(2);
    QMimeData mime;
    mime.setText(QStringLiteral("thermal"));
    QDragEnterEvent enter(second->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(second, &enter);
    EXPECT_TRUE(second->showsDropBar());
    EXPECT_FALSE(row(0)->showsDropBar());
    EXPECT_TRUE(drop(second, QStringLiteral("thermal")));
    // Thermal goes in front of position 0 although it was dropped on position 2, and the repeated
    // CPU is written back, not tidied away.
    EXPECT_EQ(defaults.stringValue(keys::itemOrder),
              QStringLiteral("thermal,cpu,memory,cpu,wellness,gpu,disk,network,battery,energy"));
}

TEST_F(MenuBarItemsSheetTest, DoneAndReturnCloseWithoutUndoing) {
    open();
    QTest::mouseClick(row(0)->visibilitySwitch(), Qt::LeftButton);
    // A dialog answers Return by clicking its default button, which is what the key press below
    // relies on.
    EXPECT_TRUE(sheet->doneButton()->isDefault());
    QSignalSpy finished(sheet.get(), &QDialog::finished);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(sheet->isVisible());
    // Battery is still in the text from the default. The names are in alphabetical order, as
    // "cpu,disk" was, although Wellness is the first row.
    EXPECT_EQ(defaults.stringValue(keys::hiddenItems), QStringLiteral("battery,wellness"));

    // Closing has hidden the first sheet, so the mouse path gets a new one with its own spy.
    open();
    QSignalSpy again(sheet.get(), &QDialog::finished);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    EXPECT_EQ(again.count(), 1);
}

TEST_F(MenuBarItemsSheetTest, DragPictureShowsTheRow) {
    open();
    const QPixmap picture = row(1)->dragPreview();
    EXPECT_GT(picture.width(), 40);
    EXPECT_GT(picture.height(), 20);
    // Rounded: the corner stays clear, the middle is drawn.
    const QImage image = picture.toImage();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 200);
}

// A hidden item's name, in the grey of an item left out, reads at 4.5:1 on its row, light and
// dark, measured from its pixels; a shown one's too.
TEST_F(MenuBarItemsSheetTest, NamesReadOnTheirRowsShownOrHidden) {
    // This text replaces the default, so exactly these two rows are off.
    defaults.setValue(keys::hiddenItems, QStringLiteral("cpu,memory"));
    for (const bool dark : {false, true}) {
        open();
        const QImage image = test::renderWidget(*sheet, MenuBarItemsSheet::kSize, dark);
        int hidden = 0;
        for (MenuBarItemRow* row : sheet->rows()) {
            // Where the name starts: the row's padding, the drag handle, a gap, the symbol and
            // another gap.
            const int left = MenuBarItemRow::kPaddingH + MenuBarItemRow::kHandleFrame +
                             MenuBarItemRow::kSpacing * 2 + MenuBarItemRow::kSymbolFrame;
            // The area stops one gap before the switch and stays 4 pixels clear of the row's top
            // and bottom, so that only the name's ink and the ground behind it are measured.
            const QRect own(QPoint(left, 4),
                            QSize(row->visibilitySwitch()->x() - MenuBarItemRow::kSpacing - left,
                                  row->height() - 8));
            // Rows scrolled out of sight are not in the picture.
            if (row->isHidden() || !row->visibleRegion().boundingRect().contains(own))
                continue;
            hidden += row->itemVisible() ? 0 : 1;
            // The picture is of the whole sheet, so the area has to move from the row's
            // coordinates to the sheet's.
            const QRect label = own.translated(row->mapTo(sheet.get(), QPoint()));
            const test::InkContrast read = test::inkContrast(image, label);
            EXPECT_GE(read.ratio, 4.5)
                << MenuBarItemsSheet::label(row->item()).toStdString()
                << (row->itemVisible() ? " shown" : " hidden") << (dark ? " dark " : " light ")
                << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
        }
        // Guards the skip above: if the two hidden rows were passed over, the loop would succeed
        // without having measured a grey name.
        EXPECT_EQ(hidden, 2);
    }
}

TEST_F(MenuBarItemsSheetTest, Screenshots) {
    // A null text leaves its key unset, which shows the defaults. `dropOn` is the position of the
    // row that gets the drop bar.
    struct State {
        const char* name;
        const char* order;
        const char* hidden;
        std::optional<int> dropOn;
    };
    const State states[] = {
        {"default", nullptr, nullptr, std::nullopt},
        {"changed", "thermal,network,cpu", "cpu,gpu,energy", std::nullopt},
        {"drop", nullptr, nullptr, 3},
    };
    for (const State& state : states) {
        // Both keys are cleared first, or "drop" would inherit the order and the hidden names of
        // "changed".
        defaults.remove(keys::itemOrder);
        defaults.remove(keys::hiddenItems);
        if (state.order)
            defaults.setValue(keys::itemOrder, QString::fromLatin1(state.order));
        if (state.hidden)
            defaults.setValue(keys::hiddenItems, QString::fromLatin1(state.hidden));
        for (const bool dark : {false, true}) {
            open();
            if (state.dropOn)
                sheet->setDragTargetRow(*state.dropOn);
            const QImage image = test::renderWidget(*sheet, MenuBarItemsSheet::kSize, dark);
            // The sheet lies on the page colour.
            EXPECT_TRUE(test::colorsClose(image.pixelColor(3, image.height() / 2),
                                          dark ? QColor(0x161518) : QColor(0xFFFFFF)));
            EXPECT_FALSE(test::saveScreenshot(image, QStringLiteral("tray-items-sheet-%1-%2")
                                                         .arg(state.name, dark ? "dark" : "light"))
                             .isEmpty());
        }
    }
}

}  // namespace
