#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVariantAnimation>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteTileGrid.h"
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
using ui::RemoteTileGrid;
using ui::remotetiles::TileCell;
namespace dr = remote::devicerecord;
namespace keys = remote::remotelayoutkeys;

namespace {

const RemoteDevice kLaptop{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};

// The device page on fakes and virtual time, showing a laptop with every tile. The page stores
// the order at every change of the displayed tiles, as it does in the app.
class DragRig : public test::RemoteServiceRig {
public:
    DragRig() {
        publish(true);
        service->select(kLaptop);
        page = std::make_unique<RemoteDeviceDetail>(*service, layout, nullptr, time, time, kLaptop);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(900, 900);
        page->show();
        time.advance(0ms);
        QApplication::processEvents();
        grid()->setDragRunner([this](QDrag& drag) {
            ++drags;
            if (duringDrag)
                duringDrag(drag);
        });
    }

    void publish(bool gpu) { RemoteServiceRig::publish(kLaptop, 0, gpu); }

    RemoteTileGrid* grid() const { return page->tileGrid(); }
    TileCell* cell(RTileKey key) const { return grid()->cellFor(key); }
    // The stored and the displayed order, as text for readable failures.
    std::string order() const { return defaults.stringValue(keys::tileOrder).toStdString(); }
    std::string shown() const { return remote::encodeTileKeys(layout.displayKeys()).toStdString(); }

    // Presses on `at` (a widget inside a cell, or the cell) and moves past the drag distance;
    // a drag that starts runs once the events are handled.
    void pressAndMove(QWidget* at, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint from = at->rect().center();
        QTest::mousePress(at, button, {}, from);
        QTest::mouseMove(at, from + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseRelease(at, button, {}, from);
        QApplication::processEvents();
    }

    remote::RemoteTileLayout layout{defaults, [this] { return service->selectedDevice(); }};
    std::unique_ptr<RemoteDeviceDetail> page;
    int drags = 0;
    std::function<void(QDrag&)> duringDrag;
};

// A drag event as the window system delivers it to a cell; returns whether the cell accepted it.
bool deliver(QWidget* cell, QEvent::Type type, const QMimeData* mime,
             Qt::DropActions actions = Qt::MoveAction, Qt::DropAction* chosen = nullptr) {
    const QPoint at = cell->rect().center();
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(at, actions, mime, Qt::LeftButton, {});
        event.setAccepted(false);
        QApplication::sendEvent(cell, &event);
        if (chosen)
            *chosen = event.dropAction();
        return event.isAccepted();
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent event(at, actions, mime, Qt::LeftButton, {});
        event.setAccepted(false);
        QApplication::sendEvent(cell, &event);
        if (chosen)
            *chosen = event.dropAction();
        return event.isAccepted();
    }
    QDropEvent event(at, actions, mime, Qt::LeftButton, {});
    event.setAccepted(false);
    QApplication::sendEvent(cell, &event);
    if (chosen)
        *chosen = event.dropAction();
    return event.isAccepted();
}

const char* kAll = "cpu,memory,gpu,power,disk,battery,network,thermal";

}  // namespace

