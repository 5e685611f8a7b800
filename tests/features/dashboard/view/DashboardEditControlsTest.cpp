// Edit mode on the cards and the screen's edit controls: the overlay's menus and buttons, the
// links and their suppression, dragging and dropping, the add popover, the layout menu and the
// hidden-tiles strip.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "DashboardScreenSupport.h"
#include "features/dashboard/view/DashboardEditControls.h"
#include "features/dashboard/view/DashboardEditor.h"
#include "features/dashboard/view/HiddenTilesStrip.h"
#include "kit/AppStyle.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileEditOverlay.h"
#include "support/FakeWindowCompositing.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"
#include "zones/DashboardLayout.h"
#include "zones/TileListEdits.h"

using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;
using dashboard::TileStyleVariant;
namespace keys = dashboard::layoutkeys;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A store and an editor over the rig's hub, and cards for its tiles in one host widget.
class EditRig : public ::testing::Test {
protected:
    void SetUp() override {
        rig.start();
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(900, 700);
        editor.setIdGenerator([n = std::make_shared<int>(0)] {
            return QStringLiteral("N%1").arg(++*n, 7, 10, QLatin1Char('0'));
        });
        editor.setSlotsPerRowSource([this] { return perRow; });
    }

    void load(const QString& order, const QString& hidden = {}) {
        rig.defaults.setValue(keys::zoneOrder, order);
        rig.defaults.setValue(keys::hiddenZones, hidden);
        store.loadTiles();
    }

    // A shown card for the tile, with the editor's behaviour.
    ui::TileCard* card(const DashboardTile& tile, QPoint at = {0, 0}) {
        auto* c = new ui::TileCard(
            tile, nullptr, ui::TileEnvironment{rig.hub.get(), nullptr, rig.theme.get()}, &host);
        editor.attach(c);
        c->setGeometry(QRect(at, QSize(300, 180)));
        c->show();
        host.show();
        QApplication::processEvents();
        return c;
    }

    static ui::TileEditOverlay* overlayOf(ui::TileCard* card) {
        return card->findChild<ui::TileEditOverlay*>();
    }

    test::DashboardRig rig;
    dashboard::DashboardLayoutStore store{rig.defaults};
    QWidget host;
    ui::DashboardEditor editor{store, *rig.hub, *rig.theme, &host};
    int perRow = 3;
};

const DashboardTile kCpu{QStringLiteral("C0000000"), DashboardZone::cpu};
const DashboardTile kMemory{QStringLiteral("M0000000"), DashboardZone::memory};
const DashboardTile kGpu{QStringLiteral("G0000000"), DashboardZone::gpu};
const DashboardTile kThermal{QStringLiteral("T0000000"), DashboardZone::thermal};

QString storedIds(const QList<DashboardTile>& tiles) {
    QStringList ids;
    for (const DashboardTile& t : tiles)
        ids.append(t.id);
    return ids.join(QLatin1Char(','));
}

}  // namespace

TEST_F(EditRig, EditModeShowsTheOverlayAndChangesNoSetting) {
    load(QStringLiteral("C0000000:cpu,M0000000:memory"));
    ui::TileCard* c = card(kCpu);
    EXPECT_EQ(overlayOf(c), nullptr);  // made when first needed
    const QStringList keysBefore = rig.defaults.keys();
    const QString orderBefore = rig.defaults.stringValue(keys::zoneOrder);

    editor.toggleEditing();
    EXPECT_TRUE(editor.isEditing());
    ui::TileEditOverlay* overlay = overlayOf(c);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), c->cardRect());
    editor.setDraggingID(kCpu.id);
    editor.toggleEditing();
    // On its way out it takes no clicks.
    EXPECT_FALSE(overlay->isShown());
    EXPECT_TRUE(!overlay->isVisible() || overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(editor.draggingID().isEmpty());  // leaving edit mode clears the mark
    EXPECT_EQ(rig.defaults.keys(), keysBefore);
    EXPECT_EQ(rig.defaults.stringValue(keys::zoneOrder), orderBefore);
}

