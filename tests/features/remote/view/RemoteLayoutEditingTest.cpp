/*
 * Exercises the edit mode of a device's page from end to end: the customize button, the hint, the
 * overlays on the tiles, the "Add Tile" menu, and the style and width controls. EditRig puts the
 * page on fake storage and virtual time; a test stores layout strings if it needs any, opens the
 * page, drives its widgets with clicks or triggered actions, and compares what is shown with what
 * the layout wrote back to the defaults. Stored values go in before the page opens. Animated
 * changes are read after settling, except where the start of an animation is itself the thing
 * checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteLayoutEditing.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "kit/AppStyle.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "support/FakeKeyValueStore.h"
#include "support/FakeRandomSource.h"
#include "support/FakeRecordStore.h"
#include "support/RemoteServiceRig.h"
#include "support/Screenshot.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using remote::RemoteDevice;
using remote::RTileKey;
using ui::RemoteDeviceDetail;
using ui::remoteediting::AddTileButton;
using ui::remoteediting::CustomizeButton;
using ui::remotetiles::EditOverlay;
namespace dr = remote::devicerecord;
namespace keys = remote::remotelayoutkeys;

namespace {

// The two devices differ in the tiles they allow: the laptop can have a battery tile, the desktop
// cannot. The laptop is the rig's default and, with a graphics figure in its record, displays all
// eight tiles.
const RemoteDevice kLaptop{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};
const RemoteDevice kDesktop{"D-1", "Studio Desk", "Mac mini (2023)", "desktopcomputer"};

// The screen's services on fakes and virtual time, with one device's page open.
class EditRig : public test::RemoteServiceRig {
public:
    // Publishes the device's record while the rig is being built, so that open() finds one. With
    // gpu false the record carries no graphics figure, and the gpu tile is then neither displayed
    // nor offered.
    explicit EditRig(const RemoteDevice& device = kLaptop, bool gpu = true) : device_(device) {
        publish(device, 0, gpu);
    }

    // Selects the device and opens its page with its first record, shown off screen.
    void open(double containerWidth = 0) {
        // Selection comes before the page is built because layout asks the service for the
        // selected device through its lambda. Advancing by zero runs what is already due without
        // moving the virtual clock on.
        service->select(device_);
        time.advance(0ms);
        page = std::make_unique<RemoteDeviceDetail>(*service, layout, nullptr, time, time, device_);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        // The width is set before the page is first shown, so the first layout already uses it.
        // Zero stands for a width not measured yet, which the grid treats as room for three slots.
        page->setContainerWidth(containerWidth);
        page->resize(900, 900);
        page->show();
        settle();
    }
    // Runs queued work and brings every animation of the page to its end.
    void settle() {
        // Events go first, because handling them can start animations; settling in the other order
        // would leave those running when the test reads the page.
        QApplication::processEvents();
        test::settleAnimations(*page);
    }

    // Gives the raw names in display order, so a test can check position as well as presence.
    QStringList tiles() const {
        QStringList names;
        for (RTileKey key : layout.displayKeys())
            names << remote::toRaw(key);
        return names;
    }
    // Returns null when the key has no cell, as for a removed tile, or when its cell holds no
    // EditOverlay. Look the overlay up again after tiles are removed instead of keeping a pointer.
    EditOverlay* overlay(RTileKey key) const {
        ui::remotetiles::TileCell* cell = page->tileGrid()->cellFor(key);
        return cell ? qobject_cast<EditOverlay*>(cell->editOverlay()) : nullptr;
    }
    AddTileButton* addTile() const { return page->addTileButton(); }
    // The "Add Tile" menu's entries as shown.
    QStringList addEntries() const {
        QStringList titles;
        for (QAction* action : addTile()->menu()->actions())
            titles << action->text();
        return titles;
    }
    // Enters or leaves edit mode through the real button. Tests that only need edit mode to be on
    // call layout.setEditingDashboard(true) before open() instead, and then the page starts out
    // with its overlays.
    void toggleEditing() { QTest::mouseClick(page->customizeButton(), Qt::LeftButton); }

    // Uses defaults and service from the base class, which are built before this member. The
    // lambda asks for the device on each call, so a selection made later is seen too.
    remote::RemoteTileLayout layout{defaults, [this] { return service->selectedDevice(); }};
    // Declared after layout, so it is destroyed before the layout it was given. It is null until
    // open() has run, and the helpers that go through it need that call first.
    std::unique_ptr<RemoteDeviceDetail> page;

private:
    RemoteDevice device_;
};

QStringList actionTitles(const QMenu* menu) {
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << action->text();
    return titles;
}

}  // namespace

TEST(RemoteLayoutEditing, CustomizeTogglesOnlyTheEditModeAndWithItTheHintAndOverlays) {
    EditRig rig;
    rig.defaults.setValue(keys::tileSizes, "power=full");
    rig.open();
    // Taken after opening, so that order entries written while the page loads are not mistaken for
    // a change made by editing.
    const QString storedOrder = rig.defaults.stringValue(keys::tileOrder);
    // Eight is the full set for a laptop with graphics. The rest of the test depends on it: with a
    // tile missing, "Add Tile" would have something to offer and would not stay hidden.
    ASSERT_EQ(rig.tiles().size(), 8);

    // Off: no hint, no "Add Tile", no overlay on any tile.
    CustomizeButton* customize = rig.page->customizeButton();
    EXPECT_FALSE(rig.layout.isEditingDashboard());
    EXPECT_EQ(customize->labelText(), "Customize Layout");
    EXPECT_EQ(customize->labelSymbol(), "slider.horizontal.3");
    EXPECT_TRUE(rig.page->editHint()->isHidden());
    EXPECT_TRUE(rig.addTile()->isHidden());
    // The overlays exist outside edit mode too and are merely hidden, which is why the null check
    // and the hidden check are separate.
    for (RTileKey key : rig.layout.displayKeys()) {
        ASSERT_TRUE(rig.overlay(key)) << remote::toRaw(key).toStdString();
        EXPECT_TRUE(rig.overlay(key)->isHidden());
    }

    // On, every available tile displayed: the hint and "Done", but no "Add Tile".
    rig.toggleEditing();
    rig.settle();
    EXPECT_TRUE(rig.layout.isEditingDashboard());
    EXPECT_EQ(customize->labelText(), "Done");
    EXPECT_EQ(customize->labelSymbol(), "checkmark.circle.fill");
    EXPECT_FALSE(rig.page->editHint()->isHidden());
    EXPECT_EQ(rig.page->editHint()->text(), "Drag to reorder \u00B7 tap to restyle or resize");
    EXPECT_TRUE(rig.addTile()->isHidden());
    for (RTileKey key : rig.layout.displayKeys()) {
        EditOverlay* overlay = rig.overlay(key);
        EXPECT_FALSE(overlay->isHidden()) << remote::toRaw(key).toStdString();
        EXPECT_EQ(overlay->removeButton()->toolTip(), "Remove tile");
        // Laid over the card, inside the room its shadows take.
        const QRect card = rig.page->tileGrid()->cellFor(key)->rect().marginsRemoved(
            ui::SoftTile::shadowMargins());
        EXPECT_EQ(overlay->geometry(), card) << remote::toRaw(key).toStdString();
    }
    // The bar's items sit left to right: hint, then the button at the trailing edge.
    EXPECT_LT(rig.page->editHint()->geometry().right(), customize->geometry().left());
    // QRect::right() is left + width - 1, hence the extra 1. In a bar 900 wide with 14 left free
    // at its end, the button's last column is 900 - 14 - 1 = 885.
    EXPECT_GE(customize->geometry().right(), rig.page->editBar()->width() - 14 - 1);

    // Done: back off; nothing was stored on the way.
    rig.layout.setDraggingKey(QString("cpu"));
    rig.toggleEditing();
    rig.settle();
    EXPECT_FALSE(rig.layout.isEditingDashboard());
    EXPECT_FALSE(rig.layout.draggingKey()) << "Done ends a drag";
    EXPECT_TRUE(rig.page->editHint()->isHidden());
    EXPECT_TRUE(rig.overlay(RTileKey::cpu)->isHidden());
    EXPECT_EQ(rig.defaults.stringValue(keys::tileOrder), storedOrder);
    EXPECT_EQ(rig.defaults.stringValue(keys::tileSizes), "power=full");
    EXPECT_EQ(rig.defaults.stringValue(keys::tileVariants), "");
    EXPECT_EQ(rig.defaults.stringValue(keys::hiddenTiles), "");
}

TEST(RemoteLayoutEditing, AddTileOffersWhatIsNotDisplayedAndAddsItLast) {
    EditRig rig;
    rig.open();
    rig.toggleEditing();
    rig.settle();

    // Remove battery: it leaves the grid and the stored order, joins the hidden list and is
    // offered back as "Battery" with its symbol.
    QTest::mouseClick(rig.overlay(RTileKey::battery)->removeButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(rig.tiles().contains("battery"));
    // The cell itself is gone, not just hidden, so overlay(RTileKey::battery) gives null from here
    // until the tile is added again.
    EXPECT_FALSE(rig.page->tileGrid()->cellFor(RTileKey::battery));
    EXPECT_EQ(rig.defaults.stringValue(keys::tileOrder),
              "cpu,memory,gpu,power,disk,network,thermal");
    EXPECT_EQ(rig.defaults.stringValue(keys::hiddenTiles), "battery");
    ASSERT_FALSE(rig.addTile()->isHidden());
    EXPECT_EQ(rig.addEntries(), QStringList{"Battery"});
    EXPECT_EQ(rig.addTile()->menu()->actions()[0]->property("symbol").toString(), "battery.75");
    // A poll keeps it hidden and offered.
    rig.time.advance(3s);
    EXPECT_FALSE(rig.tiles().contains("battery"));
    EXPECT_EQ(rig.addEntries(), QStringList{"Battery"});

    // Adding it puts it last and takes it off the hidden list; nothing more to add.
    rig.addTile()->menu()->actions()[0]->trigger();
    rig.settle();
    // Battery stood between disk and network in key order. Coming back at the end shows that
    // adding appends to the stored order and does not restore the former place.
    EXPECT_EQ(rig.tiles().last(), "battery");
    EXPECT_EQ(rig.defaults.stringValue(keys::tileOrder),
              "cpu,memory,gpu,power,disk,network,thermal,battery");
    EXPECT_EQ(rig.defaults.stringValue(keys::hiddenTiles), "");
    EXPECT_TRUE(rig.addTile()->isHidden());

    // Every tile removed, the last one too: an empty grid and every available tile offered,
    // titled word by word in key order.
    while (!rig.layout.displayKeys().isEmpty()) {
        QTest::mouseClick(rig.overlay(rig.layout.displayKeys().first())->removeButton(),
                          Qt::LeftButton);
        rig.settle();
    }
    EXPECT_TRUE(rig.page->tileGrid()->rows().isEmpty());
    // The tiles were removed in display order, with battery last, yet Battery is listed between
    // Disk and Network. The menu follows key order, not the order of removal.
    EXPECT_EQ(rig.addEntries(),
              QString("Cpu,Memory,Gpu,Power,Disk,Battery,Network,Thermal").split(','));
    EXPECT_FALSE(rig.addTile()->isHidden());
    rig.time.advance(3s);
    EXPECT_TRUE(rig.tiles().isEmpty()) << "a poll brings no hidden tile back";

    // Leaving edit mode takes the menu away, whatever it offers.
    rig.toggleEditing();
    rig.settle();
    EXPECT_TRUE(rig.addTile()->isHidden());
}

TEST(RemoteLayoutEditing, AddTileOffersOnlyTilesTheDeviceAndRecordAllow) {
    struct Case {
        const char* what;
        RemoteDevice device;
        bool gpu;
        QStringList offered;
    };
    // The same eight keys are hidden in every case, so a difference in the offer can come only
    // from the device or its record. The desktop, for example, has battery on its hidden list and
    // is still offered just seven tiles.
    const Case cases[] = {
        {"laptop with graphics", kLaptop, true,
         QString("Cpu,Memory,Gpu,Power,Disk,Battery,Network,Thermal").split(',')},
        {"desktop: no battery", kDesktop, true,
         QString("Cpu,Memory,Gpu,Power,Disk,Network,Thermal").split(',')},
        {"no graphics figure: no gpu", kLaptop, false,
         QString("Cpu,Memory,Power,Disk,Battery,Network,Thermal").split(',')},
    };
    for (const Case& c : cases) {
        EditRig rig(c.device, c.gpu);
        // Everything hidden before the page opens.
        rig.defaults.setValue(keys::hiddenTiles,
                              "cpu,memory,gpu,power,disk,battery,network,thermal");
        // Switched on before the page exists, so the page must pick up the edit mode as it is
        // built and not only when it changes.
        rig.layout.setEditingDashboard(true);
        rig.open();
        EXPECT_TRUE(rig.tiles().isEmpty()) << c.what;
        EXPECT_EQ(rig.addEntries(), c.offered) << c.what;
        EXPECT_FALSE(rig.addTile()->isHidden()) << c.what;
    }
}

TEST(RemoteLayoutEditing, StyleMenuOffersTheTilesStylesWithTheCurrentOneDisabled) {
    using S = remote::TileStyleVariant;
    struct Case {
        RTileKey key;
        QStringList titles;
        S other;  // a style to switch to
        remote::TileLayout shown;
    };
    // The cases share one rig but work on different tiles, so each tile still has its default
    // style when its turn comes. The style in other must not be that default, or there would be no
    // change to see.
    const Case cases[] = {
        {RTileKey::power, {"Sparkline", "Minimal"}, S::minimal, remote::TileLayout::powerMinimal},
        {RTileKey::thermal, {"Status", "Minimal"}, S::minimal, remote::TileLayout::thermalMinimal},
        {RTileKey::cpu,
         {"Ring + Stats", "Bar Chart", "Sparkline", "Minimal"},
         S::bar,
         remote::TileLayout::gaugeBar},
        {RTileKey::network,
         {"Dual Column", "Bar Chart", "Minimal"},
         S::minimal,
         remote::TileLayout::networkMinimal},
    };
    EditRig rig;
    rig.layout.setEditingDashboard(true);
    rig.open();
    for (const Case& c : cases) {
        const std::string name = remote::toRaw(c.key).toStdString();
        EditOverlay* overlay = rig.overlay(c.key);
        ASSERT_TRUE(overlay) << name;
        QMenu* menu = overlay->styleMenu();
        // Emits the signal by name in place of popping the menu up. The menu brings its entries up
        // to date when it is about to open, so reading them without this could show an older
        // state.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        EXPECT_EQ(actionTitles(menu), c.titles) << name;
        const S current = remote::defaultTileVariant(c.key);
        for (QAction* action : menu->actions()) {
            // Entries are matched by the raw style name in their data, not by their title, so a
            // tile's wording for a style does not matter here.
            const bool isCurrent = action->data().toString() == dashboard::toRaw(current);
            EXPECT_EQ(action->isEnabled(), !isCurrent)
                << name << " " << action->text().toStdString();
            EXPECT_TRUE(action->isVisible());
        }

        // Choosing another style stores it, shows it on the card and in the pill, and disables
        // it in the menu.
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == dashboard::toRaw(c.other))
                action->trigger();
        }
        rig.settle();
        EXPECT_EQ(rig.layout.tileVariant(c.key), c.other) << name;
        // A search within the string, not a comparison of the whole: styles chosen in earlier
        // cases stay stored, so by the last case the value holds several entries.
        EXPECT_TRUE(rig.defaults.stringValue(keys::tileVariants)
                        .contains(remote::toRaw(c.key) + "=" + dashboard::toRaw(c.other)))
            << name;
        EXPECT_EQ(overlay->currentStyle(), c.other);
        EXPECT_EQ(rig.page->tileGrid()->cellFor(c.key)->card()->tileLayout(), c.shown) << name;
        // The menu is asked again because the disabled entry has moved: for cpu, Bar Chart is now
        // the disabled one and the former default can be chosen again.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        for (QAction* action : menu->actions())
            EXPECT_EQ(action->isEnabled(), action->data().toString() != dashboard::toRaw(c.other))
                << name;
    }
}

TEST(RemoteLayoutEditing, WidthSelectorSelectsByStoredSlotsAndIsAbsentAtOneSlot) {
    struct Case {
        const char* what;
        const char* sizes;  // the stored widths
        double containerWidth;
        RTileKey key;
        std::optional<QString> selected;  // none: no selector
    };
    // Selection goes by the slots a stored width takes, not by its name: half counts as two slots
    // and reads "2/3", fiveSixths counts as three and reads "Full". An unknown width such as
    // "wide" falls back to the tile's default. The selector disappears between 500 and 499, where
    // the grid drops from two slots to one.
    const Case cases[] = {
        {"network, nothing stored", "", 900, RTileKey::network, "2/3"},
        {"cpu, nothing stored", "", 900, RTileKey::cpu, "1/3"},
        {"full", "cpu=full", 900, RTileKey::cpu, "Full"},
        {"fiveSixths", "cpu=fiveSixths", 900, RTileKey::cpu, "Full"},
        {"half", "cpu=half", 900, RTileKey::cpu, "2/3"},
        {"single", "network=single", 900, RTileKey::network, "1/3"},
        {"a width that is none", "network=wide", 900, RTileKey::network, "2/3"},
        {"width not measured yet: three slots", "", 0, RTileKey::cpu, "1/3"},
        {"two slots", "cpu=full", 500, RTileKey::cpu, "Full"},
        {"one slot", "cpu=full", 499, RTileKey::cpu, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, since both the stored widths and the container width have to
        // be in place before the page opens.
        EditRig rig;
        rig.defaults.setValue(keys::tileSizes, c.sizes);
        rig.layout.setEditingDashboard(true);
        rig.open(c.containerWidth);
        EditOverlay* overlay = rig.overlay(c.key);
        ASSERT_TRUE(overlay) << c.what;
        EXPECT_EQ(overlay->showsWidthSelector(), c.selected.has_value()) << c.what;
        // Without a selector there is no button to compare, and c.selected is empty, so it must
        // not be dereferenced below.
        if (!c.selected)
            continue;
        QStringList tips;
        QString selected;
        for (QAbstractButton* button : overlay->widthButtons()) {
            tips << button->toolTip();
            // Buttons run from narrow to wide, so index + 1 is the slot count: "Full" at index 2
            // answers to 3. In the two-slot case a stored full therefore still reports 3, although
            // the grid has room for only two.
            if (overlay->selectedWidthSlots() == overlay->widthButtons().indexOf(button) + 1)
                selected = button->accessibleName();
        }
        EXPECT_EQ(tips, QStringList({"Set width to 1/3", "Set width to 2/3", "Set width to Full"}))
            << c.what;
        EXPECT_EQ(selected, *c.selected) << c.what;
    }

    // Below 500 points no tile has a selector; widening the grid brings them.
    EditRig rig;
    rig.layout.setEditingDashboard(true);
    rig.open(499);
    for (RTileKey key : rig.layout.displayKeys())
        EXPECT_FALSE(rig.overlay(key)->showsWidthSelector()) << remote::toRaw(key).toStdString();
    // Changes the width of a page that is already open, so the selectors have to appear on
    // existing overlays and not only when the page is built.
    rig.page->setContainerWidth(800);
    rig.settle();
    for (RTileKey key : rig.layout.displayKeys())
        EXPECT_TRUE(rig.overlay(key)->showsWidthSelector()) << remote::toRaw(key).toStdString();
}

TEST(RemoteLayoutEditing, WidthButtonsWriteTheirWidthTheSelectedOneToo) {
    EditRig rig;
    // half and twoThirds both select the middle button. Starting from half makes a write by the
    // already selected button visible, because the stored text changes although the span does not.
    rig.defaults.setValue(keys::tileSizes, "cpu=half");
    rig.layout.setEditingDashboard(true);
    rig.open(900);
    EditOverlay* overlay = rig.overlay(RTileKey::cpu);
    ASSERT_EQ(overlay->selectedWidthSlots(), 2);

    // The selected "2/3" writes again, in the form the screen writes.
    QTest::mouseClick(overlay->widthButtons()[1], Qt::LeftButton);
    EXPECT_EQ(rig.defaults.stringValue(keys::tileSizes), "cpu=twoThirds");

    const struct {
        int button;
        QString stored;
        int span;
    } steps[] = {{2, "cpu=full", 3}, {0, "cpu=third", 1}, {1, "cpu=twoThirds", 2}};
    for (const auto& step : steps) {
        QTest::mouseClick(overlay->widthButtons()[step.button], Qt::LeftButton);
        rig.settle();
        EXPECT_EQ(rig.defaults.stringValue(keys::tileSizes), step.stored);
        EXPECT_EQ(overlay->selectedWidthSlots(), step.span);
        // The grid packs the new width at once.
        const remote::TileRow& first = rig.page->tileGrid()->rows().first();
        // spans runs parallel to keys, so the first span is cpu's only while cpu is the first key
        // in the row. This must hold before the span is compared.
        ASSERT_EQ(first.keys.first(), RTileKey::cpu);
        EXPECT_EQ(first.spans.first(), step.span) << step.stored.toStdString();
    }
}

TEST(RemoteLayoutEditing, OverlayControlsKeepTheirPressesAndTheRestFallsThroughToTheTile) {
    EditRig rig;
    rig.layout.setEditingDashboard(true);
    rig.open(900);
    ui::remotetiles::TileCell* cell = rig.page->tileGrid()->cellFor(RTileKey::network);
    EditOverlay* overlay = rig.overlay(RTileKey::network);

    // Counts the presses that reach the cell (where a drag of the tile starts).
    struct Counter : QObject {
        int presses = 0;
        // Returning false lets the press carry on to the cell, so counting does not alter what is
        // observed. A press the overlay ignores passes up to its parents and is seen here; one
        // that a control accepts stops there.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } counter;
    // The counter is declared after the rig and so is destroyed first; Qt then drops it as a
    // filter by itself.
    cell->installEventFilter(&counter);

    // Released far away: no click (the remove button would take the tile away).
    const auto pressAt = [](QWidget* target, QPoint at) {
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-500, -500));
    };
    // The controls, the gaps between the width buttons and the controls' padding included.
    QWidget* selector = overlay->widthSelector();
    const struct {
        const char* what;
        QWidget* target;
        QPoint at;
    } controls[] = {
        {"remove button", overlay->removeButton(), QPoint(2, 2)},
        {"width selector's rim", selector, QPoint(2, 2)},
        {"between two width buttons", selector,
         overlay->widthButtons()[0]->geometry().topRight() + QPoint(1, 5)},
    };
    for (const auto& c : controls) {
        pressAt(c.target, c.at);
        // The count is never reset: it must still be 0 after all three controls, so that the
        // single press in the open space makes it exactly 1.
        EXPECT_EQ(counter.presses, 0) << c.what;
    }
    // The card's open space, under the overlay: the tile gets it.
    pressAt(overlay, overlay->rect().center());
    EXPECT_EQ(counter.presses, 1);
    // A width button's click still works.
    QTest::mouseClick(overlay->widthButtons()[2], Qt::LeftButton);
    EXPECT_EQ(rig.defaults.stringValue(keys::tileSizes), "network=full");
    EXPECT_EQ(counter.presses, 1);
}

TEST(RemoteLayoutEditing, OverlayAndBarControlsMoveWithTheSpringOrAtOnceUnderReduceMotion) {
    for (const bool reduce : {false, true}) {
        // Set before the rig is built, so the page lives entirely under this setting, and undone
        // only after the rig is gone.
        test::AppearanceScope motion(false, reduce);
        EditRig rig;
        rig.open(900);
        EditOverlay* overlay = rig.overlay(RTileKey::cpu);
        CustomizeButton* customize = rig.page->customizeButton();
        rig.toggleEditing();
        // Read without settling, to catch the first moment of the change. isShown() follows the
        // edit mode at once, while isHidden() tells whether the widget is still on screen; the two
        // part ways while an overlay fades out.
        EXPECT_TRUE(overlay->isShown());
        EXPECT_FALSE(overlay->isHidden());
        if (reduce) {
            EXPECT_DOUBLE_EQ(overlay->appearProgress(), 1);
            EXPECT_FALSE(overlay->graphicsEffect()) << "drawn directly at once";
            EXPECT_DOUBLE_EQ(customize->labelProgress(), 1);
        } else {
            // On its way in: scaled and faded by its effect, the label still changing.
            EXPECT_LT(overlay->appearProgress(), 1);
            EXPECT_TRUE(overlay->graphicsEffect());
            EXPECT_LT(customize->labelProgress(), 1);
            const auto springs = overlay->findChildren<ui::SpringAnimation*>();
            ASSERT_FALSE(springs.isEmpty());
            // Pins the timing as well as the presence of a spring: damping 1 is critical damping,
            // which settles without overshooting. The button's label uses a slightly shorter
            // response than the overlay.
            EXPECT_DOUBLE_EQ(springs.first()->spring().response, 0.25);
            EXPECT_DOUBLE_EQ(springs.first()->spring().damping, 1);
            const auto labels = customize->findChildren<ui::SpringAnimation*>();
            ASSERT_FALSE(labels.isEmpty());
            EXPECT_DOUBLE_EQ(labels.first()->spring().response, 0.2);
        }
        rig.settle();
        EXPECT_DOUBLE_EQ(overlay->appearProgress(), 1);
        // The effect serves only the transition. Once progress reaches 1 it must be gone, so that
        // a resting overlay is painted directly.
        EXPECT_FALSE(overlay->graphicsEffect());

        // Leaving: the overlay stays until it has faded out, taking no clicks meanwhile.
        rig.toggleEditing();
        EXPECT_FALSE(overlay->isShown());
        if (!reduce) {
            EXPECT_FALSE(overlay->isHidden());
            EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
            EXPECT_FALSE(rig.page->editHint()->isHidden()) << "the hint fades out";
        }
        rig.settle();
        EXPECT_TRUE(overlay->isHidden());
        EXPECT_TRUE(rig.page->editHint()->isHidden());
        EXPECT_DOUBLE_EQ(customize->labelProgress(), 0);
    }
}

TEST(RemoteLayoutEditing, MenusTakeTheKitColoursOfTheAppearanceTheyOpenIn) {
    EditRig rig;
    // One hidden tile gives the "Add Tile" menu an entry; with all tiles displayed it would be
    // empty and the last check in the loop would fail.
    rig.defaults.setValue(keys::hiddenTiles, "battery");
    rig.layout.setEditingDashboard(true);
    rig.open();
    QMenu* menus[] = {rig.overlay(RTileKey::cpu)->styleMenu(), rig.addTile()->menu()};
    for (const bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        const QPalette kit = ui::appPalette(dark);
        // The same two menu objects are opened under both appearances. A palette set once when the
        // menu was created would pass the light round and fail the dark one.
        for (QMenu* menu : menus) {
            QMetaObject::invokeMethod(menu, "aboutToShow");
            EXPECT_EQ(menu->palette().color(QPalette::Window), kit.color(QPalette::Window))
                << dark << menu->objectName().toStdString();
            EXPECT_EQ(menu->palette().color(QPalette::WindowText), kit.color(QPalette::WindowText));
            EXPECT_FALSE(menu->actions().isEmpty());
        }
    }
}

// In a window of 1296 by 855 (the column 1003 wide), a short tile's style and width controls
// stand over its header row, a tall tile's along its bottom edge; on none do they cover the
// tile's figure.
TEST(RemoteLayoutEditing, EditControlsNeverCoverTheTilesFigure) {
    EditRig rig;
    // With three slots, power and network each fill a row and memory takes two thirds of one,
    // which gives the mix of short and tall tiles the check needs.
    rig.defaults.setValue(keys::tileSizes, "power=full,network=full,memory=twoThirds");
    rig.defaults.setValue(keys::tileVariants, "memory=bar,cpu=minimal");
    rig.layout.setEditingDashboard(true);
    rig.open(1003);
    // open() leaves the page 900 wide, narrower than the 1003 the grid was given. 1035 makes room
    // for that column with 32 to spare.
    rig.page->resize(1035, 900);
    rig.settle();
    int overHeader = 0;
    for (RTileKey key : rig.layout.displayKeys()) {
        SCOPED_TRACE(remote::toRaw(key).toStdString());
        EditOverlay* overlay = rig.overlay(key);
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(overlay->isVisible());
        const ui::remotetiles::TileCard* card = rig.page->tileGrid()->cellFor(key)->card();
        QWidget* content = card->content();
        ASSERT_TRUE(content);
        // The content as drawn (its natural height) in the overlay's coordinates.
        const QPoint top = content->mapTo(overlay->parentWidget(), QPoint(0, 0)) - overlay->pos();
        // contentBottom() is measured in the card, so taking off the content's own top there
        // leaves its drawn height. A bottom at 150 and a top at 40 give a figure 110 high, however
        // tall the widget has been stretched.
        const QRect figure(top.x(), top.y(), content->width(),
                           ui::editcontrols::contentBottom(*content, *card) -
                               content->mapTo(card, QPoint(0, 0)).y());
        // The controls' geometry includes a rim of padding that takes presses but is not the
        // control proper. It is taken off so that only the inner parts count as covering
        // something.
        const QMargins pad(8, 8, 8, 8);
        const QRect style = overlay->styleButton()->geometry().marginsRemoved(pad);
        EXPECT_FALSE(style.intersects(figure));
        if (overlay->showsWidthSelector()) {
            const QRect width = overlay->widthSelector()->geometry().marginsRemoved(pad);
            EXPECT_FALSE(width.intersects(figure));
            EXPECT_FALSE(width.intersects(style));
        }
        const QRect remove = overlay->removeButton()->geometry().marginsRemoved(pad);
        EXPECT_FALSE(remove.intersects(style));
        // Counts the tiles whose style control starts above the figure, which means it stands over
        // the header row.
        if (style.top() < figure.top())
            ++overHeader;
    }
    // The full-width tiles are short: their controls went up.
    EXPECT_GE(overHeader, 2);
    for (bool dark : {false, true}) {
        // Renders the page in both appearances for looking at. The check asks only that saving
        // gave a non-empty result and does not compare the pictures with anything.
        const QImage image = test::renderWidget(*rig.page, QSize(1035, 900), dark);
        EXPECT_FALSE(test::saveScreenshot(
                         image, QStringLiteral("remote-edit-1296-") +
                                    (dark ? QStringLiteral("dark") : QStringLiteral("light")))
                         .isEmpty());
    }
}