TEST(RemoteTileDrag, OneGestureStoresTheOrderAfterEachStepAndTheDropOnlyEndsIt) {
    DragRig rig;
    ASSERT_EQ(rig.order(), kAll);
    rig.layout.setEditingDashboard(true);

    rig.duringDrag = [&](QDrag& drag) {
        // The drag offers the raw value as text and the tiles' own type; the tile dims.
        const QMimeData* mime = drag.mimeData();
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->text(), "cpu");
        EXPECT_EQ(mime->data(ui::remotetiles::kTileMimeType), "cpu");
        EXPECT_EQ(rig.layout.draggingKey(), QString("cpu"));
        EXPECT_TRUE(rig.cell(RTileKey::cpu)->isDragged());
        EXPECT_FALSE(rig.cell(RTileKey::memory)->isDragged());

        struct Step {
            RTileKey over;
            const char* stored;
        };
        const Step steps[] = {
            {RTileKey::memory, "memory,cpu,gpu,power,disk,battery,network,thermal"},
            {RTileKey::cpu, "memory,cpu,gpu,power,disk,battery,network,thermal"},  // itself
            {RTileKey::power, "memory,gpu,power,cpu,disk,battery,network,thermal"},
            {RTileKey::disk, "memory,gpu,power,disk,cpu,battery,network,thermal"},
        };
        for (const Step& s : steps) {
            const std::string label = remote::toRaw(s.over).toStdString();
            TileCell* over = rig.cell(s.over);
            Qt::DropAction action = Qt::IgnoreAction;
            EXPECT_TRUE(deliver(over, QEvent::DragEnter, mime, Qt::MoveAction, &action)) << label;
            EXPECT_EQ(action, Qt::MoveAction) << label;
            EXPECT_EQ(rig.order(), s.stored) << label;
            EXPECT_EQ(rig.shown(), s.stored) << label;
            // Moving over the tile proposes a move and changes nothing.
            EXPECT_TRUE(deliver(over, QEvent::DragMove, mime, Qt::MoveAction, &action)) << label;
            EXPECT_EQ(action, Qt::MoveAction) << label;
            EXPECT_EQ(rig.order(), s.stored) << label;
        }
        // The grid follows the order: cpu now sits in the second row, after power and disk.
        EXPECT_TRUE(rig.grid()->rows()[1].keys.contains(RTileKey::cpu));

        // The drop is accepted as a move, ends the drag and moves nothing.
        Qt::DropAction action = Qt::IgnoreAction;
        EXPECT_TRUE(
            deliver(rig.cell(RTileKey::battery), QEvent::Drop, mime, Qt::MoveAction, &action));
        EXPECT_EQ(action, Qt::MoveAction);
        EXPECT_FALSE(rig.layout.draggingKey());
        EXPECT_FALSE(rig.cell(RTileKey::cpu)->isDragged());
        EXPECT_EQ(rig.order(), "memory,gpu,power,disk,cpu,battery,network,thermal");
    };
    // A press on the card (not on the cell itself) that moves the drag distance starts it.
    rig.pressAndMove(rig.cell(RTileKey::cpu)->card());
    EXPECT_EQ(rig.drags, 1);
    EXPECT_FALSE(rig.grid()->isDragRunning());
}

TEST(RemoteTileDrag, OnlyAPressThatReachesTheTileInEditModeStartsADrag) {
    DragRig rig;
    TileCell* cpu = rig.cell(RTileKey::cpu);

    // Outside edit mode nothing is dragged.
    rig.pressAndMove(cpu->card());
    rig.pressAndMove(cpu);
    EXPECT_EQ(rig.drags, 0);
    EXPECT_FALSE(rig.layout.draggingKey());

    rig.layout.setEditingDashboard(true);
    // Controls laid over the card never start a drag of their tile, enabled or not.
    auto* button = new QToolButton(cpu);
    button->setGeometry(10, 10, 30, 30);
    button->show();
    auto* disabled = new QPushButton(QStringLiteral("Full"), cpu);
    disabled->setGeometry(50, 10, 60, 30);
    disabled->setEnabled(false);
    disabled->show();
    rig.pressAndMove(button);
    rig.pressAndMove(disabled);
    // Nor does a press with another button or one that does not move far enough.
    rig.pressAndMove(cpu->card(), Qt::RightButton);
    const QPoint c = cpu->card()->rect().center();
    QTest::mousePress(cpu->card(), Qt::LeftButton, {}, c);
    QTest::mouseMove(cpu->card(), c + QPoint(1, 0));
    QTest::mouseRelease(cpu->card(), Qt::LeftButton, {}, c);
    QApplication::processEvents();
    EXPECT_EQ(rig.drags, 0);
    EXPECT_FALSE(rig.layout.draggingKey());

    rig.pressAndMove(cpu);
    EXPECT_EQ(rig.drags, 1);
    EXPECT_EQ(rig.layout.draggingKey(), QString("cpu")) << "released outside every tile";
}