TEST_F(EditRig, StyleMenuListsTheZoneStylesWithTheCurrentOneDisabled) {
    load(QStringLiteral("C0000000:cpu,M0000000:memory"));
    rig.defaults.setValue(keys::tileStyleVariants, QStringLiteral("M0000000:breakdown"));
    ui::TileCard* c = card(kMemory);
    editor.setEditing(true);
    ui::TileEditOverlay* overlay = overlayOf(c);
    QMenu* menu = overlay->styleMenu();
    emit menu->aboutToShow();

    QStringList titles;
    QList<bool> enabled;
    for (QAction* a : menu->actions()) {
        titles.append(a->text());
        enabled.append(a->isEnabled());
        EXPECT_FALSE(a->isCheckable());
    }
    QStringList expected;
    for (TileStyleVariant s : dashboard::zoneStyleVariants(DashboardZone::memory))
        expected.append(dashboard::styleMenuTitle(s));
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, true}));  // ring, bar, breakdown, minimal

    // Choosing "ring" stores it for this tile only; the menu then disables ring.
    menu->actions().front()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(rig.defaults.stringValue(keys::tileStyleVariants), QStringLiteral("M0000000:ring"));
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    EXPECT_TRUE(menu->actions().at(2)->isEnabled());
}

TEST_F(EditRig, WidthPickerMarksTheStoredSlotsAndWritesThePickerSizes) {
    load(QStringLiteral("C0000000:cpu,M0000000:memory"));
    rig.defaults.setValue(keys::tileSizes, QStringLiteral("C0000000:half,cpu:full"));
    ui::TileCard* c = card(kCpu);
    editor.setEditing(true);
    ui::TileEditOverlay* overlay = overlayOf(c);
    ASSERT_EQ(overlay->widthButtons().size(), 3);
    EXPECT_EQ(overlay->currentWidthSlots(), 2);  // "half" counts as "2/3"
    EXPECT_EQ(overlay->widthButtons().at(1)->toolTip(), QStringLiteral("Set width to 2/3"));
    EXPECT_EQ(overlay->widthButtons().at(2)->toolTip(), QStringLiteral("Set width to Full"));

    QTest::mouseClick(overlay->widthButtons().at(1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(rig.defaults.stringValue(keys::tileSizes),
              QStringLiteral("C0000000:twoThirds,cpu:full"));
    QTest::mouseClick(overlay->widthButtons().at(0), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(store.tileSize(kCpu), dashboard::TileSize::third);
    EXPECT_EQ(overlay->currentWidthSlots(), 1);

    // The picker only where a row holds two or more slots.
    EXPECT_TRUE(overlay->widthPicker()->isVisible());
    perRow = 1;
    overlay->sync();
    EXPECT_FALSE(overlay->widthPicker()->isVisible());
    EXPECT_TRUE(overlay->styleButton()->isVisible());
    perRow = 2;
    overlay->sync();
    EXPECT_TRUE(overlay->widthPicker()->isVisible());
}

TEST_F(EditRig, RemoveButtonRemovesTheTileAfterItsClick) {
    load(QStringLiteral("C0000000:cpu,M0000000:memory"));
    rig.defaults.setValue(keys::tileSizes, QStringLiteral("C0000000:full"));
    ui::TileCard* c = card(kCpu);
    editor.setEditing(true);
    QTest::mouseClick(overlayOf(c)->removeButton(), Qt::LeftButton);
    // Nothing is written while the click is being handled.
    EXPECT_EQ(store.tiles().size(), 9);
    QApplication::processEvents();
    EXPECT_FALSE(store.tiles().contains(kCpu));
    EXPECT_TRUE(store.hiddenZones().contains(DashboardZone::cpu));
    EXPECT_EQ(store.tileSizesRaw(), QStringLiteral("C0000000:full"));
}

TEST_F(EditRig, LinkedTilesOpenTheirSectionOnlyOutsideEditMode) {
    load(QStringLiteral("C0000000:cpu,G0000000:gpu,T0000000:thermal"));
    ui::TileCard* cpu = card(kCpu);
    ui::TileCard* gpu = card(kGpu, {310, 0});
    ui::TileCard* thermal = card(kThermal, {0, 200});
    QList<ui::Section> opened;
    QObject::connect(&editor, &ui::DashboardEditor::sectionRequested,
                     [&](ui::Section s) { opened.append(s); });

    QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->rect().center());
    QTest::mouseClick(gpu, Qt::LeftButton, {}, gpu->rect().center());
    QTest::mouseClick(thermal, Qt::LeftButton, {}, thermal->rect().center());
    EXPECT_EQ(opened, (QList<ui::Section>{ui::Section::cpu, ui::Section::gpu}));
    // Assistive technologies press the tile like a click.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(gpu);
    ASSERT_NE(spoken, nullptr);
    ASSERT_NE(spoken->actionInterface(), nullptr);
    EXPECT_TRUE(spoken->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened.size(), 3);

    // In edit mode a click on a tile goes nowhere.
    editor.setEditing(true);
    QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->rect().center());
    QTest::mouseClick(overlayOf(gpu), Qt::LeftButton, {}, overlayOf(gpu)->rect().center());
    emit cpu->clicked();
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened.size(), 3);

    // The link table: seven linked zones.
    int linked = 0;
    for (DashboardZone zone : dashboard::kAllZones)
        linked += ui::linkedSection(zone).has_value();
    EXPECT_EQ(linked, 7);
    EXPECT_FALSE(ui::linkedSection(DashboardZone::processes));
    EXPECT_EQ(*ui::linkedSection(DashboardZone::energy), ui::Section::energy);
}

