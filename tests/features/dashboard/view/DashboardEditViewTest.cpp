// Edit mode on the dashboard screen: the bar, the strip between the header and the rows, cards
// made later in the current edit state, reordering that keeps the cards, links to sections,
// and the edit-mode screenshots ("screenshots/gallery-dashboard-edit-*.png").

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "DashboardScreenSupport.h"
#include "features/dashboard/view/DashboardEditControls.h"
#include "features/dashboard/view/DashboardEditor.h"
#include "features/dashboard/view/HiddenTilesStrip.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/SoftTile.h"
#include "kit/TileEditOverlay.h"
#include "support/Screenshot.h"
#include "zones/DashboardLayout.h"

using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;
namespace keys = dashboard::layoutkeys;

namespace {

class DashboardEditViewTest : public ::testing::Test {
protected:
    void SetUp() override { rig.start(); }

    ui::DashboardView& showAt(int width, int height = 900) {
        view = rig.showView(width, height);
        return *view;
    }

    static ui::TileEditOverlay* overlayOf(ui::TileCard* card) {
        return card ? card->findChild<ui::TileEditOverlay*>() : nullptr;
    }

    test::DashboardRig rig;
    std::unique_ptr<ui::DashboardView> view;
};

}  // namespace

TEST_F(DashboardEditViewTest, EditModeShowsControlsAndTheStripOnlyWithHiddenZones) {
    ui::DashboardView& v = showAt(1000);
    EXPECT_FALSE(v.isEditing());
    EXPECT_FALSE(v.editBar()->addButton()->isVisible());
    EXPECT_FALSE(v.hiddenTilesStrip()->isVisible());
    // The bar sits above the scroll area, the strip between the header and the rows.
    EXPECT_LE(v.editBar()->geometry().bottom(), v.scrollArea()->geometry().top());
    EXPECT_EQ(v.editBar()->editButton()->text(), QStringLiteral("Edit"));
    // The screen's title leads the bar, clear of the trailing buttons.
    EXPECT_EQ(v.editBar()->title(), QStringLiteral("Dashboard"));
    EXPECT_TRUE(v.editBar()->titleLabel()->isVisible());
    EXPECT_LT(v.editBar()->titleLabel()->geometry().left() +
                  v.editBar()->titleLabel()->fontMetrics().horizontalAdvance("Dashboard"),
              v.editBar()->editButton()->geometry().left());

    QTest::mouseClick(v.editBar()->editButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(v.isEditing());
    EXPECT_TRUE(v.editBar()->addButton()->isVisible());
    EXPECT_FALSE(v.hiddenTilesStrip()->isVisible());  // nothing hidden
    for (ui::TileCard* card : v.cards())
        EXPECT_TRUE(overlayOf(card)->isVisible());

    // Removing the last processor tile hides the zone: its chip appears at once.
    ui::TileCard* cpu = v.cards().front();
    ASSERT_EQ(cpu->tile().zone, DashboardZone::cpu);
    QTest::mouseClick(overlayOf(cpu)->removeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(v.tiles().size(), 8);
    EXPECT_EQ(v.cards().size(), 8);
    ASSERT_TRUE(v.hiddenTilesStrip()->isVisible());
    EXPECT_EQ(v.hiddenTilesStrip()->zones(), QList<DashboardZone>{DashboardZone::cpu});
    // The visible strip card ends above the first row's cards (the shadow room may overlap).
    const ui::HiddenTilesStrip* strip = v.hiddenTilesStrip();
    EXPECT_EQ(v.rowsHost()->y() + ui::SoftTile::shadowMargins().top() -
                  (strip->y() + int(strip->tileRect().bottom())),
              12);

    // Its chip brings it back at the end; the new card is made in edit mode.
    QTest::mouseClick(v.hiddenTilesStrip()->chips().front(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(v.hiddenTilesStrip()->isVisible());
    ASSERT_EQ(v.cards().size(), 9);
    EXPECT_EQ(v.cards().back()->tile().zone, DashboardZone::cpu);
    EXPECT_TRUE(overlayOf(v.cards().back())->isVisible());

    // Done: the controls go, and no setting changed by entering or leaving.
    const dashboard::LayoutBundle before = v.layout().currentBundle();
    v.toggleEditing();
    QApplication::processEvents();
    EXPECT_FALSE(overlayOf(v.cards().back())->isShown());
    EXPECT_EQ(v.layout().currentBundle(), before);
}

TEST_F(DashboardEditViewTest, ReorderingKeepsTheCardsAndSavesEachMove) {
    ui::DashboardView& v = showAt(1000);
    v.toggleEditing();
    const QList<ui::TileCard*> before = v.cards();
    ASSERT_GE(before.size(), 4);
    const DashboardTile a = before.at(0)->tile();
    const DashboardTile c = before.at(2)->tile();

    v.editor().setDraggingID(a.id);
    QMimeData mime;
    mime.setText(a.id);
    mime.setData(ui::kTileMimeType, a.id.toUtf8());
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(before.at(2), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::processEvents();
    EXPECT_EQ(v.tiles().at(2), a);
    EXPECT_EQ(v.tiles().at(1), c);
    EXPECT_EQ(rig.defaults.stringValue(keys::zoneOrder), dashboard::encodeZoneOrder(v.tiles()));
    // The same card widgets, in the new order.
    EXPECT_EQ(v.cards().at(2), before.at(0));
    EXPECT_EQ(v.cards().at(1), before.at(2));
    EXPECT_EQ(v.cards().at(0), before.at(1));

    QDropEvent drop(QPointF(30, 30), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.cards().at(2), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(v.draggingID().isEmpty());
}

TEST_F(DashboardEditViewTest, ADragHoldsTheCardsAndLeavingEditModeClearsTheMark) {
    ui::DashboardView& v = showAt(1000);
    v.toggleEditing();
    bool heldDuringDrag = false;
    v.editor().setDragRunner([&](QDrag& drag) {
        // While the drag runs, scrolling far away tears no row down.
        heldDuringDrag = drag.mimeData()->text() == v.cards().front()->tile().id;
        v.scrollArea()->verticalScrollBar()->setValue(
            v.scrollArea()->verticalScrollBar()->maximum());
        QApplication::processEvents();
    });
    const QList<int> builtBefore = v.builtRows();
    v.editor().beginDrag(v.cards().front());
    QApplication::processEvents();
    EXPECT_TRUE(heldDuringDrag);
    EXPECT_EQ(v.draggingID(), v.tiles().front().id);
    EXPECT_TRUE(ui::isMarkedAsDragged(v.cards().front()));
    EXPECT_TRUE(v.builtRows().size() >= builtBefore.size());

    v.toggleEditing();
    EXPECT_TRUE(v.draggingID().isEmpty());
    EXPECT_FALSE(ui::isMarkedAsDragged(v.cards().front()));
}

TEST_F(DashboardEditViewTest, CardsMadeWhileScrollingGetTheEditState) {
    // A large layout: only the rows near the screen have cards.
    QStringList entries;
    for (int i = 0; i < 300; ++i)
        entries.append(QStringLiteral("T%1:cpu").arg(i, 7, 10, QLatin1Char('0')));
    rig.defaults.setValue(keys::zoneOrder, entries.join(QLatin1Char(',')));
    rig.defaults.setValue(
        keys::hiddenZones,
        QStringLiteral("memory,network,disk,battery,thermal,energy,gpu,processes"));
    ui::DashboardView& v = showAt(1000, 700);
    v.toggleEditing();
    v.editor().setDraggingID(QStringLiteral("T0000299"));
    QScrollBar* bar = v.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ui::TileCard* last = v.cards().back();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(overlayOf(last)->isVisible());
    EXPECT_TRUE(ui::isMarkedAsDragged(last));  // the dragged mark
    EXPECT_TRUE(v.hiddenTilesStrip()->isVisibleTo(&v));
    EXPECT_EQ(v.hiddenTilesStrip()->zones().size(), 8);
}

TEST_F(DashboardEditViewTest, LinkedTilesRequestTheirSectionOutsideEditMode) {
    ui::DashboardView& v = showAt(1000);
    QList<ui::Section> opened;
    QObject::connect(&v, &ui::DashboardView::sectionRequested,
                     [&](ui::Section s) { opened.append(s); });
    ui::TileCard* cpu = v.cards().front();
    ASSERT_EQ(cpu->tile().zone, DashboardZone::cpu);
    QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->cardRect().center());
    EXPECT_EQ(opened, QList<ui::Section>{ui::Section::cpu});

    v.toggleEditing();
    QApplication::processEvents();
    QTest::mouseClick(overlayOf(cpu), Qt::LeftButton, {}, overlayOf(cpu)->rect().center());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(DashboardEditViewTest, ProcessesViewAllRequestsTheProcessesSectionOutsideEditMode) {
    rig.contents = ui::makeZoneTileContent;
    ui::DashboardView& v = showAt(1000);
    QList<ui::Section> opened;
    QObject::connect(&v, &ui::DashboardView::sectionRequested,
                     [&](ui::Section s) { opened.append(s); });
    ui::ProcessesTileContent* processes = nullptr;
    for (ui::TileCard* card : v.cards())
        if (card && card->tile().zone == DashboardZone::processes)
            processes = qobject_cast<ui::ProcessesTileContent*>(card->content());
    ASSERT_NE(processes, nullptr);
    processes->activateViewAll();
    EXPECT_EQ(opened, QList<ui::Section>{ui::Section::processes});

    v.toggleEditing();
    QApplication::processEvents();
    processes->activateViewAll();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(DashboardEditViewTest, Screenshots) {
    rig.samplers.cpu = test::StaticSamplers::busyCPU(0.62);
    rig.samplers.gpu.utilization = 0.35;
    rig.samplers.network.downloadBytesPerSec = 2'400'000;
    rig.samplers.network.uploadBytesPerSec = 310'000;
    rig.pass();
    rig.defaults.setValue(keys::hiddenZones, QStringLiteral("thermal,energy"));
    rig.defaults.setValue(keys::tileSizes, QStringLiteral("memory00:half"));
    // The real zone tiles, as in the app.
    rig.contents = ui::makeZoneTileContent;
    struct Case {
        int width;
        const char* name;
    };
    for (const Case& c : {Case{1000, "three"}, Case{420, "one"}}) {
        for (bool dark : {false, true}) {
            view = rig.makeView();
            view->toggleEditing();
            const QImage image = test::renderWidget(*view, QSize(c.width, 1100), dark);
            EXPECT_TRUE(view->hiddenTilesStrip()->isVisible());
            EXPECT_EQ(view->hiddenTilesStrip()->zones(),
                      (QList<DashboardZone>{DashboardZone::thermal, DashboardZone::energy}));
            const QString name = QStringLiteral("gallery-dashboard-edit-%1-%2")
                                     .arg(QLatin1String(c.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
            // The remove button's red shows at the first card's top-left corner.
            ui::TileCard* first = view->cards().front();
            const QPoint corner =
                first->mapTo(view.get(), first->cardRect().topLeft()) + QPoint(8 + 10, 8 + 4);
            const QColor red = image.pixelColor(corner);
            EXPECT_GT(red.red(), 200) << red.name().toStdString();
            EXPECT_LT(red.green(), 120) << red.name().toStdString();
        }
    }
    rig.contents = {};

    // The add popover on its own.
    for (bool dark : {false, true}) {
        view = rig.makeView();
        view->toggleEditing();
        ui::AddWidgetPopover& popover = *view->editBar()->addPopover();
        popover.rebuildEntries();
        const QImage image = test::renderWidget(popover, popover.sizeHint(), dark);
        EXPECT_EQ(popover.entries().size(), 9);
        EXPECT_GE(image.width(), 300);
        EXPECT_FALSE(test::saveScreenshot(
                         image, QStringLiteral("gallery-dashboard-add-widget-%1")
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                         .isEmpty());
        popover.hide();
    }
}

// In a window of 1296 by 855 (the dashboard 1035 wide) with the real tiles: the style and width
// controls stand in each card's bottom row, and no figure is covered (the network tile's
// interface line among them): a card too short for them grows while editing, and takes its
// height again after.
TEST_F(DashboardEditViewTest, EditControlsNeverCoverATilesFigure) {
    rig.samplers.network.downloadBytesPerSec = 2'400'000;
    rig.samplers.network.uploadBytesPerSec = 310'000;
    rig.pass();
    rig.contents = ui::makeZoneTileContent;
    view = rig.makeView();
    view->resize(1035, 1100);
    QApplication::processEvents();
    QHash<ui::TileCard*, int> heights;
    for (ui::TileCard* card : view->cards())
        heights.insert(card, card->height());
    view->toggleEditing();
    for (bool dark : {false, true}) {
        const QImage image = test::renderWidget(*view, QSize(1035, 1100), dark);
        EXPECT_FALSE(test::saveScreenshot(
                         image, QStringLiteral("gallery-dashboard-edit-1296-") +
                                    (dark ? QStringLiteral("dark") : QStringLiteral("light")))
                         .isEmpty());
    }
    int grown = 0;
    for (ui::TileCard* card : view->cards()) {
        ui::TileEditOverlay* overlay = overlayOf(card);
        ASSERT_TRUE(overlay && overlay->isVisible());
        SCOPED_TRACE(card->accessibleName().toStdString());
        const QPoint origin = card->cardRect().topLeft();
        const QRect content = card->contentRect().translated(-origin);
        const QRect figure(
            content.left(), content.top(), content.width(),
            ui::editcontrols::contentBottom(*card->content(), *card) - origin.y() - content.top());
        const QRect style = overlay->styleButton()->geometry();
        EXPECT_FALSE(style.intersects(figure));
        if (overlay->widthPicker()->isVisible()) {
            EXPECT_FALSE(overlay->widthPicker()->geometry().intersects(figure));
        }
        // The bottom row: the style menu at the bottom-left corner, the picker beside it.
        const QRect inCard = overlay->rect();
        EXPECT_FALSE(overlay->places().overHeader);
        EXPECT_EQ(style.bottom(), inCard.bottom() - 8);
        EXPECT_LT(style.center().x(), inCard.center().x());
        if (overlay->widthPicker()->isVisible()) {
            EXPECT_GT(overlay->widthPicker()->geometry().top(), figure.bottom());
            EXPECT_GT(overlay->widthPicker()->geometry().center().x(), inCard.center().x());
        }
        if (card->bottomRoom() > 0)
            ++grown;
    }
    // Some of these cards were too short and grew; leaving edit mode gives every card its
    // height back.
    EXPECT_GE(grown, 1);
    view->toggleEditing();
    QApplication::processEvents();
    for (ui::TileCard* card : view->cards()) {
        EXPECT_EQ(card->bottomRoom(), 0);
        if (heights.contains(card)) {
            EXPECT_EQ(card->height(), heights.value(card)) << card->accessibleName().toStdString();
        }
    }
}