TEST(RemoteTileDrag, ForeignDragsMoveNothingEvenWithALeftoverDraggedTile) {
    DragRig rig;
    rig.layout.setEditingDashboard(true);
    // A tile drag released outside every tile: the dragged mark stays.
    rig.pressAndMove(rig.cell(RTileKey::cpu));
    ASSERT_EQ(rig.drags, 1);
    ASSERT_EQ(rig.layout.draggingKey(), QString("cpu"));

    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        Qt::DropActions actions;
    };
    const Case cases[] = {
        {"text equal to the dragged tile", [](QMimeData& m) { m.setText("cpu"); },
         Qt::CopyAction | Qt::MoveAction},
        {"text equal to the target tile", [](QMimeData& m) { m.setText("memory"); },
         Qt::MoveAction},
        {"a file", [](QMimeData& m) { m.setUrls({QUrl::fromLocalFile("/tmp/cpu")}); },
         Qt::CopyAction | Qt::MoveAction | Qt::LinkAction},
        {"an image",
         [](QMimeData& m) {
             QImage image(4, 4, QImage::Format_ARGB32);
             image.fill(Qt::red);
             m.setImageData(image);
         },
         Qt::CopyAction | Qt::MoveAction},
        {"a tile type that may only be copied",
         [](QMimeData& m) {
             m.setText("cpu");
             m.setData(ui::remotetiles::kTileMimeType, "cpu");
         },
         Qt::CopyAction},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        c.fill(mime);
        for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove, QEvent::Drop}) {
            for (RTileKey target : {RTileKey::memory, RTileKey::cpu, RTileKey::thermal})
                EXPECT_FALSE(deliver(rig.cell(target), type, &mime, c.actions)) << c.what;
        }
        EXPECT_EQ(rig.order(), kAll) << c.what;
        EXPECT_EQ(rig.shown(), kAll) << c.what;
        EXPECT_EQ(rig.layout.draggingKey(), QString("cpu")) << c.what;
    }

    // The app's own tile drag still moves the leftover tile, and its drop ends the drag.
    QMimeData own;
    own.setText("cpu");
    own.setData(ui::remotetiles::kTileMimeType, "cpu");
    EXPECT_TRUE(deliver(rig.cell(RTileKey::memory), QEvent::DragEnter, &own));
    EXPECT_EQ(rig.order(), "memory,cpu,gpu,power,disk,battery,network,thermal");
    EXPECT_TRUE(deliver(rig.cell(RTileKey::memory), QEvent::Drop, &own));
    EXPECT_FALSE(rig.layout.draggingKey());
}

TEST(RemoteTileDrag, DoneDuringADragEndsIt) {
    DragRig rig;
    rig.layout.setEditingDashboard(true);
    rig.duringDrag = [&](QDrag& drag) {
        EXPECT_TRUE(deliver(rig.cell(RTileKey::memory), QEvent::DragEnter, drag.mimeData()));
        EXPECT_EQ(rig.shown(), "memory,cpu,gpu,power,disk,battery,network,thermal");
        rig.layout.setEditingDashboard(false);  // "Done"
        EXPECT_FALSE(rig.layout.draggingKey());
        EXPECT_FALSE(rig.cell(RTileKey::cpu)->isDragged());
        // The rest of the gesture moves nothing.
        deliver(rig.cell(RTileKey::thermal), QEvent::DragEnter, drag.mimeData());
        EXPECT_EQ(rig.order(), "memory,cpu,gpu,power,disk,battery,network,thermal");
    };
    rig.pressAndMove(rig.cell(RTileKey::cpu));
    EXPECT_EQ(rig.drags, 1);
    EXPECT_FALSE(rig.layout.draggingKey());
}

