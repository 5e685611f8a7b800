// Layout changes glide: which cards slide, fade in or fade out, and the layer that draws it over
// the rows of a shown dashboard.

#include <gtest/gtest.h>

#include <QApplication>

#include "DashboardScreenSupport.h"
#include "features/dashboard/view/TileTransition.h"
#include "support/Screenshot.h"
#include "zones/DashboardLayout.h"

using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;

TEST(TileTransitionTest, MotionsFollowWhatHappenedToEachCard) {
    int a = 0, b = 0, c = 0, d = 0;  // stand-ins for four cards
    QPixmap picture(10, 10);
    const QList<ui::TileSnapshot> before = {{&a, QRect(0, 0, 100, 80), picture},
                                            {&b, QRect(110, 0, 100, 80), picture},
                                            {&c, QRect(220, 0, 100, 80), picture}};
    // a stays, c takes b's place and grows, b drops to the next row, d is new.
    const QList<ui::TileSnapshot> after = {{&a, QRect(0, 0, 100, 80), picture},
                                           {&c, QRect(110, 0, 210, 80), picture},
                                           {&b, QRect(0, 90, 100, 80), picture},
                                           {&d, QRect(110, 90, 100, 80), picture}};
    const QList<ui::TileMotion> motions = ui::tileMotions(before, after);
    ASSERT_EQ(motions.size(), 3);  // a did not move
    EXPECT_EQ(motions[0].from, QRect(220, 0, 100, 80));
    EXPECT_EQ(motions[0].to, QRect(110, 0, 210, 80));
    EXPECT_EQ(motions[0].durationMs, 200);
    EXPECT_EQ(motions[1].from, QRect(110, 0, 100, 80));
    EXPECT_EQ(motions[1].to, QRect(0, 90, 100, 80));
    // The new card fades in where it lands.
    EXPECT_EQ(motions[2].from, motions[2].to);
    EXPECT_EQ(motions[2].fromOpacity, 0);
    EXPECT_EQ(motions[2].toOpacity, 1);
    EXPECT_TRUE(motions[2].coversTarget);

    // A card that went fades out where it was, without hiding anything below.
    const QList<ui::TileMotion> gone = ui::tileMotions(before, {before[0], before[1]});
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].from, QRect(220, 0, 100, 80));
    EXPECT_EQ(gone[0].fromOpacity, 1);
    EXPECT_EQ(gone[0].toOpacity, 0);
    EXPECT_FALSE(gone[0].coversTarget);
    EXPECT_EQ(gone[0].durationMs, 350);

    EXPECT_TRUE(ui::tileMotions(before, before).isEmpty());
}

TEST(TileTransitionTest, ReorderOnAShownDashboardGlidesUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        test::AppearanceScope scope(false, reduce);
        test::DashboardRig rig;
        rig.start();
        auto view = rig.showView(1000, 900);
        // Coming into view shows the tiles at once.
        EXPECT_EQ(view->rowsHost()->findChild<ui::TileTransitionLayer*>(), nullptr);
        const QList<ui::TileCard*> cardsBefore = view->cards();

        QList<DashboardTile> tiles = view->tiles();
        tiles.move(0, 2);
        view->layout().setTiles(tiles);
        // The cards are kept, only their places change.
        EXPECT_EQ(view->cards().size(), cardsBefore.size());
        EXPECT_TRUE(view->cards().contains(cardsBefore.front()));
        auto* layer = view->rowsHost()->findChild<ui::TileTransitionLayer*>();
        if (reduce) {
            EXPECT_EQ(layer, nullptr);
            continue;
        }
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(layer->geometry(), view->rowsHost()->rect());
        // A second change ends the first glide and starts its own.
        tiles.move(2, 0);
        view->layout().setTiles(tiles);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<ui::TileTransitionLayer*> layers =
            view->rowsHost()->findChildren<ui::TileTransitionLayer*>();
        ASSERT_EQ(layers.size(), 1);
        layers.front()->finish();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view->rowsHost()->findChild<ui::TileTransitionLayer*>(), nullptr);
    }
}

TEST(TileTransitionTest, FirstFrameOfAGlideLooksLikeTheLayoutBeforeIt) {
    test::AppearanceScope scope(false, false);
    test::DashboardRig rig;
    rig.start();
    auto view = rig.showView(1000, 1100);
    auto picture = [&view] {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view->render(&image);
        return image;
    };
    const QImage before = picture();
    QList<DashboardTile> tiles = view->tiles();
    tiles.move(0, 4);  // every card of the first two rows moves
    view->layout().setTiles(tiles);
    ASSERT_NE(view->rowsHost()->findChild<ui::TileTransitionLayer*>(), nullptr);
    const QImage during = picture();

    // The pictures start where the cards were, on the screen's own background: nothing jumps,
    // and no window colour shows around the cards.
    int differing = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            differing +=
                test::colorsClose(before.pixelColor(x, y), during.pixelColor(x, y)) ? 0 : 1;
    EXPECT_LT(differing, before.width() * before.height() / 200) << differing;
}
