/*
 * Checks how a popover window is set up with and without desktop compositing. Preparing the window
 * picks a transparent or an opaque surface, and shaping it afterwards cuts only the opaque one to
 * the card's outline with a mask.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "kit/PopoverShape.h"
#include "support/FakeWindowCompositing.h"

using namespace velnor;
using namespace velnor::ui;
using velnor::test::FixedCompositing;

namespace {

// With a radius of 12, the centre of pixel (0, 0) is about 16 from the corner arc's centre at (12,
// 12), so that pixel falls outside the card.
QPainterPath roundCard(QSize size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 12, 12);
    return path;
}

}  // namespace

TEST(PopoverShapeTest, TransparentOnlyWhereTheDesktopComposites) {
    struct Case {
        const char* name;
        const platform::WindowCompositing* compositing;
        PopoverSurface surface;
    };
    const FixedCompositing on(true), off(false);
    // A null compositing means the answer is not known, and it must give the opaque surface just
    // as a missing compositor does.
    const Case cases[] = {{"compositing", &on, PopoverSurface::transparent},
                          {"no compositor", &off, PopoverSurface::opaque},
                          {"unknown", nullptr, PopoverSurface::opaque}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget popover(nullptr, Qt::Popup);
        EXPECT_EQ(preparePopoverWindow(popover, c.compositing), c.surface);
        // The choice can be read back from the window itself.
        EXPECT_EQ(popoverSurface(popover), c.surface);
        const bool opaque = c.surface == PopoverSurface::opaque;
        EXPECT_EQ(popover.testAttribute(Qt::WA_TranslucentBackground), !opaque);
        // An opaque window paints its own background: nothing is left to show black.
        EXPECT_EQ(popover.autoFillBackground(), opaque);
        // Sized first, since the card's path is built from the popover's size.
        popover.resize(200, 120);
        shapePopoverWindow(popover, roundCard(popover.size()));
        // Opaque: cut to the card (its corners out, its middle in); transparent: no mask.
        EXPECT_EQ(popover.mask().isEmpty(), !opaque);
        if (opaque) {
            EXPECT_FALSE(popover.mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(popover.mask().contains(QPoint(100, 60)));
        }
    }
}