TEST_F(EditRig, DraggingMarksTheTileAndDropsReorder) {
    load(QStringLiteral("A0000000:cpu,B0000000:gpu,C0000000:memory,D0000000:disk"),
         QStringLiteral("network,battery,thermal,energy,processes"));
    const DashboardTile a{QStringLiteral("A0000000"), DashboardZone::cpu};
    const DashboardTile c{QStringLiteral("C0000000"), DashboardZone::memory};
    ui::TileCard* cardA = card(a);
    ui::TileCard* cardC = card(c, {310, 0});
    QStringList carried;
    int drags = 0;
    editor.setDragRunner([&](QDrag& drag) {
        ++drags;
        carried.append(drag.mimeData()->text());
    });

    // Outside edit mode a press and move drags nothing and marks nothing.
    QTest::mousePress(cardA, Qt::LeftButton, {}, QPoint(40, 60));
    QTest::mouseMove(cardA, QPoint(120, 90));
    QTest::mouseRelease(cardA, Qt::LeftButton, {}, QPoint(120, 90));
    QApplication::processEvents();
    EXPECT_EQ(drags, 0);
    EXPECT_TRUE(editor.draggingID().isEmpty());

    // In edit mode it starts a drag carrying the id, and marks the tile.
    editor.setEditing(true);
    ui::TileEditOverlay* overlay = overlayOf(cardA);
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(60, 60));
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 90), overlay->mapToGlobal(QPointF(120, 90)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
    QApplication::processEvents();
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(carried, QStringList{a.id});
    EXPECT_EQ(editor.draggingID(), a.id);
    EXPECT_TRUE(ui::isMarkedAsDragged(cardA));
    EXPECT_FALSE(ui::isMarkedAsDragged(cardC));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(120, 90));

    // The drag enters C: A takes C's place and the order is saved.
    QMimeData mime;
    mime.setText(a.id);
    mime.setData(ui::kTileMimeType, a.id.toUtf8());
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cardC, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::processEvents();
    EXPECT_EQ(storedIds(store.tiles()), QStringLiteral("B0000000,C0000000,A0000000,D0000000"));
    EXPECT_EQ(rig.defaults.stringValue(keys::zoneOrder),
              QStringLiteral("B0000000:gpu,C0000000:memory,A0000000:cpu,D0000000:disk"));

    QDragMoveEvent over(QPoint(30, 30), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cardC, &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::MoveAction);
    EXPECT_EQ(ui::DashboardEditor::dropUpdated(), Qt::MoveAction);

    // The drop clears the mark, changes nothing more and is accepted.
    QDropEvent drop(QPointF(30, 30), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cardC, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(editor.draggingID().isEmpty());
    EXPECT_FALSE(ui::isMarkedAsDragged(cardA));
    QApplication::processEvents();
    EXPECT_EQ(storedIds(store.tiles()), QStringLiteral("B0000000,C0000000,A0000000,D0000000"));

    // A drop of something that is not text is refused; text from elsewhere is offered a copy
    // (never a move out of its source) and, with nothing dragged, moves no tile.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("x"));
    QDragEnterEvent foreign(QPoint(20, 20), Qt::MoveAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cardC, &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    QMimeData text;
    text.setText(QStringLiteral("B0000000"));
    QDragEnterEvent again(QPoint(20, 20), Qt::MoveAction | Qt::CopyAction, &text, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(cardA, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_EQ(again.dropAction(), Qt::CopyAction);
    QApplication::processEvents();
    EXPECT_EQ(storedIds(store.tiles()), QStringLiteral("B0000000,C0000000,A0000000,D0000000"));
}

TEST_F(EditRig, CardsRebuiltDuringADragAreNotTouched) {
    load(QStringLiteral("A0000000:cpu,B0000000:gpu"));
    const DashboardTile a{QStringLiteral("A0000000"), DashboardZone::cpu};
    QPointer<ui::TileCard> cardA = card(a);
    editor.setEditing(true);
    // The card goes away while the drag runs (the screen rebuilt it); the editor carries on.
    editor.setDragRunner([&](QDrag&) { delete cardA.data(); });
    editor.beginDrag(cardA);
    QApplication::processEvents();
    EXPECT_TRUE(cardA.isNull());
    EXPECT_EQ(editor.draggingID(), a.id);  // a drag ending outside every tile keeps the mark
    editor.setEditing(false);
    EXPECT_TRUE(editor.draggingID().isEmpty());
}

TEST_F(EditRig, AddPopoverOffersTheZonesAndClosesAfterEachAddition) {
    test::AppearanceScope still(false, true);  // no fading: visibility is settled at once
    load(QStringLiteral("C0000000:cpu,M0000000:memory"),
         QStringLiteral("network,disk,battery,thermal,energy,gpu,processes"));
    ui::DashboardEditBar bar(editor, &host);
    bar.resize(700, 44);  // within the 800-pixel offscreen screen
    host.show();
    EXPECT_FALSE(bar.addButton()->isVisible());
    EXPECT_FALSE(bar.layoutMenuButton()->isVisible());
    EXPECT_EQ(bar.editButton()->text(), QStringLiteral("Edit"));
    EXPECT_FALSE(bar.editButton()->font().bold());

    QTest::mouseClick(bar.editButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(bar.editButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(bar.editButton()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(bar.addButton()->isVisible());
    EXPECT_EQ(bar.addButton()->toolTip(),
              QStringLiteral("Add a tile (or duplicate an existing one)"));
    EXPECT_EQ(bar.layoutMenuButton()->toolTip(), QStringLiteral("Layout actions"));

    QTest::mouseClick(bar.addButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.showAddPicker());
    ui::AddWidgetPopover* popover = bar.addPopover();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->entryZones(),
              QList<DashboardZone>(dashboard::kAllZones.begin(), dashboard::kAllZones.end()));
    // Its arrow points at the add button's centre and lies on the balloon's top edge.
    const QPoint buttonCentre =
        bar.addButton()->mapToGlobal(QPoint(bar.addButton()->width() / 2, 0));
    EXPECT_EQ(popover->mapToGlobal(QPoint(popover->arrowX(), 0)).x(), buttonCentre.x());
    EXPECT_TRUE(popover->balloon().contains(QPointF(popover->arrowX(), 2)));
    EXPECT_FALSE(popover->balloon().contains(QPointF(2, 2)));  // beside the arrow: outside
    // Pushed against a screen edge, the arrow stays clear of the rounded corners.
    popover->setArrowX(0);
    EXPECT_GE(popover->arrowX(), 20);
    popover->setArrowX(100000);
    EXPECT_LE(popover->arrowX(), popover->width() - 20);

    // A hidden zone: brought back and appended; the popover closes.
    QTest::mouseClick(popover->entries().at(7), Qt::LeftButton);  // gpu
    EXPECT_FALSE(editor.showAddPicker());
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(store.tiles().constLast(),
              (DashboardTile{QStringLiteral("N0000001"), DashboardZone::gpu}));
    EXPECT_FALSE(store.hiddenZones().contains(DashboardZone::gpu));

    // A zone that has a tile gets another with a different id.
    QTest::mouseClick(bar.addButton(), Qt::LeftButton);
    QTest::mouseClick(popover->entries().at(0), Qt::LeftButton);
    EXPECT_EQ(store.tiles().constLast(),
              (DashboardTile{QStringLiteral("N0000002"), DashboardZone::cpu}));
    EXPECT_EQ(store.tiles().size(), 4);

    // A click elsewhere closes it; without a battery eight zones are offered.
    rig.samplers.battery.state = engine::BatteryState::notInstalled;
    rig.pass();
    editor.setShowAddPicker(true);
    EXPECT_EQ(popover->entries().size(), 8);
    EXPECT_FALSE(popover->entryZones().contains(DashboardZone::battery));
    popover->hide();
    EXPECT_FALSE(editor.showAddPicker());

    // Done hides the extra buttons and closes the popover.
    editor.setShowAddPicker(true);
    QTest::mouseClick(bar.editButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(bar.addButton()->isVisible());
}

// Without a compositing manager transparent pixels show black: the popover is then an opaque
// window cut to its balloon. With one it is drawn on transparency and needs no mask.
TEST_F(EditRig, AddPopoverIsOpaqueWithoutACompositor) {
    test::AppearanceScope still(false, true);
    load(QStringLiteral("C0000000:cpu"));
    const test::FixedCompositing none(false);
    ui::DashboardEditBar bar(editor, &host);
    bar.addPopover()->setWindowCompositing(&none);
    bar.resize(700, 44);
    host.show();
    QTest::mouseClick(bar.editButton(), Qt::LeftButton);
    QTest::mouseClick(bar.addButton(), Qt::LeftButton);
    ui::AddWidgetPopover* popover = bar.addPopover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_FALSE(popover->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(popover->autoFillBackground());
    // Beside the arrow and in the rounded corners: cut away; the balloon: kept.
    EXPECT_FALSE(popover->mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(popover->mask().contains(QPoint(1, popover->height() - 1)));
    EXPECT_TRUE(popover->mask().contains(popover->rect().center()));
    popover->hide();

    // Where the desktop composites: drawn on transparency, no mask.
    const test::FixedCompositing composited(true);
    ui::AddWidgetPopover glass(editor);
    glass.setWindowCompositing(&composited);
    glass.resize(300, 240);
    glass.setArrowX(150);
    EXPECT_TRUE(glass.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(glass.mask().isEmpty());
}

TEST_F(EditRig, LayoutMenuExportsImportsAndResetsWithoutLeavingEditMode) {
    load(QStringLiteral("C0000000:cpu,M0000000:memory"), QStringLiteral("gpu"));
    ui::DashboardEditBar bar(editor, &host);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layout.json"));
    QStringList alerts;
    dashboard::LayoutFilePrompts prompts;
    prompts.chooseExportPath = [&](QWidget*) { return path; };
    prompts.chooseImportPath = [&](QWidget*) { return path; };
    prompts.alert = [&](QWidget*, const QString& title, const QString&) { alerts.append(title); };
    bar.setLayoutFilePrompts(prompts);
    editor.setEditing(true);

    QStringList texts;
    for (QAction* a : bar.layoutMenu()->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Export Layout…"), QStringLiteral("Import Layout…"),
                           QStringLiteral("-"), QStringLiteral("Reset Layout")}));

    const dashboard::LayoutBundle before = store.currentBundle();
    bar.layoutMenu()->actions().at(0)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(QFile::exists(path));

    bar.layoutMenu()->actions().at(3)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(store.hiddenZonesRaw(), QString());
    EXPECT_EQ(store.tiles().size(), 9);

    bar.layoutMenu()->actions().at(1)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(store.currentBundle(), before);
    EXPECT_EQ(store.tiles().size(), 8);  // gpu hidden again
}

// "Reset Layout" reads in red, at 4.5:1 on the menu; the other items in the ordinary text
// colour.
TEST_F(EditRig, ResetLayoutIsDrawnAsDestructive) {
    load(QStringLiteral("C0000000:cpu"), QString());
    ui::DashboardEditBar bar(editor, &host);
    editor.setEditing(true);
    QMenu* menu = bar.layoutMenu();
    for (bool dark : {false, true}) {
        test::AppearanceScope scope(dark);
        // The menu as the app shows it: in the palette of the appearance.
        menu->setPalette(ui::appPalette(dark));
        menu->ensurePolished();
        menu->adjustSize();
        const QImage image = menu->grab().toImage();
        // Reddish text pixels right of the icon column, per item.
        auto redPixels = [&](QAction* action) {
            const QRect r = menu->actionGeometry(action);
            int count = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left() + r.width() / 4; x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    count += c.red() > 170 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
                }
            return count;
        };
        const QList<QAction*> actions = menu->actions();
        EXPECT_GT(redPixels(actions.at(3)), 10) << "Reset Layout, dark " << dark;
        const QRect reset = menu->actionGeometry(actions.at(3));
        const test::InkContrast read =
            test::inkContrast(image, reset.adjusted(reset.width() / 4, 0, 0, 0));
        EXPECT_GE(read.ratio, 4.5)
            << "Reset Layout, dark " << dark << " " << read.ink.name().toStdString() << " on "
            << read.ground.name().toStdString();
        EXPECT_EQ(redPixels(actions.at(0)), 0) << "Export Layout, dark " << dark;
        EXPECT_EQ(redPixels(actions.at(1)), 0) << "Import Layout, dark " << dark;
    }
}

TEST_F(EditRig, HiddenStripListsHiddenZonesInZoneOrderOnlyInEditMode) {
    struct Case {
        const char* hidden;
        QList<DashboardZone> chips;
    };
    const Case cases[] = {
        {"", {}},
        {"toaster,CPU,,", {}},
        {"gpu,cpu,gpu", {DashboardZone::cpu, DashboardZone::gpu}},
    };
    for (const Case& c : cases) {
        load(QStringLiteral("M0000000:memory"), QString::fromLatin1(c.hidden));
        editor.setEditing(false);
        ui::HiddenTilesStrip strip(editor, &host);
        strip.resize(600, strip.heightForWidth(600));
        EXPECT_FALSE(strip.isVisibleTo(&host)) << c.hidden;
        editor.setEditing(true);
        EXPECT_EQ(strip.zones(), c.chips) << c.hidden;
        EXPECT_EQ(strip.isVisibleTo(&host), !c.chips.isEmpty()) << c.hidden;
        EXPECT_EQ(strip.heightForWidth(600) == 0, c.chips.isEmpty()) << c.hidden;
    }

    // Removing the last tile of a zone makes its chip appear; tapping it adds one tile and the
    // chip goes.
    load(QStringLiteral("C0000000:cpu,M0000000:memory"),
         QStringLiteral("network,disk,battery,thermal,energy,gpu,processes"));
    editor.setEditing(true);
    ui::HiddenTilesStrip strip(editor, &host);
    strip.resize(600, strip.heightForWidth(600));
    ASSERT_EQ(strip.chips().size(), 7);
    editor.removeTile(kCpu);
    ASSERT_EQ(strip.zones().front(), DashboardZone::cpu);
    EXPECT_EQ(strip.chips().size(), 8);
    QTest::mouseClick(strip.chips().front(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(strip.zones().size(), 7);
    EXPECT_FALSE(strip.zones().contains(DashboardZone::cpu));
    EXPECT_EQ(store.tiles().constLast(),
              (DashboardTile{QStringLiteral("N0000001"), DashboardZone::cpu}));
    EXPECT_EQ(store.tiles().size(), 2);
}

TEST_F(EditRig, ControlsFadeOutWithoutTakingClicksAndComeBackMidway) {
    test::AppearanceScope motion(false, false);
    load(QStringLiteral("C0000000:cpu,M0000000:memory"));
    ui::TileCard* c = card(kCpu);
    editor.setEditing(true);
    ui::TileEditOverlay* overlay = overlayOf(c);
    editor.setEditing(false);
    // Still drawn while it fades, but a click already reaches the card's link.
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QList<ui::Section> opened;
    QObject::connect(&editor, &ui::DashboardEditor::sectionRequested,
                     [&](ui::Section s) { opened.append(s); });
    QTest::mouseClick(c, Qt::LeftButton, {}, c->cardRect().center());
    EXPECT_EQ(opened, QList<ui::Section>{ui::Section::cpu});

    editor.setEditing(true);
    EXPECT_TRUE(overlay->isShown());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(EditRig, HiddenStripGridFitsEveryChipWhole) {
    load(QStringLiteral("M0000000:memory"),
         QStringLiteral("cpu,network,disk,battery,thermal,energy,gpu,processes"));
    editor.setEditing(true);
    host.show();
    for (int width : {260, 480, 960}) {
        ui::HiddenTilesStrip strip(editor, &host);
        strip.resize(width, strip.heightForWidth(width));
        ASSERT_TRUE(strip.isVisible());
        ASSERT_EQ(strip.chips().size(), 8);
        QRect covered;
        for (qsizetype i = 0; i < strip.chips().size(); ++i) {
            QAbstractButton* chip = strip.chips().at(i);
            const QRect r = chip->geometry();
            EXPECT_GE(r.width(), 100) << width;
            // The title is never cut: the chip is at least as wide as its content.
            const QFontMetrics metrics(ui::tilefont::make(ui::tilefont::kCaption, QFont::Medium));
            EXPECT_GE(r.width(), metrics.horizontalAdvance(chip->text()) + 2 * 10 + 2 * 13 + 2 * 6)
                << chip->text().toStdString() << " at " << width;
            EXPECT_TRUE(strip.rect().contains(r)) << width;
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(strip.chips().at(j)->geometry())) << width;
            covered |= r;
        }
        EXPECT_LE(covered.bottom(), strip.height() - 14) << width;
    }
}