TEST(RemoteTileDrag, APollDuringTheDragDeletesNoCell) {
    DragRig rig;
    rig.layout.setEditingDashboard(true);
    QPointer<TileCell> gpu = rig.cell(RTileKey::gpu);
    QPointer<TileCell> cpu = rig.cell(RTileKey::cpu);
    rig.duringDrag = [&](QDrag& drag) {
        // A poll brings a record without the graphics figure: the gpu tile leaves the page.
        rig.publish(false);
        rig.time.advance(2s);
        ASSERT_EQ(rig.shown().find("gpu"), std::string::npos);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_TRUE(gpu) << "a tile left while the drag ran";
        EXPECT_TRUE(gpu->isHidden());
        ASSERT_TRUE(cpu);
        // The drag goes on over the remaining tiles.
        EXPECT_TRUE(deliver(rig.cell(RTileKey::power), QEvent::DragEnter, drag.mimeData()));
        EXPECT_EQ(rig.shown(), "memory,power,cpu,disk,battery,network,thermal");
        // The tile comes back while the drag runs: the same cell shows it again.
        rig.publish(true);
        rig.time.advance(2s);
        EXPECT_EQ(rig.cell(RTileKey::gpu), gpu.data());
        rig.publish(false);
        rig.time.advance(2s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gpu);
    };
    rig.pressAndMove(cpu);
    ASSERT_EQ(rig.drags, 1);
    // After the drag the tile that left is let go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gpu);
    EXPECT_EQ(rig.cell(RTileKey::gpu), nullptr);
    EXPECT_TRUE(cpu);
}

TEST(RemoteTileDrag, TilesGlideToTheirNewPlacesUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        test::AppearanceScope motion(false, reduce);
        DragRig rig;
        rig.layout.setEditingDashboard(true);
        rig.layout.setDraggingKey(QString("cpu"));
        QApplication::processEvents();
        const QRect cpuWas = rig.cell(RTileKey::cpu)->geometry();
        const QRect gpuWas = rig.cell(RTileKey::gpu)->geometry();
        ASSERT_NE(cpuWas, gpuWas);

        QMimeData own;
        own.setData(ui::remotetiles::kTileMimeType, "cpu");
        ASSERT_TRUE(deliver(rig.cell(RTileKey::gpu), QEvent::DragEnter, &own));
        ASSERT_EQ(rig.shown(), "memory,gpu,cpu,power,disk,battery,network,thermal");
        if (reduce) {
            QApplication::processEvents();
            EXPECT_FALSE(rig.grid()->isGliding(RTileKey::cpu));
            EXPECT_EQ(rig.cell(RTileKey::cpu)->geometry(), gpuWas);
            continue;
        }
        // cpu sets off from its old place towards gpu's, over 0.2 s eased in and out.
        EXPECT_EQ(rig.cell(RTileKey::cpu)->geometry(), cpuWas);
        EXPECT_TRUE(rig.grid()->isGliding(RTileKey::cpu));
        EXPECT_TRUE(rig.grid()->isGliding(RTileKey::gpu));
        EXPECT_FALSE(rig.grid()->isGliding(RTileKey::thermal)) << "tiles that stay, stay";
        auto* glide = rig.cell(RTileKey::cpu)
                          ->findChild<QVariantAnimation*>(QStringLiteral("glide"),
                                                          Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(glide);
        EXPECT_EQ(glide->duration(), 200);
        EXPECT_EQ(glide->easingCurve().type(), QEasingCurve::InOutQuad);
        // The page lays itself out again meanwhile: the glide keeps its course.
        QApplication::processEvents();
        EXPECT_EQ(glide->startValue().toRect(), cpuWas);
        EXPECT_EQ(glide->endValue().toRect(), gpuWas);
        glide->setCurrentTime(100);
        const QRect midway = rig.cell(RTileKey::cpu)->geometry();
        EXPECT_GT(midway.left(), cpuWas.left());
        EXPECT_LT(midway.left(), gpuWas.left());
        glide->setCurrentTime(200);
        EXPECT_EQ(rig.cell(RTileKey::cpu)->geometry(), gpuWas);
    }
}
